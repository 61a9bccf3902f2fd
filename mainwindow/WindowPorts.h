// The narrow views of the main window that its helpers are handed where the
// window is assembled; no helper holds the window itself. Transport goes
// through the playback controller (IPlaybackPort), never through these.
#pragma once

#include <QRect>
#include <QString>

// How an open that ends in the background (a folder scan) tells what it
// found: not at all, without waiting, or in a message box.
enum class LoadReport { kNone, kNotice, kMessageBox };

// Opening cards, folders and files, and the scan behind them.
class IMediaSourcePort {
 public:
  // What OpenMedia and OpenMediaPath return when a folder scan goes on in
  // the background: the scan session reports the load itself when it ends.
  static constexpr int kOpenScanning = 2;

  virtual ~IMediaSourcePort() = default;
  // An open may replace what is loaded now: no card is still starting (a
  // scan still running gives way to a new open).
  virtual bool AcceptsOpen() = 0;
  // Opens what the user chose (kinds as the open dialog numbers them); 1
  // when a file was loaded, kOpenScanning when a scan started, else 0.
  virtual int OpenMedia(int kind, const QString& path, LoadReport report) = 0;
  // A folder or a file by what the path names (command line, drops, the
  // bus); says itself what went wrong.
  virtual int OpenMediaPath(const QString& path) = 0;
  // Ends a running scan; false when none was running.
  virtual bool CancelScan() = 0;
};

// The window's progress bar for long work its helpers run.
class IProgressPort {
 public:
  virtual ~IProgressPort() = default;
  virtual void ShowProgress(int percent, bool visible) = 0;
  // Where the bar is, in the window's coordinates.
  virtual QRect ProgressGeometry() const = 0;
};

// The window as the desktop sees it.
class IShellPort {
 public:
  virtual ~IShellPort() = default;
  virtual void RaiseWindow() = 0;
  virtual void CloseWindow() = 0;
};

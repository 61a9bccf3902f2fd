// ScanSession: what the main window opens, and the scan behind it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "mainwindow/WindowPorts.h"

class CatalogScan;
class ChannelSurfaces;
class EventCountFlow;
class IFileListView;
class MediaCatalog;
class PlaybackController;
class PlayerChannels;

// Opens a card, a folder or a file into the catalogue. One file reads at
// once and starts; a card or folder is scanned in the background: the file
// list fills as it goes, a count runs on the first picture, and the
// commands that need a whole catalogue wait; at its end the card starts (a
// folder arms its countdown) and ScanEnded follows. A new open cancels a
// running scan. What went wrong is said through `Reports`.
class ScanSession : public QObject, public IMediaSourcePort {
  Q_OBJECT
 public:
  enum OpenKind { kOpenDisk = 0, kOpenFolder = 1, kOpenFile = 2 };
  struct Reports {
    // The path given does not exist.
    std::function<void()> missing;
    // What a load found missing or unreadable; in a message box when `modal`.
    std::function<void(bool modal, const QString& path)> load;
  };
  struct Hooks {
    // The drive shown belongs to the catalogue being replaced.
    std::function<void()> clearDrive;
    // The commands that need a whole catalogue, off while a scan runs.
    std::function<void(bool enable)> enableCommands;
  };

  ScanSession(MediaCatalog& catalog, IFileListView* fileList, PlaybackController& playback,
              PlayerChannels& channels, ChannelSurfaces& surfaces, EventCountFlow& eventCounts);
  ~ScanSession() override;
  void SetReports(Reports reports) { m_reports = std::move(reports); }
  void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

  bool IsScanning() const { return m_scanning; }
  // The folder the running or last scan read.
  const std::string& Folder() const { return m_folder; }

  // IMediaSourcePort.
  bool AcceptsOpen() override;
  int OpenMedia(int kind, const QString& path, LoadReport report) override;
  int OpenMediaPath(const QString& path) override;
  bool CancelScan() override;

 signals:
  // A folder scan ended: 1 when it found something to play, 0 when it found
  // nothing or was cancelled.
  void ScanEnded(int opened);

 private:
  int StartFolderScan(int kind, const std::string& folder, LoadReport report);
  void OnScanFinished();
  void BeginScanDisplay();
  void EndScanDisplay();

  MediaCatalog& m_catalog;
  PlaybackController& m_playback;
  PlayerChannels& m_channels;
  ChannelSurfaces& m_surfaces;
  EventCountFlow& m_eventCounts;
  std::unique_ptr<CatalogScan> m_scan;
  Reports m_reports;
  Hooks m_hooks;
  // A scan is running: the catalogue is half built, so playback events and
  // timers wait (the window handles input meanwhile).
  bool m_scanning = false;
  int m_kind = kOpenDisk;  // of the running scan
  LoadReport m_report = LoadReport::kNone;
  std::string m_folder;
};

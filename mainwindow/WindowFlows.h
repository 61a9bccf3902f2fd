// WindowFlows: the main window's flows that run beside playback.
#pragma once

#include <QObject>

#include "mainwindow/WindowPorts.h"

class ClipExportFlow;
class CZelFileListCtrl;
class DriveDisplay;
class LibraryLink;
class MediaCatalog;
class MprisBridge;
class PlaybackController;
class QWidget;
class RepairFlow;
class ReportFlow;
class ScanSession;
class TrackFileFlow;

// The remote control over the session bus, the clip export (E), the repair
// (the file list's menu, R), the incident report (P), the library of every
// drive (Ctrl+L) and the track files beside recordings (the file list's
// menu). It makes each with the ports it needs and wires the file list's
// requests to them; the window routes its keys to them.
class WindowFlows : public QObject {
  Q_OBJECT
 public:
  struct Ports {
    MediaCatalog& catalog;
    PlaybackController& playback;
    ScanSession& scan;
    DriveDisplay& drive;
    CZelFileListCtrl& fileList;
    IProgressPort& progress;
    IShellPort& shell;
  };

  WindowFlows(QWidget& window, Ports ports);

  MprisBridge& Mpris() const { return *m_mpris; }
  ClipExportFlow& ClipExport() const { return *m_clipExport; }
  RepairFlow& Repair() const { return *m_repair; }
  ReportFlow& Report() const { return *m_report; }
  LibraryLink& Library() const { return *m_library; }
  TrackFileFlow& TrackFiles() const { return *m_trackFiles; }

 private:
  void CreateLibrary(QWidget& window, const Ports& ports);
  void CreateTrackFiles(QWidget& window, const Ports& ports);

  MprisBridge* m_mpris = nullptr;
  ClipExportFlow* m_clipExport = nullptr;
  RepairFlow* m_repair = nullptr;
  ReportFlow* m_report = nullptr;
  LibraryLink* m_library = nullptr;
  TrackFileFlow* m_trackFiles = nullptr;
};

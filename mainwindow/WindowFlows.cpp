/*
 * Creates the window's side flows and wires the file list's and the scan session's signals to
 * them. The library and track-file flows get their ports as lambdas that capture references to the
 * catalogue, playback, scan session and window, so those objects must outlive the flows. The
 * accessors hand out the objects made here.
 */
#include "mainwindow/WindowFlows.h"

#include <QMessageBox>
#include <QWidget>

#include "app/StringIds.h"
#include "catalog/MediaCatalog.h"
#include "controls/DriveTimeline.h"
#include "dialogs/ZelFileListCtrl.h"
#include "mainwindow/ClipExportFlow.h"
#include "mainwindow/DriveDisplay.h"
#include "mainwindow/LibraryLink.h"
#include "mainwindow/MprisBridge.h"
#include "mainwindow/RepairFlow.h"
#include "mainwindow/ReportFlow.h"
#include "mainwindow/ScanSession.h"
#include "mainwindow/TrackFileFlow.h"
#include "mainwindow/WindowActions.h"
#include "mainwindow/core/PlaybackController.h"

WindowFlows::WindowFlows(QWidget& window, Ports ports) : QObject(&window) {
  PlaybackController& playback = ports.playback;
  // The timeline's model is shared by reference between the clip export and the report.
  const DriveTimelineModel& marks = ports.drive.Timeline()->Model();
  // Remote control over the session bus (media keys, desktop widgets).
  m_mpris = new MprisBridge(playback, ports.scan, ports.shell, this);
  m_clipExport = new ClipExportFlow(window, ports.catalog, marks, playback, ports.progress);
  // The export starts from the display's current Mph() value and then follows mphChanged.
  m_clipExport->SetMph(ports.drive.Mph());
  connect(&ports.drive, &DriveDisplay::mphChanged, m_clipExport, &ClipExportFlow::SetMph);
  ScanSession& scan = ports.scan;
  // The repair flow asks through the lambda whether a scan runs, so it sees the state at the
  // moment it asks rather than at construction.
  m_repair = new RepairFlow(RepairPortOver(&window, ports.catalog, playback, ports.fileList,
                                           [&scan] { return scan.IsScanning(); }),
                            this);
  connect(&ports.fileList, &CZelFileListCtrl::repairRequested, m_repair, &RepairFlow::RepairRow);
  // The report reads the drive position through the lambda each time it needs it.
  m_report = new ReportFlow(window, ports.catalog, marks, playback, ports.progress,
                            [&playback] { return playback.DrivePositionMs(); });
  CreateLibrary(window, ports);
  CreateTrackFiles(window, ports);
}

// Ctrl+L (also in the window's menu) shows the library; a drive chosen
// there plays here. Cards opened here join it.
void WindowFlows::CreateLibrary(QWidget& window, const Ports& ports) {
  LibraryLink::Ports link;
  ScanSession& scan = ports.scan;
  MediaCatalog& catalog = ports.catalog;
  PlaybackController& playback = ports.playback;
  link.openCard = [&scan](const QString& folder) { return scan.OpenMediaPath(folder); };
  link.entryOf = [&catalog](const std::string& path) { return catalog.FindEntry(path); };
  link.playAt = [&playback](int index, std::int64_t offsetMs) {
    playback.StartEntryAt(index, offsetMs);
  };
  link.tell = [&window](const QString& title, const QString& text) {
    QMessageBox::information(&window, title, text);
  };
  m_library = new LibraryLink(&window, std::move(link));
  // Each scan's end reaches the library with the count opened and the scan's folder, read when the
  // signal arrives.
  connect(&scan, &ScanSession::ScanEnded, m_library, [this, &scan](int opened) {
    m_library->ScanEnded(opened, QString::fromStdString(scan.Folder()));
  });
  AddMenuAction(window, kStrLibraryTitle, QKeySequence(Qt::CTRL | Qt::Key_L),
                [this] { m_library->Show(); });
}

void WindowFlows::CreateTrackFiles(QWidget& window, const Ports& ports) {
  PlaybackController& playback = ports.playback;
  MediaCatalog& catalog = ports.catalog;
  m_trackFiles = new TrackFileFlow(&window, catalog, [&playback] { playback.RefreshDrive(); });
  CZelFileListCtrl& files = ports.fileList;
  connect(&files, &CZelFileListCtrl::trackFileRequested, m_trackFiles, &TrackFileFlow::Choose);
  connect(&files, &CZelFileListCtrl::trackFileForgetRequested, m_trackFiles,
          &TrackFileFlow::Forget);
  // The file list asks row by row whether a track file is chosen, answered from TrackFileOf.
  files.SetTrackFileQuery([&catalog](int row) { return catalog.TrackFileOf(row) != nullptr; });
}

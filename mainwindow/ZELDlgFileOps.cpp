#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QShortcut>
#include <utility>

#include "app/AppSettings.h"
#include "app/StringTable.h"
#include "controls/DriveTimeline.h"
#include "controls/GdipButton.h"
#include "controls/StatusBoardStatic.h"
#include "controls/VideoSlider.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "dialogs/ZelFileListCtrl.h"
#include "mainwindow/CatalogScan.h"
#include "mainwindow/EventCountFlow.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/ZELDlg.h"

// File commands of the main window: opening media, and the operations on
// the ticked groups.

namespace {

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Files that are not recordings stay listed as unreadable, but give
// playback nothing to start with.
bool NothingPlayable(const MediaCatalog& catalog) {
  return catalog.EntryCount() == catalog.UnreadableCount();
}

}  // namespace

void CZELDlg::CreateFileCommands() {
  m_fileOps = std::make_unique<FileOpsController>(this, m_catalog, *m_playback, *this, *this);
  m_catalogScan = std::make_unique<CatalogScan>(m_catalog, m_fileList);
  connect(m_catalogScan.get(), &CatalogScan::countChanged, this,
          [this](int found) { m_surfaces[0]->SetCount(found); });
  connect(m_catalogScan.get(), &CatalogScan::finished, this, [this] { OnScanFinished(); });
}

int CZELDlg::OpenMediaPath(const QString& path) {
  const QFileInfo info(path);
  // Nobody waits on these opens (command line, drops, the bus): what went
  // wrong is said without a modal loop.
  if (!info.exists()) {
    m_fileOps->ReportMissing(false);
    return 0;
  }
  if (!AcceptsOpen()) return 0;
  m_playback->PrepareOpen();
  const int opened = OpenMedia(info.isDir() ? kOpenFolder : kOpenFile, info.absoluteFilePath(),
                               LoadReport::kNotice);
  if (opened == kOpenScanning) return 1;
  m_fileOps->ReportLoad(false, info.absoluteFilePath());
  return opened;
}

// A card still starting refuses; a scan still running gives way.
bool CZELDlg::AcceptsOpen() { return m_scanning || m_catalog.Empty() || !m_playback->IsBusy(); }

int CZELDlg::OpenMedia(int kind, const QString& path, LoadReport report) {
  // One load into the catalogue at a time: the newest replaces a scan.
  CancelScan();
  m_eventCounts->Cancel();
  // The drive shown belongs to the catalogue being replaced.
  m_drivePresenter.Clear();
  const std::string utf8 = QDir::cleanPath(path).toStdString();
  if (kind == kOpenDisk || kind == kOpenFolder) return StartFolderScan(kind, utf8, report);
  m_catalog.Clear();
  const auto slash = utf8.rfind('/');
  if (slash == std::string::npos) return 0;
  // One file reads in a moment: no scan, no count.
  if (!m_catalog.Load(utf8.substr(0, slash + 1), utf8.substr(slash + 1)) ||
      NothingPlayable(m_catalog))
    return 0;
  m_channels.BindFirstSurface();
  m_playback->StartOpenedFirst();
  m_eventCounts->Start();
  return 1;
}

int CZELDlg::StartFolderScan(int kind, const std::string& folder, LoadReport report) {
  m_playback->BeginBusy();
  if (folder.empty()) {
    m_playback->EndBusy();
    return 0;
  }
  m_scanKind = kind;
  m_scanReport = report;
  m_scanFolder = folder;
  BeginScanDisplay();
  m_catalogScan->Start(WithTrailingSlash(folder));
  return kOpenScanning;
}

// What an open did after its load, now at the end of the scan: start the
// card or arm the folder's countdown, then say what was missing.
void CZELDlg::OnScanFinished() {
  EndScanDisplay();
  int opened = 0;
  if (NothingPlayable(m_catalog)) {
    m_playback->EndBusy();
  } else {
    if (m_scanKind == kOpenDisk) m_playback->StartOpenedFirst();
    else m_playback->ArmCountdown(0);
    opened = 1;
  }
  const LoadReport report = std::exchange(m_scanReport, LoadReport::kNone);
  if (report != LoadReport::kNone)
    m_fileOps->ReportLoad(report == LoadReport::kMessageBox, QString::fromStdString(m_scanFolder));
  emit ScanEnded(opened);
}

bool CZELDlg::CancelScan() {
  if (!m_catalogScan || !m_catalogScan->Cancel()) return false;
  EndScanDisplay();
  m_scanReport = LoadReport::kNone;
  m_playback->EndBusy();
  emit ScanEnded(0);
  return true;
}

// The running count on video surface 1 while the scan goes on.
void CZELDlg::BeginScanDisplay() {
  m_surfaceShownBeforeScan = m_surfaces[0]->isVisible();
  m_surfaces[0]->SetCount(0);
  m_surfaces[0]->SetCountVisible(true);
  m_surfaces[0]->show();
  m_scanning = true;
  EnableCatalogueCommands(false);
}

void CZELDlg::EndScanDisplay() {
  m_scanning = false;
  EnableCatalogueCommands(true);
  m_surfaces[0]->SetCountVisible(false);
  m_surfaces[0]->setVisible(m_surfaceShownBeforeScan);
  m_surfaces[0]->update();
}

// While the catalogue is half built and reordered batch by batch, nothing
// that plays, seeks or edits recordings is offered (the lists refuse while
// the open is busy). Stop, Open, the window's own buttons and the lists'
// scrolling stay.
void CZELDlg::EnableCatalogueCommands(bool enable) {
  for (int id : {kIdPlay, kIdFast, kIdSlow, kIdDelete, kIdSave, kIdLock, kIdKml, kIdSnap})
    if (CGdipButton* button = m_buttons[id]) button->setEnabled(enable);
  if (m_seekSlider) m_seekSlider->setEnabled(enable);
  if (m_timeline) m_timeline->setEnabled(enable);
  for (QShortcut* shortcut : findChildren<QShortcut*>()) shortcut->setEnabled(enable);
}

void CZELDlg::ShowProgress(int percent, bool visible) {
  if (!visible) {
    m_progress->hide();
    return;
  }
  m_progress->SetPercent(percent);
  m_progress->show();
  m_progress->raise();
  // A long copy blocks the window; the bar still shows every step.
  m_progress->repaint();
}

QRect CZELDlg::ProgressGeometry() const { return m_progress->geometry(); }

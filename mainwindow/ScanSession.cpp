#include "mainwindow/ScanSession.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "catalog/MediaCatalog.h"
#include "mainwindow/CatalogScan.h"
#include "mainwindow/ChannelSurfaces.h"
#include "mainwindow/EventCountFlow.h"
#include "mainwindow/PlayerChannels.h"
#include "mainwindow/core/PlaybackController.h"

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

ScanSession::ScanSession(MediaCatalog& catalog, IFileListView* fileList,
                         PlaybackController& playback, PlayerChannels& channels,
                         ChannelSurfaces& surfaces, EventCountFlow& eventCounts)
    : m_catalog(catalog),
      m_playback(playback),
      m_channels(channels),
      m_surfaces(surfaces),
      m_eventCounts(eventCounts),
      m_scan(std::make_unique<CatalogScan>(catalog, fileList)) {
  connect(m_scan.get(), &CatalogScan::countChanged, this,
          [this](int found) { m_surfaces.SetCount(found); });
  connect(m_scan.get(), &CatalogScan::finished, this, [this] { OnScanFinished(); });
}

ScanSession::~ScanSession() = default;

int ScanSession::OpenMediaPath(const QString& path) {
  const QFileInfo info(path);
  // Nobody waits on these opens (command line, drops, the bus): what went
  // wrong is said without a modal loop.
  if (!info.exists()) {
    if (m_reports.missing) m_reports.missing();
    return 0;
  }
  if (!AcceptsOpen()) return 0;
  m_playback.PrepareOpen();
  const int opened = OpenMedia(info.isDir() ? kOpenFolder : kOpenFile, info.absoluteFilePath(),
                               LoadReport::kNotice);
  if (opened == kOpenScanning) return 1;
  if (m_reports.load) m_reports.load(false, info.absoluteFilePath());
  return opened;
}

// A card still starting refuses; a scan still running gives way.
bool ScanSession::AcceptsOpen() { return m_scanning || m_catalog.Empty() || !m_playback.IsBusy(); }

int ScanSession::OpenMedia(int kind, const QString& path, LoadReport report) {
  // One load into the catalogue at a time: the newest replaces a scan.
  CancelScan();
  m_eventCounts.Cancel();
  if (m_hooks.clearDrive) m_hooks.clearDrive();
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
  m_playback.StartOpenedFirst();
  m_eventCounts.Start();
  return 1;
}

int ScanSession::StartFolderScan(int kind, const std::string& folder, LoadReport report) {
  m_playback.BeginBusy();
  if (folder.empty()) {
    m_playback.EndBusy();
    return 0;
  }
  m_kind = kind;
  m_report = report;
  m_folder = folder;
  BeginScanDisplay();
  m_scan->Start(WithTrailingSlash(folder));
  return kOpenScanning;
}

// What an open did after its load, now at the end of the scan: start the
// card or arm the folder's countdown, then say what was missing.
void ScanSession::OnScanFinished() {
  EndScanDisplay();
  int opened = 0;
  if (NothingPlayable(m_catalog)) {
    m_playback.EndBusy();
  } else {
    if (m_kind == kOpenDisk) m_playback.StartOpenedFirst();
    else m_playback.ArmCountdown(0);
    opened = 1;
  }
  const LoadReport report = std::exchange(m_report, LoadReport::kNone);
  if (report != LoadReport::kNone && m_reports.load)
    m_reports.load(report == LoadReport::kMessageBox, QString::fromStdString(m_folder));
  emit ScanEnded(opened);
}

bool ScanSession::CancelScan() {
  if (!m_scan->Cancel()) return false;
  EndScanDisplay();
  m_report = LoadReport::kNone;
  m_playback.EndBusy();
  emit ScanEnded(0);
  return true;
}

void ScanSession::BeginScanDisplay() {
  m_surfaces.BeginCount();
  m_scanning = true;
  if (m_hooks.enableCommands) m_hooks.enableCommands(false);
}

void ScanSession::EndScanDisplay() {
  m_scanning = false;
  if (m_hooks.enableCommands) m_hooks.enableCommands(true);
  m_surfaces.EndCount();
}

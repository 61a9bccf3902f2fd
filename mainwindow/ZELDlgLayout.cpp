#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <tuple>

#include "app/AppSettings.h"
#include "app/ChannelNames.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "controls/GdipButton.h"
#include "controls/ImageResources.h"
#include "controls/MySliderControl.h"
#include "controls/PngCompassStatic.h"
#include "controls/PngStatic.h"
#include "controls/QorToolTipCtrl.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/StatusBoardStatic.h"
#include "controls/VideoSlider.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/QorConfigDlg.h"
#include "dialogs/ZelFileListCtrl.h"
#include "dialogs/ZelGroupListCtrl.h"
#include "mainwindow/ClipExportFlow.h"
#include "mainwindow/EventCountFlow.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/FullScreenMode.h"
#include "mainwindow/KeyHelp.h"
#include "mainwindow/ReportFlow.h"
#include "mainwindow/WindowActions.h"
#include "mainwindow/ZELDlg.h"
#include "map/HtmlMapDlg.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// Controls that leave the screen in full screen and come back after it.
constexpr int kHiddenInFullScreen[] = {
    kIdPlay,  kIdStop,      kIdSlow,     kIdFast,      kIdConf,       kIdDelete,
    kIdSave,  kIdSnap,      kIdOpen,     kIdLoop,      kIdFlip,       kIdKml,
    kIdMap,   kIdGsr,       kIdLock,     kIdSeek,      kIdVolume,     kIdGps,
    kIdClose, kIdMaximize,  kIdMinimize, kIdAbout,     kIdMute,       kIdCompass,
    kIdSpeed, kIdGroupList, kIdFileList, kIdSizeSmall, kIdSizeMedium, kIdSizeLarge,
};

constexpr char kListStyle[] =
    "QTreeWidget { background: #141619; color: #d8dadc; border: 1px solid #2a2d31;"
    "  alternate-background-color: #181a1e; selection-background-color: #2d3a44; }"
    "QHeaderView::section { background: #202328; color: #b9bcc0; border: 0;"
    "  border-right: 1px solid #2a2d31; padding: 2px 4px; }"
    "QScrollBar:horizontal { background: #141619; height: 12px; margin: 0; }"
    "QScrollBar:vertical { background: #141619; width: 12px; margin: 0; }"
    "QScrollBar::handle { background: #3a3e44; border-radius: 4px; min-width: 24px;"
    "  min-height: 24px; margin: 2px; }"
    "QScrollBar::handle:hover { background: #4d535a; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
    "QAbstractScrollArea::corner { background: #141619; }"
    "QTreeView::indicator { width: 12px; height: 12px; border: 1px solid #7a8088;"
    "  border-radius: 2px; background: #0c0d0f; }"
    "QTreeView::indicator:checked { background: #e0a030; border-color: #f0c060; }";

}  // namespace

// ---------------------------------------------------------------- creation

void CZELDlg::CreateControls() {
  m_bar = new ButtonBar(*this);
  m_progress = new CStatusBoardStatic(this);
  m_groupList = new CZelGroupListCtrl(this);
  m_fileList = new CZelFileListCtrl(this);
  for (QWidget* list : {static_cast<QWidget*>(m_groupList), static_cast<QWidget*>(m_fileList)})
    list->setStyleSheet(kListStyle);
}

// The owners, each with the ports it needs.
void CZELDlg::CreateOwners() {
  // Event counts follow every load: a folder scan's end, or one file.
  m_eventCounts = std::make_unique<EventCountFlow>(m_catalog, *m_groupList, *m_fileList);
  m_scan = std::make_unique<ScanSession>(m_catalog, m_fileList, *m_playback, m_channels,
                                         *m_surfaces, *m_eventCounts);
  connect(m_scan.get(), &ScanSession::ScanEnded, m_eventCounts.get(), &EventCountFlow::Start);
  connect(m_scan.get(), &ScanSession::ScanEnded, this, &CZELDlg::ScanEnded);
  m_scan->SetHooks(
      {[this] { m_drive->Forget(); }, [this](bool enable) { EnableCatalogueCommands(enable); }});
  m_fileOps = std::make_unique<FileOpsController>(this, m_catalog, *m_playback, *m_scan, *this);
  m_scan->SetReports(
      {[this] { m_fileOps->ReportMissing(false); },
       [this](bool modal, const QString& path) { m_fileOps->ReportLoad(modal, path); }});
  FullScreenMode::Parts parts;
  parts.control = [this](int id) { return Control(id); };
  parts.bar = {m_drive->Timeline(), m_bar->SeekSlider(), m_bar->VolumeSlider()};
  parts.showControls = [this](bool show) { ShowAllControls(show); };
  parts.layoutNormal = [this] { LayoutControls(); };
  parts.hasMedia = [this] { return !m_catalog.Empty(); };
  parts.pictureShape = [this] { return m_layout->PictureShape(); };
  m_fullScreen = new FullScreenMode(*this, m_frame, *m_surfaces, *m_playback, std::move(parts));
  m_surfaces->SetFitter([this] {
    if (!m_setUp) return;
    if (m_frame.IsFullScreen()) return m_fullScreen->Layout();
    m_layout->FitPictures();
  });
  m_tools = new PictureTools(*this, m_channels, *m_playback, *m_surfaces, *m_drive, m_catalog);
  m_drive->SetFollowers(
      {[this](int drive, const DriveLayout& layout) { m_tools->DriveShown(drive, layout); },
       [this](std::int64_t driveMs) { m_tools->PositionShown(driveMs); },
       [this] {
         m_tools->DriveCleared();
         m_bar->SetSeekPosition(0);
       }});
  m_fileOps->SetPictureShaper([this](int channel, const QImage& picture) {
    return m_tools->ShapeSnapshot(channel, picture);
  });
  m_fileOps->SetFactsSource(
      [this] { return FactsAt(m_drive->Presenter(), m_playback->DrivePositionMs()); });
  m_flows = new WindowFlows(*this,
                            {m_catalog, *m_playback, *m_scan, *m_drive, *m_fileList, *this, *this});
  ConnectButtons();
  ConnectControls();
}

void CZELDlg::ConnectButtons() {
  const auto on = [this](int id, auto handler) {
    connect(m_bar->Button(id), &QAbstractButton::clicked, this, handler);
  };
  on(kIdPlay, [this] { m_playback->PlayPause(); });
  on(kIdStop, [this] {
    CancelScan();
    m_playback->Stop();
  });
  on(kIdFast, [this] { m_playback->Faster(); });
  on(kIdSlow, [this] { m_playback->Slower(); });
  on(kIdLoop, [this] {
    m_playback->ToggleAutoPlay();
    m_bar->ShowAutoPlay(m_playback->AutoPlayNext());
  });
  on(kIdMute, [this] { m_playback->SetMute(m_bar->Button(kIdMute)->IsAlternate()); });
  on(kIdOpen, [this] { m_fileOps->OnOpen(); });
  on(kIdSnap, [this] { m_fileOps->OnSnapshot(); });
  on(kIdSave, [this] { m_fileOps->OnSaveAs(); });
  on(kIdDelete, [this] { m_fileOps->OnDelete(); });
  on(kIdLock, [this] {
    // The event counts follow their recordings to the new names.
    if (m_fileOps->OnUnlock()) m_eventCounts->Renamed(m_fileOps->Operations().LastRenames());
  });
  on(kIdKml, [this] { m_fileOps->OnKml(); });
  on(kIdConf, [this] { OnConfigButton(); });
  on(kIdMap, [this] { ToggleMap(); });
  on(kIdGsr, [this] { ToggleGSensor(); });
  on(kIdClose, [this] { close(); });
  on(kIdMaximize, [this] { ToggleMaximize(); });
  on(kIdMinimize, [this] {
    m_reshowAfterMinimize = true;
    showMinimized();
  });
  on(kIdAbout, [this] { OnAboutButton(); });
  on(kIdSizeSmall, [this] { SetSmallSize(); });
  on(kIdSizeMedium, [this] { SetMediumSize(); });
  on(kIdSizeLarge, [this] { SetLargeSize(); });
}

// The controls' requests. A scan disables the seek controls and keeps the
// open busy (the lists refuse), so none of these arrives while the
// catalogue is half built.
void CZELDlg::ConnectControls() {
  connect(m_drive->Timeline(), &DriveTimeline::seekRequested, this,
          [this](qint64 driveMs) { m_playback->SeekDrive(driveMs); });
  connect(m_bar->SeekSlider(), &CVideoSlider::seekRequested, this,
          [this](int position) { m_playback->RequestSeek(position, true); });
  connect(m_bar->VolumeSlider(), &CMySliderControl::volumeChanged, this,
          [this](int volume) { m_playback->SetVolume(volume); });
  connect(m_groupList, &ZelListCtrlBase::rowActivated, this,
          [this](int row) { m_playback->StartEntry(StartTrigger::kGroup, row); });
  connect(m_fileList, &ZelListCtrlBase::rowActivated, this,
          [this](int row) { m_playback->StartEntry(StartTrigger::kFile, row); });
  connect(m_surfaces, &ChannelSurfaces::fullScreenRequested, this, &CZELDlg::OnFullScreenRequested);
  connect(m_surfaces, &ChannelSurfaces::picturePressed, this, &CZELDlg::OnPicturePressed);
}

void CZELDlg::OnFullScreenRequested() {
  // A double-click on a zoomed picture shows the whole picture again.
  if (m_tools->ResetZoomUnderPointer()) return;
  ToggleFullScreen(QCursor::pos());
}

// A small picture pressed becomes the large one; the large one stays.
void CZELDlg::OnPicturePressed(int channel) {
  const int count = m_playback->ChannelCount(), large = m_playback->LargeChannel();
  const std::vector<int> order = PictureOrder(count, large);
  const bool isLarge = PictureArrangement(count, large) != TileArrangement::kGrid &&
                       !order.empty() && order.front() == channel;
  if (!isLarge) m_playback->ChooseLarge(channel);
}

// ------------------------------------------------------------------ set-up

void CZELDlg::SetupChannels() {
  m_channels.HoldEventsWhile([this] { return m_scan->IsScanning(); });
  connect(&m_channels, &PlayerChannels::playerError, this, &CZELDlg::ShowPlayerError);
  connect(&m_channels, &PlayerChannels::noPicture, this,
          [this] { m_drive->SetGpsIndicator(false); });
  connect(&m_channels, &PlayerChannels::timeShown, this, [this](int position) {
    // The user's hand wins over the playing position, and a paused channel
    // (e.g. waiting on its first picture) keeps the slider where playback
    // control put it; after Stop a late time event leaves it at the start.
    if (m_bar->SeekSlider()->IsDragging() || !m_channels.Player(1).IsPlaying()) return;
    m_bar->SetSeekPosition(position);
  });
  // The seek slider has nothing to seek in until a recording plays or
  // pauses; with nothing loaded or after Stop its dot stays put.
  m_bar->SeekSlider()->SetInputGate([this] {
    CVlcPlayer& first = m_channels.Player(1);
    return first.HasMedia() && (first.IsPlaying() || first.IsPaused());
  });
  if (m_channels.Attach(*m_playback)) return;
  // Without the library the window works on without video.
  auto* box = new QMessageBox(QMessageBox::Warning, Localized(kStrWarning),
                              Localized(kStrPlayerLoadFailed), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QMetaObject::invokeMethod(
      box, [box] { box->open(); }, Qt::QueuedConnection);
}

void CZELDlg::SetupControls() {
  CAppSettings& settings = GetSettings();
  m_layout = std::make_unique<WindowLayout>(
      WindowLayout::Parts{*this, [this](int id) { return Control(id); }, *m_surfaces, *m_drive,
                          *m_playback, m_catalogAdapter});
  m_playback->SetMapEnabled(m_layout->MapShown());
  if (!m_layout->ChartShown()) m_drive->Chart()->hide();
  SetupChannels();
  m_drive->CreateMap(settings.GetMapUrl(), settings.GetMapProvider(), m_layout->MapShown());

  m_frame.Restore();
  LayoutControls();
  m_progress->SetPattern(kBmpProgressPattern);
  m_progress->hide();
  BuildTooltips();
  m_groupList->SetupList();
  m_fileList->SetupList();
  m_catalog.Attach(m_groupList, m_fileList);
  SetupShortcuts();
}

void CZELDlg::SetupShortcuts() {
  const auto key = [this](QKeySequence seq, std::function<void()> fn) {
    AddWindowKey(*this, seq, std::move(fn));
  };
  PlaybackController& playback = *m_playback;
  key(QKeySequence(Qt::Key_Space), [&playback] { playback.PlayPause(); });
  key(QKeySequence(Qt::Key_Left), [&playback] { playback.SeekRelative(-5000); });
  key(QKeySequence(Qt::Key_Right), [&playback] { playback.SeekRelative(5000); });
  key(QKeySequence(Qt::Key_Plus), [&playback] { playback.Faster(); });
  key(QKeySequence(Qt::Key_Equal), [&playback] { playback.Faster(); });
  key(QKeySequence(Qt::Key_Minus), [&playback] { playback.Slower(); });
  // Through the drive: Page Up / Page Down the recordings, Ctrl+Left /
  // Ctrl+Right the drives.
  key(QKeySequence(Qt::Key_PageUp), [&playback] { playback.PreviousRecording(); });
  key(QKeySequence(Qt::Key_PageDown), [&playback] { playback.NextRecording(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Left), [&playback] { playback.PreviousDrive(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Right), [&playback] { playback.NextDrive(); });
  // Driving events: N the next, Shift+N the previous, across the drive.
  key(QKeySequence(Qt::Key_N), [this] { JumpToEvent(true); });
  key(QKeySequence(Qt::SHIFT | Qt::Key_N), [this] { JumpToEvent(false); });
  // A clip: I and O mark its ends on the drive timeline, E exports it.
  DriveTimeline* timeline = m_drive->Timeline();
  key(QKeySequence(Qt::Key_I),
      [&playback, timeline] { timeline->MarkIn(playback.DrivePositionMs()); });
  key(QKeySequence(Qt::Key_O),
      [&playback, timeline] { timeline->MarkOut(playback.DrivePositionMs()); });
  key(QKeySequence(Qt::Key_E), [this] { m_flows->ClipExport().Open(); });
  // An incident report: P on the playing moment, Shift+P on the next event;
  // also in the window's context menu.
  AddMenuAction(*this, kStrReportMenu, QKeySequence(Qt::Key_P),
                [this] { m_flows->Report().Open(false); });
  setContextMenuPolicy(Qt::ActionsContextMenu);
  key(QKeySequence(Qt::SHIFT | Qt::Key_P), [this] { m_flows->Report().Open(true); });
  // F (also in the context menu): full screen with every camera as arranged.
  AddMenuAction(*this, kStrKeyFullScreen, QKeySequence(Qt::Key_F),
                [this] { ToggleFullScreen(QPoint(-1, -1)); });
  // The drive's route where the user chooses (the KML button asks nothing).
  AddMenuAction(*this, kStrSaveRouteAs, QKeySequence(), [this] { m_fileOps->OnSaveRouteAs(); });
  // 1 to 6: that channel's picture large (with four, again: all equal).
  for (int channel = 1; channel <= kChannels; ++channel)
    key(QKeySequence(Qt::Key_0 + channel), [&playback, channel] { playback.ChooseLarge(channel); });
  // F1 / ?: every key in a window of its own.
  key(QKeySequence(Qt::Key_F1), [this] { ShowKeyHelp(*this); });
  key(QKeySequence(Qt::Key_Question), [this] { ShowKeyHelp(*this); });
}

void CZELDlg::JumpToEvent(bool next) {
  const DriveTimelineModel& model = m_drive->Timeline()->Model();
  const std::int64_t from = m_playback->DriveSeekOriginMs();
  const std::int64_t target = next ? model.NextEventTarget(from) : model.PreviousEventTarget(from);
  if (target != DriveTimelineModel::kNoMark) m_playback->SeekDrive(target);
}

void CZELDlg::BuildTooltips() {
  m_bar->BuildTooltips(m_drive->Speed(), m_playback->AutoPlayNext());
}

// ------------------------------------------------------------------ layout

void CZELDlg::LayoutControls() {
  if (m_frame.IsFullScreen()) return m_fullScreen->Layout();
  m_layout->Place();
}

// Full screen takes everything but the pictures off the screen, and brings
// back what was shown before.
void CZELDlg::ShowAllControls(bool show) {
  for (int id : kHiddenInFullScreen) {
    if (id == kIdFlip) continue;
    if (QWidget* w = Control(id)) w->setVisible(show);
  }
  m_drive->Chart()->setVisible(show && m_layout->ChartShown());
  if (!show) m_drive->SetCarSignalsRoom(QRect());
  m_progress->hide();
  CHtmlMapDlg* map = m_drive->Map();
  if (!map) return;
  if (show && m_layout->MapShown()) map->show();
  else if (!show) map->setGeometry(0, 0, 1, 1);
}

// ---------------------------------------------------------------- dialogs

void CZELDlg::OnConfigButton() {
  // The window follows each Apply while the dialog is still open; OK
  // applies both once more.
  const bool wasPlaying = m_playback->HoldForDialog();
  CQorConfigDlg dialog(this);
  connect(&dialog, &CQorConfigDlg::mapProviderChanged, this, &CZELDlg::OnMapProviderChanged);
  connect(&dialog, &CQorConfigDlg::languageChanged, this, &CZELDlg::OnLanguageChanged);
  dialog.DoModal();
  m_playback->ResumeAfterHold(wasPlaying);
}

void CZELDlg::OnAboutButton() {
  const bool wasPlaying = m_playback->HoldForDialog();
  CAboutDlg about(this);
  about.DoModal();
  m_playback->ResumeAfterHold(wasPlaying);
}

// ------------------------------------------------------- sizes and modes

void CZELDlg::ToggleMaximize() {
  m_frame.ToggleMaximize();
  // The web view repaints at its new size only when shown anew.
  CHtmlMapDlg* map = m_drive->Map();
  if (!map || !m_layout->MapShown()) return;
  map->hide();
  map->show();
}

void CZELDlg::ToggleFullScreen(const QPoint& globalCursor) { m_fullScreen->Toggle(globalCursor); }

void CZELDlg::ToggleMap() {
  if (m_frame.IsFullScreen()) return;
  const bool shown = !m_layout->MapShown();
  m_layout->SetMapShown(shown);
  m_playback->SetMapEnabled(shown);
  LayoutControls();
  if (CHtmlMapDlg* map = m_drive->Map()) {
    map->setVisible(shown);
    map->setEnabled(shown);
  }
  GetSettings().SetMapEnabled(shown);
}

void CZELDlg::ToggleGSensor() {
  const bool shown = !m_layout->ChartShown();
  m_layout->SetChartShown(shown);
  m_drive->Chart()->setVisible(shown && !m_frame.IsFullScreen());
  LayoutControls();
  GetSettings().SetGSensorEnabled(shown);
}

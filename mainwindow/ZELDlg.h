// CZELDlg: the main window, a frameless QDialog.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "catalog/MediaCatalog.h"
#include "mainwindow/PictureData.h"
#include "mainwindow/PlaybackAdapters.h"
#include "mainwindow/PlayerChannels.h"
#include "mainwindow/QtPlaybackTimers.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/AbLoop.h"
#include "mainwindow/core/DrivePresenter.h"
#include "mainwindow/core/DriveResume.h"
#include "mainwindow/core/MainLayout.h"
#include "mainwindow/core/PictureZoom.h"
#include "mainwindow/core/PlaybackController.h"
#include "map/MapDrive.h"
#include "player/CVlcPlayer.h"

class FileOpsController;
class CatalogScan;
class EventCountFlow;
class CGdipButton;
class CPngStatic;
class CPngCompassStatic;
class CSpeedLabelStatic;
class CStatusBoardStatic;
class CGSensorCtrl;
class CVideoSlider;
class DriveTimeline;
class MprisBridge;
class ClipExportFlow;
class RepairFlow;
class ReportFlow;
class LibraryLink;
class TrackFileFlow;
class CMySliderControl;
class CVideoStatic;
class CVideoStaticBg;
class CZelGroupListCtrl;
class CZelFileListCtrl;
class CHtmlMapDlg;
class CQorToolTipCtrl;
class QAction;
class QKeySequence;
class QLabel;
class QTimer;
class TimelinePreview;

// Ids of the main window's children; the tooltips and the full-screen
// switch work through them.
enum MainControlId : int {
  kIdMaximize = 4,
  kIdOpen = 1001,
  kIdVideo1 = 1002,
  kIdGSensor = 1003,
  kIdMapArea = 1004,
  kIdSave = 1005,
  kIdSnap = 1006,
  kIdPanel1 = 1007,
  kIdSeek = 1008,
  kIdPanel2 = 1009,
  kIdGps = 1010,
  kIdVideo2 = 1011,
  kIdDelete = 1013,
  kIdConf = 1014,
  kIdPlay = 1015,
  kIdStop = 1016,
  kIdFast = 1017,
  kIdSlow = 1018,
  kIdVolume = 1019,
  kIdLoop = 1021,
  kIdFlip = 1022,
  kIdKml = 1023,
  kIdMap = 1024,
  kIdGsr = 1025,
  kIdLock = 1026,
  kIdFileList = 1027,
  kIdGroupList = 1028,
  kIdMinimize = 1044,
  kIdClose = 1045,
  kIdMute = 1046,
  kIdSizeSmall = 1052,
  kIdCompass = 1055,
  kIdSpeed = 1056,
  kIdSizeMedium = 1059,
  kIdSizeLarge = 1060,
  kIdProgress = 1061,
  kIdPanel3 = 1070,
  kIdPanel4 = 1071,
  kIdVideo3 = 1072,
  kIdVideo4 = 1073,
  kIdAbout = 57670,
};

// The application's only top-level window: a dark, rounded, frameless
// dialog with the video channels (two side by side, three as one large and
// two small, four as a grid), the seek slider, the G-sensor curve, the
// group and file lists, the map and the control bar. It owns the four
// player channels, the catalogue and every control, and keeps the pictures,
// the map and the instruments in step with channel 1. Its helpers get the
// playback controller and the narrow ports below, never the window.
class CZELDlg : public QDialog,
                public IMediaSourcePort,
                public IProgressPort,
                private IShellPort,
                private IChannelSurfaces,
                private ITransportView,
                private IDriveView {
  Q_OBJECT

 public:
  static constexpr int kTitleSize = 16;
  static constexpr int kChannels = kMaxPictureChannels;
  static constexpr int kGSensorHeight = 100;
  enum OpenKind { kOpenDisk = 0, kOpenFolder = 1, kOpenFile = 2 };

  explicit CZELDlg(QWidget* parent = nullptr);
  ~CZELDlg() override;

  using LoadReport = ::LoadReport;
  // Opens a card, folder or file as the Open button does once the user
  // has chosen; 1 when a file was loaded, 0 when nothing was. A card or
  // folder is scanned in the background (kOpenScanning): the lists fill as
  // it goes, then the first recording starts and ScanEnded follows. A scan
  // still running is cancelled first.
  int OpenMedia(int kind, const QString& path, LoadReport report = LoadReport::kNone) override;
  // A folder or a file, by what the path names (command line, drops); 1
  // when a file was loaded or a folder scan started.
  int OpenMediaPath(const QString& path) override;
  bool AcceptsOpen() override;
  // A folder scan is running.
  bool IsScanning() const { return m_scanning; }
  // Stops a running folder scan and leaves the catalogue and the lists
  // empty; false when none was running.
  bool CancelScan() override;
  // The progress bar of long file operations: percent, or hidden.
  void ShowProgress(int percent, bool visible) override;
  QRect ProgressGeometry() const override;

  // Parts, for the application and for tests.
  PlaybackController& Playback() { return *m_playback; }
  MediaCatalog& Catalog() { return m_catalog; }
  FileOpsController& FileCommands() { return *m_fileOps; }
  ClipExportFlow& ClipExport() { return *m_clipExport; }
  RepairFlow& Repair() { return *m_repair; }
  ReportFlow& Report() { return *m_report; }
  LibraryLink& Library() { return *m_library; }
  TrackFileFlow& TrackFiles() { return *m_trackFiles; }
  EventCountFlow& EventCounts() { return *m_eventCounts; }
  // Channels 1 to 4; any other number is channel 1.
  CVlcPlayer& Channel(int n) { return m_channels.Player(n); }
  PlayerChannels& Players() { return m_channels; }
  CHtmlMapDlg* MapView() const { return m_map; }
  CVideoSlider* SeekSlider() const { return m_seekSlider; }
  DriveTimeline* Timeline() const { return m_timeline; }
  CPngCompassStatic* Compass() const { return m_compass; }
  CSpeedLabelStatic* SpeedDisplay() const { return m_speed; }
  CPngStatic* GpsIndicator() const { return m_gpsIndicator; }
  QLabel* RateLabel() const { return m_rateLabel; }
  CZelGroupListCtrl* GroupList() const { return m_groupList; }
  CZelFileListCtrl* FileList() const { return m_fileList; }
  CVideoStatic* VideoSurface(int n) const { return m_surfaces[SlotIndex(n)]; }
  CVideoStaticBg* VideoPanel(int n) const { return m_panels[SlotIndex(n)]; }
  // The name on a channel's picture (empty while none shows).
  QString ChannelLabel(int n) const;
  CGSensorCtrl* GSensorChart() const { return m_gsensor; }
  // Where the splitters stand now.
  const SplitterShares& Splitters() const { return m_layoutIn.shares; }
  QWidget* Control(int id) const;
  CQorToolTipCtrl* ToolTips() const { return m_tooltip; }
  bool IsFullScreenMode() const { return m_fullScreen; }
  bool IsMaximizedMode() const { return m_maximized; }
  bool IsMapShown() const { return m_mapEnabled; }

  // Window sizes and modes.
  void SetSmallSize();
  void SetMediumSize();
  void SetLargeSize();
  void ToggleMaximize();
  void ToggleFullScreen(const QPoint& globalCursor);
  void ToggleMap();
  void ToggleGSensor();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 signals:
  // A folder scan ended: 1 when it found something to play, 0 when it found
  // nothing or was cancelled.
  void ScanEnded(int opened);

 public slots:
  void reject() override;
  // The configuration dialog's notifications: the language in the settings
  // changed (the lists and tooltips follow), and the chosen map provider.
  void OnLanguageChanged();
  void OnMapProviderChanged(int provider);

 private:
  // Shell and message dispatch (ZELDlg.cpp).
  void SetupLibrary();
  void UpdateWindowShape(int cx, int cy);
  void SaveWindowPosition();
  void ShowPlayerError();
  void RaiseWindow() override;
  void CloseWindow() override;
  static int SlotIndex(int n) { return n >= 1 && n <= kChannels ? n - 1 : 0; }

  // Set-up and layout (ZELDlgLayout.cpp).
  void CreateControls();
  void CreateButtons();
  void SetupChannels();
  void SetupControls();
  void SetupShortcuts();
  void JumpToEvent(bool next);
  void OnPicturePressed(int channel);
  void BuildTooltips();
  void RestoreWindowPosition();
  void ConnectButtons();
  void ConnectControls();
  void LayoutControls();
  void LoadSplitters();
  void SaveMovedSplitters();
  std::pair<int, int> PictureShape();
  bool PictureShapeChanged();
  bool PictureArrangementChanged() const;
  void LayoutFullScreen();
  void ShowFullScreenBar(bool show);
  void PollPointer();
  void PlaceFullScreenBar(const QRect& bar);
  int BarHeight() const;
  // The bar's widgets besides its buttons: timeline, seek bar, volume.
  std::array<QWidget*, 3> BarWidgets() const;
  // More than two channels keep their arrangement in full screen.
  bool FullScreenKeepsLayout() const;
  void ShowAllControls(bool show);
  void RetitleChannels();
  QRect MonitorRect() const;
  void RefreshMapView();
  void OnConfigButton();
  void OnAboutButton();

  // Playback view (ZELDlgPlayback.cpp).
  void ShowChannels(const std::vector<Camera>& cameras) override;
  void PlaceChannelLabels();
  bool HasSurface(int channel) override;
  bool PanelShowsLogo(int channel) override;
  void SetPanelVariant(int channel, int variant) override;
  void ShowSurface(int channel, bool show) override;
  void SetPlayButtonFace(int face) override;
  void ShowRate(const std::string& label, bool shown) override;
  void SetSeekPosition(int position) override;
  void SetGSensorPosition(int ms) override;
  void SetGSensorInactive(bool inactive) override;
  void SetGpsIndicator(int state);
  void InitMap() override;
  void FitVideoSurfaces() override;
  void ShowDrive(int drive, const DriveLayout& layout) override;
  void SetDrivePosition(std::int64_t driveMs) override;
  void ClearInstruments() override;
  void ClearDrive() override;
  void OnMuteButton();
  void OnFullScreenRequested();

  // File operations (ZELDlgFileOps.cpp).
  void CreateFileCommands();
  int StartFolderScan(int kind, const std::string& folder, LoadReport report);
  void OnScanFinished();
  // The count on video surface 1 and the commands that need a whole
  // catalogue, around a folder scan.
  void BeginScanDisplay();
  void EndScanDisplay();
  void EnableCatalogueCommands(bool enable);
  // The drive on the map: clicks seek, hovering asks (ZELDlgPlayback.cpp).
  void WireMapDrive();

  // What users of other players expect (ZELDlgHabits.cpp): frame steps,
  // zoom into a picture, snapshots of the zoomed picture with their facts.
  void SetupHabits();
  std::int64_t FrameIntervalOf(const std::string& path);
  // The picture (1 or 2) under the pointer, else 1; and the pointer there
  // as fractions of that picture.
  int PictureUnderPointer(QPointF& at) const;
  // A snapshot of what a zoomed picture shows.
  QImage ShapeSnapshot(int channel, const QImage& picture);
  // The A-B loop (L) and where drives were left, kept in the settings.
  void PressLoopKey();
  void FollowLoop(std::int64_t driveMs);
  void ResumeDrive(int drive, const DriveLayout& layout);
  // F1 / ?: every key in a window of its own; the loop button's tooltip
  // says whether it is on.
  void ShowKeyHelp();
  void UpdateLoopButton();
  // The first run opens at a size that fits the screen; a window closed
  // maximised opens maximised.
  void RestoreWindowMode();
  void SaveWindowMode();
  // Hovering the drive timeline: the picture of that moment, its clock
  // time and speed.
  void ShowTimelinePreview(std::int64_t driveMs, QPoint global);
  // D: the clock, speed and heading drawn over the large picture while it
  // plays (off by default, kept in the settings).
  void SetPictureData(bool on);
  void ShowPictureData(std::int64_t driveMs);
  void HidePictureData();
  // An entry of the window's context menu, titled again on a language change.
  QAction* AddMenuAction(int stringId, const QKeySequence& key, std::function<void()> fn);
  void RetitleMenu();

 public:
  // The keys and what they do, as F1 lists them (in the language chosen).
  static QString KeyHelpText();

 private:
 public:
  const ZoomModel& Zoom(int channel) const { return m_zoom.Of(channel); }
  const AbLoop& Loop() const { return m_loop; }
  TimelinePreview* Preview() const { return m_preview; }
  bool PictureDataOn() const { return m_pictureDataOn; }
  // The channel the data is drawn on, 0 none.
  int PictureDataChannel() const { return m_pictureDataChannel; }
  const PictureData& PictureDataShown() const { return m_pictureData; }

 private:
  // The players first: they outlive everything that drives them.
  PlayerChannels m_channels;
  MediaCatalog m_catalog;
  CatalogAdapter m_catalogAdapter;
  QtPlaybackTimers m_playbackTimers{[this] { return m_scanning; }};
  std::unique_ptr<PlaybackController> m_playback;
  std::unique_ptr<FileOpsController> m_fileOps;
  // After the catalogue and the playback: gone (its thread stopped) first.
  std::unique_ptr<CatalogScan> m_catalogScan;
  // The lists' event counts; its worker reads copies, never the catalogue.
  std::unique_ptr<EventCountFlow> m_eventCounts;

  // Controls (children; Qt deletes them with the window). Per channel: the
  // panel, the video surface on it and the channel's name over the picture.
  std::array<CVideoStaticBg*, kChannels> m_panels{};
  std::array<CVideoStatic*, kChannels> m_surfaces{};
  std::vector<Camera> m_shownCameras;  // what each channel shows now
  CGSensorCtrl* m_gsensor = nullptr;
  CVideoSlider* m_seekSlider = nullptr;
  DriveTimeline* m_timeline = nullptr;
  MprisBridge* m_mpris = nullptr;
  ClipExportFlow* m_clipExport = nullptr;
  RepairFlow* m_repair = nullptr;
  ReportFlow* m_report = nullptr;
  LibraryLink* m_library = nullptr;
  TrackFileFlow* m_trackFiles = nullptr;
  CMySliderControl* m_volumeSlider = nullptr;
  CPngStatic* m_gpsIndicator = nullptr;
  QLabel* m_rateLabel = nullptr;  // the playback rate, beside the instruments
  CPngCompassStatic* m_compass = nullptr;
  CSpeedLabelStatic* m_speed = nullptr;
  CStatusBoardStatic* m_progress = nullptr;
  CZelGroupListCtrl* m_groupList = nullptr;
  CZelFileListCtrl* m_fileList = nullptr;
  CHtmlMapDlg* m_map = nullptr;
  // The one road from the playing drive to the screen (ZELDlgPlayback.cpp):
  // the presenter tells the map, instruments, chart and timeline through
  // these adapters what to show.
  CMapDrive m_mapDrive;
  MapViewAdapter m_mapView{m_mapDrive};
  InstrumentsAdapter m_instrumentsView;
  ChartAdapter m_chartView;
  TimelineAdapter m_timelineView;
  DrivePresenter m_drivePresenter;
  CQorToolTipCtrl* m_tooltip = nullptr;
  std::map<int, CGdipButton*> m_buttons;

  // Window state.
  QString m_title = QStringLiteral("VANTREL");
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  bool m_fullScreen = false;
  // Full screen: the transport bar shows while the pointer moves and hides
  // two seconds after it stops; the pointer is polled, as the pictures are
  // the media-player library's own windows and take its motion events.
  bool m_fullScreenBar = false;
  bool m_maximizedBeforeFullScreen = false;
  QTimer* m_pointerPoll = nullptr;
  QTimer* m_barHide = nullptr;
  QPoint m_lastPointer;
  bool m_maximized = false;
  int m_fullScreenSelection = 0;
  bool m_reshowAfterMinimize = false;
  QRect m_savedNormal;
  MainLayoutInput m_layoutIn;
  MainLayout m_layout;
  SplitterShares m_savedShares;  // as last read from or written to the settings
  DragKind m_drag = DragKind::kNone;
  bool m_movingWindow = false;
  QPoint m_moveOffset;
  bool m_mapEnabled = true;
  bool m_gsensorEnabled = true;
  int m_mapProvider = 0;
  bool m_setUp = false;
  // A scan is running: the catalogue is half built, so playback events and
  // timers wait (the window handles input meanwhile).
  bool m_scanning = false;
  int m_scanKind = 0;  // OpenKind of the running scan
  LoadReport m_scanReport = LoadReport::kNone;
  std::string m_scanFolder;  // what the running scan reads
  bool m_surfaceShownBeforeScan = false;
  PictureZoom m_zoom{m_channels};
  std::map<std::string, std::int64_t> m_frameIntervals;  // per recording, read once
  AbLoop m_loop;
  TimelinePreview* m_preview = nullptr;
  DriveResume m_resume;
  PictureData m_pictureData;
  bool m_pictureDataOn = false;
  int m_pictureDataChannel = 0;  // the channel showing it, 0 none
  QAction* m_pictureDataAction = nullptr;
};

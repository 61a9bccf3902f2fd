// CZELDlg: the main window, a frameless QDialog.
#pragma once

#include <QDialog>
#include <memory>

#include "catalog/MediaCatalog.h"
#include "mainwindow/ButtonBar.h"
#include "mainwindow/ChannelSurfaces.h"
#include "mainwindow/DriveDisplay.h"
#include "mainwindow/PictureTools.h"
#include "mainwindow/PlaybackAdapters.h"
#include "mainwindow/PlayerChannels.h"
#include "mainwindow/QtPlaybackTimers.h"
#include "mainwindow/ScanSession.h"
#include "mainwindow/WindowFlows.h"
#include "mainwindow/WindowFrame.h"
#include "mainwindow/WindowIds.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/MainLayout.h"
#include "mainwindow/core/PlaybackController.h"

class CStatusBoardStatic;
class CZelFileListCtrl;
class CZelGroupListCtrl;
class EventCountFlow;
class FileOpsController;
class FullScreenMode;

// The application's only top-level window: a dark, rounded, frameless
// dialog with the pictures of up to six cameras, the seek slider, the
// G-sensor curve, the group and file lists, the map and the control bar.
// It makes its owners (the pictures, the drive's displays, the scan, full
// screen, the picture tools, the file commands and the flows), lays them
// out and routes the buttons, keys and messages to them; each owner gets
// the narrow ports it needs, never the window.
class CZELDlg : public QDialog, public IProgressPort, private IShellPort {
  Q_OBJECT

 public:
  static constexpr int kTitleSize = 16;
  static constexpr int kChannels = kMaxPictureChannels;
  using OpenKind = ScanSession::OpenKind;
  static constexpr int kOpenDisk = ScanSession::kOpenDisk;
  static constexpr int kOpenFolder = ScanSession::kOpenFolder;
  static constexpr int kOpenFile = ScanSession::kOpenFile;

  explicit CZELDlg(QWidget* parent = nullptr);
  ~CZELDlg() override;

  // Opening, as the Open button, the command line and drops do.
  int OpenMedia(int kind, const QString& path, LoadReport report = LoadReport::kNone) {
    return m_scan->OpenMedia(kind, path, report);
  }
  int OpenMediaPath(const QString& path) { return m_scan->OpenMediaPath(path); }
  bool IsScanning() const { return m_scan->IsScanning(); }
  bool CancelScan() { return m_scan->CancelScan(); }
  ScanSession& Scan() { return *m_scan; }
  // The progress bar of long file operations: percent, or hidden.
  void ShowProgress(int percent, bool visible) override;
  QRect ProgressGeometry() const override;

  // Parts, for the application and for tests.
  PlaybackController& Playback() { return *m_playback; }
  MediaCatalog& Catalog() { return m_catalog; }
  FileOpsController& FileCommands() { return *m_fileOps; }
  ClipExportFlow& ClipExport() { return m_flows->ClipExport(); }
  RepairFlow& Repair() { return m_flows->Repair(); }
  ReportFlow& Report() { return m_flows->Report(); }
  LibraryLink& Library() { return m_flows->Library(); }
  TrackFileFlow& TrackFiles() { return m_flows->TrackFiles(); }
  EventCountFlow& EventCounts() { return *m_eventCounts; }
  CVlcPlayer& Channel(int n) { return m_channels.Player(n); }
  PlayerChannels& Players() { return m_channels; }
  ChannelSurfaces& Pictures() { return *m_surfaces; }
  DriveDisplay& Drive() { return *m_drive; }
  PictureTools& Tools() { return *m_tools; }
  CHtmlMapDlg* MapView() const { return m_drive->Map(); }
  CVideoSlider* SeekSlider() const { return m_bar->SeekSlider(); }
  DriveTimeline* Timeline() const { return m_drive->Timeline(); }
  CPngCompassStatic* Compass() const { return m_drive->Compass(); }
  CSpeedLabelStatic* SpeedDisplay() const { return m_drive->Speed(); }
  CPngStatic* GpsIndicator() const { return m_drive->GpsIndicator(); }
  CGSensorCtrl* GSensorChart() const { return m_drive->Chart(); }
  QLabel* RateLabel() const { return m_bar->RateLabel(); }
  CZelGroupListCtrl* GroupList() const { return m_groupList; }
  CZelFileListCtrl* FileList() const { return m_fileList; }
  CVideoStatic* VideoSurface(int n) const { return m_surfaces->Surface(n); }
  CVideoStaticBg* VideoPanel(int n) const { return m_surfaces->Panel(n); }
  QString ChannelLabel(int n) const { return m_surfaces->Label(n); }
  const SplitterShares& Splitters() const { return m_layout->Input().shares; }
  QWidget* Control(int id) const;
  CQorToolTipCtrl* ToolTips() const { return m_bar->ToolTips(); }
  bool IsFullScreenMode() const { return m_frame.IsFullScreen(); }
  bool IsMaximizedMode() const { return m_frame.IsMaximized(); }
  bool IsMapShown() const { return m_layout->MapShown(); }
  const ZoomModel& Zoom(int channel) const { return m_tools->Zoom(channel); }
  const AbLoop& Loop() const { return m_tools->Loop(); }
  TimelinePreview* Preview() const { return m_tools->Preview(); }
  bool PictureDataOn() const { return m_tools->PictureDataOn(); }
  int PictureDataChannel() const { return m_tools->PictureDataChannel(); }
  const PictureData& PictureDataShown() const { return m_tools->PictureDataShown(); }

  // Window sizes and modes.
  void SetSmallSize() { m_frame.SetSmallSize(); }
  void SetMediumSize() { m_frame.SetMediumSize(); }
  void SetLargeSize() { m_frame.SetLargeSize(); }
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
  // A folder scan ended (ScanSession::ScanEnded, passed on).
  void ScanEnded(int opened);

 public slots:
  void reject() override;
  // The configuration dialog's notifications: the language in the settings
  // changed (the lists and tooltips follow), and the chosen map provider.
  void OnLanguageChanged();
  void OnMapProviderChanged(int provider);

 private:
  // Shell and messages (ZELDlg.cpp).
  void ShowPlayerError();
  void RaiseWindow() override;
  void CloseWindow() override;
  void EnableCatalogueCommands(bool enable);

  // Set-up and layout (ZELDlgLayout.cpp).
  void CreateControls();
  void CreateOwners();
  void ConnectButtons();
  void ConnectControls();
  void SetupChannels();
  void SetupControls();
  void SetupShortcuts();
  void JumpToEvent(bool next);
  void OnPicturePressed(int channel);
  void OnFullScreenRequested();
  void BuildTooltips();
  void LayoutControls();
  void ShowAllControls(bool show);
  void OnConfigButton();
  void OnAboutButton();

  // The players first: they outlive everything that drives them.
  PlayerChannels m_channels;
  MediaCatalog m_catalog;
  CatalogAdapter m_catalogAdapter;
  WindowFrame m_frame;
  QtPlaybackTimers m_playbackTimers{[this] { return m_scan && m_scan->IsScanning(); }};
  // Owners that are the window's children (Qt deletes them with it).
  ChannelSurfaces* m_surfaces = nullptr;
  DriveDisplay* m_drive = nullptr;
  FullScreenMode* m_fullScreen = nullptr;
  PictureTools* m_tools = nullptr;
  std::unique_ptr<PlaybackController> m_playback;
  // The lists' event counts; its worker reads copies, never the catalogue.
  std::unique_ptr<EventCountFlow> m_eventCounts;
  // After the catalogue and the playback: gone (its thread stopped) first.
  std::unique_ptr<ScanSession> m_scan;
  std::unique_ptr<FileOpsController> m_fileOps;
  WindowFlows* m_flows = nullptr;

  ButtonBar* m_bar = nullptr;
  std::unique_ptr<WindowLayout> m_layout;
  // Controls of the window itself (children).
  CStatusBoardStatic* m_progress = nullptr;
  CZelGroupListCtrl* m_groupList = nullptr;
  CZelFileListCtrl* m_fileList = nullptr;
  bool m_reshowAfterMinimize = false;
  bool m_setUp = false;
};

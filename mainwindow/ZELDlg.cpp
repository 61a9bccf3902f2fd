#include "mainwindow/ZELDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include "app/AppSettings.h"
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
#include "dialogs/ZelFileListCtrl.h"
#include "dialogs/ZelGroupListCtrl.h"
#include "mainwindow/CatalogScan.h"
#include "mainwindow/ClipExportFlow.h"
#include "mainwindow/EventCountFlow.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/LibraryLink.h"
#include "mainwindow/MprisBridge.h"
#include "mainwindow/RepairFlow.h"
#include "mainwindow/ReportFlow.h"
#include "mainwindow/TrackFileFlow.h"
#include "mainwindow/core/GoneMedia.h"
#include "map/HtmlMapDlg.h"
#include "painter/StyledText.h"

namespace {

const QColor kBackground(5, 5, 5);
const QColor kGripColor(150, 150, 150);

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// The message for a file channel 1 could not play: what is gone, when the
// file or its card is no longer there, else the library's plain failure.
QString PlayerErrorText(const GoneMedia& gone) {
  if (gone.kind == GoneMedia::kNothing) return Localized(kStrPlayerError);
  const QString path = QDir::toNativeSeparators(QString::fromStdString(gone.path));
  return Localized(gone.kind == GoneMedia::kFile ? kStrRecordingGone : kStrFolderGone)
      .replace(QLatin1String("%s"), path);
}

}  // namespace

CZELDlg::CZELDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_catalogAdapter(m_catalog) {
  m_playback = std::make_unique<PlaybackController>(
      m_channels.First(), m_channels.Companions(), m_catalogAdapter,
      PlaybackViews{*this, *this, *this}, m_playbackTimers.Timers(), m_channels.Shared());
  m_mapProvider = GetSettings().GetMapProvider();

  setWindowTitle(m_title);
  setWindowIcon(QIcon(ImageResourcePath(kIconApp)));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  setAutoFillBackground(true);
  setAcceptDrops(true);
  setMouseTracking(true);
  setMinimumSize(kMinWindowWidth / 2, kMinWindowHeight / 2);

  CreateControls();
  SetupControls();
  // The seek slider has nothing to seek in until a recording plays or
  // pauses; with nothing loaded or after Stop its dot stays put.
  m_seekSlider->SetInputGate([this] {
    CVlcPlayer& first = m_channels.Player(1);
    return first.HasMedia() && (first.IsPlaying() || first.IsPaused());
  });
  // Remote control over the session bus (media keys, desktop widgets).
  m_mpris = new MprisBridge(*m_playback, *this, *this, this);
  m_clipExport = new ClipExportFlow(*this, m_catalog, m_timeline->Model(), *m_playback, *this);
  m_repair = new RepairFlow(
      RepairPortOver(this, m_catalog, *m_playback, *m_fileList, [this] { return m_scanning; }),
      this);
  connect(m_fileList, &CZelFileListCtrl::repairRequested, m_repair, &RepairFlow::RepairRow);
  m_report = new ReportFlow(*this, m_catalog, m_timeline->Model(), *m_playback, *this,
                            [this] { return m_playback->DrivePositionMs(); });
  // Event counts follow every load: a folder scan's end, or one file.
  m_eventCounts = std::make_unique<EventCountFlow>(m_catalog, *m_groupList, *m_fileList);
  connect(this, &CZELDlg::ScanEnded, m_eventCounts.get(), &EventCountFlow::Start);
  SetupLibrary();
  m_trackFiles = new TrackFileFlow(this, m_catalog, [this] { m_playback->RefreshDrive(); });
  connect(m_fileList, &CZelFileListCtrl::trackFileRequested, m_trackFiles, &TrackFileFlow::Choose);
  connect(m_fileList, &CZelFileListCtrl::trackFileForgetRequested, m_trackFiles,
          &TrackFileFlow::Forget);
  m_fileList->SetTrackFileQuery([this](int row) { return m_catalog.TrackFileOf(row) != nullptr; });
  m_setUp = true;
}

CZELDlg::~CZELDlg() {
  // The library may call back until the players are released; make sure
  // nothing reaches a half-destroyed window.
  m_channels.HoldEventsWhile([] { return true; });
  m_channels.disconnect(this);
  m_catalog.Attach(nullptr, nullptr);
}

QWidget* CZELDlg::Control(int id) const {
  switch (id) {
    case kIdVideo1: return m_surfaces[0];
    case kIdVideo2: return m_surfaces[1];
    case kIdVideo3: return m_surfaces[2];
    case kIdVideo4: return m_surfaces[3];
    case kIdPanel1: return m_panels[0];
    case kIdPanel2: return m_panels[1];
    case kIdPanel3: return m_panels[2];
    case kIdPanel4: return m_panels[3];
    case kIdGSensor: return m_gsensor;
    case kIdMapArea: return m_map;
    case kIdSeek: return m_seekSlider;
    case kIdVolume: return m_volumeSlider;
    case kIdGps: return m_gpsIndicator;
    case kIdCompass: return m_compass;
    case kIdSpeed: return m_speed;
    case kIdProgress: return m_progress;
    case kIdGroupList: return m_groupList;
    case kIdFileList: return m_fileList;
    default: break;
  }
  const auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : static_cast<QWidget*>(it->second);
}

// ------------------------------------------------------- player messages

void CZELDlg::ShowPlayerError() {
  // A recording that is gone cannot play on: playback stops rather than
  // stay "playing" at a standstill.
  const GoneMedia gone = FindGoneMedia(m_channels.Player(1).Path());
  if (gone.kind != GoneMedia::kNothing) m_playback->Stop();
  // Not modal in the blocking sense: the library keeps posting events.
  auto* box =
      new QMessageBox(QMessageBox::NoIcon, m_title, PlayerErrorText(gone), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void CZELDlg::RaiseWindow() {
  showNormal();
  raise();
  activateWindow();
}

void CZELDlg::CloseWindow() { close(); }

void CZELDlg::OnMapProviderChanged(int provider) {
  m_mapProvider = std::clamp(provider, 0, 2);
  if (m_map) m_map->SetProvider(m_mapProvider);
}

void CZELDlg::OnLanguageChanged() {
  m_groupList->RetitleColumns();
  m_fileList->RetitleColumns();
  BuildTooltips();
  RetitleChannels();
  if (m_speed) m_speed->Retranslate();
  m_mapDrive.ShowTexts();
  RetitleMenu();
  m_library->RetranslateUi();
}

// The library of every drive: Ctrl+L (also in the window's menu) shows it;
// a drive chosen there plays here.
void CZELDlg::SetupLibrary() {
  LibraryLink::Ports ports;
  ports.openCard = [this](const QString& folder) { return OpenMediaPath(folder); };
  ports.entryOf = [this](const std::string& path) { return m_catalog.FindEntry(path); };
  ports.playAt = [this](int index, std::int64_t offsetMs) {
    m_playback->StartEntryAt(index, offsetMs);
  };
  ports.tell = [this](const QString& title, const QString& text) {
    QMessageBox::information(this, title, text);
  };
  m_library = new LibraryLink(this, std::move(ports));
  connect(this, &CZELDlg::ScanEnded, m_library, [this](int opened) {
    m_library->ScanEnded(opened, QString::fromStdString(m_scanFolder));
  });
  AddMenuAction(kStrLibraryTitle, QKeySequence(Qt::CTRL | Qt::Key_L),
                [this] { m_library->Show(); });
}

// ------------------------------------------------------------------- shell

void CZELDlg::UpdateWindowShape(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;
  if (m_fullScreen) {
    setMask(QRegion(0, 0, cx, cy));
    return;
  }
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, cx, cy), 5, 5);
  QRegion region(rounded.toFillPolygon().toPolygon());
  // The top-left corner gets a larger arc: the part of the 30 x 30 corner
  // square outside the circle inscribed in (0, 0)-(60, 60) is cut away.
  const QRegion corner(0, 0, 30, 30);
  const QRegion circle(0, 0, 60, 60, QRegion::Ellipse);
  region = region.subtracted(corner.subtracted(circle));
  setMask(region);
}

void CZELDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (isMinimized()) {
    const QPixmap icon = windowIcon().pixmap(32, 32);
    p.drawPixmap((width() - icon.width()) / 2, (height() - icon.height()) / 2, icon);
    return;
  }
  p.setPen(QPen(kGripColor, 1));
  const int cx = width(), cy = height();
  for (int d : {25, 20, 15, 10}) p.drawLine(cx - d, cy, cx, cy - d);
  if (!m_fullScreen) DrawTitleText(p, m_title, 8, 8, kTitleSize);
}

void CZELDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int cx = width(), cy = height();
  if (cx == 0 || cy == 0) return;
  const bool changed = cx != m_clientWidth || cy != m_clientHeight;
  m_clientWidth = cx;
  m_clientHeight = cy;
  UpdateWindowShape(cx, cy);
  if (!m_setUp) return;
  if (changed) {
    if (m_fullScreen) LayoutFullScreen();
    else LayoutControls();
  }
  if (m_reshowAfterMinimize) {
    m_reshowAfterMinimize = false;
    for (int channel = 1; channel <= m_playback->ChannelCount(); ++channel)
      ShowSurface(channel, !PanelShowsLogo(channel));
  }
  update();
}

void CZELDlg::keyPressEvent(QKeyEvent* e) {
  // Escape never closes the window; in full screen it leaves full screen.
  if (e->key() == Qt::Key_Escape) {
    if (m_fullScreen) ToggleFullScreen(QPoint(-1, -1));
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CZELDlg::SaveWindowPosition() {
  // Maximised and full screen are modes, not positions: the normal
  // rectangle is what the next start should restore.
  const QRect r =
      (m_fullScreen || m_maximized) && m_savedNormal.isValid() ? m_savedNormal : geometry();
  GetSettings().SaveWindowPos(
      WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  SaveWindowMode();
}

void CZELDlg::reject() {
  // The cancel command: playback stops and the position is kept, but the
  // window stays open.
  m_playback->Stop();
  SaveWindowPosition();
}

void CZELDlg::closeEvent(QCloseEvent* e) {
  CancelScan();
  m_eventCounts->Cancel();
  m_resume.Remember();
  m_playback->Stop();
  SaveWindowPosition();
  e->accept();
  done(QDialog::Rejected);
}

// ------------------------------------------------------------------- mouse

void CZELDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
  const QPoint pos = e->position().toPoint();
  m_drag = HitTestDrag(m_layout, width(), height(), pos.x(), pos.y());
  if (m_drag == DragKind::kGrip && (m_maximized || m_fullScreen)) m_drag = DragKind::kNone;
  if (m_drag != DragKind::kNone) {
    grabMouse();
    return;
  }
  // Anywhere else on the window's own surface the press moves the window,
  // as a press on a caption would.
  if (m_maximized || m_fullScreen) return;
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  m_movingWindow = true;
  m_moveOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CZELDlg::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (m_movingWindow) {
    move(e->globalPosition().toPoint() - m_moveOffset);
    return;
  }
  switch (m_drag) {
    case DragKind::kGrip:
      resize(std::max(pos.x(), kMinWindowWidth), std::max(pos.y(), kMinWindowHeight));
      m_maximized = false;
      setCursor(Qt::SizeFDiagCursor);
      return;
    case DragKind::kMapHeight:
    case DragKind::kListHeight:
    case DragKind::kChartHeight:
    case DragKind::kColumnWidth:
      ApplySplitterDrag(m_drag, width(), height(), pos.x(), pos.y(), m_layoutIn);
      setCursor(m_drag == DragKind::kColumnWidth ? Qt::SizeHorCursor : Qt::SizeVerCursor);
      LayoutControls();
      return;
    case DragKind::kNone: break;
  }
  // Without a drag the cursor tells what a press would start.
  switch (HitTestDrag(m_layout, width(), height(), pos.x(), pos.y())) {
    case DragKind::kGrip: setCursor(Qt::SizeFDiagCursor); break;
    case DragKind::kMapHeight:
    case DragKind::kListHeight:
    case DragKind::kChartHeight: setCursor(Qt::SizeVerCursor); break;
    case DragKind::kColumnWidth: setCursor(Qt::SizeHorCursor); break;
    case DragKind::kNone: setCursor(Qt::ArrowCursor); break;
  }
}

void CZELDlg::mouseReleaseEvent(QMouseEvent* e) {
  m_movingWindow = false;
  if (m_drag == DragKind::kNone) return QDialog::mouseReleaseEvent(e);
  const QPoint pos = e->position().toPoint();
  if (m_drag == DragKind::kGrip)
    resize(std::max(pos.x(), kMinWindowWidth), std::max(pos.y(), kMinWindowHeight));
  m_drag = DragKind::kNone;
  releaseMouse();
  LayoutControls();
}

void CZELDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  // A double click on a splitter or the grip is part of a drag.
  if (HitTestDrag(m_layout, width(), height(), pos.x(), pos.y()) != DragKind::kNone) return;
  ToggleMaximize();
}

// ------------------------------------------------------------------- drops

void CZELDlg::dragEnterEvent(QDragEnterEvent* e) {
  const auto urls = e->mimeData()->urls();
  if (!urls.isEmpty() && urls.front().isLocalFile()) e->acceptProposedAction();
}

void CZELDlg::dropEvent(QDropEvent* e) {
  const auto urls = e->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  e->acceptProposedAction();
  const QString path = urls.front().toLocalFile();
  // Let the drag end before the scan starts.
  QMetaObject::invokeMethod(
      this, [this, path] { OpenMediaPath(path); }, Qt::QueuedConnection);
}

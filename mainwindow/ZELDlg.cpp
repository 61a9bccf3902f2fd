#include "mainwindow/ZELDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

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
#include "mainwindow/ClipExportFlow.h"
#include "mainwindow/EventCountFlow.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/FullScreenMode.h"
#include "mainwindow/LibraryLink.h"
#include "mainwindow/WindowActions.h"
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
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_catalogAdapter(m_catalog),
      m_frame(*this) {
  setWindowTitle(QStringLiteral("VANTREL"));
  setWindowIcon(QIcon(ImageResourcePath(kIconApp)));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  setAutoFillBackground(true);
  setAcceptDrops(true);
  setMouseTracking(true);
  setMinimumSize(kMinWindowWidth / 2, kMinWindowHeight / 2);

  m_surfaces = new ChannelSurfaces(*this, m_channels, m_catalogAdapter);
  m_drive = new DriveDisplay(*this, m_catalog);
  CreateControls();
  m_playback = std::make_unique<PlaybackController>(
      m_channels.First(), m_channels.Companions(), m_catalogAdapter,
      PlaybackViews{*m_surfaces, *m_bar, *m_drive}, m_playbackTimers.Timers(), m_channels.Shared());
  m_drive->Attach(*m_playback);
  CreateOwners();
  SetupControls();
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
  constexpr int kVideos[] = {kIdVideo1, kIdVideo2, kIdVideo3, kIdVideo4, kIdVideo5, kIdVideo6};
  constexpr int kPanels[] = {kIdPanel1, kIdPanel2, kIdPanel3, kIdPanel4, kIdPanel5, kIdPanel6};
  for (int k = 0; k < kChannels; ++k) {
    if (id == kVideos[k]) return m_surfaces->Surface(k + 1);
    if (id == kPanels[k]) return m_surfaces->Panel(k + 1);
  }
  switch (id) {
    case kIdGSensor: return m_drive->Chart();
    case kIdMapArea: return m_drive->Map();
    case kIdSeek: return m_bar->SeekSlider();
    case kIdVolume: return m_bar->VolumeSlider();
    case kIdGps: return m_drive->GpsIndicator();
    case kIdCompass: return m_drive->Compass();
    case kIdSpeed: return m_drive->Speed();
    case kIdProgress: return m_progress;
    case kIdGroupList: return m_groupList;
    case kIdFileList: return m_fileList;
    default: break;
  }
  return m_bar->Button(id);
}

// ------------------------------------------------------- player messages

void CZELDlg::ShowPlayerError() {
  // A recording that is gone cannot play on: playback stops rather than
  // stay "playing" at a standstill.
  const GoneMedia gone = FindGoneMedia(m_channels.Player(1).Path());
  if (gone.kind != GoneMedia::kNothing) m_playback->Stop();
  // Not modal in the blocking sense: the library keeps posting events.
  auto* box = new QMessageBox(QMessageBox::NoIcon, windowTitle(), PlayerErrorText(gone),
                              QMessageBox::Ok, this);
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
  if (CHtmlMapDlg* map = m_drive->Map()) map->SetProvider(std::clamp(provider, 0, 2));
}

void CZELDlg::OnLanguageChanged() {
  m_groupList->RetitleColumns();
  m_fileList->RetitleColumns();
  BuildTooltips();
  m_surfaces->PlaceLabels();
  m_drive->Retranslate();
  RetitleMenu(*this);
  m_flows->Library().RetranslateUi();
}

// ------------------------------------------------------------------- shell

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
  if (!m_frame.IsFullScreen()) DrawTitleText(p, windowTitle(), 8, 8, kTitleSize);
}

void CZELDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int cx = width(), cy = height();
  if (cx == 0 || cy == 0) return;
  m_frame.UpdateShape(cx, cy);
  if (!m_setUp) return;
  if (e->size() != e->oldSize()) LayoutControls();
  if (m_reshowAfterMinimize) {
    m_reshowAfterMinimize = false;
    for (int channel = 1; channel <= m_playback->ChannelCount(); ++channel)
      m_surfaces->ShowSurface(channel, !m_surfaces->PanelShowsLogo(channel));
  }
  update();
}

void CZELDlg::keyPressEvent(QKeyEvent* e) {
  // Escape never closes the window; in full screen it leaves full screen.
  if (e->key() == Qt::Key_Escape) {
    if (m_frame.IsFullScreen()) ToggleFullScreen(QPoint(-1, -1));
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CZELDlg::reject() {
  // The cancel command: playback stops and the position is kept, but the
  // window stays open.
  m_playback->Stop();
  m_frame.Save();
}

void CZELDlg::closeEvent(QCloseEvent* e) {
  CancelScan();
  m_eventCounts->Cancel();
  m_tools->Remember();
  m_playback->Stop();
  m_frame.Save();
  e->accept();
  done(QDialog::Rejected);
}

// ------------------------------------------------------------------- mouse

void CZELDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
  const bool resizable = !m_frame.IsMaximized() && !m_frame.IsFullScreen();
  if (m_layout->Press(e->position().toPoint(), resizable)) return;
  // Anywhere else on the window's own surface the press moves the window.
  m_frame.StartMove(e->globalPosition().toPoint());
}

void CZELDlg::mouseMoveEvent(QMouseEvent* e) {
  if (m_frame.MoveTo(e->globalPosition().toPoint())) return;
  if (m_layout->Drag(e->position().toPoint()) && m_layout->Gripping()) m_frame.LeaveMaximized();
}

void CZELDlg::mouseReleaseEvent(QMouseEvent* e) {
  m_frame.EndMove();
  if (!m_layout->Release(e->position().toPoint())) QDialog::mouseReleaseEvent(e);
}

void CZELDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click on a splitter or the grip is part of a drag.
  if (e->button() != Qt::LeftButton || m_layout->OnHandle(e->position().toPoint())) return;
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
      this, [this, path] { m_scan->OpenMediaPath(path); }, Qt::QueuedConnection);
}

// ------------------------------------------------------- progress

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

// While the catalogue is half built and reordered batch by batch, nothing
// that plays, seeks or edits recordings is offered (the lists refuse while
// the open is busy). Stop, Open, the window's own buttons and the lists'
// scrolling stay.
void CZELDlg::EnableCatalogueCommands(bool enable) {
  m_bar->EnableCatalogueCommands(enable);
  m_drive->Timeline()->setEnabled(enable);
  for (QShortcut* shortcut : findChildren<QShortcut*>()) shortcut->setEnabled(enable);
}

/*
 * Turns the window's size, the splitter shares, the map and chart shown and the pictures' shape
 * into a MainLayout and applies its rectangles to the child widgets. m_in is the input kept
 * between calls: the constructor seeds it from the settings, Place fills in the window and
 * playback parts, and splitter drags change its shares; m_out is the last result, which the hit
 * tests use. Press, Drag and Release form one mouse-grab cycle, and Place writes the shares to the
 * settings only when no drag is going on and they differ from those saved last.
 */
#include "mainwindow/WindowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <tuple>

#include "app/AppSettings.h"
#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "mainwindow/ChannelSurfaces.h"
#include "mainwindow/DriveDisplay.h"
#include "mainwindow/WindowIds.h"
#include "mainwindow/core/PlaybackController.h"
#include "map/HtmlMapDlg.h"

namespace {

QRect ToQRect(const LayoutRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Ids without a widget are skipped.
void Put(QWidget* w, const LayoutRect& r) {
  if (w) w->setGeometry(ToQRect(r));
}

}  // namespace

WindowLayout::WindowLayout(Parts parts) : m_parts(std::move(parts)) {
  CAppSettings& settings = GetSettings();
  m_in.mapShown = settings.IsMapEnabled();
  m_in.gsensorShown = settings.IsGSensorEnabled();
  const SplitterPositions stored = settings.LoadSplitters();
  // Stored shares pass through SanitizeShares, and the saved copy starts equal to them so nothing
  // is written until a share changes.
  m_in.shares = SanitizeShares({stored.column, stored.map, stored.list, stored.chart});
  m_savedShares = m_in.shares;
}

void WindowLayout::Place() {
  QWidget& window = m_parts.window;
  PlaybackController& playback = m_parts.playback;
  m_in.cx = window.width();
  m_in.cy = window.height();
  // The picture shape is filled in before splitters are fitted and the layout computed.
  std::tie(m_in.pictureWidth, m_in.pictureHeight) = PictureShape();
  m_in.channels = playback.ChannelCount();
  m_in.largeChannel = playback.LargeChannel();
  FitSplittersToWindow(m_in);
  m_out = ComputeMainLayout(m_in);
  const MainLayout& l = m_out;
  const std::pair<int, LayoutRect> placed[] = {
      {kIdClose, l.close},
      {kIdMaximize, l.maximize},
      {kIdMinimize, l.minimize},
      {kIdAbout, l.about},
      {kIdSizeLarge, l.sizeLarge},
      {kIdSizeMedium, l.sizeMedium},
      {kIdSizeSmall, l.sizeSmall},
      {kIdOpen, l.open},
      {kIdSnap, l.snap},
      {kIdSave, l.save},
      {kIdDelete, l.del},
      {kIdConf, l.conf},
      {kIdSlow, l.slow},
      {kIdStop, l.stop},
      {kIdPlay, l.play},
      {kIdFast, l.fast},
      {kIdMute, l.mute},
      {kIdLoop, l.loop},
      {kIdKml, l.kml},
      {kIdMap, l.mapButton},
      {kIdGsr, l.gsrButton},
      {kIdLock, l.lock},
      {kIdVolume, l.volume},
      {kIdFileList, l.fileList},
      {kIdSeek, l.seekSlider},
      {kIdGroupList, l.groupList},
      {kIdProgress, l.progress},
  };
  for (const auto& [id, rect] : placed) Put(m_parts.control(id), rect);
  DriveDisplay& drive = m_parts.drive;
  // The map is placed only while it exists and is alive, the chart only while shown; a hidden
  // chart keeps its old geometry.
  if (drive.Map() && drive.Map()->IsAlive()) Put(drive.Map(), l.map);
  Put(drive.Timeline(), l.timeline);
  if (m_in.gsensorShown) Put(drive.Chart(), l.gsensor);
  drive.SetCarSignalsRoom(ToQRect(l.carSignals));
  m_parts.surfaces.PlacePanels(l.panels, m_in.channels);
  m_parts.surfaces.FitToPanels(m_in.channels);
  // Saving here covers the end of a drag, whose Place runs after m_drag is cleared, and any change
  // the calls above made to the shares.
  SaveMovedSplitters();
  window.update();
}

void WindowLayout::FitPictures() {
  PlaybackController& playback = m_parts.playback;
  const auto [w, h] = PictureShape();
  // Shapes are compared by cross-multiplying in 64 bits: 1920 x 1080 against 16:9 gives 1920 × 9 =
  // 1080 × 16 = 17280, no change.
  const bool shapeChanged =
      std::int64_t{w} * m_in.pictureHeight != std::int64_t{h} * m_in.pictureWidth;
  const bool arrangementChanged =
      m_in.channels != playback.ChannelCount() || m_in.largeChannel != playback.LargeChannel();
  // Otherwise only the surfaces are fitted again, with no new layout.
  if (shapeChanged || arrangementChanged) return Place();
  m_parts.surfaces.FitToPanels(playback.ChannelCount());
}

std::pair<int, int> WindowLayout::PictureShape() const {
  int w = 0, h = 0;
  // A failed query or a zero or negative size gives 16:9.
  if (!m_parts.catalog.CurrentPictureSize(w, h) || w <= 0 || h <= 0) return {16, 9};
  return {w, h};
}

// A splitter let go somewhere new is kept for the next start; nothing is
// written while it is still being dragged.
void WindowLayout::SaveMovedSplitters() {
  if (m_drag != DragKind::kNone || m_in.shares == m_savedShares) return;
  m_savedShares = m_in.shares;
  const SplitterShares& s = m_savedShares;
  GetSettings().SaveSplitters({s.column, s.map, s.list, s.chart});
}

bool WindowLayout::OnHandle(const QPoint& at) const {
  const QWidget& window = m_parts.window;
  return HitTestDrag(m_out, window.width(), window.height(), at.x(), at.y()) != DragKind::kNone;
}

bool WindowLayout::Press(const QPoint& at, bool resizable) {
  QWidget& window = m_parts.window;
  m_drag = HitTestDrag(m_out, window.width(), window.height(), at.x(), at.y());
  // When the window may not be resized, a press on the grip starts nothing and is left to the
  // caller.
  if (m_drag == DragKind::kGrip && !resizable) m_drag = DragKind::kNone;
  if (m_drag == DragKind::kNone) return false;
  // The grab keeps moves and the release coming while the cursor leaves the window.
  window.grabMouse();
  return true;
}

bool WindowLayout::Drag(const QPoint& at) {
  QWidget& window = m_parts.window;
  if (m_drag == DragKind::kNone) {
    // Without a drag the cursor tells what a press would start.
    ShowCursor(HitTestDrag(m_out, window.width(), window.height(), at.x(), at.y()));
    return false;
  }
  ShowCursor(m_drag);
  if (m_drag == DragKind::kGrip) {
    // The cursor's window position is the new size, each side at least the minimum: at (1000, 700)
    // the window becomes 1000 x 700 when both exceed the minimums.
    window.resize(std::max(at.x(), kMinWindowWidth), std::max(at.y(), kMinWindowHeight));
    return true;
  }
  // A splitter drag changes the shares in m_in and lays the window out at once; while the drag
  // lasts, SaveMovedSplitters writes nothing.
  ApplySplitterDrag(m_drag, window.width(), window.height(), at.x(), at.y(), m_in);
  Place();
  return true;
}

bool WindowLayout::Release(const QPoint& at) {
  if (m_drag == DragKind::kNone) return false;
  QWidget& window = m_parts.window;
  // The grip's last position is applied once more, so the final size matches the release point.
  if (m_drag == DragKind::kGrip)
    window.resize(std::max(at.x(), kMinWindowWidth), std::max(at.y(), kMinWindowHeight));
  m_drag = DragKind::kNone;
  window.releaseMouse();
  // Placing after m_drag is cleared lets SaveMovedSplitters write the shares the drag left.
  Place();
  return true;
}

void WindowLayout::ShowCursor(DragKind kind) {
  switch (kind) {
    // Each handle's cursor shows the direction it moves: both ways for the grip, vertical for the
    // three heights, horizontal for the column width.
    case DragKind::kGrip: return m_parts.window.setCursor(Qt::SizeFDiagCursor);
    case DragKind::kMapHeight:
    case DragKind::kListHeight:
    case DragKind::kChartHeight: return m_parts.window.setCursor(Qt::SizeVerCursor);
    case DragKind::kColumnWidth: return m_parts.window.setCursor(Qt::SizeHorCursor);
    case DragKind::kNone: return m_parts.window.setCursor(Qt::ArrowCursor);
  }
}

/*
 * Switches the main window between its normal layout and full screen over the monitor, where the
 * pictures fill the screen and a transport bar shows only while the pointer moves. Toggle holds
 * playback around Enter or Leave so the pictures can move between surfaces. Enter puts
 * ChannelSurfaces into full screen, hides the other controls and starts a timer that polls the
 * pointer. Each pointer move shows the bar and restarts a single-shot timer that hides it again,
 * and each show or hide runs Layout. Leave stops both timers before it restores the controls and
 * hands layout back to the window's layoutNormal.
 */
#include "mainwindow/FullScreenMode.h"

#include <QCursor>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <tuple>

#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "mainwindow/ChannelSurfaces.h"
#include "mainwindow/WindowFrame.h"
#include "mainwindow/WindowIds.h"
#include "mainwindow/core/PlaybackController.h"

namespace {
// The transport bar: the drive timeline, the seek bar and under them a row
// of the playback buttons, as tall as the tallest one.
constexpr int kBarMargin = 8;
constexpr int kBarTimelineHeight = 22;
constexpr int kBarSeekHeight = 14;
constexpr int kBarGap = 4;
// The countdown restarts on every pointer move, so the bar stays up while the pointer keeps moving
// and goes this long after it stops.
constexpr int kBarHideMs = 2000;
// About seven checks a second, so the bar can appear up to this long after motion begins.
constexpr int kPointerPollMs = 150;
// After entering, the window takes the keyboard so the shortcuts work at once.
constexpr int kFocusDelayMs = 800;
// The row's buttons, left to right; the same list sets the row's height and is what ShowBar shows
// and hides.
constexpr int kBarButtons[] = {kIdSlow, kIdStop, kIdPlay, kIdFast, kIdMute};
}  // namespace

FullScreenMode::FullScreenMode(QWidget& window, WindowFrame& frame, ChannelSurfaces& surfaces,
                               PlaybackController& playback, Parts parts)
    : QObject(&window),
      m_window(window),
      m_frame(frame),
      m_surfaces(surfaces),
      m_playback(playback),
      m_parts(std::move(parts)),
      m_pointerPoll(new QTimer(this)),
      m_barHide(new QTimer(this)) {
  m_pointerPoll->setObjectName(QStringLiteral("fullScreenPointerPoll"));
  // The poll timer is not started here; Enter starts it and Leave stops it.
  connect(m_pointerPoll, &QTimer::timeout, this, [this] { PollPointer(); });
  m_barHide->setObjectName(QStringLiteral("fullScreenBarHide"));
  // Single-shot: it fires once, and PollPointer restarts it on every move, pushing the hide
  // further out.
  m_barHide->setSingleShot(true);
  connect(m_barHide, &QTimer::timeout, this, [this] { ShowBar(false); });
}

// The frame's own state is the only flag, so this cannot disagree with what the window actually
// shows.
bool FullScreenMode::IsOn() const { return m_frame.IsFullScreen(); }

void FullScreenMode::Toggle(const QPoint& globalCursor) {
  // Entering needs something loaded to show; leaving is allowed even with nothing loaded.
  if (!IsOn() && !m_parts.hasMedia()) return;
  // The pictures move to other surfaces while every channel is held.
  const bool wasPlaying = m_playback.HoldForDialog();
  if (IsOn()) Leave();
  else Enter(globalCursor);
  m_playback.ResumeAfterHold(wasPlaying);
}

void FullScreenMode::Enter(const QPoint& globalCursor) {
  // Solo 0 means every picture. A real point picks the channel under it, and a miss there falls
  // back to channel 1. Example: QPoint(-1, -1) keeps 0; a double-click between two pictures gives
  // 1.
  int solo = 0;
  if (globalCursor.x() >= 0)
    solo = std::max(1, m_surfaces.ChannelAt(globalCursor, m_playback.ChannelCount()));
  // This comes before ShowOthers and Layout, which both read the solo channel from the surfaces.
  m_surfaces.SetFullScreen(true, solo);
  m_parts.showControls(false);
  ShowOthers(false);
  // The timeline starts hidden; ShowBar brings it back together with the rest of the bar on the
  // first pointer move.
  m_parts.bar[0]->hide();
  // Taking the pointer's position now means the bar appears only after a real move, not on the
  // first poll.
  m_lastPointer = QCursor::pos();
  m_pointerPoll->start(kPointerPollMs);
  m_frame.EnterFullScreen();
  m_parts.control(kIdPlay)->setFocus();
  // The focus is taken late, and only if full screen is still on by then.
  QTimer::singleShot(kFocusDelayMs, &m_window, [this] {
    if (!IsOn()) return;
    m_window.activateWindow();
    m_window.setFocus();
  });
  Layout();
  if (solo != 0) m_surfaces.Surface(solo)->update();
}

void FullScreenMode::Leave() {
  // Both timers stop first so no late timeout shows the bar or lays out the screen in the normal
  // window.
  m_pointerPoll->stop();
  m_barHide->stop();
  // The flag is cleared directly, because ShowBar would also run Layout for full screen.
  m_barShown = false;
  m_surfaces.SetFullScreen(false, 0);
  m_parts.showControls(true);
  ShowOthers(true);
  m_parts.bar[0]->show();
  m_frame.LeaveFullScreen();
  // Each channel shows either its logo (panel variant 1, surface hidden) or its picture (variant
  // 0, surface shown).
  for (int channel = 1; channel <= m_playback.ChannelCount(); ++channel) {
    const bool logo = m_surfaces.PanelShowsLogo(channel);
    m_surfaces.SetPanelVariant(channel, logo ? 1 : 0);
    m_surfaces.ShowSurface(channel, !logo);
  }
  m_parts.layoutNormal();
}

// Full screen of one picture: the others go and come with the rest; a
// picture only comes back when it has one.
void FullScreenMode::ShowOthers(bool show) {
  // When hiding, only a solo picture has others to hide; with every picture shown, only the labels
  // are placed again.
  const int solo = show ? 0 : m_surfaces.Solo();
  if (solo == 0 && !show) return m_surfaces.PlaceLabels();
  for (int channel = 1; channel <= m_playback.ChannelCount(); ++channel) {
    if (channel == solo) continue;
    m_surfaces.Panel(channel)->setVisible(show);
    m_surfaces.Surface(channel)->setVisible(show && !m_surfaces.PanelShowsLogo(channel));
  }
  m_surfaces.PlaceLabels();
}

void FullScreenMode::Layout() {
  const QRect monitor = m_frame.MonitorRect();
  // The monitor's rectangle is moved into window coordinates.
  QRect client(m_window.mapFromGlobal(monitor.topLeft()), monitor.size());
  // The bar's height comes off the bottom of the picture area, and the bar sits directly below it.
  // Example: 1080 high with 30-pixel buttons gives a bar of 82, leaving 998 for the pictures.
  if (m_barShown) {
    const int height = BarHeight();
    client.setHeight(client.height() - height);
    PlaceBar(QRect(client.left(), client.bottom() + 1, client.width(), height));
  }
  MainLayoutInput in;
  in.channels = m_playback.ChannelCount();
  in.largeChannel = m_playback.LargeChannel();
  std::tie(in.pictureWidth, in.pictureHeight) = m_parts.pictureShape();
  if (m_surfaces.Solo() == 0) {
    // The layout's right and bottom edges are exclusive, while QRect's right() and bottom() are
    // the last pixel inside, hence +1.
    const LayoutRect area{client.left(), client.top(), client.right() + 1, client.bottom() + 1};
    m_surfaces.PlacePanels(PlacePicturePanels(area, in), in.channels);
  } else {
    m_surfaces.Panel(m_surfaces.Solo())->setGeometry(client);
  }
  m_surfaces.FitToPanels(in.channels);
}

// The row of buttons is as tall as its tallest button.
int FullScreenMode::ButtonRowHeight() const {
  int height = 0;
  for (int id : kBarButtons) height = std::max(height, m_parts.control(id)->height());
  return height;
}

int FullScreenMode::BarHeight() const {
  // Four gaps around the timeline, the seek bar and the button row: 4+22+4+14+4+30+4 = 82 for
  // 30-pixel buttons.
  return kBarGap + kBarTimelineHeight + kBarGap + kBarSeekHeight + kBarGap + ButtonRowHeight() +
         kBarGap;
}

void FullScreenMode::PlaceBar(const QRect& bar) {
  // The order in Parts::bar is timeline, seek bar, volume.
  auto [timeline, seek, volume] = m_parts.bar;
  const int left = bar.left() + kBarMargin, width = bar.width() - 2 * kBarMargin;
  timeline->setGeometry(left, bar.top() + kBarGap, width, kBarTimelineHeight);
  seek->setGeometry(left, timeline->geometry().bottom() + 1 + kBarGap, width, kBarSeekHeight);
  const int row = seek->geometry().bottom() + 1 + kBarGap;
  const int buttons = ButtonRowHeight();
  int x = left;
  for (int id : kBarButtons) {
    QWidget* button = m_parts.control(id);
    const QSize size = button->size();
    // The row's buttons stand on one middle line, none over the seek bar.
    button->move(x, row + (buttons - size.height()) / 2);
    button->raise();
    // Buttons are 4 pixels apart.
    x += size.width() + 4;
  }
  // The volume starts 4 pixels further out than the next button would, so 8 past the last one.
  volume->move(x + 4, row + (buttons - volume->height()) / 2);
  // Raising keeps the bar above the picture panels placed earlier.
  for (QWidget* w : m_parts.bar) w->raise();
}

void FullScreenMode::ShowBar(bool show) {
  // Repeated calls with the same state, and calls outside full screen, do nothing, so each pointer
  // move does not lay out again.
  if (!IsOn() || show == m_barShown) return;
  m_barShown = show;
  for (int id : kBarButtons) m_parts.control(id)->setVisible(show);
  for (QWidget* w : m_parts.bar) w->setVisible(show);
  // The picture area grows or shrinks by the bar's height.
  Layout();
}

void FullScreenMode::PollPointer() {
  const QPoint now = QCursor::pos();
  // Without a move, nothing happens, and the hide timer keeps running down.
  if (now == m_lastPointer) return;
  m_lastPointer = now;
  ShowBar(true);
  m_barHide->start(kBarHideMs);
}

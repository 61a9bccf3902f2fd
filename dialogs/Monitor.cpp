/*
 * Picks the screen a window is on: the one covering the largest part of its frame or, if none
 * overlaps it, the one nearest its centre. Screen rectangles are gathered from Qt and handed to
 * PickMonitor, whose index maps back to the screen list.
 */
#include "dialogs/Monitor.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <limits>

namespace {

std::int64_t Area(const QRect& r) {
  // Counted in 64 bits so that width times height cannot overflow an int; a window with no overlap
  // has an empty intersection and so area 0.
  return r.isEmpty() ? 0 : static_cast<std::int64_t>(r.width()) * r.height();
}

// Squared distance from a point to the nearest point of a rectangle.
std::int64_t DistanceSquared(const QPoint& p, const QRect& r) {
  const std::int64_t dx =
      p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
  const std::int64_t dy =
      p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
  return dx * dx + dy * dy;
}

}  // namespace

int CMonitor::PickMonitor(const QRect& window, const std::vector<QRect>& monitors) {
  int best = -1;
  std::int64_t bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t area = Area(window.intersected(monitors[i]));
    // Strictly greater, so a zero overlap never wins and equal overlaps keep the lower index.
    // Window (1900,0,100,100) against (0,0,1920,1080) and (1920,0,1920,1080) overlaps 20x100=2000
    // and 80x100=8000, so index 1.
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) return best;
  // No overlap: the nearest screen to the centre wins, ties keep the lower index, and an empty
  // list leaves -1.
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t d = DistanceSquared(window.center(), monitors[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

CMonitor CMonitor::MonitorOfWindow(const QWidget* window) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (!window || screens.isEmpty()) return CMonitor(QGuiApplication::primaryScreen());
  std::vector<QRect> rects;
  for (QScreen* s : screens) rects.push_back(s->geometry());
  // Uses the top-level window's frame, including its decorations.
  const int i = PickMonitor(window->window()->frameGeometry(), rects);
  return CMonitor(i >= 0 ? screens[i] : QGuiApplication::primaryScreen());
}

void CMonitor::GetFullRect(QRect& rect) const {
  rect = m_monitor ? m_monitor->geometry() : QRect();
}

/*
 * Holds a zoom as a scale and a top-left corner, both in picture fractions, and turns it into
 * pixel rectangles and crop strings. ZoomAt and Pan both end in Clamp, which keeps the shown span
 * inside the picture.
 */
#include "mainwindow/core/ZoomModel.h"

#include <algorithm>
#include <cmath>

void ZoomModel::ZoomAt(double factor, double px, double py) {
  if (!(factor > 0)) return;
  px = std::clamp(px, 0.0, 1.0);
  py = std::clamp(py, 0.0, 1.0);
  const double span = 1.0 / m_scale;
  // The picture's point under the pointer stays under it.
  const double ax = m_x + px * span;
  const double ay = m_y + py * span;
  m_scale = std::clamp(m_scale * factor, 1.0, kMaxScale);
  // A scale a rounding away from 1 is no zoom.
  if (m_scale < 1.0 + 1e-9) m_scale = 1.0;
  const double next = 1.0 / m_scale;
  // For example, zooming from scale 1 to 2 at px 0.5 with m_x 0 anchors at 0.5; the new span is
  // 0.5, so m_x becomes 0.25.
  m_x = ax - px * next;
  m_y = ay - py * next;
  Clamp();
}

void ZoomModel::Pan(double dx, double dy) {
  const double span = 1.0 / m_scale;
  m_x -= dx * span;
  m_y -= dy * span;
  Clamp();
}

void ZoomModel::Clamp() {
  // At scale 1 the limit is 0, so panning has no effect.
  const double limit = 1.0 - 1.0 / m_scale;
  m_x = std::clamp(m_x, 0.0, limit);
  m_y = std::clamp(m_y, 0.0, limit);
}

LayoutRect ZoomModel::Visible(int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  const int w = std::max(1, static_cast<int>(std::lround(width / m_scale)));
  const int h = std::max(1, static_cast<int>(std::lround(height / m_scale)));
  // Clamped again after rounding, so the rectangle never passes the picture's edge.
  const int left = std::clamp(static_cast<int>(std::lround(m_x * width)), 0, width - w);
  const int top = std::clamp(static_cast<int>(std::lround(m_y * height)), 0, height - h);
  return {left, top, left + w, top + h};
}

std::string ZoomModel::CropGeometry(int width, int height) const {
  if (!Zoomed() || width <= 0 || height <= 0) return {};
  const LayoutRect r = Visible(width, height);
  return std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "+" +
         std::to_string(r.left) + "+" + std::to_string(r.top);
}

// ZoomModel: the part of one picture shown when the user zooms into it.
#pragma once

#include <string>

#include "mainwindow/core/PlaybackTypes.h"

// The visible part of a picture as fractions of it: a square zoom of
// `Scale()` (1 to kMaxScale) whose top-left corner lies at (x, y). Zooming
// keeps the point under the pointer where it is; panning and zooming never
// show anything outside the picture. Qt-free.
class ZoomModel {
 public:
  static constexpr double kMaxScale = 8.0;
  static constexpr double kStep = 1.25;  // one wheel notch or one Z key

  // Zooms by `factor` (> 1 in, < 1 out) around the point at (px, py) of
  // the shown area, as fractions of it (0..1 across and down).
  void ZoomAt(double factor, double px, double py);
  // Moves the picture with the pointer by (dx, dy) fractions of the shown
  // area: dragging right shows more of the left.
  void Pan(double dx, double dy);
  void Reset() { *this = ZoomModel(); }

  bool Zoomed() const { return m_scale > 1.0; }
  double Scale() const { return m_scale; }
  double X() const { return m_x; }
  double Y() const { return m_y; }
  // The shown part of a picture of `width` x `height` pixels.
  LayoutRect Visible(int width, int height) const;
  // The same as the media library's crop geometry "WxH+X+Y"; empty when
  // the whole picture shows.
  std::string CropGeometry(int width, int height) const;

 private:
  void Clamp();

  double m_scale = 1.0;
  double m_x = 0.0;
  double m_y = 0.0;
};

#pragma once

#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

#include "telemetry/Track.h"

class QPainter;

// Time charts: the window's G strip chart and a report's speed and G
// curves are drawn by the same strip painter from the same kind of frame.

// One frame of a strip chart, already in pixels: the caller's arithmetic
// (the window's G model, or the span curves below) fills it.
struct StripChart {
  QRect plot;  // the plot area; lines run along its edges
  int zeroY = 0;
  struct Tick {
    int x = 0, length = 0;
  };
  std::vector<Tick> ticks;  // marks at the top, zero line and bottom
  struct Curve {
    QPolygon points;
    QColor color;
  };
  std::vector<Curve> curves;
  std::vector<int> eventXs;    // dashed lines across the plot
  std::optional<int> cursorX;  // the playing or marked moment
  bool antialiased = false;    // the window draws pixel lines
  QColor cursorColor = QColor(0, 0, 255);
};

void PaintStripChart(QPainter& p, const StripChart& chart);

// The span of a curve on the series' own time line (ms offsets, as the
// track gives them: a report that spans recordings moves them onto one
// line first), with an optional marked moment.
struct CurveSpan {
  double fromMs = 0;
  double toMs = 0;
  std::optional<double> markMs;
};

// The speed over a span in km/h (or mph) as one curve on a black plot,
// its top the span's top speed rounded up to ten, with the marked moment
// and the speed there written beside it. Fixes without a speed break the
// line.
void PaintSpeedCurve(QPainter& p, const QRectF& box, const std::vector<TrackFix>& fixes,
                     const CurveSpan& span, bool mph);
// The three G axes over a span from -rangeG to +rangeG with the marked
// moment.
void PaintGCurves(QPainter& p, const QRectF& box, const std::vector<MotionSample>& samples,
                  const CurveSpan& span, double rangeG);

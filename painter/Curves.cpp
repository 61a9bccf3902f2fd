/*
 * Draws time charts by filling a StripChart frame in pixels and handing it to one shared painter.
 * The speed and G functions map each sample's ms offset linearly across the plot width and its
 * value into the plot height. PaintStripChart then draws the zero line, axis, ticks, curves,
 * dashed events and cursor in that order, so later layers cover earlier ones. Both functions draw
 * only the black backdrop when the span is empty or reversed.
 */
#include "painter/Curves.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "painter/InstrumentFont.h"
#include "painter/Instruments.h"

namespace {

// x of a time in the plot.
int TimeX(const QRect& plot, const CurveSpan& span, double ms) {
  // Linear map from span to plot; e.g. span 0 to 10000 ms, plot left 4, width 200: 2500 ms gives x
  // 54. Callers ensure toMs > fromMs.
  const double share = (ms - span.fromMs) / (span.toMs - span.fromMs);
  return plot.left() + static_cast<int>(std::lround(share * plot.width()));
}

int ValueY(const QRect& plot, double value, double low, double high) {
  // Values outside [low, high] are clamped to the plot's edges; screen y grows downward, so high
  // maps to the top.
  const double share = std::clamp((value - low) / (high - low), 0.0, 1.0);
  return plot.top() + plot.height() - static_cast<int>(std::lround(share * plot.height()));
}

// A tick each tenth of the span.
std::vector<StripChart::Tick> SpanTicks(const QRect& plot) {
  std::vector<StripChart::Tick> ticks;
  // Nine inner ticks at the tenths; the two ends coincide with the plot edges.
  for (int i = 1; i < 10; ++i) ticks.push_back({plot.left() + plot.width() * i / 10, 4});
  return ticks;
}

QRect PlotIn(const QRectF& box, int labelHeight) {
  const QRect outer = box.toAlignedRect();
  // Leaves 4 px on the sides and bottom, and room for the caption plus 6 px at the top.
  return outer.adjusted(4, labelHeight + 6, -4, -4);
}

void PaintBackdrop(QPainter& p, const QRectF& box) { p.fillRect(box, Qt::black); }

void PaintCaption(QPainter& p, const QRectF& box, int height, const QString& text) {
  p.setFont(InstrumentFont(height));
  p.setPen(Qt::white);
  // The baseline is 2 px below the box top plus the ascent, so the text's top sits 2 px inside the
  // box.
  p.drawText(QPointF(box.left() + 4, box.top() + 2 + p.fontMetrics().ascent()), text);
}

}  // namespace

void PaintStripChart(QPainter& p, const StripChart& c) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, c.antialiased);
  // Smooth one-pixel lines run through the pixels' centres, not between two rows.
  if (c.antialiased) p.translate(0.5, 0.5);
  // right and bottom are one past the last pixel, unlike QRect::right() and bottom(), so lines
  // reach the full width and height.
  const int left = c.plot.left(), right = c.plot.left() + c.plot.width();
  const int top = c.plot.top(), bottom = c.plot.top() + c.plot.height();
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(left, c.zeroY, right, c.zeroY);
  p.setPen(QPen(QColor(102, 102, 102), 1));
  p.drawLine(left, top, left, bottom);
  for (const StripChart::Tick& t : c.ticks) {
    // Each tick is drawn upward from the top edge, the zero line and the bottom edge.
    for (int y : {top, c.zeroY, bottom}) p.drawLine(t.x, y - t.length, t.x, y);
  }
  for (const StripChart::Curve& curve : c.curves) {
    p.setPen(QPen(curve.color, 1));
    p.drawPolyline(curve.points);
  }
  p.setPen(QPen(QColor(255, 210, 0), 1, Qt::DashLine));
  for (int x : c.eventXs) p.drawLine(x, top, x, bottom);
  if (c.cursorX) {
    p.setPen(QPen(c.cursorColor, 2));
    p.drawLine(*c.cursorX, top - 4, *c.cursorX, bottom + 4);
  }
  p.restore();
}

void PaintSpeedCurve(QPainter& p, const QRectF& box, const std::vector<TrackFix>& fixes,
                     const CurveSpan& span, bool mph) {
  PaintBackdrop(p, box);
  if (!(span.toMs > span.fromMs)) return;
  // The caption is a tenth of the box height, at least 10 px; e.g. a 150 px box gives 15.
  const int label = std::max(10, qRound(box.height() / 10));
  StripChart chart;
  chart.plot = PlotIn(box, label);
  chart.zeroY = chart.plot.top() + chart.plot.height();
  chart.ticks = SpanTicks(chart.plot);
  chart.antialiased = true;
  chart.cursorColor = QColor(80, 160, 255);
  const double factor = mph ? 1 / kMpsPerMph : 3.6;
  // Starting at 10 keeps a nonzero range when the span has no speed at all.
  double top = 10;
  for (const TrackFix& f : fixes) {
    if (f.offsetMs >= span.fromMs && f.offsetMs < span.toMs && f.speedMps &&
        std::isfinite(*f.speedMps))
      top = std::max(top, *f.speedMps * factor);
  }
  // e.g. a top of 87 km/h becomes 90.
  top = std::ceil(top / 10 - 1e-9) * 10;  // 60 km/h read back from m/s stays 60
  std::optional<double> marked;
  StripChart::Curve run{{}, QColor(80, 220, 255)};
  for (const TrackFix& f : fixes) {
    if (f.offsetMs < span.fromMs || f.offsetMs >= span.toMs) continue;
    const bool usable = f.state != FixState::kNone && f.speedMps && std::isfinite(*f.speedMps);
    // A fix without a state or a finite speed ends the current polyline; the next usable fix
    // starts a new one, which leaves a gap.
    if (!usable) {
      if (!run.points.isEmpty()) chart.curves.push_back(run);
      run.points.clear();
      continue;
    }
    const double value = *f.speedMps * factor;
    run.points << QPoint(TimeX(chart.plot, span, f.offsetMs), ValueY(chart.plot, value, 0, top));
    // Keeps the value of the last fix, in iteration order, at or before the mark.
    if (span.markMs && f.offsetMs <= *span.markMs) marked = value;
  }
  if (!run.points.isEmpty()) chart.curves.push_back(run);
  if (span.markMs) chart.cursorX = TimeX(chart.plot, span, *span.markMs);
  PaintStripChart(p, chart);
  QString caption = QStringLiteral("0-%1 %2").arg(top).arg(mph ? "mph" : "km/h");
  if (marked)
    caption += QStringLiteral("   %1 %2").arg(std::lround(*marked)).arg(mph ? "mph" : "km/h");
  PaintCaption(p, box, label, caption);
}

void PaintGCurves(QPainter& p, const QRectF& box, const std::vector<MotionSample>& samples,
                  const CurveSpan& span, double rangeG) {
  PaintBackdrop(p, box);
  if (!(span.toMs > span.fromMs)) return;
  // A zero, negative, NaN or infinite range falls back to ±2 g.
  if (!(rangeG > 0) || !std::isfinite(rangeG)) rangeG = 2;
  const int label = std::max(10, qRound(box.height() / 10));
  StripChart chart;
  chart.plot = PlotIn(box, label);
  // Zero sits at mid-height, since the range is symmetric.
  chart.zeroY = ValueY(chart.plot, 0, -rangeG, rangeG);
  chart.ticks = SpanTicks(chart.plot);
  chart.antialiased = true;
  // One curve per axis; samples are never split, so every sample in the span joins each of the
  // three lines.
  for (int axis = 0; axis < 3; ++axis) chart.curves.push_back({{}, GAxisColor(axis)});
  const MotionSample* marked = nullptr;
  for (const MotionSample& s : samples) {
    if (s.offsetMs < span.fromMs || s.offsetMs >= span.toMs) continue;
    const int x = TimeX(chart.plot, span, s.offsetMs);
    const double values[3] = {s.x, s.y, s.z};
    for (int axis = 0; axis < 3; ++axis)
      chart.curves[axis].points << QPoint(x, ValueY(chart.plot, values[axis], -rangeG, rangeG));
    if (span.markMs && s.offsetMs <= *span.markMs) marked = &s;
  }
  if (span.markMs) chart.cursorX = TimeX(chart.plot, span, *span.markMs);
  PaintStripChart(p, chart);
  QString caption = QStringLiteral("±%1 g").arg(rangeG);
  if (marked)
    caption += QStringLiteral("   X %1  Y %2  Z %3")
                   .arg(marked->x, 0, 'f', 2)
                   .arg(marked->y, 0, 'f', 2)
                   .arg(marked->z, 0, 'f', 2);
  PaintCaption(p, box, label, caption);
}

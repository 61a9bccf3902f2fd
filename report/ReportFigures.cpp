/*
 * Draws the report's two figures into white RGB32 images with antialiasing and hands the painting
 * to the route inset and curve painters. The curves figure puts speed in its top half and the G
 * axes in its bottom half. Both run over the span's time from 0 to its length, with the moment's
 * offset marked.
 */
#include "report/ReportFigures.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "painter/Curves.h"
#include "painter/RouteInset.h"

namespace {

// The G range shown: the largest value of the span with some room, in
// half-g steps, never below 1.5 g so gravity on one axis stays inside.
double GRangeOf(const std::vector<MotionSample>& samples) {
  double top = 0;
  for (const MotionSample& s : samples)
    top = std::max({top, std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  // Example: a peak of 1.8 g gives 1.98, rounded up in half-g steps to 2.0; a peak of 0.5 g gives
  // 1.0, raised to 1.5.
  return std::max(1.5, std::ceil(top * 1.1 * 2) / 2);
}

}  // namespace

QImage DrawRouteFigure(const ReportModel& model, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintRouteInset(painter, QRectF(QPointF(0, 0), size), model.route, model.momentPosition);
  return image;
}

QImage DrawCurvesFigure(const ReportModel& model, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const CurveSpan span{0, static_cast<double>(model.toMs - model.fromMs),
                       static_cast<double>(model.momentMs - model.fromMs)};
  // With a height of 600 the halves are 0..296 and 304..600, leaving an 8-pixel gap.
  const double half = size.height() / 2.0;
  PaintSpeedCurve(painter, QRectF(0, 0, size.width(), half - 4), model.spanFixes, span, false);
  PaintGCurves(painter, QRectF(0, half + 4, size.width(), half - 4), model.spanAccel, span,
               GRangeOf(model.spanAccel));
  return image;
}

#include "report/ReportFigures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPad = 24;

QImage Blank(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

}  // namespace

QImage DrawRouteFigure(const ReportModel& model, QSize size) {
  QImage image = Blank(size);
  if (model.route.empty()) return image;
  double south = 90, north = -90, west = 180, east = -180;
  for (const GeoPosition& p : model.route) {
    south = std::min(south, p.latitude);
    north = std::max(north, p.latitude);
    west = std::min(west, p.longitude);
    east = std::max(east, p.longitude);
  }
  // Equal metres on both axes: a degree of longitude shrinks with latitude.
  const double shrink = std::cos((south + north) / 2 * M_PI / 180);
  const double spanX = std::max((east - west) * shrink, 1e-6);
  const double spanY = std::max(north - south, 1e-6);
  const double scale =
      std::min((size.width() - 2 * kPad) / spanX, (size.height() - 2 * kPad) / spanY);
  const double x0 = (size.width() - spanX * scale) / 2, y0 = (size.height() - spanY * scale) / 2;
  auto at = [&](const GeoPosition& p) {
    return QPointF(x0 + (p.longitude - west) * shrink * scale, y0 + (north - p.latitude) * scale);
  };
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(200, 200, 200), 1));
  painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
  QPainterPath line(at(model.route.front()));
  for (const GeoPosition& p : model.route) line.lineTo(at(p));
  painter.setPen(QPen(QColor(30, 90, 200), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(line);
  painter.setBrush(QColor(30, 160, 60));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(at(model.route.front()), 9, 9);
  if (model.momentPosition) {
    painter.setBrush(QColor(220, 30, 30));
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(at(*model.momentPosition), 14, 14);
  }
  return image;
}

QImage DrawCurvesFigure(const ReportModel& model, QSize size) {
  QImage image = Blank(size);
  const double span = static_cast<double>(std::max<std::int64_t>(1, model.toMs - model.fromMs));
  double topSpeed = 10, topG = 0.5;
  for (const ReportSample& s : model.samples) {
    if (s.speedMps) topSpeed = std::max(topSpeed, *s.speedMps * 3.6);
    if (s.gTotal) topG = std::max(topG, *s.gTotal);
  }
  // Room above the highest value, so a steady speed does not run along the frame.
  topSpeed *= 1.2;
  topG *= 1.2;
  const QRectF plot(kPad * 3, kPad, size.width() - kPad * 6, size.height() - kPad * 3);
  auto x = [&](std::int64_t ms) { return plot.left() + (ms - model.fromMs) / span * plot.width(); };
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(200, 200, 200), 1));
  painter.drawRect(plot);
  QPainterPath speed, g;
  for (const ReportSample& s : model.samples) {
    if (s.speedMps) {
      const QPointF p(x(s.clockMs), plot.bottom() - *s.speedMps * 3.6 / topSpeed * plot.height());
      speed.elementCount() ? speed.lineTo(p) : speed.moveTo(p);
    }
    if (s.gTotal) {
      const QPointF p(x(s.clockMs), plot.bottom() - *s.gTotal / topG * plot.height());
      g.elementCount() ? g.lineTo(p) : g.moveTo(p);
    }
  }
  painter.setPen(QPen(QColor(30, 90, 200), 4));
  painter.drawPath(speed);
  painter.setPen(QPen(QColor(230, 120, 20), 3));
  painter.drawPath(g);
  painter.setPen(QPen(QColor(220, 30, 30), 3, Qt::DashLine));
  painter.drawLine(QPointF(x(model.momentMs), plot.top()),
                   QPointF(x(model.momentMs), plot.bottom()));
  QFont font("DejaVu Sans");
  font.setPixelSize(22);
  painter.setFont(font);
  painter.setPen(QColor(30, 90, 200));
  painter.drawText(QPointF(plot.left() + 8, plot.top() + 26),
                   QString("km/h (0 - %1)").arg(std::lround(topSpeed)));
  painter.setPen(QColor(230, 120, 20));
  painter.drawText(QPointF(plot.right() - 220, plot.top() + 26),
                   QString("g (0 - %1)").arg(topG, 0, 'f', 2));
  return image;
}

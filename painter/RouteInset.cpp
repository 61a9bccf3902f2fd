/*
 * Fits a route's latitudes and longitudes into a box with a flat projection about the centre of
 * the route's bounds, and paints the inset: a rounded background, the route line, a north letter
 * and the position dot. A RouteProjection is built from the route's bounds and the box; PaintRoute
 * and PaintRouteMark both take it, so the mark lands on the line drawn. PaintRouteInset builds one
 * and runs both for a single picture.
 */
#include "painter/RouteInset.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

QColor Background() { return QColor(236, 234, 226, 215); }

}  // namespace

// With no positions the minimums stay infinite, !(minLat <= maxLat) holds and the projection stays
// invalid, as it also does for an empty box.
RouteProjection::RouteProjection(const RouteRuns& route, const QRectF& box) {
  double minLat = std::numeric_limits<double>::infinity(), maxLat = -minLat;
  double minLon = minLat, maxLon = -minLat;
  for (const auto& run : route.runs) {
    for (const GeoPosition& g : run) {
      minLat = std::min(minLat, g.latitude);
      maxLat = std::max(maxLat, g.latitude);
      minLon = std::min(minLon, g.longitude);
      maxLon = std::max(maxLon, g.longitude);
    }
  }
  if (!(minLat <= maxLat) || box.isEmpty()) return;
  m_valid = true;
  m_lat0 = (minLat + maxLat) / 2;
  m_lon0 = (minLon + maxLon) / 2;
  // East-west distances shrink by the cosine of the centre latitude, kept at 0.01 or more so a
  // route near a pole still gets a finite width.
  m_cos = std::max(0.01, std::cos(m_lat0 * kPi / 180));
  const double spanX = (maxLon - minLon) * m_cos, spanY = maxLat - minLat;
  // The route's larger span fills 80 % of the box's shorter side: a span of 0.02 degrees in a
  // 200-pixel box gives 160 / 0.02 = 8000 pixels per degree.
  const double inner = std::min(box.width(), box.height()) * 0.8;
  // A route that stays on one spot still shows the mark in the middle.
  const double span = std::max({spanX, spanY, 1e-6});
  m_scale = inner / span;
  m_centre = box.center();
}

QPointF RouteProjection::At(const GeoPosition& g) const {
  // The latitude offset is subtracted because screen y grows downward, which keeps north at the
  // top.
  return {m_centre.x() + (g.longitude - m_lon0) * m_cos * m_scale,
          m_centre.y() - (g.latitude - m_lat0) * m_scale};
}

void PaintRoute(QPainter& p, const QRectF& box, const RouteRuns& route,
                const RouteProjection& projection) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The corner radius is a twelfth of the shorter side and the pen a quarter of that radius, at
  // least 1 pixel.
  const qreal radius = std::min(box.width(), box.height()) / 12;
  p.setPen(QPen(QColor(60, 60, 60, 200), std::max<qreal>(1, radius / 4)));
  p.setBrush(Background());
  p.drawRoundedRect(box, radius, radius);
  // An invalid projection still gets the background and the north letter, just no line.
  if (projection.Valid())
    PaintRouteLine(p, box, route, [&](const GeoPosition& g) { return projection.At(g); });
  // North up: a small N in the top right corner.
  QFont font = p.font();
  font.setPixelSize(std::max(8, qRound(std::min(box.width(), box.height()) / 7)));
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(60, 60, 60));
  const QRectF corner(box.right() - font.pixelSize() * 1.6, box.top() + font.pixelSize() * 0.2,
                      font.pixelSize() * 1.4, font.pixelSize() * 1.2);
  p.drawText(corner, Qt::AlignCenter, QStringLiteral("N"));
  p.restore();
}

void PaintRouteMark(QPainter& p, const QRectF& box, const RouteProjection& projection,
                    const GeoPosition& mark) {
  if (projection.Valid()) PaintMarkAt(p, box, projection.At(mark));
}

void PaintRouteLine(QPainter& p, const QRectF& box, const RouteRuns& route, const GeoToPoint& at) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The clip keeps a line near the edge from spilling past the inset onto the picture.
  p.setClipRect(box);
  const qreal width = std::max<qreal>(1.5, std::min(box.width(), box.height()) / 40);
  p.setPen(QPen(QColor(30, 90, 200), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (const auto& run : route.runs) {
    // A run of one position is drawn as a single point; an empty run leaves an empty path and
    // draws nothing.
    if (run.size() == 1) {
      p.drawPoint(at(run[0]));
      continue;
    }
    QPainterPath path;
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (i == 0) path.moveTo(at(run[i]));
      else path.lineTo(at(run[i]));
    }
    p.drawPath(path);
  }
  p.restore();
}

void PaintMarkAt(QPainter& p, const QRectF& box, QPointF at) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(box);
  // The mark's radius is a sixteenth of the shorter side, at least 3 pixels, with a white ring a
  // third of that wide; the clip cuts it at the box's edge.
  const qreal r = std::max<qreal>(3, std::min(box.width(), box.height()) / 16);
  p.setPen(QPen(Qt::white, std::max<qreal>(1, r / 3)));
  p.setBrush(QColor(230, 30, 30));
  p.drawEllipse(at, r, r);
  p.restore();
}

void PaintRouteInset(QPainter& p, const QRectF& box, const RouteRuns& route,
                     const std::optional<GeoPosition>& mark) {
  const RouteProjection projection(route, box);
  PaintRoute(p, box, route, projection);
  if (mark) PaintRouteMark(p, box, projection, *mark);
}

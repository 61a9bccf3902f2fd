#pragma once

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

#include "telemetry/Track.h"

class QPainter;

// A small map of a route without tiles: the route as a vector line on a
// neutral background, north up, fitted into a box with its shape kept
// (east-west distances shrunk by the cosine of the latitude), and a marked
// position on it. Used as the overlay's route inset and a report's map.

// Where the route's positions fall in a box. Made once for a route and a
// box, so a caller can draw the route once and move only the mark.
class RouteProjection {
 public:
  RouteProjection(const RouteRuns& route, const QRectF& box);
  QPointF At(const GeoPosition& position) const;
  bool Valid() const { return m_valid; }

 private:
  bool m_valid = false;
  double m_lat0 = 0, m_lon0 = 0, m_cos = 1, m_scale = 1;
  QPointF m_centre;
};

// The background and the route line.
void PaintRoute(QPainter& p, const QRectF& box, const RouteRuns& route,
                const RouteProjection& projection);
// The marked position: a dot with a ring.
void PaintRouteMark(QPainter& p, const QRectF& box, const RouteProjection& projection,
                    const GeoPosition& mark);

// The route line and the mark alone, through any projection: what the
// inset draws over its background, and a map figure over its tiles.
using GeoToPoint = std::function<QPointF(const GeoPosition&)>;
void PaintRouteLine(QPainter& p, const QRectF& box, const RouteRuns& route, const GeoToPoint& at);
void PaintMarkAt(QPainter& p, const QRectF& box, QPointF at);

// Everything at once: a route inset of a span with its marked moment
// (nothing marked when `mark` is empty).
void PaintRouteInset(QPainter& p, const QRectF& box, const RouteRuns& route,
                     const std::optional<GeoPosition>& mark);

/*
 * Draws the single instruments with QPainter: the speed display in the warm styled text, a compass
 * rose, a G meter, outlined text and the colours of the G axes. The compass rose and G meter
 * centre on their box and take their radius from its shorter side. They save and restore the
 * painter so their transforms, pens and brushes do not reach the caller, and they draw nothing
 * when that side is 2 pixels or less.
 */
#include "painter/Instruments.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "painter/StyledText.h"

void PaintSpeedDisplay(QPainter& p, const QRectF& box, const QString& number, const QString& unit,
                       bool valid) {
  p.fillRect(box, QColor(5, 5, 5));
  if (!valid) return;
  // Offsets are fixed pixels from the box's top-left corner and do not scale with the box; the
  // unit starts 40 pixels right of the number and 8 lower, at a smaller size.
  DrawWarmText(p, number, box.left(), box.top() + 10, 20);
  DrawWarmText(p, unit, box.left() + 40, box.top() + 18, 12);
}

void PaintCompassRose(QPainter& p, const QRectF& box, std::optional<double> headingDeg) {
  const qreal side = std::min(box.width(), box.height());
  if (side <= 2) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.center());
  // The radius leaves an inset of a 24th of the side, at least 1 pixel, so the ring's pen has room
  // inside the box; a side of 48 gives r = 24 - 2 = 22.
  const qreal r = side / 2 - std::max<qreal>(1, side / 24);
  // An empty optional and a NaN or infinite heading both count as unknown.
  const bool known = headingDeg && std::isfinite(*headingDeg);
  p.setPen(QPen(known ? QColor(240, 240, 240) : QColor(140, 140, 140), std::max<qreal>(1, r / 8)));
  p.setBrush(QColor(0, 0, 0, 90));
  p.drawEllipse(QPointF(0, 0), r, r);
  for (int i = 0; i < 4; ++i) {
    p.save();
    p.rotate(90.0 * i);
    // With the painter turned 90 degrees per step, tick 0 points up to north and reaches in to 0.6
    // r, longer than the 0.78 r of the other three.
    p.drawLine(QPointF(0, -r), QPointF(0, -r * (i == 0 ? 0.6 : 0.78)));
    p.restore();
  }
  if (known) {
    // Qt's rotate turns clockwise on screen, where y grows downward, so the needle, drawn pointing
    // up, turns clockwise from north by the heading.
    p.rotate(*headingDeg);
    QPainterPath needle;
    needle.moveTo(0, -r * 0.85);
    needle.lineTo(r * 0.28, r * 0.45);
    needle.lineTo(0, r * 0.25);
    needle.lineTo(-r * 0.28, r * 0.45);
    needle.closeSubpath();
    p.setPen(QPen(QColor(20, 20, 20), std::max<qreal>(1, r / 16)));
    p.setBrush(QColor(255, 80, 60));
    p.drawPath(needle);
  }
  p.restore();
}

void PaintGMeter(QPainter& p, const QRectF& box, double xG, double yG, double rangeG) {
  const qreal side = std::min(box.width(), box.height());
  if (side <= 2) return;
  // A zero, negative, NaN or infinite range falls back to 1 g so the divisions below stay finite.
  if (!(rangeG > 0) || !std::isfinite(rangeG)) rangeG = 1;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.center());
  const qreal r = side / 2 - std::max<qreal>(1, side / 24);
  const qreal line = std::max<qreal>(1, r / 10);
  p.setPen(QPen(QColor(240, 240, 240), line));
  p.setBrush(QColor(0, 0, 0, 90));
  p.drawEllipse(QPointF(0, 0), r, r);
  p.setPen(QPen(QColor(200, 200, 200, 160), line / 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(0, 0), r / 2, r / 2);
  p.drawLine(QPointF(-r, 0), QPointF(r, 0));
  p.drawLine(QPointF(0, -r), QPointF(0, r));
  // A non-finite component counts as 0; dividing by rangeG puts a reading of exactly rangeG on the
  // outer ring.
  double dx = std::isfinite(xG) ? xG / rangeG : 0, dy = std::isfinite(yG) ? yG / rangeG : 0;
  const double length = std::hypot(dx, dy);
  // A point outside the ring is pulled back along its direction onto the ring: (1.2, 1.6) has
  // length 2 and becomes (0.6, 0.8).
  if (length > 1) dx /= length, dy /= length;
  p.setPen(QPen(QColor(20, 20, 20), line / 2));
  p.setBrush(QColor(255, 210, 0));
  // y is negated because screen y grows downward, so positive forward g puts the dot above the
  // centre.
  p.drawEllipse(QPointF(dx * r, -dy * r), r / 4.5, r / 4.5);
  p.restore();
}

void PaintOutlinedText(QPainter& p, const QPointF& baselineLeft, const QString& text,
                       const QColor& fill) {
  // The outline is the text drawn dark around its place and the fill on
  // top: glyphs come from Qt's glyph cache each time, where an outlined
  // path would be rasterised anew for every frame of a clip.
  p.save();
  // The outline offset grows by one pixel per 22 of the font's pixel size and is never below 1; a
  // font sized in points reports a pixel size of -1, which also gives 1.
  const qreal o = std::max<qreal>(1.0, p.font().pixelSize() / 22.0);
  p.setPen(QColor(0, 0, 0, 200));
  // Eight dark copies, shifted to the corners and edge midpoints around the spot, form the outline
  // under the fill.
  for (const QPointF d : {QPointF(-o, -o), QPointF(0, -o), QPointF(o, -o), QPointF(-o, 0),
                          QPointF(o, 0), QPointF(-o, o), QPointF(0, o), QPointF(o, o)})
    p.drawText(baselineLeft + d, text);
  p.setPen(fill);
  p.drawText(baselineLeft, text);
  p.restore();
}

// Axes 0 and 1 have their own colours; axis 2 and every other value share the third.
QColor GAxisColor(int axis) {
  switch (axis) {
    case 0: return QColor(255, 255, 0);
    case 1: return QColor(60, 255, 60);
    default: return QColor(255, 60, 60);
  }
}

#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// The single instruments, each drawn into a box of the painter's
// coordinates, anti-aliased, on whatever lies below (no background of
// their own unless said).

// The window's speed display: a near-black box, the number and its unit in
// the warm glowing text. Nothing but the box without a fix.
void PaintSpeedDisplay(QPainter& p, const QRectF& box, const QString& number, const QString& unit,
                       bool valid);

// A compass rose, north up: a ring with the four cardinal ticks and a
// needle pointing along `headingDeg` (clockwise from north); a grey ring
// without a needle when there is no heading.
void PaintCompassRose(QPainter& p, const QRectF& box, std::optional<double> headingDeg);

// A G meter seen from above: a ring for `rangeG`, a half-range ring, cross
// hairs and a dot at (lateral x, forward y) in g, clamped to the ring; the
// dot points up for forward acceleration, down for braking.
void PaintGMeter(QPainter& p, const QRectF& box, double xG, double yG, double rangeG);

// Text with a dark outline so it stays readable on any picture.
void PaintOutlinedText(QPainter& p, const QPointF& baselineLeft, const QString& text,
                       const QColor& fill);

// The colours of the three G axes (x, y, z), shared by every chart.
QColor GAxisColor(int axis);

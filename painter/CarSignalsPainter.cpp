/*
 * Loads the localized words of the car-signal row and draws the row left to right, sizing
 * everything from the font height (em) with gaps of 0.6 em. The width function adds up the same
 * sequence of slot widths and gaps as the painter, using the widest word of each slot and a
 * three-digit angle. Because of this, the two functions must change together, or text would
 * overflow the block around the row.
 */
#include "painter/CarSignalsPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/CarNames.h"
#include "app/StringTable.h"
#include "painter/Instruments.h"

namespace {

const QColor kUnlit(150, 150, 150);
const QColor kAssistOn(90, 200, 255);
const QColor kBrakeOn(235, 60, 50);
const QColor kBlinkerOn(80, 220, 90);

QString Load(int id, std::uint16_t languageId) {
  // A language id of 0 takes the one-argument overload, the settings' language.
  return QString::fromStdString(languageId ? LoadLocalizedString(id, languageId)
                                           : LoadLocalizedString(id));
}

qreal Widest(const QFontMetricsF& fm, const std::array<QString, 4>& words) {
  qreal w = 0;
  for (const QString& s : words) w = std::max(w, fm.horizontalAdvance(s));
  return w;
}

QString SteeringText(const CarSignalWords& words, const CarSignalSample* s) {
  // A missing or non-finite angle shows as --; otherwise it is rounded, e.g. -12.6 degrees becomes
  // -13.
  const QString angle = s && s->steeringWheelDeg && std::isfinite(*s->steeringWheelDeg)
                            ? QString::number(std::lround(*s->steeringWheelDeg))
                            : QStringLiteral("--");
  // The %1 is replaced as plain text, so any other % in a translation stays as it is.
  return QString(words.steering).replace(QStringLiteral("%1"), angle);
}

// A turn arrow in `box`, pointing left or right.
void PaintArrow(QPainter& p, const QRectF& box, bool left, bool lit) {
  QPainterPath path;
  // The tip sits on the pointing side; the shaft runs from mid to back over the middle 40% of the
  // height.
  const qreal tip = left ? box.left() : box.right(), back = left ? box.right() : box.left();
  const qreal mid = box.center().x();
  path.moveTo(tip, box.center().y());
  path.lineTo(mid, box.top());
  path.lineTo(mid, box.top() + box.height() * 0.3);
  path.lineTo(back, box.top() + box.height() * 0.3);
  path.lineTo(back, box.bottom() - box.height() * 0.3);
  path.lineTo(mid, box.bottom() - box.height() * 0.3);
  path.lineTo(mid, box.bottom());
  path.closeSubpath();
  // The outline scales with the box, e.g. 24 px high gives 2 px, and is never thinner than 1.
  p.setPen(QPen(Qt::black, std::max(1.0, box.height() / 12)));
  p.setBrush(lit ? kBlinkerOn : QColor(60, 60, 60));
  p.drawPath(path);
}

// A steering wheel in `box` turned by `degrees` (clockwise positive).
void PaintWheel(QPainter& p, const QRectF& box, double degrees) {
  p.save();
  p.translate(box.center());
  // The horizontal bar and the single downward spoke turn with this rotation, so they show the
  // wheel's angle.
  p.rotate(degrees);
  const qreal r = std::min(box.width(), box.height()) / 2 - 1;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, std::max(1.5, r / 4)));
  p.drawEllipse(QPointF(0, 0), r, r);
  p.drawLine(QPointF(-r, 0), QPointF(r, 0));
  p.drawLine(QPointF(0, 0), QPointF(0, r));
  p.restore();
}

}  // namespace

CarSignalWords LoadCarSignalWords(std::uint16_t languageId) {
  CarSignalWords w;
  for (int k = 0; k < 4; ++k) {
    w.gear[static_cast<std::size_t>(k)] = Load(CarGearText(static_cast<CarGear>(k)), languageId);
    w.assist[static_cast<std::size_t>(k)] =
        Load(DriverAssistText(static_cast<DriverAssist>(k)), languageId);
  }
  w.brake = Load(kStrCarBrake, languageId);
  w.steering = Load(kStrCarSteering, languageId);
  return w;
}

qreal CarSignalsRowWidth(const QFont& font, const CarSignalWords& words) {
  const QFontMetricsF fm(font);
  const qreal em = fm.height(), gap = em * 0.6;
  // Measured with -000 in place of the angle, so any angle up to three digits with a sign fits in
  // the same width.
  const qreal steering = fm.horizontalAdvance(QString(words.steering).replace("%1", "-000"));
  // Mirrors the painter's advances: 2.2 em for both arrows and em plus 0.4 gap for the wheel; e.g.
  // em 20 gives gap 12.
  return Widest(fm, words.gear) + gap + Widest(fm, words.assist) + gap + 2.2 * em + gap +
         fm.horizontalAdvance(words.brake) + gap + em + gap * 0.4 + steering;
}

void PaintCarSignalsRow(QPainter& p, const QPointF& baselineLeft, const QFont& font,
                        const CarSignalWords& words, const CarSignalSample* s) {
  p.setFont(font);
  const QFontMetricsF fm(font);
  const qreal em = fm.height(), gap = em * 0.6, base = baselineLeft.y();
  // Centres an icon 0.8 em tall within the ascent, so icons sit level with the letters rather than
  // on the baseline.
  const qreal iconTop = base - fm.ascent() + (fm.ascent() - em * 0.8) / 2;
  qreal x = baselineLeft.x();
  // With no gear, the slot stays empty but still advances by the widest gear word.
  const QString gear = s && s->gear ? words.gear[static_cast<std::size_t>(*s->gear)] : QString();
  PaintOutlinedText(p, {x, base}, gear, Qt::white);
  x += Widest(fm, words.gear) + gap;
  const DriverAssist assist = s && s->assist ? *s->assist : DriverAssist::kNone;
  PaintOutlinedText(p, {x, base},
                    s && s->assist ? words.assist[static_cast<std::size_t>(assist)] : QString(),
                    assist == DriverAssist::kNone ? kUnlit : kAssistOn);
  x += Widest(fm, words.assist) + gap;
  PaintArrow(p, QRectF(x, iconTop, em, em * 0.8), true, s && s->blinkerLeft.value_or(false));
  PaintArrow(p, QRectF(x + 1.2 * em, iconTop, em, em * 0.8), false,
             s && s->blinkerRight.value_or(false));
  x += 2.2 * em + gap;
  PaintOutlinedText(p, {x, base}, words.brake, s && s->brake.value_or(false) ? kBrakeOn : kUnlit);
  x += fm.horizontalAdvance(words.brake) + gap;
  PaintWheel(p, QRectF(x, iconTop, em * 0.8, em * 0.8),
             s && s->steeringWheelDeg ? *s->steeringWheelDeg : 0.0);
  x += em + gap * 0.4;
  PaintOutlinedText(p, {x, base}, SteeringText(words, s), Qt::white);
}

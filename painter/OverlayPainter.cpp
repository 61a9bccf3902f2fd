/*
 * Renders the export's overlay into one premultiplied ARGB image the size of the scene. Begin
 * paints what stays fixed (inset frames, channel labels, the block's backing and the route) into
 * m_base. It then copies m_base into m_work and points m_image at m_work's pixels, together with
 * the rectangles AddRect collected where anything was drawn. Draw builds the moment's texts and
 * compares their key with the last one. Only when the key differs does it restore the block and
 * inset from m_base and paint the texts and the route mark over them.
 */
#include "painter/OverlayPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/ChannelNames.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "painter/InstrumentFont.h"
#include "painter/Instruments.h"

namespace {

constexpr double kTextShare = 0.056;   // text size, share of the picture height
constexpr double kInsetShare = 0.22;   // route inset side, share of the picture height
constexpr double kLabelShare = 0.045;  // channel labels
const QColor kBacking(0, 0, 0, 140);

// The widest texts a row can show, so the block keeps its size all along.
const char kClockSample[] = "0000-00-00 00:00:00";

}  // namespace

// Builds a string that changes when what is drawn changes: the texts, the G dot in steps of 1/50
// g, the position to six decimals and the car signals, with an absent gear or assist written as 9;
// smaller movements of the dot do not cause a redraw.
QString OverlayPainter::Texts::Key() const {
  QString key = clock + '|' + speed + '|' + heading + '|' + g;
  key += QStringLiteral("|%1|%2").arg(std::lround(gx * 50)).arg(std::lround(gy * 50));
  if (position)
    key += QStringLiteral("|%1|%2")
               .arg(position->latitude, 0, 'f', 6)
               .arg(position->longitude, 0, 'f', 6);
  if (carSignals) {
    const CarSignalSample& s = *carSignals;
    key += QStringLiteral("|%1%2%3%4%5%6|%7")
               .arg(s.gear ? static_cast<int>(*s.gear) : 9)
               .arg(s.assist ? static_cast<int>(*s.assist) : 9)
               .arg(s.brake.value_or(false))
               .arg(s.blinkerLeft.value_or(false))
               .arg(s.blinkerRight.value_or(false))
               .arg(s.steeringWheelDeg.has_value())
               .arg(s.steeringWheelDeg ? std::lround(*s.steeringWheelDeg) : 0);
  }
  return key;
}

// Uses the scene's language when its languageId is non-zero, otherwise the default one.
QString OverlayPainter::Text(int id) const {
  const std::string text =
      m_scene.languageId ? LoadLocalizedString(id, m_scene.languageId) : LoadLocalizedString(id);
  return QString::fromStdString(text);
}

bool OverlayPainter::Begin(const OverlayScene& scene) {
  if (scene.width <= 0 || scene.height <= 0) return false;
  m_scene = scene;
  m_base = QImage(scene.width, scene.height, QImage::Format_ARGB32_Premultiplied);
  if (m_base.isNull()) return false;
  m_base.fill(Qt::transparent);
  // Cleared before PaintStatic, which fills m_image.rects through AddRect; clearing m_lastKey
  // makes the first Draw paint whatever its texts are.
  m_image = {};
  m_lastKey.clear();
  // The first picture that is not an inset is the main one; without such a picture the block is
  // planned on the whole scene.
  OverlayPicture main{0, 0, scene.width, scene.height, 0, false};
  for (const OverlayPicture& p : scene.pictures) {
    if (!p.inset) {
      main = p;
      break;
    }
  }
  PlanBlock(main);
  PaintStatic();
  // m_work is a separate copy, so frame painting leaves m_base intact for Restore, and m_image
  // shows each Draw's result through m_work's own pixels.
  m_work = m_base.copy();
  m_image.pixels = m_work.constBits();
  m_image.stride = static_cast<int>(m_work.bytesPerLine());
  return true;
}

// The block at the top left of the main picture: one row (clock, speed)
// or two (clock; speed, heading, G); the inset to its right, or below it
// when the picture is too narrow.
void OverlayPainter::PlanBlock(const OverlayPicture& main) {
  // The em is 5.6 % of the main picture's height, at least 12 pixels: a 1080-row picture gives
  // 60.48.
  m_em = std::max(12.0, main.height * kTextShare);
  const QFontMetricsF fm(InstrumentFont(m_em));
  const qreal pad = m_em * 0.35, gap = m_em * 0.8;
  const qreal margin = std::max(2.0, main.height * m_scene.marginShare);
  const qreal clockW = fm.horizontalAdvance(QString::fromLatin1(kClockSample));
  const QString unit = Text(m_scene.mph ? kStrOverlayMph : kStrOverlayKmh);
  // Three zeros stand for the widest speed, matching the zeros of the clock sample.
  const qreal speedW = fm.horizontalAdvance(QStringLiteral("000 ") + unit);
  qreal width = 0, rows = 1;
  if (m_scene.preset == OverlayPreset::kMinimal) {
    width = clockW + gap + speedW;
  } else {
    qreal widest = 0;
    // kStrOverlayNorth and the seven ids after it are the eight compass points TextsOf picks from;
    // the widest of them sizes the heading column.
    for (int i = 0; i < 8; ++i)
      widest = std::max(widest, fm.horizontalAdvance(Text(kStrOverlayNorth + i)));
    const qreal headingW = m_em * 1.2 + widest + fm.horizontalAdvance(QStringLiteral(" 000°"));
    const qreal gW = m_em * 1.2 + fm.horizontalAdvance(QStringLiteral("0.00 g"));
    // Row one holds the clock alone, row two speed, heading and G separated by gap, each icon
    // taking 1.2 em; the block takes the wider of the two.
    width = std::max(clockW, speedW + gap + headingW + gap + gW);
    rows = 2;
    if (m_scene.carSignals) {
      m_signalWords = LoadCarSignalWords(m_scene.languageId);
      width = std::max(width, CarSignalsRowWidth(InstrumentFont(m_em), m_signalWords));
      rows = 3;
    }
  }
  const qreal lineH = fm.height() * 1.15;
  m_block = QRectF(main.x + margin, main.y + margin, width + 2 * pad, rows * lineH + 2 * pad)
                .toAlignedRect();
  m_inset = {};
  // Only the full preset with a non-empty route gets an inset; otherwise m_inset stays empty and
  // Begin and Draw skip it.
  if (m_scene.preset != OverlayPreset::kFull || m_scene.route.Empty()) return;
  // The inset is square, as tall as the block or 22 % of the picture height, whichever is larger.
  const int side = static_cast<int>(std::max<qreal>(m_block.height(), main.height * kInsetShare));
  m_inset = QRect(m_block.right() + 1 + static_cast<int>(gap / 2), m_block.top(), side, side);
  // When the inset would reach the main picture's right edge it moves below the block, aligned
  // with the block's left edge.
  if (m_inset.right() >= main.x + main.width)
    m_inset.moveTopLeft({m_block.left(), m_block.bottom() + 1 + static_cast<int>(gap / 2)});
}

void OverlayPainter::AddRect(const QRect& r) {
  // Each rectangle is clipped to the image and dropped when empty, so the list covers only pixels
  // inside the image.
  const QRect clipped = r.intersected(QRect(0, 0, m_scene.width, m_scene.height));
  if (!clipped.isEmpty())
    m_image.rects.push_back({clipped.x(), clipped.y(), clipped.width(), clipped.height()});
}

void OverlayPainter::PaintLabel(QPainter& p, const OverlayPicture& picture) {
  // Channels 0 to 3 have fixed names, others below kCameraCount their camera's name, and any
  // higher channel a label whose %1 becomes the channel counted from 1.
  const QString text =
      picture.channel == 0   ? Text(kStrExportFront)
      : picture.channel == 1 ? Text(kStrExportRear)
      : picture.channel == 2 ? Text(kStrChannelInterior)
      : picture.channel == 3 ? Text(kStrChannelSide)
      : picture.channel < kCameraCount
          ? Text(ChannelNameText(static_cast<Camera>(picture.channel)))
          : Text(kStrOverlayChannel)
                .replace(QStringLiteral("%1"), QString::number(picture.channel + 1));
  // An inset picture is a third of the main one: its label is kept to its size.
  const qreal size =
      std::max(11.0, picture.height * (picture.inset ? 2 * kLabelShare : kLabelShare));
  p.setFont(InstrumentFont(size));
  const QFontMetricsF fm(p.font());
  const qreal pad = size * 0.3;
  const qreal margin = std::max(2.0, picture.height * m_scene.marginShare);
  // The label's box sits in the picture's bottom-right corner, inside the margin, sized to the
  // text plus padding.
  const QRectF box(picture.x + picture.width - margin - fm.horizontalAdvance(text) - 2 * pad,
                   picture.y + picture.height - margin - fm.height() - 2 * pad,
                   fm.horizontalAdvance(text) + 2 * pad, fm.height() + 2 * pad);
  p.setPen(Qt::NoPen);
  p.setBrush(kBacking);
  p.drawRoundedRect(box, pad, pad);
  PaintOutlinedText(p, QPointF(box.left() + pad, box.top() + pad + fm.ascent()), text, Qt::white);
  AddRect(box.toAlignedRect());
}

void OverlayPainter::PaintStatic() {
  QPainter p(&m_base);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const OverlayPicture& picture : m_scene.pictures) {
    if (!picture.inset) continue;
    // The frame lies outside the inset picture, border pixels wide (a 240th of the scene height,
    // at least 2), drawn and recorded as four strips so the picture inside is not listed as
    // overlay.
    const int border = std::max(2, m_scene.height / 240);
    const QRect frame(picture.x - border, picture.y - border, picture.width + 2 * border,
                      picture.height + 2 * border);
    p.fillRect(QRect(frame.left(), frame.top(), frame.width(), border), Qt::white);
    p.fillRect(QRect(frame.left(), frame.bottom() - border + 1, frame.width(), border), Qt::white);
    p.fillRect(QRect(frame.left(), frame.top(), border, frame.height()), Qt::white);
    p.fillRect(QRect(frame.right() - border + 1, frame.top(), border, frame.height()), Qt::white);
    AddRect({frame.left(), frame.top(), frame.width(), border});
    AddRect({frame.left(), frame.bottom() - border + 1, frame.width(), border});
    AddRect({frame.left(), frame.top(), border, frame.height()});
    AddRect({frame.right() - border + 1, frame.top(), border, frame.height()});
  }
  // Labels appear only when the scene composes more than one picture.
  if (m_scene.pictures.size() > 1) {
    for (const OverlayPicture& picture : m_scene.pictures) PaintLabel(p, picture);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kBacking);
  p.drawRoundedRect(QRectF(m_block), m_em * 0.3, m_em * 0.3);
  AddRect(m_block);
  if (!m_inset.isEmpty()) {
    // The projection is kept so Draw places the mark with the same fitting as the route drawn
    // here.
    m_projection = std::make_unique<RouteProjection>(m_scene.route, QRectF(m_inset));
    PaintRoute(p, QRectF(m_inset), m_scene.route, *m_projection);
    AddRect(m_inset);
  }
}

OverlayPainter::Texts OverlayPainter::TextsOf(const OverlayMoment& m) const {
  Texts t;
  t.clock = QString::fromStdString(m.clock);
  t.unit = Text(m_scene.mph ? kStrOverlayMph : kStrOverlayKmh);
  const TrackFix* f = m.fix;
  const bool good = f && f->state != FixState::kNone;
  if (good && f->speedMps && std::isfinite(*f->speedMps)) {
    // Speed arrives in metres per second: times 3.6 for km/h or divided by kMpsPerMph for mph,
    // with a negative result shown as 0; 13.9 m/s shows as 50 km/h.
    const double speed = m_scene.mph ? *f->speedMps / kMpsPerMph : *f->speedMps * 3.6;
    t.speed = QString::number(std::lround(std::max(0.0, speed)));
  } else {
    t.speed = QStringLiteral("--");
  }
  if (good && f->headingDeg && std::isfinite(*f->headingDeg)) {
    // The heading is rounded and wrapped into 0 to 359 even when negative: -10.4 rounds to -10,
    // and (-10 % 360 + 360) % 360 is 350.
    const long degrees = (std::lround(*f->headingDeg) % 360 + 360) % 360;
    t.headingDeg = static_cast<double>(degrees);
    // (degrees * 2 + 45) / 90 picks one of eight 45-degree sectors centred on the points: 350
    // gives 745 / 90 = 8, which wraps to 0 for north, and 30 gives 105 / 90 = 1.
    t.heading = Text(kStrOverlayNorth + static_cast<int>((degrees * 2 + 45) / 90 % 8)) +
                QStringLiteral(" %1°").arg(degrees, 3, 10, QLatin1Char('0'));
  }
  if (m.g) {
    t.gx = m.g->x;
    t.gy = m.g->y;
    // The G text is the magnitude of the horizontal components to two decimals; without a G sample
    // gx and gy stay 0 and the text stays empty.
    t.g = QStringLiteral("%1 g").arg(std::hypot(m.g->x, m.g->y), 0, 'f', 2);
  }
  // The route mark depends on the sample's own Valid(), not on the state check used for speed and
  // heading.
  if (f && f->Valid()) t.position = f->position;
  if (m.carSignals) t.carSignals = *m.carSignals;
  return t;
}

void OverlayPainter::Restore(const QRect& r) {
  // Copies the rectangle's rows from m_base back into m_work at 4 bytes per pixel, as in the
  // 32-bit format, after clipping to the image so each memcpy stays within the row.
  const QRect c = r.intersected(m_base.rect());
  if (c.isEmpty()) return;
  for (int y = c.top(); y <= c.bottom(); ++y) {
    std::memcpy(m_work.scanLine(y) + c.left() * 4, m_base.constScanLine(y) + c.left() * 4,
                static_cast<std::size_t>(c.width()) * 4);
  }
}

void OverlayPainter::PaintBlock(QPainter& p, const Texts& t) {
  const QFont font = InstrumentFont(m_em);
  const QFont bold = InstrumentFont(m_em, true);
  p.setFont(font);
  const QFontMetricsF fm(font);
  const qreal pad = m_em * 0.35, gap = m_em * 0.8, lineH = fm.height() * 1.15;
  const qreal left = m_block.left() + pad;
  qreal base = m_block.top() + pad + (lineH - fm.height()) / 2 + fm.ascent();
  PaintOutlinedText(p, {left, base}, t.clock, Qt::white);
  qreal x = left;
  // In the minimal preset the speed follows the clock on the same row, past the clock sample's
  // width; otherwise it starts the second row.
  if (m_scene.preset == OverlayPreset::kMinimal) {
    x += fm.horizontalAdvance(QString::fromLatin1(kClockSample)) + gap;
  } else {
    base += lineH;
  }
  p.setFont(bold);
  const QString speed = t.speed + ' ';
  PaintOutlinedText(p, {x, base}, speed, QColor(255, 230, 120));
  x += QFontMetricsF(bold).horizontalAdvance(speed);
  p.setFont(font);
  PaintOutlinedText(p, {x, base}, t.unit, Qt::white);
  if (m_scene.preset == OverlayPreset::kMinimal) return;
  // The heading column starts where PlanBlock measured the speed sample in the regular font, so it
  // does not shift as the bold digits change width.
  x = left + fm.horizontalAdvance(QStringLiteral("000 ") + t.unit) + gap;
  const qreal icon = m_em * 1.05;
  // The icons are 1.05 em squares centred on the ascent above the baseline and moved 0.1 em down.
  const qreal iconTop = base - fm.ascent() + (fm.ascent() - icon) / 2 + m_em * 0.1;
  PaintCompassRose(p, QRectF(x, iconTop, icon, icon), t.headingDeg);
  x += m_em * 1.2;
  qreal widest = 0;
  for (int i = 0; i < 8; ++i)
    widest = std::max(widest, fm.horizontalAdvance(Text(kStrOverlayNorth + i)));
  PaintOutlinedText(p, {x, base}, t.heading, Qt::white);
  x += widest + fm.horizontalAdvance(QStringLiteral(" 000°")) + gap;
  // The G meter's outer ring always stands for 1 g here.
  PaintGMeter(p, QRectF(x, iconTop, icon, icon), t.gx, t.gy, 1.0);
  x += m_em * 1.2;
  PaintOutlinedText(p, {x, base}, t.g, Qt::white);
  if (!m_scene.carSignals) return;
  // The signals row sits one line below the second row; a null sample is passed when the moment
  // has no signals.
  PaintCarSignalsRow(p, {left, base + lineH}, font, m_signalWords,
                     t.carSignals ? &*t.carSignals : nullptr);
}

const OverlayImage& OverlayPainter::Draw(const OverlayMoment& moment) {
  // m_image is returned unchanged when nothing drawn would differ from the last frame.
  if (m_work.isNull()) return m_image;
  const Texts t = TextsOf(moment);
  const QString key = t.Key();
  if (key == m_lastKey) return m_image;
  m_lastKey = key;
  // Only the block and the inset are restored, so labels, frames and the route background painted
  // in Begin remain in m_work.
  Restore(m_block);
  if (!m_inset.isEmpty()) Restore(m_inset);
  QPainter p(&m_work);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  PaintBlock(p, t);
  if (!m_inset.isEmpty() && t.position)
    PaintRouteMark(p, QRectF(m_inset), *m_projection, *t.position);
  return m_image;
}

OverlayRendererFactory OverlayPainterFactory() {
  return [] { return std::make_unique<OverlayPainter>(); };
}

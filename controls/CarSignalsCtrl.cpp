#include "controls/CarSignalsCtrl.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "painter/InstrumentFont.h"

namespace {

// Text at this share of the widget's height.
constexpr double kTextShare = 0.44;
// The row's margin on either side, in pixels.
constexpr int kMargin = 4;

}  // namespace

CCarSignalsCtrl::CCarSignalsCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  Retranslate();
}

void CCarSignalsCtrl::SetSignals(const CarSignalSample* carSignals) {
  const std::optional<CarSignalSample> next =
      carSignals ? std::optional<CarSignalSample>(*carSignals) : std::nullopt;
  if (next == m_shown) return;
  m_shown = next;
  update();
}

void CCarSignalsCtrl::Retranslate() {
  m_words = LoadCarSignalWords();
  setToolTip(QString::fromStdString(LoadLocalizedString(kStrTipCarSignals)));
  update();
}

int CCarSignalsCtrl::RowWidth() const {
  const QFont font = InstrumentFont(std::max(8.0, height() * kTextShare));
  return static_cast<int>(std::ceil(CarSignalsRowWidth(font, m_words))) + 2 * kMargin;
}

// The height's font, smaller where the row would not fit the width (long
// words in some languages, a narrow title bar), so that nothing is cut.
QFont CCarSignalsCtrl::FittingFont() const {
  const double size = std::max(8.0, height() * kTextShare);
  const QFont font = InstrumentFont(size);
  const qreal row = CarSignalsRowWidth(font, m_words);
  const qreal room = width() - 2 * kMargin;
  if (row <= room || row <= 0) return font;
  return InstrumentFont(std::max(5.0, size * room / row));
}

void CCarSignalsCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(rect(), QColor(20, 20, 20));
  const QFont font = FittingFont();
  const QFontMetricsF fm(font);
  const qreal base = (height() - fm.height()) / 2 + fm.ascent();
  PaintCarSignalsRow(p, QPointF(kMargin, base), font, m_words, m_shown ? &*m_shown : nullptr);
}

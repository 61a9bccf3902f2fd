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
  return static_cast<int>(std::ceil(CarSignalsRowWidth(font, m_words))) + 8;
}

void CCarSignalsCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(rect(), QColor(20, 20, 20));
  const QFont font = InstrumentFont(std::max(8.0, height() * kTextShare));
  const QFontMetricsF fm(font);
  const qreal base = (height() - fm.height()) / 2 + fm.ascent();
  PaintCarSignalsRow(p, QPointF(4, base), font, m_words, m_shown ? &*m_shown : nullptr);
}

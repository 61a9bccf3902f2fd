#include "controls/SpeedLabelStatic.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "controls/SpeedModel.h"
#include "painter/Instruments.h"

CSpeedLabelStatic::CSpeedLabelStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  RebuildTexts();
}

int CSpeedLabelStatic::SetSpeed(double mps, bool valid) {
  m_speed = mps;
  m_valid = valid;
  RebuildTexts();
  update();
  return 1;
}

void CSpeedLabelStatic::SetKmh(bool kmh) {
  if (m_kmh == kmh) return;
  m_kmh = kmh;
  RebuildTexts();
  update();
  emit UnitChanged(m_kmh);
}

void CSpeedLabelStatic::ToggleUnit() { SetKmh(!m_kmh); }

void CSpeedLabelStatic::RebuildTexts() {
  const SpeedText t = MakeSpeedText(m_speed, m_kmh);
  m_text = QString::fromStdString(t.number);
  // The unit as the language writes it; the model's own before the tables load.
  const std::string unit = LoadLocalizedString(m_kmh ? kStrUnitKmh : kStrUnitMph);
  m_unit = QString::fromStdString(unit.empty() ? t.unit : unit);
}

void CSpeedLabelStatic::Retranslate() {
  RebuildTexts();
  update();
}

void CSpeedLabelStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintSpeedDisplay(p, rect(), m_text, m_unit, m_valid);
}

void CSpeedLabelStatic::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_pressed = true;
}

void CSpeedLabelStatic::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_pressed) return;
  m_pressed = false;
  if (rect().contains(e->position().toPoint())) ToggleUnit();
}

void CSpeedLabelStatic::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double-click switches the unit and its release switches again, as
  // every release over the display does: with the first click that makes
  // three switches, so a double-click ends with the unit changed once.
  if (e->button() != Qt::LeftButton) return;
  ToggleUnit();
  m_pressed = true;
}

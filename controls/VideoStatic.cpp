#include "controls/VideoStatic.h"

#include <QBackingStore>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "controls/VideoLabelWindow.h"
#include "painter/StyledText.h"

namespace {
const QColor kSurfaceColor(5, 5, 5);
}

NativeVideoWindow::NativeVideoWindow(CVideoStatic* owner) : m_owner(owner) {
  setSurfaceType(QSurface::RasterSurface);
  setFlag(Qt::WindowTransparentForInput, false);
}

void NativeVideoWindow::exposeEvent(QExposeEvent*) { Fill(); }

void NativeVideoWindow::resizeEvent(QResizeEvent*) { Fill(); }

void NativeVideoWindow::Fill() {
  // Near-black, so that no stale pixels show before (or between) pictures
  // from the player, which draws into a window of its own inside this one.
  if (!isExposed() || width() <= 0 || height() <= 0) return;
  if (!m_store) m_store = std::make_unique<QBackingStore>(this);
  const QRect r(QPoint(0, 0), size());
  m_store->resize(size());
  m_store->beginPaint(r);
  if (QPaintDevice* dev = m_store->paintDevice()) {
    QPainter p(dev);
    p.fillRect(r, kSurfaceColor);
  }
  m_store->endPaint();
  m_store->flush(r);
}

void NativeVideoWindow::mousePressEvent(QMouseEvent* e) {
  if (m_owner && e->button() == Qt::RightButton) {
    m_owner->OnContextMenu(e->position().toPoint(), e->globalPosition().toPoint());
    return;
  }
  if (!m_owner || e->button() != Qt::LeftButton) return;
  m_owner->OnMove(e->position(), false);
  m_owner->OnPress();
}

void NativeVideoWindow::mouseMoveEvent(QMouseEvent* e) {
  if (m_owner) m_owner->OnMove(e->position(), e->buttons() & Qt::LeftButton);
}

void NativeVideoWindow::wheelEvent(QWheelEvent* e) {
  if (m_owner) m_owner->OnWheel(e->position(), e->angleDelta().y());
}

void NativeVideoWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  if (m_owner && e->button() == Qt::LeftButton) m_owner->OnDoubleClick();
}

CVideoStatic::CVideoStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CVideoStatic::~CVideoStatic() {
  // The container owns the window; it goes with the child widgets.
}

WId CVideoStatic::VideoWindowId() {
  if (!m_window) {
    m_window = new NativeVideoWindow(this);
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setAttribute(Qt::WA_OpaquePaintEvent);
    m_container->setGeometry(rect());
    m_window->create();
    m_label = new VideoLabelWindow(m_window);
    m_label->SetText(m_countVisible ? QString() : m_labelText);
    UpdateContainer();
  }
  return m_window->winId();
}

void CVideoStatic::SetLabel(const QString& text) {
  if (text == m_labelText) return;
  m_labelText = text;
  if (m_label) m_label->SetText(m_countVisible ? QString() : text);
  update();
}

QString CVideoStatic::Label() const {
  if (m_countVisible || !isVisible()) return {};
  return m_labelText;
}

void CVideoStatic::SetCountVisible(bool flag) {
  m_countVisible = flag;
  if (m_label) m_label->SetText(flag ? QString() : m_labelText);
  UpdateContainer();
  // Hiding the count must not leave the last number standing.
  if (!flag) update();
}

void CVideoStatic::SetCount(int n) {
  m_count = n;
  update();
  repaint();
}

QString CVideoStatic::CountText(int n) { return QString::number(n) + QLatin1Char('\n'); }

void CVideoStatic::UpdateContainer() {
  // The count is painted on this widget, so the native video window steps
  // aside while it is shown.
  if (m_container) m_container->setVisible(!m_countVisible);
}

void CVideoStatic::OnPress() {
  // A top-level surface has no caption to grab: let a press move it.
  if (isWindow() && windowHandle()) {
    windowHandle()->startSystemMove();
    return;
  }
  emit pressed();
}

void CVideoStatic::OnDoubleClick() { emit fullScreenRequested(); }

void CVideoStatic::OnContextMenu(QPoint pos, QPoint globalPos) {
  // The player's window takes the press, not this widget: the menu event
  // goes to the surface as if the press were its own, and on to the
  // window's menu like one over any other part of it.
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, globalPos);
  QCoreApplication::sendEvent(this, &event);
}

QPointF CVideoStatic::Fraction(QPointF pos) const {
  return {pos.x() / std::max(width(), 1), pos.y() / std::max(height(), 1)};
}

void CVideoStatic::OnWheel(QPointF pos, int angleDelta) {
  if (angleDelta != 0) emit wheelTurned(Fraction(pos), angleDelta);
}

void CVideoStatic::OnMove(QPointF pos, bool leftDown) {
  if (leftDown && m_dragFrom.x() >= 0) emit dragged(Fraction(pos) - Fraction(m_dragFrom));
  m_dragFrom = pos;
}

void CVideoStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kSurfaceColor);
  if (m_countVisible) {
    DrawCoolText(p, CountText(m_count), 10, 10, 72);
    return;
  }
  // Before the player has a window here the name is painted on the surface.
  if (!m_window && !m_labelText.isEmpty()) VideoLabelWindow::Draw(p, m_labelText, true);
}

void CVideoStatic::resizeEvent(QResizeEvent*) {
  if (m_container) m_container->setGeometry(rect());
}

void CVideoStatic::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  OnMove(e->position(), false);
  OnPress();
}

void CVideoStatic::mouseMoveEvent(QMouseEvent* e) {
  OnMove(e->position(), e->buttons() & Qt::LeftButton);
}

void CVideoStatic::wheelEvent(QWheelEvent* e) { OnWheel(e->position(), e->angleDelta().y()); }

void CVideoStatic::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnDoubleClick();
}

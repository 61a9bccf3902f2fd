/*
 * Paints the latest picture centred and scaled to fit, with a text label over its top-left corner.
 * Show repaints at once, while Clear and SetLabel only schedule a paint. PictureRect gives the
 * fitted rectangle that paintEvent draws into.
 */
#include "controls/PictureSurface.h"

#include <QPainter>

namespace {
const QColor kSurfaceColor(5, 5, 5);
const QColor kLabelBacking(0, 0, 0, 255);
constexpr int kLabelMargin = 4;
}  // namespace

PictureSurface::PictureSurface(QWidget* parent) : QWidget(parent) {
  // The paint covers every pixel itself with bars, picture or plain surface, so Qt need not erase
  // the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureSurface::Show(const QImage& picture) {
  m_picture = picture;
  // At once: the picture's moment is now, not the next idle event loop turn.
  repaint();
}

void PictureSurface::Clear() {
  m_picture = QImage();
  update();
}

void PictureSurface::SetLabel(const QString& label) {
  m_label = label;
  update();
}

QRect PictureSurface::PictureRect() const {
  if (m_picture.isNull()) return {};
  const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
  // A 640x360 picture in an 800x600 widget becomes 800x450 at (0, 75).
  return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void PictureSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect target = PictureRect();
  if (target.isEmpty()) {
    p.fillRect(rect(), kSurfaceColor);
  } else {
    // Only the bars around the picture are filled: the picture covers the rest.
    const QRegion bars = QRegion(rect()) - QRegion(target);
    for (const QRect& r : bars) p.fillRect(r, kSurfaceColor);
    // A picture already at the target size is drawn unscaled, with no resampling.
    if (target.size() == m_picture.size()) p.drawImage(target.topLeft(), m_picture);
    else p.drawImage(target, m_picture);
  }
  if (m_label.isEmpty()) return;
  const QRect text = p.fontMetrics().boundingRect(m_label);
  // The box is the text plus 4 px of margin on each side, and 4 px added to its height.
  const QRect box(kLabelMargin, kLabelMargin, text.width() + 2 * kLabelMargin,
                  text.height() + kLabelMargin);
  p.fillRect(box, kLabelBacking);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, m_label);
}

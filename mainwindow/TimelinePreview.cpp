/*
 * Shows a hover popup with a recording's key-frame picture and its caption drawn under it in one
 * image. PictureOf decodes through KeyFramePicture only on a cache miss, counting the decodes, and
 * ShowAt places the result above the pointer.
 */
#include "mainwindow/TimelinePreview.h"

#include <QPainter>

#include "player/FramePicture.h"

TimelinePreview::TimelinePreview(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("timelinePreview"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setStyleSheet(QStringLiteral("background: black; color: white; padding: 2px;"));
}

const QImage& TimelinePreview::PictureOf(const std::string& path, std::int64_t offsetMs) {
  // Key frames are at most a few seconds apart: one picture per second of
  // a recording is all the hover can show apart.
  const auto key = std::make_pair(path, offsetMs / 1000);
  auto found = m_cache.find(key);
  if (found != m_cache.end()) return found->second;
  // A full cache drops its first entry, the smallest path and second in the map's order, not the
  // oldest; a null picture is kept too, so a failed decode is not retried while it stays.
  if (m_cache.size() >= kCached) m_cache.erase(m_cache.begin());
  std::int64_t keyMs = 0;
  ++m_decodes;
  return m_cache.emplace(key, KeyFramePicture(path, offsetMs, kWidth, keyMs)).first->second;
}

void TimelinePreview::ShowAt(const std::string& path, std::int64_t offsetMs, const QString& caption,
                             QPoint global) {
  m_shown = PictureOf(path, offsetMs);
  if (m_shown.isNull()) {
    setPixmap(QPixmap());
    setText(caption);
  } else {
    // The caption under the picture, in one image.
    const int captionHeight = fontMetrics().height() + 4;
    QImage card(m_shown.width(), m_shown.height() + captionHeight, QImage::Format_RGB32);
    card.fill(Qt::black);
    QPainter p(&card);
    p.drawImage(0, 0, m_shown);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRect(0, m_shown.height(), card.width(), captionHeight), Qt::AlignCenter, caption);
    p.end();
    setPixmap(QPixmap::fromImage(card));
  }
  adjustSize();
  // Bottom centre 4 pixels above the pointer, after adjustSize has sized the label to its content.
  move(global.x() - width() / 2, global.y() - height() - 4);
  show();
  raise();
}

// TimelinePreview: the small picture shown above the drive timeline while
// the mouse hovers it.
#pragma once

#include <QImage>
#include <QLabel>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

// A frameless popup with the picture of a moment (its recording's key
// frame at or before it, decoded once and kept) and a caption (clock time
// and speed). Pictures are kept per recording and second, at most
// kCached of them.
class TimelinePreview : public QLabel {
  Q_OBJECT
 public:
  static constexpr int kWidth = 192;
  static constexpr std::size_t kCached = 120;

  explicit TimelinePreview(QWidget* parent);
  // Shows the picture `offsetMs` into `path` with `caption`, its bottom
  // centre at `global` (a screen position).
  void ShowAt(const std::string& path, std::int64_t offsetMs, const QString& caption,
              QPoint global);
  int Decodes() const { return m_decodes; }
  const QImage& Picture() const { return m_shown; }

 private:
  const QImage& PictureOf(const std::string& path, std::int64_t offsetMs);

  std::map<std::pair<std::string, std::int64_t>, QImage> m_cache;
  QImage m_shown;
  int m_decodes = 0;
};

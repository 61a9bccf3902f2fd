/*
 * Turns an overlay moment into a small PNG that the player blends over its picture. Begin sets up
 * the painter for one scene keyed by video size, unit and localized labels, and forgets what was
 * shown when that key changes. Update skips drawing within kMinIntervalMs unless the clock text
 * changed, draws, crops the painter's block and writes only when its pixels differ from the last
 * one.
 */
#include "mainwindow/PictureData.h"

#include "app/StringIds.h"
#include "app/StringTable.h"

bool PictureData::Begin(QSize video, bool mph) {
  // The unit and the compass points are drawn in the language of the
  // settings: a language change begins the painter again.
  const QString key = QStringLiteral("%1x%2|%3|%4|%5")
                          .arg(video.width())
                          .arg(video.height())
                          .arg(mph)
                          .arg(QString::fromStdString(LoadLocalizedString(kStrOverlayKmh)),
                               QString::fromStdString(LoadLocalizedString(kStrOverlayNorth)));
  if (key == m_sceneKey) return true;
  OverlayScene scene;
  scene.width = video.width();
  scene.height = video.height();
  scene.pictures.push_back({0, 0, video.width(), video.height(), 0, false});
  scene.preset = OverlayPreset::kFull;  // no route given: the block alone
  scene.mph = mph;
  // If the painter fails, the old key stays, so the next call tries again.
  if (!m_painter.Begin(scene)) return false;
  m_sceneKey = key;
  // A new scene forces the next Update to write a file.
  Reset();
  return true;
}

std::optional<PictureData::Logo> PictureData::Update(const OverlayMoment& moment, QSize video,
                                                     bool mph, std::int64_t nowMs) {
  if (video.isEmpty() || !m_folder.isValid() || !Begin(video, mph)) return std::nullopt;
  const bool newSecond = moment.clock != m_shownClock;
  // Example: shown at 1000 ms with the same second, a call at 1200 is skipped and one at 1250
  // draws.
  if (!m_shown.isNull() && !newSecond && nowMs - m_shownAtMs < kMinIntervalMs) return std::nullopt;
  const OverlayImage& drawn = m_painter.Draw(moment);
  const QImage canvas(drawn.pixels, video.width(), video.height(), drawn.stride,
                      QImage::Format_ARGB32_Premultiplied);
  const QImage block = canvas.copy(m_painter.Block());
  if (block == m_shown) return std::nullopt;
  m_shownClock = moment.clock;
  m_shownAtMs = nowMs;
  return Write(block);
}

std::optional<PictureData::Logo> PictureData::Write(const QImage& block) {
  // The turn goes 0, 1, 0, … so data1.png and data0.png alternate.
  m_turn = 1 - m_turn;
  const QString file = m_folder.filePath(QStringLiteral("data%1.png").arg(m_turn));
  // Little compression: the file lives a moment and is read once.
  if (!block.save(file, "PNG", 80)) return std::nullopt;
  // The shown block changes only after a successful save, so a failed write is retried next time.
  m_shown = block;
  return Logo{file, m_painter.Block().x(), m_painter.Block().y()};
}

void PictureData::Reset() {
  m_shown = QImage();
  m_shownClock.clear();
  m_shownAtMs = 0;
}

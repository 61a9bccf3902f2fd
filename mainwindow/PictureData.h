#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>

#include "export/OverlayRenderer.h"
#include "painter/OverlayPainter.h"

// The clock, speed, heading and G drawn over the playing picture in the
// block the export's overlay draws, for a picture of the recording's own
// size. The media-player library blends an image file over its picture, so
// each change is written as a PNG (two names in turn: the file the library
// reads is never the one being written) and handed over as a logo; the
// block is redrawn at most every `kMinIntervalMs`, or when the clock's
// second changes, so a 50 Hz accelerometer does not write 50 files a second.
class PictureData {
 public:
  struct Logo {
    QString file;      // the PNG to show
    int x = 0, y = 0;  // its top left corner on the picture, in its pixels
  };
  static constexpr std::int64_t kMinIntervalMs = 250;

  // The block for `moment` on a picture of `video` pixels (speeds in mph or
  // km/h, texts in the language of the settings) at `nowMs` of a steady
  // clock: a logo when the picture must change, nothing when it need not
  // (or cannot: no size, no folder to write to).
  std::optional<Logo> Update(const OverlayMoment& moment, QSize video, bool mph,
                             std::int64_t nowMs);
  // Forget what was shown: the next Update draws and hands over again
  // (a new recording, the data switched back on).
  void Reset();
  // The block as last drawn and where it lies on the picture, for tests.
  const QImage& Shown() const { return m_shown; }
  QRect Where() const { return m_painter.Block(); }

 private:
  bool Begin(QSize video, bool mph);
  std::optional<Logo> Write(const QImage& block);

  OverlayPainter m_painter;
  QString m_sceneKey;  // size, unit and language the painter was begun for
  QImage m_shown;
  std::string m_shownClock;
  std::int64_t m_shownAtMs = 0;
  QTemporaryDir m_folder;
  int m_turn = 0;
};

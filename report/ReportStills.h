#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/ReportModel.h"

// Pictures of every camera at the moment and two seconds before and after,
// decoded with FFmpeg from the recordings themselves.

struct ReportStill {
  bool rear = false;
  int secondsFromMoment = 0;  // -2, 0 or +2
  std::int64_t clockMs = 0;
  std::string recording;  // the file it was taken from; empty: no recording then
  QImage image;           // null when none could be decoded
};

// The picture of `path` at `offsetMs` into it: the last one shown at or
// before that time, scaled to at most `maxWidth` pixels wide. Null when the
// file cannot be decoded there.
QImage DecodePictureAt(const std::string& path, std::int64_t offsetMs, int maxWidth = 640);

// Stills at -2, 0 and +2 s of the moment for the front camera and, where
// the span has one, the rear; in that order. `cancelled` is asked between
// pictures; the stills so far are returned when it says stop.
std::vector<ReportStill> GrabStills(const ReportSource& source,
                                    const std::function<bool()>& cancelled = {});

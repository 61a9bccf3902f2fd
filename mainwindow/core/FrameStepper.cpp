/*
 * Step starts from the held microsecond position when the path matches, adds frames times the
 * interval and clamps the result to the recording's last millisecond.
 */
#include "mainwindow/core/FrameStepper.h"

#include <algorithm>

std::int64_t FrameStepper::Step(const std::string& path, std::int64_t fromMs, int frames,
                                std::int64_t intervalUs, std::int64_t lengthMs) {
  if (intervalUs <= 0) intervalUs = kDefaultIntervalUs;
  const std::int64_t from = HeldFor(path) ? m_us : std::max<std::int64_t>(fromMs, 0) * 1000;
  const std::int64_t lastUs = std::max<std::int64_t>(lengthMs - 1, 0) * 1000;
  m_path = path;
  m_us = std::clamp<std::int64_t>(from + frames * intervalUs, 0, lastUs);
  return PositionMs();
}

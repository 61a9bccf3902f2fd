/*
 * Checks what every reader's Track must hold for any input: reading from memory never reports an
 * I/O error, fix offsets are finite and never decrease, positions lie on the globe, and
 * accelerometer and gyro samples are finite.
 */
#pragma once

// The promises every reader's Track keeps, whatever the input.
#include <cmath>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/Track.h"

inline void CheckTrack(const Track& t) {
  FuzzCheck(t.status != ParseStatus::kIoError, "memory cannot fail to read");
  // Starting far below zero lets the first fix pass with any finite offset, negative ones
  // included.
  double last = -1e300;
  for (const TrackFix& f : t.fixes) {
    FuzzCheck(std::isfinite(f.offsetMs) && f.offsetMs >= last, "fixes out of time order");
    last = f.offsetMs;
    if (!f.position) continue;
    FuzzCheck(std::fabs(f.position->latitude) <= 90 && std::fabs(f.position->longitude) <= 180,
              "position off the globe");
  }
  for (const auto* series : {&t.accel, &t.gyro})
    for (const MotionSample& s : *series)
      FuzzCheck(std::isfinite(s.offsetMs) && std::isfinite(s.x + s.y + s.z), "motion not finite");
}

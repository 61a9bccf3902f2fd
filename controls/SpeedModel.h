#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

// Texts of the speed display: the value right-aligned in three characters
// and its unit. The speed comes in m/s and shows in whole km/h; miles per
// hour are those km/h x 10 / 16, rounded down.
struct SpeedText {
  std::string number;
  std::string unit;
};

inline long DisplayedSpeed(double mps, bool showKmh) {
  const double kmh = mps * 3.6;
  const long whole = std::isfinite(kmh) && kmh > 0 ? std::lround(std::min(kmh, 1e6)) : 0;
  return showKmh ? whole : (whole * 10) / 16;
}

inline SpeedText MakeSpeedText(double mps, bool showKmh) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%3ld", DisplayedSpeed(mps, showKmh));
  return {buf, showKmh ? "Km/h" : "MPH"};
}

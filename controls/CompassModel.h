#pragma once

#include <cmath>
#include <cstddef>

// Heading to compass image. The images run counter-clockwise from north in
// equal sectors (N, NW, W, SW, S, SE, E, NE for eight). Index 0 means "no
// heading" (first image in grey); 1..n select an image. Returns 0 when
// there are no images at all; a heading that is not a number shows the
// "no heading" image.
inline unsigned HeadingToImageIndex(double degrees, std::size_t imageCount) {
  if (imageCount == 0 || !std::isfinite(degrees)) return 0;
  double ccw = std::fmod(360.0 - std::fmod(degrees, 360.0), 360.0);
  if (ccw < 0) ccw += 360.0;
  long long sector = static_cast<long long>(ccw / 45);
  if (ccw - 45.0 * static_cast<double>(sector) > 22) ++sector;
  return static_cast<unsigned>(sector % static_cast<long long>(imageCount)) + 1;
}

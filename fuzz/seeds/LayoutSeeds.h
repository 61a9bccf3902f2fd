#pragma once

#include <filesystem>

// Writes OUT/<target>/ corpora for the other cameras' layout readers
// (freegps, gps0, 70mai, kenwood, riff_trailer, ttad, garmin, fmas,
// 360fly); false when a file could not be written.
bool WriteCameraLayoutSeeds(const std::filesystem::path& out);

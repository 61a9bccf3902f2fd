#pragma once

#include <filesystem>

// Writes OUT/<target>/ corpora for the other cameras' layout readers
// (freegps, gps0, 70mai, kenwood, riff_trailer, ttad, garmin, fmas,
// 360fly); false when a file could not be written.
bool WriteCameraLayoutSeeds(const std::filesystem::path& out);
// Writes OUT/subtitles, OUT/daily_log and OUT/fit for the forms kept
// beside videos; false when a file could not be written.
bool WriteTrackFormSeeds(const std::filesystem::path& out);

#pragma once

#include <cstdint>
#include <string_view>

// The names a car that records to a USB drive gives its one-minute clips:
// "YYYY-MM-DD_HH-MM-SS-<camera>.mp4", on older firmware without the
// seconds ("YYYY-MM-DD_HH-MM-<camera>.mp4"); <camera> is a word of lower-case
// letters and '_' (front, back, left_repeater ...). The time is the car's
// local wall clock when the clip's first picture was taken.
struct CarClipName {
  std::int64_t wallMs = 0;  // the name's time, its fields read as UTC (a wall clock)
  std::string_view camera;  // the camera's word, a view into the name
};

// False for any other name, or a time that is no date.
bool ParseCarClipName(std::string_view name, CarClipName& out);

#pragma once

#include <span>
#include <string>
#include <string_view>

// The telemetry layouts VANTREL reads, one row each: what `vantrel-cli
// formats` lists and docs/camera-layouts.md mirrors. A track's `layout`
// and `variant` name a row and one of its variants.

enum LayoutGives : unsigned {
  kGivesPosition = 1u << 0,
  kGivesTime = 1u << 1,
  kGivesSpeed = 1u << 2,
  kGivesHeading = 1u << 3,
  kGivesAltitude = 1u << 4,
  kGivesAccel = 1u << 5,
  kGivesGyro = 1u << 6,
};

struct CameraLayout {
  const char* id;              // as Track::layout
  const char* variants;        // as Track::variant, comma separated; "" when one form
  const char* families;        // the cameras that write it
  unsigned gives;              // LayoutGives, what any of its variants gives
  const char* checkedAgainst;  // the ExifTool routine it is checked against
};

std::span<const CameraLayout> CameraLayouts();
// The row of `id`; null when there is none.
const CameraLayout* FindCameraLayout(std::string_view id);
// "position, time, speed, heading, altitude, accel, gyro" as far as given.
std::string GivesText(unsigned gives);

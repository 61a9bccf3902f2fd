#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/TelemetryTypes.h"

// The times a person gives on the command line for a span of a drive:
//   "2024-05-17 08:30:10" or "2024-05-17T08:30:10"  a date and clock time
//   "08:30:10" or "08:30"                           a clock time on the drive's day
//   "+90", "+1:30", "+1:02:03"                      from the drive's start
// Calendar times are the catalogue's (the camera's clock as the player
// shows it).
struct TimeArg {
  enum class Kind { kAbsolute, kClock, kFromDriveStart };
  Kind kind = Kind::kAbsolute;
  CalendarTime absolute = 0;  // kAbsolute
  int secondsOfDay = 0;       // kClock
  std::int64_t offsetMs = 0;  // kFromDriveStart
};

// False for anything else (and for impossible dates and clock times).
bool ParseTimeArg(const std::string& text, TimeArg& out);

// Where a drive lies on the calendar.
struct DriveSpan {
  CalendarTime start = 0;
  std::int64_t durationMs = 0;
};

// The calendar time `arg` names. A clock time is taken on the day of the
// drive `drive` that holds it (any drive when `drive` is -1, the first one
// that does); a time from the drive's start needs `drive`, or a card of one
// drive. False and a message for people otherwise.
bool ResolveTimeArg(const TimeArg& arg, const std::vector<DriveSpan>& drives, int drive,
                    CalendarTime& out, std::string& error);

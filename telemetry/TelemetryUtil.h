#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// True when the fields form a plausible date and time. The day is not
// checked against the month: 31 February passes and the calendar
// conversion carries it into March.
bool IsValidDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                     std::int32_t minute, std::int32_t second);

// Converts a local date and time into a calendar time (the local zone,
// daylight saving detected automatically). False for dates the calendar
// time cannot hold (before 1970 or after 3000).
// Seconds since 1970 of a UTC date and time; -1 when the fields are not a
// date the calendar can hold.
CalendarTime UtcFromFields(int year, int month, int day, int hour, int minute, int second);

bool LocalDateTimeToCalendar(int year, int month, int day, int hour, int minute, int second,
                             CalendarTime& out);

// strftime of `t` in local time; empty when it cannot be represented. The
// one formatter of calendar times; the two below are its common formats.
std::string FormatLocalTime(CalendarTime t, const char* format);
// "YYYY-MM-DDThh:mm:ss" in local time.
std::string FormatLocalIso(CalendarTime t);
// "YYYY-MM-DD hh:mm:ss" in local time.
std::string FormatLocalDateTime(CalendarTime t);

// The catalogue's calendar time (whole seconds) of a track's clock: UTC as
// it is; a camera's wall clock read in the machine's zone, as the camera's
// own records always were. 0 when the clock is unknown or cannot be held.
CalendarTime CalendarOf(const TrackClock& clock);
// Milliseconds since 1970 UTC of a clock: UTC as it is; a wall clock read
// in the machine's zone (CalendarOf) with its milliseconds. Empty when
// unknown.
std::optional<std::int64_t> UtcMsOf(const TrackClock& clock);
// strftime of a track's clock as the user reads it: a wall clock as the
// camera wrote it; UTC with the camera's offset as that local time; UTC
// without one in the machine's zone. Empty when unknown.
std::string FormatTrackClock(const TrackClock& clock, const char* format);
// "YYYY-MM-DD hh:mm:ss.mmm", then the shown time's offset from UTC
// ("+02:00") whenever the clock is tied to UTC; a wall clock of unknown
// zone has none. Empty when unknown.
std::string FormatTrackClockPrecise(const TrackClock& clock);
// ISO 8601 with milliseconds: a wall clock of unknown zone without an
// offset ("2024-05-17T08:30:00.000"), UTC with the camera's offset as that
// local time ("...+02:00"), UTC without one as UTC ("...Z"). Empty when unknown.
std::string FormatTrackClockIso(const TrackClock& clock);

// "%f" in the C locale ("%.Nf" with `decimals` N), whatever locale the
// process runs in: the one number formatter of the documents and scripts.
std::string FormatFixedC(double value, int decimals = 6);

// Converts both from degrees x 100 + minutes (DegreesFromDdmm) to decimal
// degrees in place; true when they make a position (MakePosition: finite,
// latitude within ±90, longitude within ±180). The camera's own check let
// anything below 200 through, which put fixes off the globe on the map.
bool ConvertFixPair(double& latitude, double& longitude);

// A decimal number as text files write it (point as separator, an
// exponent allowed), whatever the process's locale: the whole of `s` after
// leading blanks, finite. False otherwise.
bool ParseDecimal(std::string_view s, double& out);

// The comma-separated fields of a sentence's body (an NMEA sentence between
// '$' and '*'), empty ones kept.
std::vector<std::string_view> CommaFields(std::string_view body);

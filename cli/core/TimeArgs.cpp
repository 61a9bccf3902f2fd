/*
 * Parses the time arguments of commands and resolves them against a card's drives to a calendar
 * time. ParseTimeArg tells three forms apart: a leading '+' is an offset from a drive's start, any
 * '-' marks a local date and time, and anything else is a time of day. ResolveTimeArg returns an
 * absolute time as it is, adds an offset to the chosen drive's start, or searches the drives for
 * one whose span holds the time of day on its start date or the next.
 */
#include "cli/core/TimeArgs.h"

#include <cstdio>
#include <ctime>

#include "telemetry/TelemetryUtil.h"

namespace {

// The text must be exactly "YYYY-MM-DD HH:MM:SS", or the same with 'T' as separator. %n records
// how far sscanf read, and that must be the whole text, so trailing characters fail. The fields
// are taken as local time.
bool ParseDateTime(const std::string& text, CalendarTime& out) {
  int y, mo, d, h, mi, s, used = 0;
  char sep;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s,
                  &used) != 7 ||
      used != static_cast<int>(text.size()) || (sep != ' ' && sep != 'T'))
    return false;
  return IsValidDateTime(y, mo, d, h, mi, s) && LocalDateTimeToCalendar(y, mo, d, h, mi, s, out);
}

// "H:MM:SS", "M:SS" or "S" (leading fields of any width, later ones two
// digits below 60) as seconds; `fields` says how many were given.
bool ParseClockFields(const std::string& text, std::int64_t& seconds, int& fields) {
  seconds = 0;
  fields = 0;
  std::size_t at = 0;
  // Each part must be digits only and at most nine long, so stoll cannot overflow; parts after the
  // first need exactly two digits below 60. For example, "1:02:03" gives 3723 seconds with 3
  // fields, "90" gives 90 with 1 field, and "1:2" fails.
  while (at <= text.size()) {
    const std::size_t colon = text.find(':', at);
    const std::string part =
        text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (part.empty() || part.size() > 9 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const std::int64_t value = std::stoll(part);
    if (fields > 0 && (part.size() != 2 || value > 59)) return false;
    seconds = seconds * 60 + value;
    // A fourth field makes the parse fail.
    if (++fields > 3) return false;
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return true;
}

}  // namespace

bool ParseTimeArg(const std::string& text, TimeArg& out) {
  if (text.empty()) return false;
  std::int64_t seconds = 0;
  int fields = 0;
  if (text[0] == '+') {
    if (!ParseClockFields(text.substr(1), seconds, fields)) return false;
    // The offset is held in milliseconds, though it is always whole seconds here.
    out = {TimeArg::Kind::kFromDriveStart, 0, 0, seconds * 1000};
    return true;
  }
  // A date always holds '-', while offsets and clock times never do, so '-' picks the absolute
  // form.
  if (text.find('-') != std::string::npos) {
    CalendarTime t = 0;
    if (!ParseDateTime(text, t)) return false;
    out = {TimeArg::Kind::kAbsolute, t, 0, 0};
    return true;
  }
  // A clock time: "HH:MM" or "HH:MM:SS", hours below 24.
  if (!ParseClockFields(text, seconds, fields) || fields < 2) return false;
  // Two fields were read as M:SS but mean HH:MM, so they are scaled by 60; for example, "7:30"
  // reads as 450 and becomes 27000 seconds (07:30:00).
  if (fields == 2) seconds *= 60;
  if (seconds >= 24 * 3600) return false;
  out = {TimeArg::Kind::kClock, 0, static_cast<int>(seconds), 0};
  return true;
}

namespace {

// The calendar time of `secondsOfDay` on the local day of `t` plus `days`.
bool OnDayOf(CalendarTime t, int days, int secondsOfDay, CalendarTime& out) {
  // Breaks `t` into its local date, then rebuilds that date with `days` added to the day of the
  // month and the given time of day.
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return false;
  return LocalDateTimeToCalendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + days,
                                 secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60,
                                 out);
}

bool ClockInDrive(const DriveSpan& d, int secondsOfDay, CalendarTime& out) {
  // The end rounds the duration up to whole seconds; for example, a drive of 90500 ms ends 91 s
  // after its start.
  const CalendarTime end = d.start + (d.durationMs + 999) / 1000;
  // Tries the start's own date and then the next one, so a drive that passes midnight can hold an
  // early-morning time. For example, a drive from 23:50 lasting 30 minutes matches 00:10 on the
  // next day.
  for (int days = 0; days <= 1; ++days) {
    CalendarTime t = 0;
    if (OnDayOf(d.start, days, secondsOfDay, t) && t >= d.start && t <= end) {
      out = t;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ResolveTimeArg(const TimeArg& arg, const std::vector<DriveSpan>& drives, int drive,
                    CalendarTime& out, std::string& error) {
  if (arg.kind == TimeArg::Kind::kAbsolute) {
    out = arg.absolute;
    return true;
  }
  // A negative `drive` means none was chosen; a number past the list is an error for both relative
  // forms.
  if (drive >= static_cast<int>(drives.size())) {
    error = "no drive " + std::to_string(drive) + " (the card holds " +
            std::to_string(drives.size()) + ")";
    return false;
  }
  if (arg.kind == TimeArg::Kind::kFromDriveStart) {
    // Without a chosen drive, an offset is taken from the card's only drive; with several drives
    // it cannot be placed.
    if (drive < 0 && drives.size() != 1) {
      error = "a time from the drive's start needs --drive N (the card holds " +
              std::to_string(drives.size()) + " drives)";
      return false;
    }
    const DriveSpan& d = drives[static_cast<std::size_t>(drive < 0 ? 0 : drive)];
    // The milliseconds are divided back to whole seconds, dropping any remainder.
    out = d.start + arg.offsetMs / 1000;
    return true;
  }
  // Searches every drive in order, or only the chosen one, and takes the first that holds the
  // time.
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (drive >= 0 && static_cast<int>(i) != drive) continue;
    if (ClockInDrive(drives[i], arg.secondsOfDay, out)) return true;
  }
  // Formats the time back as HH:MM:SS for the message; any value below 86400 fits the buffer.
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", arg.secondsOfDay / 3600,
                arg.secondsOfDay / 60 % 60, arg.secondsOfDay % 60);
  error = std::string("no drive holds the clock time ") + clock;
  return false;
}

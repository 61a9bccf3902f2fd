/*
 * Converts between date fields, calendar seconds and track clocks, formats them, and parses and
 * prints decimal numbers whatever the process locale. Local times go through mktime and
 * localtime_r, UTC through timegm and gmtime_r. A wall clock (kLocal) holds its camera's fields as
 * milliseconds counted as if UTC, so gmtime_r gives them back unchanged; CalendarOf then reads
 * those fields in the machine's zone. ShownTime is shared by the formatters, so each of them shows
 * a clock the same way.
 */
#include "telemetry/TelemetryUtil.h"

#include "telemetry/LayoutSupport.h"

#include <system_error>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

bool IsValidDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                     std::int32_t minute, std::int32_t second) {
  // A second of 60 is rejected, so a leap second in a record fails.
  return year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

namespace {

// Rounds toward negative infinity: FloorDiv(-1500, 1000) is -2 where plain division gives -1, so a
// clock before the epoch keeps a millisecond remainder of 500 and not -500.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::tm BrokenDownTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

}  // namespace

bool LocalDateTimeToCalendar(int year, int month, int day, int hour, int minute, int second,
                             CalendarTime& out) {
  if (year < 1970 || year > 3000) return false;
  std::tm tm = BrokenDownTime(year, month, day, hour, minute, second);
  // -1 lets mktime decide whether daylight saving applies on that date; 0 would shift summer times
  // by an hour.
  tm.tm_isdst = -1;
  // mktime also normalizes the fields, so 31 February 2021 becomes 3 March 2021.
  const std::time_t t = std::mktime(&tm);
  // Early 1970 in a zone east of UTC lies before the epoch.
  if (t == static_cast<std::time_t>(-1) || t < 0) return false;
  out = static_cast<CalendarTime>(t);
  return true;
}

CalendarTime UtcFromFields(int year, int month, int day, int hour, int minute, int second) {
  if (!IsValidDateTime(year, month, day, hour, minute, second) || year < 1970 || year > 3000)
    return -1;
  std::tm tm = BrokenDownTime(year, month, day, hour, minute, second);
  // timegm reads the fields as UTC, whatever the machine's zone.
  const std::time_t t = timegm(&tm);
  return t < 0 ? -1 : static_cast<CalendarTime>(t);
}

std::string FormatLocalTime(CalendarTime t, const char* format) {
  const std::time_t tt = static_cast<std::time_t>(t);
  // Where time_t is narrower than 64 bits the round trip changes the value, and the time is
  // refused.
  if (static_cast<CalendarTime>(tt) != t) return {};
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return {};
  char buf[128];
  // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty string.
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

namespace {

// The broken-down time a clock shows (see FormatTrackClock) and that
// time's offset from UTC in seconds, when it has one.
bool ShownTime(const TrackClock& clock, std::tm& tm, std::optional<long>& offsetSeconds) {
  if (!clock.Known()) return false;
  const std::int64_t seconds = FloorDiv(clock.ms, 1000);
  std::time_t t = static_cast<std::time_t>(seconds);
  if (static_cast<std::int64_t>(t) != seconds) return false;
  if (clock.kind == TrackClock::Kind::kLocal) {
    offsetSeconds.reset();
    // A wall clock's milliseconds are its fields counted as UTC, so gmtime_r shows them as the
    // camera wrote them, with no offset.
    return gmtime_r(&t, &tm) != nullptr;
  }
  if (clock.offsetMinutes) {
    // UTC with the camera's offset: 10:00Z with offsetMinutes 120 is shifted to 12:00 and shown
    // with offset 7200 seconds.
    offsetSeconds = *clock.offsetMinutes * 60L;
    t += static_cast<std::time_t>(*offsetSeconds);
    return gmtime_r(&t, &tm) != nullptr;
  }
  if (localtime_r(&t, &tm) == nullptr) return false;
  // UTC with no offset of its own is shown in the machine's zone, with that zone's offset from
  // tm_gmtoff.
  offsetSeconds = tm.tm_gmtoff;
  return true;
}

}  // namespace

CalendarTime CalendarOf(const TrackClock& clock) {
  if (!clock.Known()) return 0;
  const std::int64_t seconds = FloorDiv(clock.ms, 1000);
  if (clock.kind == TrackClock::Kind::kUtc) return seconds;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (static_cast<std::int64_t>(t) != seconds || gmtime_r(&t, &tm) == nullptr) return 0;
  CalendarTime out = 0;
  // The wall clock's fields, taken back out with gmtime_r, are read as a local time in the
  // machine's zone.
  if (!LocalDateTimeToCalendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec, out))
    return 0;
  return out;
}

std::optional<std::int64_t> UtcMsOf(const TrackClock& clock) {
  if (!clock.Known()) return std::nullopt;
  if (clock.kind == TrackClock::Kind::kUtc) return clock.ms;
  const CalendarTime seconds = CalendarOf(clock);
  if (seconds == 0) return std::nullopt;
  // CalendarOf keeps whole seconds only, so the remainder is added back: ms 1234567 gives 567.
  return seconds * 1000 + (clock.ms - FloorDiv(clock.ms, 1000) * 1000);
}

std::string FormatTrackClock(const TrackClock& clock, const char* format) {
  std::tm tm{};
  std::optional<long> offset;
  if (!ShownTime(clock, tm, offset)) return {};
  char buf[128];
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

std::string FormatTrackClockPrecise(const TrackClock& clock) {
  std::tm tm{};
  std::optional<long> offset;
  if (!ShownTime(clock, tm, offset)) return {};
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(clock.ms - FloorDiv(clock.ms, 1000) * 1000));
  std::string text = buf;
  if (!offset) return text;
  // An offset of -19800 seconds is 330 minutes and prints as "-05:30".
  const long minutes = (*offset < 0 ? -*offset : *offset) / 60;
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", *offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text + buf;
}

std::string FormatTrackClockIso(const TrackClock& clock) {
  if (clock.kind == TrackClock::Kind::kUtc && !clock.offsetMinutes) {
    // Formatted as a wall clock, whose fields are then the UTC ones, and marked "Z";
    // FormatTrackClockPrecise would show it in the machine's zone instead.
    const std::string utc = FormatTrackClockIso(TrackClock::Local(clock.ms));
    return utc.empty() ? utc : utc + "Z";
  }
  std::string text = FormatTrackClockPrecise(clock);
  // Index 10 is the blank between date and time; empty text is left as it is.
  if (text.size() > 10) text[10] = 'T';
  return text;
}

std::string FormatLocalIso(CalendarTime t) { return FormatLocalTime(t, "%Y-%m-%dT%H:%M:%S"); }

std::string FormatLocalDateTime(CalendarTime t) { return FormatLocalTime(t, "%Y-%m-%d %H:%M:%S"); }

std::string FormatFixedC(double value, int decimals) {
  // std::to_chars never consults the locale, unlike printf; its fixed form
  // with precision 6 matches "%f" digit for digit (including "nan"/"inf").
  // 400 characters hold the longest double in fixed notation.
  char buf[400];
  const auto result =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // Any conversion error gives the text of zero at six decimals, whatever `decimals` asks for.
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buf, result.ptr);
}

bool ConvertFixPair(double& latitude, double& longitude) {
  // Both values are converted in place even when the pair is then refused.
  latitude = DegreesFromDdmm(latitude);
  longitude = DegreesFromDdmm(longitude);
  return MakePosition(latitude, longitude).has_value();
}

bool ParseDecimal(std::string_view s, double& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 32) return false;
  const char* end = s.data() + s.size();
  const auto [stop, error] = std::from_chars(s.data(), end, out);
  // A stop short of the end rejects "12abc"; isfinite rejects the "inf" and "nan" that from_chars
  // accepts.
  return error == std::errc() && stop == end && std::isfinite(out);
}

std::vector<std::string_view> CommaFields(std::string_view body) {
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = body.find(',', start);
    // "a,,b" gives three fields with an empty middle one; an empty body gives one empty field; a
    // trailing comma gives a trailing empty field.
    f.push_back(body.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return f;
    start = comma + 1;
  }
}

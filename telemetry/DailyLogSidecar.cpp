/*
 * Finds the per-day GPS logs beside a recording and cuts out the fixes that fall in the
 * recording's span. DailyLogCandidates turns the start into the local dates of the day, the day
 * before and the day after, and keeps each of those files that exists. LogAt gets each candidate
 * through SharedLog, with DecodeDailyLog as the decoder. Match then gathers what each log's Within
 * returns for the span, sorts it by offset and fills in headings. ProbeDailyLog and ReadDailyLog
 * share Match: the probe passes no track, so it stops at the first log with a fix in the span.
 */
#include "telemetry/DailyLogSidecar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "telemetry/NmeaSidecar.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr CalendarTime kDaySeconds = 86400;

bool Number(std::string_view s, double& out) { return ParseDecimal(s, out); }

// Value of the `n` decimal digits at `at`, or -1 when any of them is missing or is not a digit;
// e.g. Digits("123456", 2, 3) is 345.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// "YYYYMMDDHHMMSS" as the camera's wall clock.
TrackClock WallClock(std::string_view s) {
  if (s.size() != 14) return {};
  const int y = Digits(s, 0, 4), mo = Digits(s, 4, 2), d = Digits(s, 6, 2);
  const int h = Digits(s, 8, 2), mi = Digits(s, 10, 2), sec = Digits(s, 12, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 ||
      !IsValidDateTime(y, mo, d, h, mi, sec))
    return {};
  // The fields are turned into seconds as if they were UTC and then marked Local, so the clock
  // holds the camera's wall time in milliseconds, not a true UTC instant; a time before the epoch
  // gives an unknown clock.
  const CalendarTime t = UtcFromFields(y, mo, d, h, mi, sec);
  return t < 0 ? TrackClock{} : TrackClock::Local(t * 1000);
}

// Decimal degrees with their hemisphere letter.
bool Degrees(std::string_view value, std::string_view letter, char positive, char negative,
             double limit, double& out) {
  // The value must be unsigned and within the limit, and the letter carries the sign: "12.5" with
  // 'S' gives -12.5, while any letter other than the two given fails.
  if (!Number(value, out) || out < 0 || out > limit || letter.size() != 1) return false;
  if (letter[0] == negative) out = -out;
  return letter[0] == positive || letter[0] == negative;
}

// One "fields" line; false when it is not one.
bool FieldsLine(std::string_view line, TrackFix& f) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  // Trailing CRs and spaces were stripped first, so the altitude in the last field still parses in
  // CRLF files.
  const std::vector<std::string_view> c = CommaFields(line);
  double lat, lon, knots, altitude;
  // Fewer than seven fields is not a fields line; any fields past the seventh are ignored.
  if (c.size() < 7) return false;
  f = TrackFix{};
  f.time = WallClock(c[0]);
  if (!f.time.Known() || !Degrees(c[1], c[2], 'N', 'S', 90, lat) ||
      !Degrees(c[3], c[4], 'E', 'W', 180, lon) || !Number(c[5], knots) || knots < 0)
    return false;
  f.position = GeoPosition{lat, lon};
  f.state = FixState::kValid;
  f.speedMps = knots * kMpsPerKnot;
  // The altitude is optional: when it is empty or unreadable the line still gives a fix, just with
  // no altitude set.
  if (Number(c[6], altitude)) f.altitudeM = altitude;
  return true;
}

// YYYYMMDD of a calendar time read in this machine's zone.
std::string DateName(CalendarTime t) {
  const std::time_t when = static_cast<std::time_t>(t);
  std::tm tm{};
  // An empty name is skipped by DailyLogCandidates, so a time the zone cannot convert simply asks
  // for no file.
  if (localtime_r(&when, &tm) == nullptr) return {};
  char name[40];
  std::snprintf(name, sizeof name, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return name;
}

std::shared_ptr<const SpanningLog> LogAt(const std::filesystem::path& path) {
  return SharedLog(path, "daily-log", [](const std::string& content, SpanningLog& out) {
    DecodeDailyLog(content, out);
  });
}

// The fixes of the recording's span from the day logs around its start (a
// drive across midnight takes them from two).
bool Match(const std::filesystem::path& path, const MediaInfo& info, Track* out) {
  if (info.startTime <= 0 || info.durationMs == 0) return false;
  // The span in milliseconds: a start of 1000 s and a duration of 60000 ms give from 1000000 to
  // 1060000.
  const std::int64_t from = info.startTime * 1000;
  const std::int64_t to = from + info.durationMs;
  std::vector<TrackFix> fixes;
  std::shared_ptr<const SpanningLog> first;
  for (const std::filesystem::path& candidate : DailyLogCandidates(path, info.startTime)) {
    const std::shared_ptr<const SpanningLog> log = LogAt(candidate);
    if (!log) continue;
    const std::vector<TrackFix> part = log->Within(from, to);
    if (part.empty()) continue;
    // With no track to fill (the probe), the first log with any fix in the span is enough.
    if (!out) return true;
    if (!first) first = log;
    fixes.insert(fixes.end(), part.begin(), part.end());
  }
  if (!first) return false;
  // Fixes from two days' logs are merged into time order; the sort is stable, so fixes with the
  // same offset keep their file order.
  std::stable_sort(fixes.begin(), fixes.end(),
                   [](const TrackFix& a, const TrackFix& b) { return a.offsetMs < b.offsetMs; });
  FillHeadings(fixes);
  out->fixes = std::move(fixes);
  out->layout = first->layout;
  out->variant = first->variant;
  out->start = StartOfFixes(out->fixes);
  return true;
}

}  // namespace

void DecodeDailyLog(std::string_view text, SpanningLog& out) {
  out = SpanningLog{};
  out.layout = "daily-log";
  // Only the first 4096 bytes are sniffed for NMEA; any other text is read line by line as the
  // fields form.
  if (LooksLikeNmea(text.substr(0, 4096))) {
    NmeaData nmea;
    ParseNmea(text, nmea);
    out.fixes = std::move(nmea.fixes);
    out.variant = "nmea";
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    TrackFix f;
    if (FieldsLine(text.substr(start, end - start), f)) out.fixes.push_back(f);
    start = end + 1;
  }
  // The variant stays empty when no line parsed, which is the "neither form" result.
  if (!out.fixes.empty()) out.variant = "fields";
}

std::vector<std::filesystem::path> DailyLogCandidates(const std::filesystem::path& recording,
                                                      CalendarTime start) {
  std::vector<std::filesystem::path> found;
  std::vector<std::string> days;
  // The start's own day comes first, then the day before and the day after; a date already listed
  // is not added again.
  for (CalendarTime t : {start, start - kDaySeconds, start + kDaySeconds}) {
    const std::string day = DateName(t);
    if (!day.empty() && std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
  }
  for (const std::string& day : days) {
    for (const char* ext : {".dat", ".DAT", ".txt", ".TXT", ".nmea", ".NMEA"}) {
      const std::filesystem::path candidate = recording.parent_path() / (day + ext);
      std::error_code ec;
      // The error_code overload means a path that cannot be checked is skipped rather than
      // throwing; six extensions give at most 18 candidates.
      if (std::filesystem::is_regular_file(candidate, ec)) found.push_back(candidate);
    }
  }
  return found;
}

bool ProbeDailyLog(ByteReader&, const std::filesystem::path& path, const MediaInfo& info) {
  return Match(path, info, nullptr);
}

bool ReadDailyLog(ByteReader&, const std::filesystem::path& path, const MediaInfo& info,
                  Track& out) {
  return Match(path, info, &out);
}

/*
 * Reads GPS logs beside a recording that are either NMEA text or a table with a header row.
 * ReadLog picks the first candidate file whose first 4096 bytes decode to at least one fix, then
 * reads all of it or up to a limit. DecodeTextLog chooses NMEA when a checksummed sentence lies in
 * the first 4096 bytes, and the table decoder otherwise; fixes from either form are then placed,
 * given a start and given headings the same way. The probe, the read and the start each call
 * ReadLog on their own, so a log is found and read again for each.
 */
#include "telemetry/TextLogSidecar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "telemetry/NmeaText.h"
#include "telemetry/SidecarFile.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// How much of a log the probe and the start look at.
constexpr std::size_t kProbeBytes = 4096;
constexpr double kYear3000Ms = 32503680000000.0;  // later times are no clock's

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  // Quotes are trimmed too, so a cell "lat" in quotes matches a column name; a trailing '\r' goes,
  // so CRLF lines read like LF ones.
  while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\r' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
  // Quotes are only trimmed from the ends, so a separator inside a quoted cell still splits it.
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(separator, start)) != std::string_view::npos; start = at + 1)
    cells.push_back(Trim(line.substr(start, at - start)));
  cells.push_back(Trim(line.substr(start)));
  return cells;
}

bool Number(std::string_view s, double& out) { return ParseDecimal(s, out); }

// -1 when the text is too short or holds a non-digit: Digits("2021-05", 5, 2) is 5.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!IsDigit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// ISO-like date and time, or Unix seconds / ms.
TrackClock ParseTime(std::string_view s) {
  double number;
  // Numbers over 1e8 are Unix times: above 1e11 milliseconds, else seconds, so 1620000000 becomes
  // 1620000000000 ms.
  if (Number(s, number) && number > 1e8) {
    const double ms = number > 1e11 ? number : number * 1000;
    if (ms >= kYear3000Ms) return {};
    return TrackClock::Utc(std::llround(ms));
  }
  // Fixed positions, YYYY?MM?DD?hh?mm?ss, with the separators never checked, so a 'T' or a blank
  // between date and time both parse.
  const int y = Digits(s, 0, 4), mo = Digits(s, 5, 2), d = Digits(s, 8, 2);
  const int h = Digits(s, 11, 2), mi = Digits(s, 14, 2), sec = Digits(s, 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 ||
      !IsValidDateTime(y, mo, d, h, mi, sec))
    return {};
  // The fields are counted as UTC for now; what follows the seconds decides whether they are UTC
  // or a wall clock.
  std::int64_t ms = UtcFromFields(y, mo, d, h, mi, sec) * 1000;
  std::size_t at = 19;
  if (at + 1 < s.size() && s[at] == '.') {
    double fraction = 0;
    std::size_t end = at + 1;
    while (end < s.size() && IsDigit(s[end])) ++end;
    // The fraction is read with its point: ".25" is 0.25, which adds 250 ms.
    Number(s.substr(at, end - at), fraction);
    ms += std::llround(fraction * 1000);
    at = end;
  }
  if (at < s.size() && s[at] == 'Z') return TrackClock::Utc(ms, 0);
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    const int oh = Digits(s, at + 1, 2);
    // The minutes follow a colon ("+02:00") or come straight after the hours ("+0200").
    const int om = Digits(s, at + (at + 3 < s.size() && s[at + 3] == ':' ? 4 : 3), 2);
    if (oh >= 0 && om >= 0) {
      const int offset = (s[at] == '-' ? -1 : 1) * (oh * 60 + om);
      // "12:00:00+02:00" gives offset 120, and subtracting 7,200,000 ms leaves 10:00 UTC with the
      // offset kept.
      return TrackClock::Utc(ms - offset * 60000LL, offset);
    }
  }
  // With no zone the time is the camera's wall clock.
  return TrackClock::Local(ms);
}

struct Columns {
  // Each column index is -1 while the header has no such name; speed is taken as km/h until the
  // header names another unit.
  int time = -1, date = -1, lat = -1, lon = -1, alt = -1, speed = -1, course = -1, sats = -1;
  double speedToMps = kMpsPerKmh;
  bool Usable() const { return time >= 0 && lat >= 0 && lon >= 0; }
};

Columns ReadHeader(const std::vector<std::string_view>& cells) {
  Columns c;
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const std::string h = Lower(cells[i]);
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* n : names)
        if (h == n) return true;
      return false;
    };
    // A later cell with the same name takes over the column; "altitude (m)" is matched by its
    // prefix.
    if (is({"lat", "latitude"})) c.lat = i;
    else if (is({"lon", "lng", "long", "longitude"})) c.lon = i;
    else if (is({"alt", "altitude", "ele", "elevation"}) || h.rfind("altitude", 0) == 0) c.alt = i;
    else if (is({"course", "heading", "bearing", "track", "direction", "dir"})) c.course = i;
    else if (is({"sats", "sat", "satellites"})) c.sats = i;
    else if (is({"date"})) c.date = i;
    else if (is({"time", "datetime", "date time", "timestamp", "utc", "gps time", "gpstime"}))
      c.time = i;
    else if (h.rfind("speed", 0) == 0) {
      c.speed = i;
      // "speed (km/h)" holds none of the units tested, so it stays km/h; "speed (knots)" holds
      // "kn".
      if (h.find("m/s") != std::string::npos || h.find("mps") != std::string::npos)
        c.speedToMps = 1;
      else if (h.find("mph") != std::string::npos) c.speedToMps = kMpsPerMph;
      else if (h.find("kn") != std::string::npos) c.speedToMps = kMpsPerKnot;
    }
  }
  // The "date" column becomes the time column, and the date column is left unset.
  if (c.time < 0 && c.date >= 0)
    std::swap(c.time, c.date);  // one "date" column with the time in it
  return c;
}

char Separator(std::string_view header) {
  char best = ',';
  std::size_t most = 0;
  // The header's most frequent separator wins; a tie keeps the earlier one, and a header with none
  // reads as commas.
  for (char c : {',', ';', '\t'}) {
    std::size_t n = 0;
    for (char h : header) n += h == c;
    if (n > most) {
      most = n;
      best = c;
    }
  }
  return best;
}

std::optional<double> Cell(const std::vector<std::string_view>& row, int column) {
  double v;
  // Empty for a missing column, a row too short for it, or a cell that is not a number.
  if (column < 0 || column >= static_cast<int>(row.size()) || !Number(row[column], v))
    return std::nullopt;
  return v;
}

bool DecodeCsv(std::string_view text, Track& out) {
  std::size_t at = 0;
  std::vector<std::string_view> lines;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    // Blank lines are dropped, so the first non-blank line is the header.
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  // A header and at least one row are needed.
  if (lines.size() < 2) return false;
  const char separator = Separator(lines[0]);
  const Columns c = ReadHeader(Split(lines[0], separator));
  if (!c.Usable()) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> row = Split(lines[i], separator);
    const auto lat = Cell(row, c.lat), lon = Cell(row, c.lon);
    // Rows with a bad position, or too short to reach the time column, are skipped one by one.
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180 ||
        c.time >= static_cast<int>(row.size()))
      continue;
    std::string when(row[c.time]);
    if (c.date >= 0 && c.date < static_cast<int>(row.size()))
      when = std::string(row[c.date]) + " " + when;
    for (char& ch : when)
      if (ch == '/') ch = '-';
    TrackFix f;
    f.time = ParseTime(when);
    if (!f.time.Known()) continue;
    f.position = GeoPosition{*lat, *lon};
    f.state = FixState::kValid;
    f.altitudeM = Cell(row, c.alt);
    if (const auto v = Cell(row, c.speed)) f.speedMps = *v * c.speedToMps;
    if (const auto v = Cell(row, c.course); v && *v >= 0 && *v < 360) f.headingDeg = v;
    if (const auto v = Cell(row, c.sats); v && *v >= 0 && *v < 1000)
      f.satellites = static_cast<int>(*v);
    out.fixes.push_back(f);
  }
  // Set even when no row gave a fix; the return value tells the caller.
  out.variant = "csv";
  return !out.fixes.empty();
}

bool ReadLog(const std::filesystem::path& recording, std::size_t limit, std::string& text) {
  for (const std::filesystem::path& candidate :
       SidecarCandidates(recording, SidecarKind::kTextLog)) {
    std::string head;
    if (!ReadSidecarHead(candidate, kProbeBytes, head)) continue;
    // A probe that filled its 4096 bytes is cut at its last newline, so a half line is not
    // decoded.
    if (head.size() == kProbeBytes && head.rfind('\n') != std::string::npos)
      head.resize(head.rfind('\n'));
    Track probe;
    DecodeTextLog(head, probe);
    if (probe.fixes.empty()) continue;
    // A limit of 0 reads the whole file.
    return limit ? ReadSidecarHead(candidate, limit, text) : ReadSidecar(candidate, text);
  }
  return false;
}

}  // namespace

void DecodeTextLog(std::string_view text, Track& out) {
  out.layout = "text-log";
  // Only the first 4096 bytes decide between NMEA and the table.
  if (HasCheckedNmeaSentence(text.substr(0, kProbeBytes))) {
    NmeaFixBuilder nmea;
    for (const NmeaSentence& s : FindNmeaSentences(text)) nmea.Add(s);
    out.fixes = nmea.Finish();
    out.variant = "nmea";
  } else {
    DecodeCsv(text, out);
  }
  PlaceByTime(out.fixes);
  out.start = StartOfFixes(out.fixes);
  FillHeadings(out.fixes);
}

// The recording's own bytes are never read: only the logs found beside its path.
bool ProbeTextLog(ByteReader&, const std::filesystem::path& path, const MediaInfo&) {
  std::string head;
  return ReadLog(path, kProbeBytes, head);
}

bool ReadTextLog(ByteReader&, const std::filesystem::path& path, const MediaInfo&, Track& out) {
  std::string text;
  if (!ReadLog(path, 0, text)) return false;
  DecodeTextLog(text, out);
  // A log that was found but yields no fix is not read.
  return !out.fixes.empty();
}

bool TextLogStartTime(ByteReader&, const std::filesystem::path& path, const MediaInfo&,
                      TrackClock& out) {
  std::string head;
  // The start comes only from the head of the log, cut at its last newline as in ReadLog.
  if (!ReadLog(path, kProbeBytes, head)) return false;
  Track t;
  DecodeTextLog(head, t);
  out = t.start;
  return out.Known();
}

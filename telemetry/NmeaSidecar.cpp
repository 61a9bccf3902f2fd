/*
 * Reads an NMEA log kept in a sidecar file next to the recording. Each line is checked against its
 * checksum, and RMC and GGA sentences are parsed into Entries; sentences that share a time stamp
 * are merged into one Entry. DateEntries then gives each Entry a date where one can be found, so
 * its fix gets a UTC time in ms. ProbeNmea looks only at the head of the sidecar. ReadNmea and
 * NmeaStartTime parse the whole file, and only ReadNmea clips the fixes to the recording.
 */
#include "telemetry/NmeaSidecar.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "telemetry/SidecarFile.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr std::size_t kProbeBytes = 4096;

std::filesystem::path SidecarOf(const std::filesystem::path& recording) {
  return FindSidecarOf(recording, SidecarKind::kNmea);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The body between '$' and '*' of a line whose checksum is right; empty
// otherwise.
std::string_view CheckedBody(std::string_view line) {
  const std::size_t dollar = line.find('$');
  if (dollar == std::string_view::npos) return {};
  const std::size_t star = line.find('*', dollar);
  if (star == std::string_view::npos || star + 2 >= line.size() + 0 || star + 3 > line.size())
    return {};
  const int hi = HexDigit(line[star + 1]), lo = HexDigit(line[star + 2]);
  if (hi < 0 || lo < 0) return {};
  unsigned sum = 0;
  // The checksum is the XOR of every byte between '$' and '*', matched against the two hex digits
  // after '*' in either case. For example, a body "AB" gives 0x41 ^ 0x42 = 0x03 and needs "*03".
  for (std::size_t i = dollar + 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
  if (sum != static_cast<unsigned>(hi * 16 + lo)) return {};
  return line.substr(dollar + 1, star - dollar - 1);
}

std::vector<std::string_view> Fields(std::string_view body) { return CommaFields(body); }

bool Number(std::string_view s, double& out) { return ParseDecimal(s, out); }

// Reads two decimal digits at `at`. Returns false when the text ends before them or either one is
// not a digit.
bool Digits(std::string_view s, std::size_t at, int& out) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9')
    return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// ddmm.mmmm with its hemisphere letter -> signed decimal degrees.
bool Coordinate(std::string_view value, std::string_view hemisphere, char positive, char negative,
                double limit, double& out) {
  double v;
  if (!Number(value, v) || v < 0 || hemisphere.size() != 1) return false;
  // Example: 4807.038 gives 48 degrees and 7.038 minutes, so out = 48 + 7.038/60 = 48.1173.
  // Minutes of 60 or more are rejected, and the result is checked against `limit` (90 or 180)
  // before the sign is applied.
  const double degrees = std::trunc(v / 100.0);
  const double minutes = v - degrees * 100.0;
  if (minutes >= 60.0) return false;
  out = degrees + minutes / 60.0;
  if (out > limit) return false;
  if (hemisphere[0] == negative) out = -out;
  else if (hemisphere[0] != positive) return false;
  return true;
}

// hhmmss[.ss] -> seconds of the day.
bool TimeOfDay(std::string_view s, double& out) {
  int h, m, sec;
  // A second of 60 is accepted, which allows a leap second. Example: "123519" gives 12*3600 +
  // 35*60 + 19 = 45319.
  if (!Digits(s, 0, h) || !Digits(s, 2, m) || !Digits(s, 4, sec) || h > 23 || m > 59 || sec > 60)
    return false;
  double fraction = 0;
  // Anything after the six digits must start with '.', and the whole rest, from the '.' on, is
  // parsed as the fraction.
  if (s.size() > 6 && (s[6] != '.' || !Number(s.substr(6), fraction))) return false;
  out = h * 3600 + m * 60 + sec + fraction;
  return true;
}

// One time stamp's merged sentences.
struct Entry {
  double secondOfDay = 0;
  CalendarTime day = -1;  // midnight UTC of the RMC's date; -1 before one is known
  TrackFix fix;
  bool haveRmc = false;
  bool haveGga = false;
};

// Only an active RMC (status "A") counts, and its ddmmyy date is read as 20yy. An empty speed
// becomes 0 m/s, and an empty course leaves `course` at -1, so no heading is set. Any malformed
// field rejects the whole sentence.
bool ParseRmc(const std::vector<std::string_view>& f, Entry& e) {
  // time, status, lat, N/S, lon, E/W, speed, course, date
  if (f.size() < 10 || f[2] != "A") return false;
  double t, lat, lon;
  if (!TimeOfDay(f[1], t) || !Coordinate(f[3], f[4], 'N', 'S', 90, lat) ||
      !Coordinate(f[5], f[6], 'E', 'W', 180, lon))
    return false;
  int d, mo, y;
  if (f[9].size() != 6 || !Digits(f[9], 0, d) || !Digits(f[9], 2, mo) || !Digits(f[9], 4, y))
    return false;
  const CalendarTime day = UtcFromFields(2000 + y, mo, d, 0, 0, 0);
  if (day < 0) return false;
  double knots = 0, course = -1;
  if (!f[7].empty() && !Number(f[7], knots)) return false;
  if (!f[8].empty() && (!Number(f[8], course) || course < 0 || course >= 360)) return false;
  e.secondOfDay = t;
  e.day = day;
  e.fix.position = GeoPosition{lat, lon};
  e.fix.state = FixState::kValid;
  e.fix.speedMps = knots * kMpsPerKnot;
  if (course >= 0) e.fix.headingDeg = course;
  e.haveRmc = true;
  return true;
}

bool ParseGga(const std::vector<std::string_view>& f, Entry& e) {
  // time, lat, N/S, lon, E/W, quality, satellites, hdop, altitude, M
  if (f.size() < 10) return false;
  double t, lat, lon, quality, altitude = 0, satellites = 0, dop = 0;
  // A GGA needs a quality above 0 and a full position, and the altitude is optional. Satellites
  // and dilution are set only when they parse and lie in range; otherwise the fix keeps its
  // defaults.
  if (!TimeOfDay(f[1], t) || !Number(f[6], quality) || quality <= 0 ||
      !Coordinate(f[2], f[3], 'N', 'S', 90, lat) || !Coordinate(f[4], f[5], 'E', 'W', 180, lon))
    return false;
  if (!f[9].empty() && !Number(f[9], altitude)) return false;
  e.secondOfDay = t;
  e.fix.position = GeoPosition{lat, lon};
  e.fix.state = FixState::kValid;
  if (!f[9].empty()) e.fix.altitudeM = altitude;
  if (Number(f[7], satellites) && satellites >= 0 && satellites < 1000)
    e.fix.satellites = static_cast<int>(satellites);
  if (Number(f[8], dop) && dop >= 0) e.fix.dop = dop;
  e.haveGga = true;
  return true;
}

// Gives every entry a date: its own RMC's, else carried from the previous
// dated entry (a day later when the time of day went backwards past
// midnight), else taken back from the first dated one.
void DateEntries(std::vector<Entry>& entries) {
  CalendarTime day = -1;
  double last = 0;
  for (Entry& e : entries) {
    if (e.day >= 0) {
      day = e.day;
    } else if (day >= 0) {
      // 43200 s is half a day, so only a large step back counts as midnight. Example: a dated
      // entry at 86390 s (23:59:50) followed by an undated one at 5 s: 5 + 43200 < 86390, so the
      // carried day moves on by 86400 s.
      if (e.secondOfDay + 43200 < last) day += 86400;
      e.day = day;
    }
    // `last` follows every entry, dated or not, so each step is measured from the entry just
    // before it.
    last = e.secondOfDay;
  }
  CalendarTime next = -1;
  // The backward pass gives the entries before the first RMC the day of the next dated entry. With
  // no RMC in the log, every day stays -1.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->day >= 0) next = it->day;
    else it->day = next;
  }
}

}  // namespace

void ParseNmea(std::string_view text, NmeaData& out) {
  std::vector<Entry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Lines without '$' are passed over without being counted. A line whose checksum is wrong or
    // missing yields an empty body and is counted as skipped.
    if (line.find('$') == std::string_view::npos) continue;
    const std::string_view body = CheckedBody(line);
    const std::vector<std::string_view> f = Fields(body);
    if (body.size() < 6 || f.empty() || f[0].size() != 5) {
      ++out.skipped;
      continue;
    }
    // f[0] holds the talker and the type, e.g. "GPRMC". The type is taken from its last three
    // letters, so any talker is accepted.
    const std::string_view kind = f[0].substr(2);
    if (kind != "RMC" && kind != "GGA") continue;  // other sentences are not needed
    Entry e;
    if (!(kind == "RMC" ? ParseRmc(f, e) : ParseGga(f, e))) {
      ++out.skipped;
      continue;
    }
    // A sentence joins the entry of its time stamp among the last few.
    Entry* same = nullptr;
    // Looks back over at most the last four entries. When several have this time stamp, the
    // earliest of them is kept, because the loop runs backwards and overwrites `same` on each
    // match.
    for (std::size_t k = entries.size(); k > 0 && entries.size() - k < 4; --k)
      if (entries[k - 1].secondOfDay == e.secondOfDay) same = &entries[k - 1];
    if (!same) {
      entries.push_back(e);
      continue;
    }
    // The RMC's position, speed and course; the GGA's height and quality.
    if (e.haveRmc && !same->haveRmc) {
      // When the RMC arrives after the GGA, the RMC's fix replaces the entry's fix and the GGA's
      // three fields are copied back. A second sentence of a kind the entry already has is
      // dropped.
      const TrackFix gga = same->fix;
      same->fix = e.fix;
      same->fix.altitudeM = gga.altitudeM;
      same->fix.satellites = gga.satellites;
      same->fix.dop = gga.dop;
      same->day = e.day;
      same->haveRmc = true;
    } else if (e.haveGga && !same->haveGga) {
      same->fix.altitudeM = e.fix.altitudeM;
      same->fix.satellites = e.fix.satellites;
      same->fix.dop = e.fix.dop;
      same->haveGga = true;
    }
  }
  DateEntries(entries);
  for (const Entry& e : entries) {
    TrackFix f = e.fix;
    // Example: day 86400 s and 45319.5 s of the day give 86,400,000 + 45,319,500 = 131,719,500 ms.
    // Undated fixes keep their default time.
    if (e.day >= 0) f.time = TrackClock::Utc(e.day * 1000 + std::llround(e.secondOfDay * 1000));
    out.fixes.push_back(f);
  }
  PlaceByTime(out.fixes);
}

bool LooksLikeNmea(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view body = CheckedBody(text.substr(start, end - start));
    start = end + 1;
    // Only the checksum and the type letters are tested here, not the fields, so even a void RMC
    // marks the text as NMEA.
    if (body.size() >= 5 && (body.substr(2, 3) == "RMC" || body.substr(2, 3) == "GGA")) return true;
  }
  return false;
}

bool ProbeNmea(ByteReader&, const std::filesystem::path& path, const MediaInfo&) {
  const std::filesystem::path sidecar = SidecarOf(path);
  std::string head;
  if (sidecar.empty() || !ReadSidecarHead(sidecar, kProbeBytes, head)) return false;
  // The probe's window may end inside a sentence: only whole lines count.
  const std::size_t lastLine = head.rfind('\n');
  // A file shorter than the window keeps its last line whole, and a full window without any
  // newline is kept as it is.
  if (head.size() == kProbeBytes && lastLine != std::string::npos) head.resize(lastLine);
  return LooksLikeNmea(head);
}

bool ReadNmea(ByteReader&, const std::filesystem::path& path, const MediaInfo& info, Track& out) {
  std::string text;
  const std::filesystem::path sidecar = SidecarOf(path);
  if (sidecar.empty() || !ReadSidecar(sidecar, text)) return false;
  NmeaData data;
  ParseNmea(text, data);
  // Unlike NmeaStartTime, this clips the fixes to the recording, and PlaceByTime runs again on the
  // fixes that remain.
  ClipToRecording(data.fixes, info);
  PlaceByTime(data.fixes);
  FillHeadings(data.fixes);
  out.fixes = std::move(data.fixes);
  out.layout = "nmea";
  out.start = StartOfFixes(out.fixes);
  // Returns false when the sidecar held no usable fix, even though `out` has already been filled
  // in.
  return !out.fixes.empty();
}

bool NmeaStartTime(ByteReader&, const std::filesystem::path& path, const MediaInfo&,
                   TrackClock& out) {
  std::string text;
  const std::filesystem::path sidecar = SidecarOf(path);
  if (sidecar.empty() || !ReadSidecar(sidecar, text)) return false;
  NmeaData data;
  ParseNmea(text, data);
  // The start is taken from all the parsed fixes, without clipping to the recording.
  out = StartOfFixes(data.fixes);
  return out.Known();
}

/*
 * Finds the first non-empty top-level udat box, reads its text with NUL padding trimmed, and
 * decodes it as NMEA. When NMEA gives no fix, it decodes the text as Denver lines instead. The
 * probe reads only the first 4096 bytes, cut at the last newline. A full read is capped at 64 MiB,
 * and the start time is that of the full read's first timed fix.
 */
#include "telemetry/UdatReader.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieTracks.h"
#include "telemetry/NmeaText.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr std::uint64_t kMaxLog = 64ull << 20;
constexpr std::size_t kProbeBytes = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "[...]" at `at`: the text inside, `at` moved past it.
bool Bracket(std::string_view s, std::size_t& at, std::string_view& inside) {
  if (at >= s.size() || s[at] != '[') return false;
  const std::size_t close = s.find(']', at);
  if (close == std::string_view::npos || close - at > 16) return false;
  inside = s.substr(at + 1, close - at - 1);
  at = close + 1;
  return true;
}

bool AllDigits(std::string_view s, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

double Value(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }

// One Denver line at `at` (its 12 time digits); false when it is not one.
bool DenverLine(std::string_view s, std::size_t at, TrackFix& f) {
  if (at + 12 > s.size() || !AllDigits(s.substr(at, 12))) return false;
  auto two = [&](std::size_t i) { return (s[at + i] - '0') * 10 + (s[at + i + 1] - '0'); };
  // The two-digit year is read as 2000 onwards. A date that does not exist, or a time before 1970,
  // rejects the line.
  const CalendarTime t = UtcFromFields(2000 + two(0), two(2), two(4), two(6), two(8), two(10));
  if (t < 0 || !IsValidDateTime(2000 + two(0), two(2), two(4), two(6), two(8), two(10)))
    return false;
  std::size_t p = at + 12;
  std::string_view valid, ns, lat, ew, lon, alt, speed, course, calories;
  if (!Bracket(s, p, valid) || valid != "1" || !Bracket(s, p, ns) || !Bracket(s, p, lat) ||
      !Bracket(s, p, ew) || !Bracket(s, p, lon) || !Bracket(s, p, alt) || !Bracket(s, p, speed) ||
      !Bracket(s, p, course) || !Bracket(s, p, calories))
    return false;
  if ((ns != "N" && ns != "S") || (ew != "E" && ew != "W") || lat.size() != 8 || lon.size() != 9 ||
      !AllDigits(lat) || !AllDigits(lon) || !AllDigits(speed) || !AllDigits(course) ||
      !AllDigits(alt, alt.empty() || IsDigit(alt[0]) ? 0 : 1))
    return false;
  // At least one acceleration must follow, as the line's own end marker.
  if (p + 4 > s.size() || (s[p] != '+' && s[p] != '-') || !AllDigits(s.substr(p + 1, 3)))
    return false;
  GeoPosition g;
  // Minutes x 10000 divided by 600000 give degrees. For "52200970": 52 + 200970/600000 = 52.33495.
  g.latitude = Value(lat.substr(0, 2)) + Value(lat.substr(2)) / 600000.0;
  g.longitude = Value(lon.substr(0, 3)) + Value(lon.substr(3)) / 600000.0;
  // Minutes below 60, and a place on the globe.
  if (Value(lat.substr(2)) >= 600000 || Value(lon.substr(3)) >= 600000 || g.latitude > 90 ||
      g.longitude > 180)
    return false;
  if (ns == "S") g.latitude = -g.latitude;
  if (ew == "W") g.longitude = -g.longitude;
  f = TrackFix{};
  f.position = g;
  f.state = FixState::kValid;
  f.time = TrackClock::Utc(t * 1000);
  // A bare sign stands for no altitude. "+00152" is read as 152 decimetres, or 15.2 m.
  if (!alt.empty() && alt != "+" && alt != "-") f.altitudeM = Value(alt) / 10.0;
  if (!speed.empty()) f.speedMps = Value(speed) * kMpsPerKmh;
  if (!course.empty()) f.headingDeg = Value(course);
  return true;
}

void DecodeDenver(std::string_view text, Track& out) {
  for (std::size_t at = text.find("[1]["); at != std::string_view::npos;
       at = text.find("[1][", at + 1)) {
    TrackFix f;
    // The match is on "[1][", so the line starts 12 bytes earlier. A digit right before those 12
    // means they belong to a longer number and are not a timestamp.
    if (at < 12 || (at > 12 && IsDigit(text[at - 13])) || !DenverLine(text, at - 12, f)) continue;
    out.fixes.push_back(f);
  }
}

bool FindLog(ByteReader& file, BoxSpan& out) {
  for (const BoxSpan& box : ListTopLevelBoxes(file))
    if (box.type == MakeFourCC("udat") && box.size > 0) {
      out = box;
      return true;
    }
  return false;
}

bool ReadLog(ByteReader& file, std::uint64_t limit, std::string& text) {
  BoxSpan box;
  if (!FindLog(file, box) || !file.Seek(box.payload)) return false;
  const std::uint64_t n = std::min(box.size, limit);
  if (n > kMaxLog) return false;
  text.assign(static_cast<std::size_t>(n), '\0');
  if (!file.Read(text.data(), text.size())) return false;
  // find_last_not_of gives npos when every byte is NUL, and npos + 1 wraps to 0, so the whole text
  // is cleared.
  text.erase(text.find_last_not_of('\0') + 1);
  return true;
}

}  // namespace

void DecodeGpsLog(std::string_view text, Track& out) {
  NmeaFixBuilder nmea;
  for (const NmeaSentence& s : FindNmeaSentences(text)) nmea.Add(s);
  out.fixes = nmea.Finish();
  out.variant = "nmea";
  // Denver is tried only when NMEA gave no fix. When neither gives one, the variant is cleared.
  if (out.fixes.empty()) {
    DecodeDenver(text, out);
    out.variant = "denver";
  }
  if (out.fixes.empty()) {
    out.variant.clear();
    return;
  }
  PlaceByTime(out.fixes);
  out.start = StartOfFixes(out.fixes);
}

bool ProbeUdat(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  std::string head;
  if (!ReadLog(file, kProbeBytes, head)) return false;
  // A full-size head is cut at its last newline so that no partial line is decoded. A head with no
  // newline is emptied, and the probe fails.
  if (head.size() == kProbeBytes)
    head.resize(head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n'));
  Track t;
  DecodeGpsLog(head, t);
  return !t.fixes.empty();
}

bool ReadUdat(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  std::string text;
  if (!ReadLog(file, kMaxLog, text)) {
    if (file.IoError()) {
      out.status = ParseStatus::kIoError;
      out.error = file.IoErrorText();
    }
    return false;
  }
  DecodeGpsLog(text, out);
  // The layout is set even when no fix was found, while the result is false.
  out.layout = "udat";
  return !out.fixes.empty();
}

bool UdatStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   TrackClock& out) {
  Track t;
  // True only when the read succeeded and its fixes gave a known start.
  if (!ReadUdat(file, path, info, t)) return false;
  out = t.start;
  return out.Known();
}

/*
 * Finds NMEA RMC and GGA sentences inside arbitrary text and builds fixes from them.
 * FindNmeaSentences scans for a two-letter talker, the type and a comma, and takes the sentence up
 * to its terminator. It rejects a wrong checksum, parses the fields with ParseNmeaSentence and
 * keeps any "[digits]" stamp just before the '$'. NmeaFixBuilder takes sentences in order through
 * Add and groups adjacent ones with the same time text into one moment. Finish dates the moments,
 * returns their fixes with one m_prefixes entry per fix, and empties the builder.
 */
#include "telemetry/NmeaText.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "telemetry/LayoutSupport.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr std::int64_t kDayMs = 86400000;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// '$' also ends a body, so two sentences run together without a line break are split apart.
bool EndsSentence(char c) { return c == '*' || c == '\r' || c == '\n' || c == '\0' || c == '$'; }

std::vector<std::string_view> Fields(std::string_view body) { return CommaFields(body); }

// A plain decimal number (digits, one optional point, optional sign).
bool Number(std::string_view s, double& out) {
  // Example: "-12.5" passes, while "." (no digit), "1.2.3" and "1e5" are rejected before strtod
  // sees them.
  if (s.empty() || s.size() > 24) return false;
  std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) digits = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  if (!digits) return false;
  out = std::strtod(std::string(s).c_str(), nullptr);
  return std::isfinite(out);
}

// ddmm.mmmm with its hemisphere letter -> signed decimal degrees.
bool Coordinate(std::string_view value, std::string_view hemisphere, char positive, char negative,
                double limit, double& out) {
  double v;
  if (!Number(value, v) || v < 0 || hemisphere.size() != 1) return false;
  // Example: 4807.038 has 7.038 minutes and passes, while 4860.0 has 60 minutes and is rejected.
  if (v - std::trunc(v / 100.0) * 100.0 >= 60.0) return false;  // minutes past 59.999
  out = DegreesFromDdmm(v);
  if (out > limit) return false;
  if (hemisphere[0] == negative) out = -out;
  else if (hemisphere[0] != positive) return false;
  return true;
}

bool TwoDigits(std::string_view s, std::size_t at, int& out) {
  if (at + 2 > s.size() || !IsDigit(s[at]) || !IsDigit(s[at + 1])) return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// hhmmss[.sss] -> seconds of the day.
bool TimeOfDay(std::string_view s, double& out) {
  int h, m, sec;
  if (!TwoDigits(s, 0, h) || !TwoDigits(s, 2, m) || !TwoDigits(s, 4, sec) || h > 23 || m > 59 ||
      sec > 60)
    return false;
  double fraction = 0;
  // A lone '.' after the seconds is accepted with no fraction. A longer tail must be a '.'
  // followed by a number.
  if (s.size() > 6 && (s[6] != '.' || (s.size() > 7 && !Number(s.substr(6), fraction))))
    return false;
  out = h * 3600 + m * 60 + sec + fraction;
  return true;
}

// ddmmyy -> midnight UTC in ms; years from 70 are 19xx.
bool Date(std::string_view s, std::int64_t& out) {
  int d, mo, y;
  if (s.size() != 6 || !TwoDigits(s, 0, d) || !TwoDigits(s, 2, mo) || !TwoDigits(s, 4, y))
    return false;
  // Example: "230394" is 23 March 1994, while "230369" is 23 March 2069.
  const CalendarTime t = UtcFromFields(y >= 70 ? 1900 + y : 2000 + y, mo, d, 0, 0, 0);
  if (t < 0) return false;
  out = t * 1000;
  return true;
}

bool Position(std::string_view lat, std::string_view ns, std::string_view lon, std::string_view ew,
              std::optional<GeoPosition>& out) {
  // When both are empty, the call succeeds and `out` stays unset. A position with only one side
  // given is rejected.
  if (lat.empty() && lon.empty()) return true;  // a receiver without a fix leaves them empty
  GeoPosition p;
  if (!Coordinate(lat, ns, 'N', 'S', 90, p.latitude) ||
      !Coordinate(lon, ew, 'E', 'W', 180, p.longitude))
    return false;
  out = p;
  return true;
}

bool ParseRmc(const std::vector<std::string_view>& f, NmeaSentence& s) {
  // time, status, lat, N/S, lon, E/W, speed, course, date
  if (f.size() < 10 || !TimeOfDay(f[1], s.secondOfDay)) return false;
  // An empty status is taken as active. Speed, course and date are optional, and a bad one is
  // simply not set; a bad time or position rejects the sentence.
  if (f[2] != "A" && f[2] != "V" && !f[2].empty()) return false;
  s.active = f[2] != "V";
  if (!Position(f[3], f[4], f[5], f[6], s.position)) return false;
  double v;
  if (Number(f[7], v) && v >= 0) s.knots = v;
  if (Number(f[8], v) && v >= 0 && v < 360) s.courseDeg = v;
  std::int64_t day;
  if (Date(f[9], day)) s.dayMs = day;
  return true;
}

bool ParseGga(const std::vector<std::string_view>& f, NmeaSentence& s) {
  // time, lat, N/S, lon, E/W, quality, satellites, hdop, altitude, M
  if (f.size() < 10 || !TimeOfDay(f[1], s.secondOfDay)) return false;
  if (!Position(f[2], f[3], f[4], f[5], s.position)) return false;
  double v;
  // An empty quality counts as a fix, and qualities 1 to 6 count as well. 0 or any other value
  // makes the sentence inactive.
  s.active = f[6].empty() || (Number(f[6], v) && v >= 1 && v <= 6);
  if (Number(f[7], v) && v >= 0 && v < 1000) s.satellites = static_cast<int>(v);
  if (Number(f[8], v) && v >= 0) s.hdop = v;
  if (Number(f[9], v)) s.altitudeM = v;
  return true;
}

// The "[digits]" just before `at`, as ms.
std::optional<std::int64_t> Prefix(std::string_view text, std::size_t at) {
  // `at` is the index of the '$'. Example: "[12345]$GPRMC" gives 12345. There must be 1 to 15
  // digits, which keeps the value within int64_t.
  if (at < 3 || text[at - 1] != ']') return std::nullopt;
  std::size_t open = at - 1;
  while (open > 0 && IsDigit(text[open - 1])) --open;
  if (open == 0 || text[open - 1] != '[' || open == at - 1 || at - 1 - open > 15)
    return std::nullopt;
  return std::strtoll(std::string(text.substr(open, at - 1 - open)).c_str(), nullptr, 10);
}

// The sentence starting at `start` (its talker): its body, and whether a
// checksum was given and is right.
std::string_view Body(std::string_view text, std::size_t start, bool& checked, bool& bad) {
  std::size_t end = start;
  while (end < text.size() && !EndsSentence(text[end])) ++end;
  const std::string_view body = text.substr(start, end - start);
  checked = bad = false;
  // The checksum is examined only when '*' ends the body. With no '*', the sentence is neither
  // checked nor bad; a '*' without two hex digits after it is bad.
  if (end < text.size() && text[end] == '*') {
    const int hi = end + 1 < text.size() ? HexDigit(text[end + 1]) : -1;
    const int lo = end + 2 < text.size() ? HexDigit(text[end + 2]) : -1;
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    checked = hi >= 0 && lo >= 0;
    bad = !checked || sum != static_cast<unsigned>(hi * 16 + lo);
  }
  return body;
}

}  // namespace

bool ParseNmeaSentence(std::string_view body, NmeaSentence& out) {
  // The body must start with a two-letter upper-case talker and have a comma after the
  // three-letter type, as in "GPRMC,".
  if (body.size() < 6 || !IsUpper(body[0]) || !IsUpper(body[1]) || body[5] != ',') return false;
  const std::string_view type = body.substr(2, 3);
  const std::vector<std::string_view> f = Fields(body);
  out = NmeaSentence{};
  // timeText keeps the time field as written, and NmeaFixBuilder::Add groups sentences by it.
  out.timeText = f.size() > 1 ? f[1] : std::string_view{};
  if (type == "RMC") {
    out.kind = NmeaSentence::Kind::kRmc;
    return ParseRmc(f, out);
  }
  if (type == "GGA") {
    out.kind = NmeaSentence::Kind::kGga;
    return ParseGga(f, out);
  }
  return false;
}

std::vector<NmeaSentence> FindNmeaSentences(std::string_view text, bool bare) {
  std::vector<NmeaSentence> out;
  // `i` points at the type. The two characters before it must be upper case, and the character
  // three after it must be a comma.
  for (std::size_t i = 2; i + 3 < text.size(); ++i) {
    if (text[i + 3] != ',' || !IsUpper(text[i - 1]) || !IsUpper(text[i - 2])) continue;
    const std::string_view type = text.substr(i, 3);
    if (type != "RMC" && type != "GGA") continue;
    const std::size_t start = i - 2;
    const bool dollar = start > 0 && text[start - 1] == '$';
    // Without a '$', a sentence counts only when `bare` is set and no other capital precedes it,
    // so "XGPRMC," is not read as "GPRMC,".
    if (!dollar && (!bare || (start > 0 && IsUpper(text[start - 1])))) continue;
    bool checked, bad;
    const std::string_view body = Body(text, start, checked, bad);
    // The scan resumes after the body just taken, so no sentence is found inside another.
    i = start + body.size();
    NmeaSentence s;
    if (bad || !ParseNmeaSentence(body, s)) continue;
    // Only a sentence led by '$' gets a prefix stamp, which is looked for just before the '$'.
    if (dollar) s.prefixMs = Prefix(text, start - 1);
    out.push_back(s);
  }
  return out;
}

bool HasCheckedNmeaSentence(std::string_view text) {
  // Unlike FindNmeaSentences, this needs a '$' and a checksum that is present and correct.
  for (std::size_t at = text.find('$'); at != std::string_view::npos; at = text.find('$', at + 1)) {
    bool checked, bad;
    const std::string_view body = Body(text, at + 1, checked, bad);
    NmeaSentence s;
    if (checked && !bad && ParseNmeaSentence(body, s)) return true;
  }
  return false;
}

void NmeaFixBuilder::Add(const NmeaSentence& s) {
  // A new moment starts whenever the time text differs from the first sentence of the last moment.
  // So only adjacent sentences merge, and "123519" and "123519.00" stay apart.
  if (m_moments.empty() || m_moments.back().first.timeText != s.timeText) {
    Moment m;
    m.first = s;
    m.secondOfDay = s.secondOfDay;
    m_moments.push_back(m);
  }
  Moment& m = m_moments.back();
  TrackFix& f = m.fix;
  if (s.kind == NmeaSentence::Kind::kRmc) {
    if (s.position) f.position = s.position;
    // An RMC sets speed and heading even when it lacks them, which clears any earlier values in
    // the moment.
    f.speedMps = s.knots ? std::optional<double>(*s.knots * kMpsPerKnot) : std::nullopt;
    f.headingDeg = s.courseDeg;
    f.state = s.active ? FixState::kValid : FixState::kNone;
    if (s.dayMs) m.dayMs = s.dayMs;
    if (s.prefixMs) m.first.prefixMs = s.prefixMs;  // the RMC's clock wins
    m.haveRmc = true;
  } else {
    // A GGA gives position and validity only to a moment without an RMC. Its altitude, satellites
    // and dilution always overwrite the moment's values.
    if (!m.haveRmc) {
      if (s.position) f.position = s.position;
      f.state = s.active ? FixState::kValid : FixState::kNone;
    }
    f.altitudeM = s.altitudeM;
    f.satellites = s.satellites;
    f.dop = s.hdop;
    if (!m.first.prefixMs) m.first.prefixMs = s.prefixMs;
  }
}

std::vector<TrackFix> NmeaFixBuilder::Finish() {
  std::optional<std::int64_t> day;
  double last = 0;
  for (Moment& m : m_moments) {
    if (m.dayMs) {
      day = m.dayMs;
    } else if (day) {
      // Same dating as for the sidecar: a drop of more than half a day (43200 s) in the time of
      // day moves the carried day on by kDayMs. The backward pass then dates the moments that come
      // before the first dated one.
      if (m.secondOfDay + 43200 < last) *day += kDayMs;
      m.dayMs = day;
    }
    last = m.secondOfDay;
  }
  std::optional<std::int64_t> next;
  for (auto it = m_moments.rbegin(); it != m_moments.rend(); ++it) {
    if (it->dayMs) next = it->dayMs;
    else it->dayMs = next;
  }
  std::vector<TrackFix> fixes;
  m_prefixes.clear();
  for (Moment& m : m_moments) {
    if (!m.fix.position) continue;  // a receiver still searching: nothing to place
    if (m.dayMs) m.fix.time = TrackClock::Utc(*m.dayMs + std::llround(m.secondOfDay * 1000.0));
    fixes.push_back(m.fix);
    // m_prefixes[i] belongs to the i-th returned fix, since skipped moments add to neither list.
    m_prefixes.push_back(m.first.prefixMs);
  }
  // Clearing the moments lets the builder start again on new text.
  m_moments.clear();
  return fixes;
}

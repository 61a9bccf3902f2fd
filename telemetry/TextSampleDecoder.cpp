/*
 * Decodes one sample of a text or subtitle track into position fixes and acceleration triples by
 * trying a fixed series of recognisers, each keyed on its own syntax. Decode, at the bottom,
 * strips the sample's framing with SampleText and tries the forms in order; the first that matches
 * fills the output and ends the search. The small scanners (NumberAt, DigitsAt, DateTimeAt) keep
 * no state and report failure through their return value, so a recogniser can simply give up and
 * let the next one try. The public entry points clear the output first, and DropImplausible then
 * removes any position off the globe.
 */
#include "telemetry/TextSampleDecoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "telemetry/ByteReader.h"
#include "telemetry/NmeaText.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"
#include "telemetry/XorTextRecord.h"

namespace {

constexpr double kMpsPerMphFactor = kMpsPerMph;
// Records shorter than this many bytes are rejected before any deciphering.
constexpr std::size_t kXorRecordMin = 282;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Marks the end of a tag after '$', and in PairValue it keeps a key from matching inside a longer
// word.
bool IsWord(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A view over the same bytes with no copy, so it is valid only while the sample buffer lives.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A signed decimal at `at` ("-12.5", "+3", ".5"); `end` is where it stops.
bool NumberAt(std::string_view s, std::size_t at, double& out, std::size_t* end = nullptr) {
  // Accepts one optional sign, then digits with at most one '.'; a second '.' ends the scan. For
  // example, "-12.5x" at 0 gives -12.5 with end 5.
  std::size_t i = at;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) digits = true;
    else if (s[i] == '.' && !point) point = true;
    else break;
  }
  // Needs at least one digit, so a lone "-" or "." fails. The 24-character cap bounds the copy
  // that is handed to strtod.
  if (!digits || i - at > 24) return false;
  // strtod needs a NUL-terminated string, so the slice is copied into a std::string.
  out = std::strtod(std::string(s.substr(at, i - at)).c_str(), nullptr);
  if (end) *end = i;
  return std::isfinite(out);
}

std::size_t SkipSpaces(std::string_view s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return at;
}

// Fixed-width digits at `at` as an integer; -1 when they are not digits.
int DigitsAt(std::string_view s, std::size_t at, std::size_t count) {
  // Checks the bounds first, so a field that runs past the end gives -1 instead of reading beyond
  // the text.
  if (at + count > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// "yyyy?mm?dd?hh?mm?ss" fields from `at` with any single separators
// (`separated`) or none; ms since 1970 with the fields read as UTC.
std::optional<std::int64_t> DateTimeAt(std::string_view s, std::size_t at, bool separated) {
  // The characters between fields are skipped, not checked. Separated: "2021-05-01 12:00:00" has
  // month, day, hour, minute and second at +5, +8, +11, +14 and +17. Unseparated: "20210501120000"
  // has them at +4, +6, +8, +10 and +12.
  const std::size_t step = separated ? 1 : 0;
  const int y = DigitsAt(s, at, 4);
  const int mo = DigitsAt(s, at + 4 + step, 2);
  const int d = DigitsAt(s, at + 6 + 2 * step, 2);
  const int h = DigitsAt(s, at + 8 + 3 * step, 2);
  const int mi = DigitsAt(s, at + 10 + 4 * step, 2);
  const int sec = DigitsAt(s, at + 12 + 5 * step, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 ||
      !IsValidDateTime(y, mo, d, h, mi, sec))
    return std::nullopt;
  const CalendarTime t = UtcFromFields(y, mo, d, h, mi, sec);
  // Times before 1970 give no result.
  if (t < 0) return std::nullopt;
  std::int64_t ms = t * 1000;
  // A fraction counts only when it has exactly three digits. ".123" adds 123 ms. ",123,456" adds
  // 123. ".5" adds nothing, because DigitsAt fails.
  const std::size_t frac = at + 14 + 5 * step;
  if (frac + 1 < s.size() && (s[frac] == '.' || s[frac] == ',') && IsDigit(s[frac + 1])) {
    const int f = DigitsAt(s, frac + 1, 3);
    if (f >= 0) ms += f;
  }
  return ms;
}

bool Plausible(const GeoPosition& p) { return Placeable(p.latitude, p.longitude); }

TrackFix PositionFix(double latitude, double longitude) {
  TrackFix f;
  f.position = GeoPosition{latitude, longitude};
  // Exactly 0,0 keeps the position but marks the fix as having none.
  f.state = latitude == 0 && longitude == 0 ? FixState::kNone : FixState::kValid;
  return f;
}

// Offsets inside a sample: from its first timed fix.
void PlaceInSample(std::vector<TrackFix>& fixes) {
  // Offsets count from the first fix that has a time. Untimed fixes keep their offsets, and an
  // earlier time is clamped to 0. For example, times 1000, 1500 and 900 give offsets 0, 500 and 0.
  std::optional<std::int64_t> first;
  for (TrackFix& f : fixes) {
    if (!f.time.Known()) continue;
    if (!first) first = f.time.ms;
    f.offsetMs = std::max<double>(0, static_cast<double>(f.time.ms - *first));
  }
}

// ---------------------------------------------------------------------------
// "$tag..." forms.

bool DecodeGTag(std::string_view dat, TextSampleData& out) {
  // ":yyyy-mm-dd hh:mm:ss-N31.23-E121.47-S50"
  for (std::size_t at = dat.find(':'); at != std::string_view::npos; at = dat.find(':', at + 1)) {
    // Each ':' is tried as the start of the date, since the time holds colons too. The
    // 19-character date must be followed by '-' at at+20, and only the first full match adds a
    // fix.
    const auto when = DateTimeAt(dat, at + 1, true);
    std::size_t p = at + 20;
    if (!when || p + 1 >= dat.size() || dat[p] != '-') continue;
    const char ns = dat[p + 1];
    double lat, lon, speed;
    std::size_t end;
    if ((ns != 'N' && ns != 'S') || !NumberAt(dat, p + 2, lat, &end) || end >= dat.size() ||
        dat[end] != '-' || end + 1 >= dat.size())
      continue;
    const char ew = dat[end + 1];
    if ((ew != 'E' && ew != 'W') || !NumberAt(dat, end + 2, lon, &end) || end + 1 >= dat.size() ||
        dat[end] != '-' || dat[end + 1] != 'S' || !NumberAt(dat, end + 2, speed))
      continue;
    // 'S' and 'W' make the value negative.
    TrackFix f = PositionFix(ns == 'S' ? -lat : lat, ew == 'W' ? -lon : lon);
    f.time = TrackClock::Local(*when);
    // The number after "-S" is read as km/h.
    f.speedMps = speed * kMpsPerKmh;
    out.fixes.push_back(f);
    return true;
  }
  return false;
}

// Reads three numbers joined by exactly one `separator` each, with no spaces allowed. Text after
// the third number is not checked.
bool ThreeNumbers(std::string_view s, std::size_t at, char separator, double v[3]) {
  std::size_t end = at;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (end >= s.size() || s[end] != separator) return false;
      ++end;
    }
    if (!NumberAt(s, end, v[i], &end)) return false;
  }
  return true;
}

// Every "$word..." piece: NMEA sentences, $G, $GS and $BEGINGSENSOR.
bool DecodeDollarTags(std::string_view text, TextSampleData& out) {
  // NMEA sentences are gathered over the whole text, apart from the '$' loop below, and they are
  // finished only after it.
  NmeaFixBuilder nmea;
  bool any = false, sawNmea = false, sawG = false;
  for (const NmeaSentence& s : FindNmeaSentences(text)) {
    nmea.Add(s);
    sawNmea = true;
  }
  // Each '$' starts one piece, and its data runs up to the next '$'. The tag is the run of word
  // characters and may be empty.
  for (std::size_t at = text.find('$'); at != std::string_view::npos; at = text.find('$', at + 1)) {
    std::size_t w = at + 1;
    while (w < text.size() && IsWord(text[w])) ++w;
    const std::string_view tag = text.substr(at + 1, w - at - 1);
    const std::size_t next = text.find('$', w);
    const std::string_view dat = text.substr(w, next == std::string_view::npos ? next : next - w);
    double v[3];
    if (tag == "G") {
      sawG = DecodeGTag(dat, out) || sawG;
    } else if (tag == "GS" && dat.size() > 1 && dat[0] == ':' && ThreeNumbers(dat, 1, ',', v)) {
      // The axes are reordered: the second value gives the first axis, the third the second, and
      // the first the third, each offset by its constant and divided by 1000.
      out.accel.push_back({(v[1] + 2432) / 1000, (v[2] + 361) / 1000, (v[0] - 3708) / 1000});
      sawG = true;
    } else if (tag == "BEGINGSENSOR" && dat.size() > 1 && dat[0] == ':' &&
               ThreeNumbers(dat, 1, ':', v)) {
      // BEGINGSENSOR values are kept as given. Its variant is set only when none is set yet, so
      // nmea or g-tags below override it.
      out.accel.push_back({v[0], v[1], v[2]});
      any = true;
      if (!out.variant) out.variant = "beginsensor";
    }
  }
  // NMEA wins the variant over g-tags. The function returns true once sentences were seen, even if
  // Finish produced no fix.
  if (sawNmea) {
    std::vector<TrackFix> fixes = nmea.Finish();
    PlaceInSample(fixes);
    out.fixes.insert(out.fixes.end(), fixes.begin(), fixes.end());
    out.variant = "nmea";
  } else if (sawG) {
    out.variant = "g-tags";
  }
  return sawNmea || sawG || any;
}

// ---------------------------------------------------------------------------
// Binary records XORed with 0xAA.

// Ambarella's records (the mark "XKZD" enciphered at byte 2) or
// BlueSkySea's (two zero bytes enciphered at 4): the camera's wall clock.
// Ambarella keeps every acceleration triple from byte 65, BlueSkySea one.
bool DecodeXorRecord(std::span<const std::uint8_t> b, TextSampleData& out) {
  // Both marks are tested on the bytes as stored, before the XOR. Every record must also begin
  // with two zero bytes.
  const bool blueSky = b.size() >= 6 && b[4] == 0xAA && b[5] == 0xAA;
  const bool ambarella =
      b.size() >= 6 && b[2] == 0xF2 && b[3] == 0xE1 && b[4] == 0xF0 && b[5] == 0xEE;
  if (b.size() < kXorRecordMin || b[0] != 0 || b[1] != 0 || (!blueSky && !ambarella)) return false;
  XorTextRecord record;
  // The whole record is deciphered, and the `ambarella` flag is passed on to DecodeXorText.
  if (!DecodeXorText(XorTextPlain(b, 0, b.size()), false, ambarella, record)) return false;
  out.fixes.push_back(record.fix);
  out.accel.insert(out.accel.end(), record.accel.begin(), record.accel.end());
  out.variant = "xor-aa";
  return true;
}

// ---------------------------------------------------------------------------
// Plain-text forms.

// The camera's date and time on a line of the text ("2021-05-01
// 12:00:00.123", "2021-05-01 12:00:00,123,456", "2017.08.05 14:11:51"): its
// wall clock, zone unknown. kNone when the text holds none.
TrackClock SubtitleClock(std::string_view text) {
  // A 19-character window slides over the text. It needs the same separator at +4 and +7, a space
  // at +10 and colons at +13 and +16. A digit just before the window rejects it, so a longer
  // number is not read as a year.
  for (std::size_t at = 0; at + 19 <= text.size(); ++at) {
    const char sep = text[at + 4];
    if ((sep != '-' && sep != '.' && sep != '/') || text[at + 7] != sep || text[at + 10] != ' ' ||
        text[at + 13] != ':' || text[at + 16] != ':' || (at > 0 && IsDigit(text[at - 1])))
      continue;
    // An invalid date, such as month 13, does not end the scan; the first valid one wins.
    if (const auto ms = DateTimeAt(text, at, true)) return TrackClock::Local(*ms);
  }
  return {};
}

// "..., GPS (lon, lat, satellites), D 24.26m, H 6.00m, H.S 2.10m/s, ..."
bool DecodeDji(std::string_view text, TextSampleData& out) {
  // The longitude comes first, right after "GPS (" with no spaces skipped. Spaces may come before
  // the latitude.
  const std::size_t at = text.find("GPS (");
  double lon, lat, v;
  std::size_t end;
  if (at == std::string_view::npos || !NumberAt(text, at + 5, lon, &end) || end >= text.size() ||
      text[end] != ',' || !NumberAt(text, SkipSpaces(text, end + 1), lat, &end))
    return false;
  TrackFix f = PositionFix(lat, lon);
  // An implausible position rejects the whole form, so no fix is added.
  if (!Plausible(*f.position)) return false;
  // Satellites are set only for a whole number in [0,100) that is followed directly by ')'.
  if (end < text.size() && text[end] == ',' && NumberAt(text, SkipSpaces(text, end + 1), v, &end) &&
      end < text.size() && text[end] == ')' && v >= 0 && v < 100 && v == std::floor(v))
    f.satellites = static_cast<int>(v);
  // ", H " does not match ", H.S ". The altitude also needs an 'm' right after the number.
  const std::size_t h = text.find(", H ");
  if (h != std::string_view::npos && NumberAt(text, SkipSpaces(text, h + 4), v, &end) &&
      end < text.size() && text[end] == 'm')
    f.altitudeM = v;
  const std::size_t hs = text.find(", H.S ");
  // The speed is taken as m/s, and no unit is checked.
  if (hs != std::string_view::npos && NumberAt(text, SkipSpaces(text, hs + 6), v)) f.speedMps = v;
  out.fixes.push_back(f);
  out.variant = "dji";
  return true;
}

// "GPS(a,b,c)" without a space: two forms, told apart by the third value.
//   dji-home    "HOME(lon,lat) 2017.08.05 14:11:51" then "GPS(lon,lat,16)
//               BAROMETER:1.9": longitude first, the satellites, the
//               height by the barometer
//   dji-latlon  "GPS(lat,lon,23M)": latitude first, the altitude in metres
// Any other third value is neither: the text is not read.
bool DecodeDjiParen(std::string_view text, TextSampleData& out) {
  // `third` records where the third value starts, so its literal can be checked for a '.' below.
  const std::size_t at = text.find("GPS(");
  double a, b, c;
  std::size_t end, third;
  if (at == std::string_view::npos || !NumberAt(text, SkipSpaces(text, at + 4), a, &end) ||
      end >= text.size() || text[end] != ',' ||
      !NumberAt(text, SkipSpaces(text, end + 1), b, &end) || end >= text.size() ||
      text[end] != ',' || !NumberAt(text, third = SkipSpaces(text, end + 1), c, &end) ||
      end >= text.size())
    return false;
  // "23M)" gives metres and "16)" gives a count. "16.0)" or "23m)" gives neither, and the text is
  // rejected.
  const bool metres = text[end] == 'M' && end + 1 < text.size() && text[end + 1] == ')';
  const bool count = text[end] == ')' && c >= 0 && c < 100 &&
                     text.substr(third, end - third).find('.') == std::string_view::npos;
  if (!metres && !count) return false;
  // The metres form puts latitude first; the count form puts longitude first.
  TrackFix f = metres ? PositionFix(a, b) : PositionFix(b, a);
  if (!Plausible(*f.position)) return false;
  if (metres) {
    f.altitudeM = c;
  } else {
    f.satellites = static_cast<int>(c);
    const std::size_t baro = text.find("BAROMETER:");
    double v;
    if (baro != std::string_view::npos && NumberAt(text, SkipSpaces(text, baro + 10), v))
      f.altitudeM = v;
  }
  out.fixes.push_back(f);
  out.variant = metres ? "dji-latlon" : "dji-home";
  return true;
}

// n commas give n+1 fields, empty ones kept; for example, "A,,B" gives three.
std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (std::size_t comma; (comma = s.find(',', start)) != std::string_view::npos; start = comma + 1)
    f.push_back(s.substr(start, comma - start));
  f.push_back(s.substr(start));
  return f;
}

// "ddmm.mmmm" (degreeDigits 2) or "dddmm.mmmm" (3) with its letter.
bool FieldCoordinate(std::string_view v, std::string_view letter, std::size_t degreeDigits,
                     char positive, char negative, double& out) {
  // For example, "3356.8925" with "N" gives 33 + 56.8925/60 ≈ 33.948. The field must contain a '.'
  // and its minutes must be below 60, so a plain integer is rejected.
  double minutes;
  const int degrees = DigitsAt(v, 0, degreeDigits);
  if (degrees < 0 || letter.size() != 1 || (letter[0] != positive && letter[0] != negative) ||
      !NumberAt(v, degreeDigits, minutes) || v.find('.') == std::string_view::npos || minutes >= 60)
    return false;
  out = degrees + minutes / 60.0;
  if (letter[0] == negative) out = -out;
  return true;
}

bool DecodeMini0806(std::string_view text, TextSampleData& out) {
  // The sentence must start with "A," and be at least 20 characters long.
  if (text.size() < 20 || text[0] != 'A' || text[1] != ',') return false;
  const std::vector<std::string_view> a = SplitCommas(text);
  if (a.size() < 7) return false;
  // The date is ddmmyy and the time hhmmss; the year is taken as 2000 plus yy.
  const int d = DigitsAt(a[1], 0, 2), mo = DigitsAt(a[1], 2, 2), y = DigitsAt(a[1], 4, 2);
  const int h = DigitsAt(a[2], 0, 2), mi = DigitsAt(a[2], 2, 2), s = DigitsAt(a[2], 4, 2);
  if (d < 0 || mo < 0 || y < 0 || h < 0 || mi < 0 || s < 0 ||
      !IsValidDateTime(2000 + y, mo, d, h, mi, s))
    return false;
  double lat, lon;
  if (!FieldCoordinate(a[3], a[4], 2, 'N', 'S', lat) ||
      !FieldCoordinate(a[5], a[6], 3, 'E', 'W', lon))
    return false;
  TrackFix f = PositionFix(lat, lon);
  double fraction = 0;
  // For example, "201555.250" adds 0.250 s, rounded to 250 ms.
  if (a[2].size() > 7 && a[2][6] == '.') NumberAt(a[2], 6, fraction);
  f.time = TrackClock::Utc(UtcFromFields(2000 + y, mo, d, h, mi, s) * 1000 +
                           std::llround(fraction * 1000));
  double v;
  std::size_t end;
  // The speed must fill its whole field and contain a '.'; it is read as km/h.
  if (a.size() > 7 && NumberAt(a[7], 0, v, &end) && end == a[7].size() &&
      a[7].find('.') != std::string_view::npos)
    f.speedMps = v * kMpsPerKmh;
  // The altitude field must be a number followed by exactly one 'M'.
  if (a.size() > 8 && NumberAt(a[8], 0, v, &end) && end + 1 == a[8].size() && a[8].back() == 'M')
    f.altitudeM = v;
  double g[3];
  // The values are divided by standard gravity to give g. The third field must end in ';' right
  // after its number.
  if (a.size() > 11 && NumberAt(a[9], 0, g[0]) && NumberAt(a[10], 0, g[1]) &&
      NumberAt(a[11], 0, g[2], &end) && end < a[11].size() && a[11][end] == ';')
    out.accel.push_back(
        {g[0] / kStandardGravity, g[1] / kStandardGravity, g[2] / kStandardGravity});
  out.fixes.push_back(f);
  out.variant = "mini0806";
  return true;
}

// The substitution cipher some cameras use for their subtitle text; the
// clear text is "X..Y..Z..G..$GPRMC,...".
std::string DecodeRoadhawk(std::string_view text) {
  static constexpr char kTable[] = "-I8XQWRVNZOYPUTA0B1C2SJ9K.L,M$D3E4F5G6H7";
  // Drops the four-character "*hh~" tail. It is called only after EndsLikeRoadhawk, so the text
  // has at least 4 characters.
  std::string clear(text.substr(0, text.size() - 4));
  for (char& c : clear) {
    // A character outside the table's range is kept unchanged.
    const int n = static_cast<unsigned char>(c) - 43;
    if (n >= 0 && n < static_cast<int>(sizeof kTable - 1)) c = kTable[n];
  }
  return clear;
}

bool EndsLikeRoadhawk(std::string_view text) {
  const std::size_t n = text.size();
  auto hex = [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); };
  return n >= 4 && text[n - 4] == '*' && hex(text[n - 3]) && hex(text[n - 2]) && text[n - 1] == '~';
}

bool DecodeAxes(std::string_view clear, TextSampleData& out) {
  // X<x>Y<y>Z<z>G<total>$
  const std::size_t x = clear.find('X'), dollar = clear.find('$');
  if (x == std::string_view::npos || dollar == std::string_view::npos) return false;
  // The search runs in order: 'Y' after 'X', 'Z' after 'Y', 'G' after 'Z', and 'G' must come
  // before the '$'. Each number has to start right after its letter.
  const std::size_t y = clear.find('Y', x),
                    z = clear.find('Z', y == std::string_view::npos ? x : y);
  const std::size_t g = clear.find('G', z == std::string_view::npos ? x : z);
  double v[3];
  if (y == std::string_view::npos || z == std::string_view::npos || g == std::string_view::npos ||
      g > dollar || !NumberAt(clear, x + 1, v[0]) || !NumberAt(clear, y + 1, v[1]) ||
      !NumberAt(clear, z + 1, v[2]))
    return false;
  out.accel.push_back({v[0], v[1], v[2]});
  return true;
}

// The first RMC anywhere, with or without '$' (a camera's subtitle form).
bool DecodeBareRmc(std::string_view text, TextSampleData& out) {
  for (const NmeaSentence& s : FindNmeaSentences(text, true)) {
    // Only an RMC with both a time of day and a position is used. The variant is left for the
    // caller to set.
    if (s.kind != NmeaSentence::Kind::kRmc || !s.dayMs || !s.position) continue;
    NmeaFixBuilder b;
    b.Add(s);
    std::vector<TrackFix> fixes = b.Finish();
    out.fixes.insert(out.fixes.end(), fixes.begin(), fixes.end());
    return true;
  }
  return false;
}

// NMEA shifted by one constant after a leading NUL; the constant makes the
// checksum's '*' of the last sentence.
bool DecodeShifted(std::string_view text, TextSampleData& out) {
  // The text must have a leading NUL and a final '\n', so it ends "*hh\n", with the '*' fourth
  // from the end.
  if (text.size() <= 5 || text[0] != '\0' || text.back() != '\n') return false;
  // The shift turns that fourth-from-last byte into '*'. For example, a byte 0x2B gives a shift of
  // -1.
  const int shift = '*' - static_cast<unsigned char>(text[text.size() - 4]);
  std::string clear(text.substr(1, text.size() - 2));
  // Adding the shift wraps modulo 256.
  for (char& c : clear) c = static_cast<char>((static_cast<unsigned char>(c) + shift) & 0xff);
  auto isRmc = [&](std::size_t at) { return std::string_view(clear).substr(at + 3, 4) == "RMC,"; };
  std::size_t rmc = clear.find('$');
  // Looks for the first '$' followed by two characters and "RMC,"; this skips any sentences in
  // front of it.
  while (rmc != std::string::npos && (rmc + 7 > clear.size() || !isRmc(rmc)))
    rmc = clear.find('$', rmc + 1);
  if (rmc == std::string::npos) return false;
  // Decodes into a scratch object, so only its fixes reach `out`, not its accelerations or
  // variant.
  TextSampleData data;
  if (!DecodeDollarTags(std::string_view(clear).substr(rmc), data) || data.fixes.empty())
    return false;
  out.fixes = std::move(data.fixes);
  out.variant = "eprance";
  return true;
}

bool DecodePndm(std::span<const std::uint8_t> b, TextSampleData& out) {
  std::size_t n = 0;
  // A "PNDM" at 4 after a zero first byte shifts every field offset by 4.
  if (b.size() >= 8 && b[0] == 0 && std::memcmp(b.data() + 4, "PNDM", 4) == 0) n = 4;
  else if (b.size() < 4 || std::memcmp(b.data(), "PNDM", 4) != 0) return false;
  // The fields need 20 bytes after the optional prefix.
  if (b.size() < 20 + n) return false;
  ByteReader r(b);
  r.Seek(8 + n);
  const double mph = r.U16Be();
  r.Seek(12 + n);
  // The value is a signed 32-bit count of 2^31 semicircles. For example, 0x40000000 × 180 / 2^31 =
  // 90 degrees.
  const double lat = static_cast<std::int32_t>(r.U32Be()) * 180.0 / 2147483648.0;
  // The longitude is read straight after the latitude, at 16+n.
  const double lon = static_cast<std::int32_t>(r.U32Be()) * 180.0 / 2147483648.0;
  TrackFix f = PositionFix(lat, lon);
  f.speedMps = mph * kMpsPerMphFactor;
  out.fixes.push_back(f);
  out.variant = "garmin-pndm";
  return true;
}

// "Key:value" pairs of a drone's subtitle; the value of `key` up to the
// next pair or the end.
std::optional<double> PairValue(std::string_view text, std::string_view key) {
  // Tries each occurrence of the key. A word character before the key, as in "xLat", rejects it,
  // and a ':' must follow right away. Spaces after the colon are skipped.
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    if ((at > 0 && IsWord(text[at - 1])) || at + key.size() >= text.size() ||
        text[at + key.size()] != ':')
      continue;
    double v;
    if (NumberAt(text, SkipSpaces(text, at + key.size() + 1), v)) return v;
  }
  return std::nullopt;
}

bool DecodeYuneec(std::string_view text, TextSampleData& out, const char* variant) {
  const auto lat = PairValue(text, "Lat"), lon = PairValue(text, "Lon");
  if (!lat || !lon) return false;
  TrackFix f = PositionFix(*lat, *lon);
  if (!Plausible(*f.position)) return false;
  // Without an "Alt" pair the altitude stays unknown.
  f.altitudeM = PairValue(text, "Alt");
  out.fixes.push_back(f);
  out.variant = variant;
  return true;
}

// "[latitude: 22.5] [longitude: 113.9] [rel_alt: 1.2 abs_alt: 30.5]"
// (older firmware: "[latitude : ..] [longtitude : ..] [altitude: ..]").
std::optional<double> BracketValue(std::string_view text, std::string_view key) {
  // Only the first occurrence is tried. Spaces on both sides of the ':' are allowed, which fits
  // both firmware layouts.
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t p = SkipSpaces(text, at + key.size());
  if (p >= text.size() || text[p] != ':') return std::nullopt;
  double v;
  if (!NumberAt(text, SkipSpaces(text, p + 1), v)) return std::nullopt;
  return v;
}

bool DecodeDjiBracket(std::string_view text, TextSampleData& out) {
  const auto lat = BracketValue(text, "[latitude");
  auto lon = BracketValue(text, "[longitude");
  // Falls back to the misspelled key.
  if (!lon) lon = BracketValue(text, "[longtitude");
  if (!lat || !lon) return false;
  TrackFix f = PositionFix(*lat, *lon);
  if (!Plausible(*f.position)) return false;
  // "abs_alt" is preferred, and the older "[altitude" is used only when it is absent.
  f.altitudeM = BracketValue(text, "abs_alt");
  if (!f.altitudeM) f.altitudeM = BracketValue(text, "[altitude");
  out.fixes.push_back(f);
  out.variant = "dji-bracket";
  return true;
}

// The text of a sample: an `encd` box at its end dropped, a 2-byte length
// in front taken off.
std::span<const std::uint8_t> SampleText(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kEncd[] = {0, 0, 0, 0x0c, 'e', 'n', 'c', 'd', 0, 0, 1, 0};
  // The trailing 12 bytes are removed only when they match the whole table exactly.
  if (b.size() >= sizeof kEncd &&
      std::memcmp(b.data() + b.size() - sizeof kEncd, kEncd, sizeof kEncd) == 0)
    b = b.first(b.size() - sizeof kEncd);
  // The big-endian prefix is removed only when it equals the rest of the length. For example, 00
  // 05 followed by five bytes is removed.
  if (b.size() >= 2 && ((b[0] << 8) | b[1]) == static_cast<int>(b.size()) - 2) b = b.subspan(2);
  return b;
}

// A position off the globe is no fix, whatever form gave it.
bool DropImplausible(bool decoded, TextSampleData& out) {
  // Runs even when decoding failed. Fixes that have no position are kept.
  std::erase_if(out.fixes, [](const TrackFix& f) { return f.position && !Plausible(*f.position); });
  return decoded;
}

// Declared here because it is defined after the public functions that call it.
bool Decode(std::span<const std::uint8_t> sample, bool subtitle, TextSampleData& out);

// The drones' subtitle forms, each told by its own syntax (so no form's
// numbers are read in another's order), with the date line as the clock.
bool DecodeSubtitleForms(std::string_view text, bool yuneec, TextSampleData& out) {
  // Short-circuits at the first form that matches, in this order. The yuneec pairs are tried only
  // when `yuneec` is set.
  if (!DecodeDji(text, out) && !DecodeDjiParen(text, out) && !DecodeDjiBracket(text, out) &&
      !(yuneec && DecodeYuneec(text, out, "yuneec")))
    return false;
  // Every fix gets the same clock, which stays unknown when the text has no date line.
  const TrackClock clock = SubtitleClock(text);
  for (TrackFix& f : out.fixes) f.time = clock;
  return true;
}

}  // namespace

bool DecodeTextSample(std::span<const std::uint8_t> sample, bool subtitle, TextSampleData& out) {
  // Clears the output so nothing from a caller's earlier use survives into this result.
  out = TextSampleData{};
  return DropImplausible(Decode(sample, subtitle, out), out);
}

bool DecodeSubtitleText(std::string_view text, TextSampleData& out) {
  out = TextSampleData{};
  return DropImplausible(DecodeSubtitleForms(text, true, out), out);
}

bool SpeaksOfPosition(std::string_view text) {
  // Leaving out the first letter lets "Latitude" and "latitude" both match.
  for (const char* word : {"GPS", "atitude", "ongitude", "ongtitude", "Lat:", "Lon:"})
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

namespace {

bool Decode(std::span<const std::uint8_t> sample, bool subtitle, TextSampleData& out) {
  // PNDM is tried first, even on subtitle tracks.
  if (DecodePndm(SampleText(sample), out)) return true;
  // A subtitle sample is read only in the drone forms, with no fallback.
  if (subtitle) return DecodeSubtitleForms(AsText(SampleText(sample)), true, out);
  // A "$BEGIN" sample bypasses SampleText, so its first two bytes are never taken as a length.
  const bool begin = sample.size() >= 6 && std::memcmp(sample.data(), "$BEGIN", 6) == 0;
  const std::span<const std::uint8_t> bytes = begin ? sample : SampleText(sample);
  std::string_view text = AsText(bytes);
  if (DecodeShifted(text, out)) return true;
  if (DecodeDollarTags(text, out)) return true;
  if (DecodeXorRecord(bytes, out)) return true;
  if (DecodeSubtitleForms(text, false, out)) return true;
  if (DecodeMini0806(text, out)) return true;
  // `clear` must outlive `text` when `text` is made to view it.
  std::string clear;
  const char* variant = "thinkware";
  // If the axes fail to decode, `text` stays enciphered and the variant stays thinkware.
  if (EndsLikeRoadhawk(text)) {
    clear = DecodeRoadhawk(text);
    if (DecodeAxes(clear, out)) {
      text = clear;
      variant = "roadhawk";
    }
  }
  // Accepts when an RMC is found or DecodeAxes added accelerations.
  if (DecodeBareRmc(text, out) || !out.accel.empty()) {
    out.variant = variant;
    return true;
  }
  return false;
}

}  // namespace

/*
 * Decodes "freeGPS " blocks that cameras write into recordings into track fixes and acceleration
 * samples. There are two entry points. DecodeListedBlock handles blocks the container lists, and
 * DecodeScannedBlock handles blocks found by scanning. Each checks a minimum size and the marker
 * at offset 4, then tries the forms in a fixed order of byte tests; the first form that matches
 * decodes the block. Each form fills a Reading, which MakeFix and Finish turn into a TrackFix, and
 * Spread then spaces the block's fixes and samples evenly over one second. DecodeScannedBlock
 * keeps a FreeGpsScanState across calls so the ring form emits only records newer than any seen
 * before.
 */
#include "telemetry/NovatekBlocks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "telemetry/LayoutSupport.h"
#include "telemetry/XorTextRecord.h"

namespace {

constexpr std::size_t kMinListed = 92;   // the smallest listed block with a record
constexpr std::size_t kMinScanned = 82;  // the smallest scanned block with a record
// The "freeGPS " marker sits at this offset in both listed and scanned blocks.
constexpr std::size_t kMarkerAt = 4;
// One ATC ring record; records follow one another from offset 0x30.
constexpr std::size_t kAtcRecord = 52;
// Stride between big-endian records, of which only the first 21 bytes are read, starting at 0x32.
constexpr std::size_t kBeRecord = 0x20;
constexpr std::size_t kInnovvRecord = 32;

bool IsNs(std::uint8_t c) { return c == 'N' || c == 'S'; }
bool IsEw(std::uint8_t c) { return c == 'E' || c == 'W'; }

// Returns false on the first nonzero byte. Otherwise the answer is v.Ok(), so a run whose reads
// failed does not count as zeros.
bool Zeros(FieldView& v, std::size_t at, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (v.U8(at + i) != 0) return false;
  return v.Ok();
}

// Signed value of `sign` ('S' or 'W' negative).
double Signed(double v, std::uint8_t ref) { return ref == 'S' || ref == 'W' ? -v : v; }

// The date and time fields as most forms store them: six int32.
struct Stamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
};

// `utc` defaults to true; only FloatRecord passes false, for a wall-clock stamp.
TrackClock StampClock(const Stamp& s, bool utc = true) {
  return ClockFromFields(utc, s.year, s.month, s.day, s.hour, s.minute, s.second);
}

// One decoded record in common units (km/h, degrees) before it becomes a TrackFix. Coordinates
// start as NaN so a form that never sets them does not leave 0,0.
struct Reading {
  TrackClock time;
  double latitude = NAN, longitude = NAN;  // decimal degrees, signed
  std::optional<double> speedKmh, heading, altitude;
  // Defaults to true, so forms without a status byte (ring, Innovv, big-endian, Type2, Type3,
  // Float40, Double20) keep every reading valid.
  bool valid = true;
  bool hidePosition = false;  // enciphered coordinates
};

// Speed is kept only when finite and not negative, then turned from km/h into m/s; altitude only
// when finite. The state is kValid only when the reading is valid and MakePosition gave a
// position, so a hidden position is never valid.
TrackFix MakeFix(const Reading& r) {
  TrackFix f;
  f.time = r.time;
  if (!r.hidePosition) f.position = MakePosition(r.latitude, r.longitude);
  if (r.speedKmh && std::isfinite(*r.speedKmh) && *r.speedKmh >= 0)
    f.speedMps = *r.speedKmh * kMpsPerKmh;
  if (r.heading) f.headingDeg = Heading(*r.heading);
  if (r.altitude && std::isfinite(*r.altitude)) f.altitudeM = r.altitude;
  f.state = r.valid && f.position ? FixState::kValid : FixState::kNone;
  return f;
}

MotionSample Motion(double x, double y, double z) { return {0, x, y, z}; }

// Signed int32 accelerations at `at` divided by `scale`.
MotionSample IntMotion(FieldView& v, std::size_t at, double scale) {
  return Motion(v.I32Le(at) / scale, v.I32Le(at + 4) / scale, v.I32Le(at + 8) / scale);
}

// A reading that claims to be valid but has neither a known time nor a position makes the block
// damaged. An invalid reading is stored even when empty. The motion sample is pushed only when
// given.
ParseStatus Finish(FreeGpsBlock& out, const char* variant, const Reading& r,
                   std::optional<MotionSample> accel = std::nullopt) {
  out.variant = variant;
  TrackFix f = MakeFix(r);
  if (!f.time.Known() && !f.position && r.valid) return ParseStatus::kDamaged;
  out.fixes.push_back(f);
  if (accel) out.accel.push_back(*accel);
  return ParseStatus::kOk;
}

// Spreads the fixes and samples of one block over its second.
void Spread(FreeGpsBlock& out) {
  for (std::size_t i = 0; i < out.fixes.size(); ++i)
    out.fixes[i].offsetMs = 1000.0 * static_cast<double>(i) / static_cast<double>(out.fixes.size());
  for (std::size_t i = 0; i < out.accel.size(); ++i)
    out.accel[i].offsetMs = 1000.0 * static_cast<double>(i) / static_cast<double>(out.accel.size());
}

// ---------------------------------------------------------------------------
// NMEA sentences inside a block (no checksum is required: some firmware
// cuts the sentence before it).

std::vector<std::string_view> Fields(std::string_view sentence) {
  // Splits at every comma and keeps empty fields: "a,,b" gives three fields and "" gives one.
  // Field indexes therefore stay fixed when values are missing.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= sentence.size(); ++i) {
    if (i < sentence.size() && sentence[i] != ',') continue;
    out.push_back(sentence.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// The sentence "..xxx," (talker, then `type`) found in `text`, up to its
// checksum or line end; empty when there is none.
std::string_view FindSentence(std::string_view text, std::string_view type) {
  // A match counts only with two uppercase letters (the talker) just before it and a comma just
  // after: "GPRMC," qualifies, "xRMC," does not. The body starts after that comma and stops before
  // '*' or the first control character.
  for (std::size_t at = text.find(type); at != std::string_view::npos;
       at = text.find(type, at + 1)) {
    if (at < 2 || !std::isupper(static_cast<unsigned char>(text[at - 2])) ||
        !std::isupper(static_cast<unsigned char>(text[at - 1])) ||
        at + type.size() >= text.size() || text[at + type.size()] != ',')
      continue;
    std::size_t end = at;
    while (end < text.size() && text[end] >= ' ' && text[end] != '*') ++end;
    return text.substr(at + type.size() + 1, end - at - type.size() - 1);
  }
  return {};
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A plain decimal number: digits with at most one point and a leading minus.
std::optional<double> Number(std::string_view s) {
  // The character check runs before strtod so that exponents, hex, spaces or a leading plus are
  // refused. The 32-byte cap bounds the copy.
  if (s.empty() || s.size() > 32) return std::nullopt;
  std::size_t points = 0, digits = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') ++points;
    else if (s[i] >= '0' && s[i] <= '9') ++digits;
    else if (!(s[i] == '-' && i == 0)) return std::nullopt;
  }
  if (points > 1 || digits == 0) return std::nullopt;
  const std::string text(s);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "hhmmss[.sss]" as hour, minute and second.
bool TimeOfDay(std::string_view s, int& hour, int& minute, double& second) {
  // Hour and minute are not range checked. The seconds take the rest of the field, so "123519.50"
  // gives 12, 35 and 19.5.
  if (s.size() < 6 || !AllDigits(s.substr(0, 6))) return false;
  hour = (s[0] - '0') * 10 + (s[1] - '0');
  minute = (s[2] - '0') * 10 + (s[3] - '0');
  const auto sec = Number(s.substr(4));
  if (!sec) return false;
  second = *sec;
  return true;
}

std::optional<double> Coordinate(std::string_view value, std::string_view ref, bool latitude) {
  const auto v = Number(value);
  // A decimal point is required, and the hemisphere must be one letter fitting the axis. For
  // example, "4807.038","N" goes through DegreesFromDdmm, and 'S' or 'W' makes the result
  // negative.
  if (!v || value.find('.') == std::string_view::npos || ref.size() != 1) return std::nullopt;
  const std::uint8_t r = static_cast<std::uint8_t>(ref[0]);
  if (latitude ? !IsNs(r) : !IsEw(r)) return std::nullopt;
  return Signed(DegreesFromDdmm(*v), r);
}

// An RMC sentence with status 'A' (or none) and a date.
bool ReadRmc(std::string_view body, Reading& r) {
  const std::vector<std::string_view> f = Fields(body);
  // Fields after the type are 0 time, 1 status, 2 to 5 coordinates, 6 knots, 7 course and 8 date
  // as ddmmyy. A status other than 'A' or empty, or a date that is not all digits or shorter than
  // six, rejects the sentence before anything is written to `r`.
  if (f.size() < 9 || (f[1] != "A" && !f[1].empty()) || f[8].size() < 6 || !AllDigits(f[8]))
    return false;
  int hour = 0, minute = 0;
  double second = 0;
  const auto lat = Coordinate(f[2], f[3], true), lon = Coordinate(f[4], f[5], false);
  if (!TimeOfDay(f[0], hour, minute, second) || !lat || !lon) return false;
  const int day = (f[8][0] - '0') * 10 + (f[8][1] - '0');
  const int month = (f[8][2] - '0') * 10 + (f[8][3] - '0');
  // Two-digit years pivot at 70: yy 94 becomes 1994 and yy 24 becomes 2024.
  const int yy = std::atoi(std::string(f[8].substr(4)).c_str());
  r.time = ClockFromFields(true, yy + (yy >= 70 ? 1900 : 2000), month, day, hour, minute, second);
  r.latitude = *lat;
  r.longitude = *lon;
  // Knots times 1.852 give km/h. Speed and course stay unset when their fields are empty or
  // malformed.
  if (const auto knots = Number(f[6])) r.speedKmh = *knots * 1.852;
  if (const auto course = Number(f[7])) r.heading = *course;
  return true;
}

// A GGA sentence with a fix quality of 1-6 (or none): altitude, satellites
// and dilution, and the position when no RMC gave one.
bool ReadGga(std::string_view body, bool havePosition, Reading& r, TrackFix& extra) {
  const std::vector<std::string_view> f = Fields(body);
  if (f.size() < 9) return false;
  const auto lat = Coordinate(f[1], f[2], true), lon = Coordinate(f[3], f[4], false);
  // An empty quality field passes, as does a single digit 1 to 6; '0' or any other text rejects
  // the sentence.
  const bool quality = f[5].empty() || (f[5].size() == 1 && f[5][0] >= '1' && f[5][0] <= '6');
  if (!lat || !lon || !quality) return false;
  // When RMC already gave a position, GGA's coordinates are validated but not used, so RMC's
  // position wins.
  if (!havePosition) {
    r.latitude = *lat;
    r.longitude = *lon;
  }
  if (AllDigits(f[6])) extra.satellites = std::atoi(std::string(f[6]).c_str());
  if (const auto dop = Number(f[7])) extra.dop = *dop;
  if (const auto altitude = Number(f[8])) r.altitude = *altitude;
  return true;
}

// ---------------------------------------------------------------------------
// Listed forms.

ParseStatus XorText(std::span<const std::uint8_t> block, FreeGpsBlock& out) {
  XorTextRecord record;
  // A failed decode means damaged, not foreign, because ListedForm reaches here only after the
  // form's signature bytes matched.
  if (!DecodeXorText(XorTextPlain(block, 18, 0x101), true, false, record))
    return ParseStatus::kDamaged;
  out.variant = "xor-text";
  record.fix.altitudeM.reset();  // this form's altitude field does not hold one
  out.fixes.push_back(record.fix);
  for (const auto& a : record.accel) out.accel.push_back(Motion(a[0], a[1], a[2]));
  return ParseStatus::kOk;
}

// When RMC fails but GGA succeeds, the fix gets GGA's position with an unknown time. The fix is
// still pushed, because MakeFix is called directly rather than through Finish.
ParseStatus NmeaText(std::span<const std::uint8_t> block, FreeGpsBlock& out) {
  const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
  Reading r;
  TrackFix extra;
  const bool rmc = ReadRmc(FindSentence(text, "RMC"), r);
  const bool gga = ReadGga(FindSentence(text, "GGA"), rmc, r, extra);
  out.variant = "nmea-text";
  if (!rmc && !gga) return ParseStatus::kOk;  // no fix this second
  TrackFix f = MakeFix(r);
  f.satellites = extra.satellites;
  f.dop = extra.dop;
  out.fixes.push_back(f);
  FieldView v(block);
  // Three int32 at 68, 72 and 76, each divided by 256, give one acceleration sample, pushed
  // alongside the single fix.
  out.accel.push_back(IntMotion(v, 68, 256.0));
  return ParseStatus::kOk;
}

// hour, minute, second, year, month, day as int32 from `at`.
Stamp Int32Stamp(FieldView& v, std::size_t at) {
  Stamp s;
  s.hour = v.I32Le(at);
  s.minute = v.I32Le(at + 4);
  s.second = v.I32Le(at + 8);
  s.year = v.I32Le(at + 12);
  s.month = v.I32Le(at + 16);
  s.day = v.I32Le(at + 20);
  return s;
}

// The at-0x10 and classic forms: time at `base`, status three int32 later.
// Only the at-0x10 form keeps the camera's wall clock with an absolute year.
ParseStatus FloatRecord(FieldView& v, std::size_t base, const char* variant, bool withAccel,
                        FreeGpsBlock& out) {
  Stamp s = Int32Stamp(v, base);
  // The status and hemisphere bytes follow the six int32 of the stamp, at base+0x18 to 0x1A.
  const std::uint8_t status = v.U8(base + 0x18), ns = v.U8(base + 0x19), ew = v.U8(base + 0x1A);
  Reading r;
  r.valid = status == 'A';
  // The at-0x10 form (withAccel) is read as local wall clock unless its year is below 2000; the
  // classic form is always UTC.
  const bool utc = !withAccel || s.year < 2000;
  r.time = StampClock(s, utc);
  double lat = v.FloatLe(base + 0x1C), lon = v.FloatLe(base + 0x20);
  r.speedKmh = v.FloatLe(base + 0x24) * 1.852;
  r.heading = v.FloatLe(base + 0x28);
  std::optional<MotionSample> accel;
  // The 12 bytes become an acceleration only when they are neither all zero nor equal to the fixed
  // counting pattern; both of those are skipped.
  if (withAccel && !Zeros(v, base + 0x2C, 12)) {
    static constexpr std::uint8_t kCounting[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    const std::span<const std::uint8_t> raw = v.Bytes(base + 0x2C, 12);
    if (raw.size() == 12 && !std::equal(raw.begin(), raw.end(), kCounting))
      accel = IntMotion(v, base + 0x2C, 256.0);
  }
  if (!v.Ok()) return ParseStatus::kDamaged;
  // Only the classic form tries the doubles, and only when the block reaches 0xA8. They replace
  // the floats when both coordinates agree within 0.001, which also renames the variant and adds
  // the altitude.
  if (!withAccel && v.Has(0xA0, 8)) {
    // Doubles of the same coordinates and the altitude, where they agree.
    const double lat2 = v.DoubleLe(0x70), lon2 = v.DoubleLe(0x80);
    if (std::fabs(lat2 - lat) < 0.001 && std::fabs(lon2 - lon) < 0.001) {
      lat = lat2;
      lon = lon2;
      r.altitude = v.DoubleLe(0xA0);
      variant = "classic-double";
    }
  }
  if (IsNs(ns) && IsEw(ew)) {
    r.latitude = Signed(DegreesFromDdmm(lat), ns);
    r.longitude = Signed(DegreesFromDdmm(lon), ew);
  }
  // A record marked 'A' needs hemisphere letters and a position MakePosition accepts, or the block
  // is damaged. A record with any other status passes with whatever was read.
  if (r.valid && (!IsNs(ns) || !IsEw(ew) || !MakePosition(r.latitude, r.longitude)))
    return ParseStatus::kDamaged;
  return Finish(out, variant, r, accel);
}

// Same offsets as Float40. The speed is taken as is, the heading gets 180 added, and no
// acceleration is read.
ParseStatus Akaso(FieldView& v, FreeGpsBlock& out) {
  Stamp s;
  s.hour = v.I32Le(0x30);
  s.minute = v.I32Le(0x34);
  s.second = v.I32Le(0x38);
  s.year = v.I32Le(0x58);
  s.month = v.I32Le(0x5C);
  s.day = v.I32Le(0x60);
  Reading r;
  r.valid = v.U8(0x3C) == 'A';
  r.time = StampClock(s);
  r.latitude = Signed(DegreesFromDdmm(v.FloatLe(0x40)), v.U8(0x44));
  r.longitude = Signed(DegreesFromDdmm(v.FloatLe(0x48)), v.U8(0x4C));
  r.speedKmh = v.FloatLe(0x50);
  r.heading = v.FloatLe(0x54) + 180;
  if (!v.Ok()) return ParseStatus::kDamaged;
  return Finish(out, "akaso", r);
}

ParseStatus ShiftedRmc(FieldView& v, FreeGpsBlock& out) {
  std::string text;
  // Bytes 60 to 139 hold an RMC sentence with every byte raised by 16. Subtracting 16 restores the
  // text, and bytes below 16 become NUL, which ends the sentence in FindSentence. ListedForm
  // requires 140 bytes so all 80 are read.
  for (std::uint8_t c : v.Bytes(60, 80)) text.push_back(static_cast<char>(c >= 16 ? c - 16 : 0));
  Reading r;
  if (!ReadRmc(FindSentence(text, "RMC"), r)) return ParseStatus::kDamaged;
  return Finish(out, "shifted-rmc", r);
}

ParseStatus Double50(FieldView& v, FreeGpsBlock& out) {
  Stamp s = Int32Stamp(v, 0x30);
  Reading r;
  r.time = StampClock(s);
  // Only time, speed and heading are read. Since `valid` is false, Finish stores the fix even with
  // an unknown time, and it is never kValid.
  r.hidePosition = true;  // the doubles at 0x50 are enciphered
  r.valid = false;
  r.speedKmh = v.FloatLe(0x60);
  r.heading = v.FloatLe(0x64) + 180;
  if (!v.Ok()) return ParseStatus::kDamaged;
  return Finish(out, "double-0x50", r);
}

ParseStatus At40(FieldView& v, FreeGpsBlock& out) {
  Stamp s;
  // This form stores the date first and the longitude before the latitude; the hemisphere bytes at
  // 0x41 and 0x42 sign them. Month and day are checked before anything else is read.
  s.year = v.I32Le(0x44);
  s.month = v.I32Le(0x48);
  s.day = v.I32Le(0x4C);
  s.hour = v.I32Le(0x50);
  s.minute = v.I32Le(0x54);
  s.second = v.I32Le(0x58);
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31) return ParseStatus::kDamaged;
  Reading r;
  r.valid = v.U8(0x40) == 'A';
  r.time = StampClock(s);
  r.longitude = Signed(DegreesFromDdmm(v.FloatLe(0x5C)), v.U8(0x42));
  r.latitude = Signed(DegreesFromDdmm(v.FloatLe(0x60)), v.U8(0x41));
  r.speedKmh = v.FloatLe(0x64) * 1.852;
  r.heading = v.FloatLe(0x68);
  r.altitude = v.FloatLe(0x6C);
  const MotionSample accel = IntMotion(v, 0x70, 1000.0);
  if (!v.Ok()) return ParseStatus::kDamaged;
  return Finish(out, "at-0x40", r, accel);
}

// The shared tail of several forms: status 'A' or 'V', then N or S, then E or W in the next two
// bytes.
bool StatusAt(FieldView& v, std::size_t at) {
  const std::uint8_t s = v.U8(at);
  return (s == 'A' || s == 'V') && IsNs(v.U8(at + 1)) && IsEw(v.U8(at + 2));
}

// ---------------------------------------------------------------------------
// Scanned forms.

ParseStatus AtcRing(std::span<const std::uint8_t> block, FreeGpsScanState& state,
                    FreeGpsBlock& out) {
  // Upper bounds for year, month, day, hour, minute and second. There are no lower bounds, so a
  // zero month passes.
  static constexpr int kMax[6] = {2200, 12, 31, 24, 59, 59};
  out.variant = "atc-ring";
  bool found = false;
  // Records start every 52 bytes from 0x30; a record that ends exactly at the block end is not
  // read.
  for (std::size_t at = 0x30; at + kAtcRecord < block.size(); at += kAtcRecord) {
    std::array<std::uint8_t, kAtcRecord> b;
    std::copy_n(block.begin() + at, kAtcRecord, b.begin());
    // Bytes 0x00 to 0x14 and 0x18 to 0x1B are XORed with the key at 0x14, and 0x1C and 0x20 to
    // 0x32 with the key at 0x1C; each key byte thereby clears itself to zero.
    const std::uint8_t key1 = b[0x14], key2 = b[0x1C];
    for (std::size_t i = 0; i <= 0x14; ++i) b[i] ^= key1;
    for (std::size_t i = 0x18; i <= 0x1B; ++i) b[i] ^= key1;
    b[0x1C] ^= key2;
    for (std::size_t i = 0x20; i <= 0x32; ++i) b[i] ^= key2;
    FieldView v{std::span<const std::uint8_t>(b)};
    // The year is 16-bit, and the hour is the stored byte plus one wrapped to 8 bits, so a stored
    // 0xFF gives 0.
    const std::array<int, 6> now = {v.U16Le(0x2C),           v.U8(0x2E), v.U8(0x2F),
                                    (v.U8(0x0D) + 1) & 0xFF, v.U8(0x0E), v.U8(0x0F)};
    bool plausible = true;
    for (int i = 0; i < 6; ++i) plausible = plausible && now[i] <= kMax[i];
    if (!plausible) continue;
    // std::array compares element by element from the year down, so this orders records by time. A
    // repeat of the newest is skipped. An older record is skipped until this block has emitted
    // one, after which it marks the ring's wrap and ends the scan.
    if (now == state.newest) continue;
    if (now < state.newest) {
      if (found) break;  // the ring turned back to older records
      continue;
    }
    state.newest = now;
    found = true;
    Reading r;
    r.time = ClockFromFields(true, now[0], now[1], now[2], now[3], now[4], now[5]);
    // Degrees are int32 times 1e7, speed is in hundredths of m/s turned into km/h, heading is in
    // hundredths and altitude in thousandths of a metre.
    r.latitude = v.I32Le(0x10) / 1e7;
    r.longitude = v.I32Le(0x18) / 1e7;
    r.speedKmh = v.I32Le(0x20) / 100.0 * 3.6;
    r.heading = v.I16Le(0x24) / 100.0;
    r.altitude = v.I32Le(0x28) / 1000.0;
    out.fixes.push_back(MakeFix(r));
  }
  // Returns kOk even when every record was old, leaving `out` with no fixes.
  return ParseStatus::kOk;
}

ParseStatus Type2Double(FieldView& v, FreeGpsBlock& out) {
  Stamp s;
  s.hour = v.I32Le(0x30);
  s.minute = v.I32Le(0x34);
  s.second = v.I32Le(0x38);
  s.year = v.I32Le(0x70);
  s.month = v.I32Le(0x74);
  s.day = v.I32Le(0x78);
  Reading r;
  r.time = StampClock(s);
  r.latitude = Signed(DegreesFromDdmm(v.DoubleLe(0x40)), v.U8(0x48));
  r.longitude = Signed(DegreesFromDdmm(v.DoubleLe(0x50)), v.U8(0x58));
  r.speedKmh = v.DoubleLe(0x60) * 1.852;
  r.heading = v.DoubleLe(0x68);
  const MotionSample accel = IntMotion(v, 0x7C, 1000.0);
  // The month is checked after all reads, so an out-of-range month makes the block damaged rather
  // than foreign.
  if (!v.Ok() || s.month < 1 || s.month > 12) return ParseStatus::kDamaged;
  return Finish(out, "type2-double", r, accel);
}

ParseStatus Type3(FieldView& v, FreeGpsBlock& out) {
  const Stamp s = Int32Stamp(v, 0x30);
  const std::uint8_t ns = v.U8(0x49), ew = v.U8(0x4A);
  Reading r;
  r.time = StampClock(s);
  const char* variant = "type3-float";
  // The IQS signature at 16 reuses the same offsets. It reads int32 degrees times 1e7 signed by
  // the hemisphere bytes, speed in hundredths of m/s, and a float altitude divided by 1000; this
  // branch reads no heading.
  if (v.Is(16, "IQS")) {
    variant = "iqs-int";
    r.latitude = Signed(std::abs(static_cast<double>(v.I32Le(0x4C))) / 1e7, ns);
    r.longitude = Signed(std::abs(static_cast<double>(v.I32Le(0x50))) / 1e7, ew);
    r.speedKmh = v.I32Le(0x54) / 100.0 * 3.6;
    r.altitude = v.FloatLe(0x58) / 1000.0;
  } else {
    r.latitude = Signed(DegreesFromDdmm(v.FloatLe(0x4C)), ns);
    r.longitude = Signed(DegreesFromDdmm(v.FloatLe(0x50)), ew);
    r.speedKmh = v.FloatLe(0x54) * 1.852;
    r.heading = v.FloatLe(0x58);
  }
  if (!v.Ok() || s.month < 1 || s.month > 12) return ParseStatus::kDamaged;
  return Finish(out, variant, r);
}

// Speed is stored as km/h, and the int32 accelerations at 0x64 are divided by 1000.
ParseStatus Float40(FieldView& v, FreeGpsBlock& out) {
  Stamp s;
  s.hour = v.I32Le(0x30);
  s.minute = v.I32Le(0x34);
  s.second = v.I32Le(0x38);
  s.year = v.I32Le(0x58);
  s.month = v.I32Le(0x5C);
  s.day = v.I32Le(0x60);
  Reading r;
  r.time = StampClock(s);
  r.latitude = Signed(DegreesFromDdmm(v.FloatLe(0x40)), v.U8(0x44));
  r.longitude = Signed(DegreesFromDdmm(v.FloatLe(0x48)), v.U8(0x4C));
  r.speedKmh = v.FloatLe(0x50);
  r.heading = v.FloatLe(0x54);
  const MotionSample accel = IntMotion(v, 0x64, 1000.0);
  if (!v.Ok() || s.month < 1 || s.month > 12) return ParseStatus::kDamaged;
  return Finish(out, "float-0x40", r, accel);
}

ParseStatus Innovv(std::span<const std::uint8_t> block, FreeGpsBlock& out) {
  out.variant = "innovv";
  // Scans byte by byte for the header 'A', N/S, E/W, 0. On a match it reads one 32-byte record and
  // jumps past it. These fixes carry no time. The ddmm floats are taken by magnitude so only the
  // hemisphere bytes sign them.
  for (std::size_t at = 0; at + kInnovvRecord <= block.size();) {
    FieldView v(block.subspan(at, kInnovvRecord));
    if (v.U8(0) != 'A' || !IsNs(v.U8(1)) || !IsEw(v.U8(2)) || v.U8(3) != 0) {
      ++at;
      continue;
    }
    Reading r;
    r.latitude = Signed(DegreesFromDdmm(std::fabs(v.FloatLe(4))), v.U8(1));
    r.longitude = Signed(DegreesFromDdmm(std::fabs(v.FloatLe(8))), v.U8(2));
    r.speedKmh = v.FloatLe(12) * 1.852;
    r.heading = v.FloatLe(16);
    out.fixes.push_back(MakeFix(r));
    out.accel.push_back(IntMotion(v, 20, 1.0));
    at += kInnovvRecord;
  }
  return ParseStatus::kOk;
}

ParseStatus Double20(FieldView& v, FreeGpsBlock& out) {
  Stamp s;
  s.hour = v.I32Le(0x10);
  s.minute = v.I32Le(0x14);
  s.second = v.I32Le(0x18);
  s.year = v.I32Le(0x50);
  s.month = v.I32Le(0x54);
  s.day = v.I32Le(0x58);
  Reading r;
  r.time = StampClock(s);
  // As in Innovv, the sign comes only from the hemisphere bytes at 0x28 and 0x38, not from the
  // doubles.
  r.latitude = Signed(DegreesFromDdmm(std::fabs(v.DoubleLe(0x20))), v.U8(0x28));
  r.longitude = Signed(DegreesFromDdmm(std::fabs(v.DoubleLe(0x30))), v.U8(0x38));
  r.speedKmh = v.DoubleLe(0x40) * 1.852;
  r.heading = v.DoubleLe(0x48);
  const MotionSample accel = IntMotion(v, 0x5C, 1000.0);
  if (!v.Ok() || s.month < 1 || s.month > 12) return ParseStatus::kDamaged;
  return Finish(out, "double-0x20", r, accel);
}

ParseStatus BeRecords(std::span<const std::uint8_t> block, FreeGpsBlock& out) {
  // Each record holds speed, heading, year, month, day, hour, minute and tenths of a second, then
  // coordinates at 13 and 17, all big-endian. The first record failing the range checks ends the
  // list; tenths of 600 or more would be a whole minute.
  for (std::size_t at = 0x32; at + 21 <= block.size(); at += kBeRecord) {
    FieldView v(block.subspan(at, 21));
    const int year = v.U16Be(4), month = v.U8(6), day = v.U8(7), hour = v.U8(8), minute = v.U8(9);
    const int tenths = v.U16Be(10);
    if (year < 2000 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || tenths >= 600)
      break;
    Reading r;
    r.time = ClockFromFields(true, year, month, day, hour, minute, tenths / 10.0);
    r.speedKmh = v.U16Be(0) / 100.0 * 3.6;
    r.heading = v.I16Be(2) / 100.0;
    r.latitude = v.I32Be(13) / 1e7;
    r.longitude = v.I32Be(17) / 1e7;
    out.fixes.push_back(MakeFix(r));
  }
  // BeRecords is ScannedForm's fallback, so a marked block matching no form ends here as damaged
  // unless its first record is in range.
  if (out.fixes.empty()) return ParseStatus::kDamaged;
  out.variant = "be-records";
  return ParseStatus::kOk;
}

bool HasMarker(std::span<const std::uint8_t> block) {
  return FieldView(block).Is(kMarkerAt, "freeGPS ");
}

// The tests run in this order and the first match decides, so the specific signatures come before
// the looser status checks at 64 and 72.
ParseStatus ListedForm(std::span<const std::uint8_t> block, FreeGpsBlock& out) {
  FieldView v(block);
  if (v.Bytes(18, 8).size() == 8 && v.Is(18, "\xAA\xAA\xF2\xE1\xF0\xEE\x54\x54"))
    return XorText(block, out);
  if (v.Digits(52, 14)) return NmeaText(block, out);
  if (Zeros(v, 37, 3) && StatusAt(v, 40)) return FloatRecord(v, 0x10, "at-0x10", true, out);
  // A block shaped like a gpmd sample is decoded by DecodeGpmdBlock, which resets `out` itself.
  if (IsGpmdBlock(block)) return DecodeGpmdBlock(block, out);
  if ((v.U8(60) == 'A' || v.U8(60) == 'V') && Zeros(v, 61, 3) && IsNs(v.U8(68)) &&
      Zeros(v, 69, 3) && IsEw(v.U8(76)) && Zeros(v, 77, 3))
    return Akaso(v, out);
  if (v.Is(60, "4W`b]S<") && block.size() >= 140) return ShiftedRmc(v, out);
  // Read as unsigned so that a negative int32 fails the range test.
  const std::uint32_t month = v.U32Le(64), day = v.U32Le(68);
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && v.U8(72) == 'A' && IsNs(v.U8(73)) &&
      IsEw(v.U8(74)) && Zeros(v, 75, 5))
    return Double50(v, out);
  if (v.Is(12, std::string_view("\xAC\0\0\0", 4)) && block.size() >= 132) {
    // The 0xAC word at 12 and at least 132 bytes identify this form; it returns kOk with no fixes.
    out.variant = "eachpai";  // enciphered throughout: recognised, nothing to read
    return ParseStatus::kOk;
  }
  if (StatusAt(v, 64) && v.U8(67) == 0) return At40(v, out);
  if (StatusAt(v, 72)) return FloatRecord(v, 0x30, "classic", false, out);
  return ParseStatus::kNotThisFormat;
}

ParseStatus ScannedForm(std::span<const std::uint8_t> block, FreeGpsScanState& state,
                        FreeGpsBlock& out) {
  FieldView v(block);
  // The ring form is the only one that reads or updates `state`.
  if (v.Is(0x45, "ATC")) return AtcRing(block, state, out);
  if (v.U8(60) == 'A' && v.U8(61) == 0 && IsNs(v.U8(72)) && v.U8(73) == 0 && IsEw(v.U8(88)) &&
      v.U8(89) == 0)
    return Type2Double(v, out);
  if (v.U8(72) == 'A' && IsNs(v.U8(73)) && IsEw(v.U8(74))) return Type3(v, out);
  if (v.U8(60) == 'A' && v.U8(61) == 0 && IsNs(v.U8(68)) && v.U8(69) == 0 && IsEw(v.U8(76)) &&
      v.U8(77) == 0 && block.size() >= 112)
    return Float40(v, out);
  if (v.U8(16) == 'A' && IsNs(v.U8(17)) && IsEw(v.U8(18)) && v.U8(19) == 0)
    return Innovv(block, out);
  if (v.U8(28) == 'A' && IsNs(v.U8(40)) && IsEw(v.U8(56))) return Double20(v, out);
  return BeRecords(block, out);
}

}  // namespace

// Three zero bytes at 21 and then 'A', N/S, E/W at 24 to 26, right after the six int32 of the
// stamp at 0.
bool IsGpmdBlock(std::span<const std::uint8_t> sample) {
  FieldView v(sample);
  return Zeros(v, 21, 3) && v.U8(24) == 'A' && IsNs(v.U8(25)) && IsEw(v.U8(26));
}

ParseStatus DecodeGpmdBlock(std::span<const std::uint8_t> sample, FreeGpsBlock& out) {
  out = FreeGpsBlock{};
  FieldView v(sample);
  if (!IsGpmdBlock(sample)) return ParseStatus::kNotThisFormat;
  Stamp s = Int32Stamp(v, 0);
  Reading r;
  r.time = StampClock(s);
  r.hidePosition = true;  // the floats at 0x1C are enciphered
  r.valid = false;
  r.speedKmh = v.FloatLe(0x24) * 1.852;
  r.heading = v.FloatLe(0x28);
  // The accelerations here are floats. A non-finite triple is dropped rather than failing the
  // block.
  const MotionSample accel = Motion(v.FloatLe(0x2C), v.FloatLe(0x30), v.FloatLe(0x34));
  if (!v.Ok()) return ParseStatus::kDamaged;
  const bool finite = std::isfinite(accel.x) && std::isfinite(accel.y) && std::isfinite(accel.z);
  const ParseStatus status =
      Finish(out, "gpmd-0x00", r, finite ? std::optional(accel) : std::nullopt);
  Spread(out);
  return status;
}

// `out` is cleared first so a foreign block returns empty. Spread runs even when the status is
// damaged.
ParseStatus DecodeListedBlock(std::span<const std::uint8_t> block, FreeGpsBlock& out) {
  out = FreeGpsBlock{};
  if (block.size() < kMinListed || !HasMarker(block)) return ParseStatus::kNotThisFormat;
  const ParseStatus status = ListedForm(block, out);
  Spread(out);
  return status;
}

// `state` must be the same object across a recording's blocks, or the ring form repeats records it
// has already emitted.
ParseStatus DecodeScannedBlock(std::span<const std::uint8_t> block, FreeGpsScanState& state,
                               FreeGpsBlock& out) {
  out = FreeGpsBlock{};
  if (block.size() < kMinScanned || !HasMarker(block)) return ParseStatus::kNotThisFormat;
  const ParseStatus status = ScannedForm(block, state, out);
  Spread(out);
  return status;
}

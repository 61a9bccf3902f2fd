/*
 * Converts the camera's GPS and G-sensor records to track values and back. Reading goes from
 * record bytes through the record types' Decode to the *ToTrack functions, which change units.
 * Writing rounds a TrackFix into a GpsFix with ToRecord, or quantizes a sample to counts, and then
 * lays out the bytes. The Stored* functions chain an encode and a decode to show what a value
 * looks like after the camera has stored it. Every G-sensor path passes its range through
 * UsableRange, so a range that is zero, negative or not finite counts as 8 G.
 */
#include "telemetry/CameraRecords.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "telemetry/TelemetryUtil.h"

namespace {

// Decimal degrees in the stored form: degrees x 100 + minutes, sign kept.
double DegreesToStored(double degrees) {
  // Example: -12.5 degrees gives a = 12.5 and whole = 12, so v = 1200 + 0.5 x 60 = 1230, and the
  // result is -1230.
  const double a = std::fabs(degrees);
  const double whole = std::floor(a);
  const double v = whole * 100.0 + (a - whole) * 60.0;
  return degrees < 0 ? -v : v;
}

// The wall clock the camera would show at `clock`; false when it has none.
bool WallClock(const TrackClock& clock, std::tm& tm) {
  if (!clock.Known()) return false;
  // Floor division, so times before 1970 round down: ms = -1500 gives -1 - 1 = -2 s rather than
  // -1.
  std::int64_t seconds = clock.ms / 1000 - (clock.ms % 1000 < 0 ? 1 : 0);
  // A UTC time with a known offset is moved to that offset's wall clock here and then read by
  // gmtime_r, so the machine's zone plays no part.
  if (clock.kind == TrackClock::Kind::kUtc && clock.offsetMinutes)
    seconds += std::int64_t{*clock.offsetMinutes} * 60;
  const std::time_t t = static_cast<std::time_t>(seconds);
  // Only UTC without an offset uses the machine's zone. Every other kind is already a wall clock,
  // and gmtime_r reads its fields without shifting them.
  if (clock.kind == TrackClock::Kind::kUtc && !clock.offsetMinutes)
    return localtime_r(&t, &tm) != nullptr;
  return gmtime_r(&t, &tm) != nullptr;
}

void SetTime(GpsFix& f, const TrackClock& clock) {
  std::tm tm{};
  if (!WallClock(clock, tm)) return;
  const int year = tm.tm_year + 1900;
  // The record holds the year as an offset from 2000 in one byte; 0 is "no time".
  if (year < 2001 || year > 2255) return;
  f.year = static_cast<std::uint8_t>(year - 2000);
  f.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
  f.day = static_cast<std::uint8_t>(tm.tm_mday);
  f.hour = static_cast<std::uint8_t>(tm.tm_hour);
  f.minute = static_cast<std::uint8_t>(tm.tm_min);
  f.second = static_cast<std::uint8_t>(tm.tm_sec);
}

GpsFix ToRecord(const TrackFix& t) {
  GpsFix f;
  if (t.position) {
    f.latitude = DegreesToStored(t.position->latitude);
    f.longitude = DegreesToStored(t.position->longitude);
  }
  // The bound keeps lround's result inside int32 before the cast; larger or non-finite altitudes
  // are not written.
  if (t.altitudeM && std::isfinite(*t.altitudeM) && std::fabs(*t.altitudeM) < 2e9)
    f.altitude = static_cast<std::int32_t>(std::lround(*t.altitudeM));
  // m/s times 3.6 gives km/h, rounded and capped at 65535 for the 16-bit field (10 m/s gives 36).
  // Zero, negative or non-finite speeds leave the field unset.
  if (t.speedMps && std::isfinite(*t.speedMps) && *t.speedMps > 0)
    f.speed = static_cast<std::uint16_t>(std::min(std::lround(*t.speedMps * 3.6), 65535L));
  if (t.headingDeg && std::isfinite(*t.headingDeg)) {
    // The heading is brought into [0, 360) and stored in 2-degree steps: -90 becomes 270 and then
    // 135. Near 360, lround can reach 180 (359.5 / 2 rounds to 180), and % 180 wraps that to 0.
    double h = std::fmod(*t.headingDeg, 360.0);
    if (h < 0) h += 360.0;
    f.heading = static_cast<std::uint8_t>(std::lround(h / 2.0) % 180);
  }
  SetTime(f, t.time);
  // The record keeps only valid or not, so any state other than kNone is written as 1.
  f.status = t.state != FixState::kNone ? 1 : 0;
  return f;
}

// Rounds v x perG to a whole count and clamps it to Int's range; NaN and infinities give 0.
// Example: int8 at 16 per G (range 8) turns 9 G into 144, clamped to 127.
template <typename Int>
Int Quantize(double v, double perG) {
  if (!std::isfinite(v)) return 0;
  const double c = std::round(v * perG);
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  return static_cast<Int>(std::clamp(c, lo, hi));
}

// Falls back to 8 G, the same default CameraRangeG uses, so a range of 0 never divides below.
double UsableRange(double rangeG) { return rangeG > 0 && std::isfinite(rangeG) ? rangeG : 8.0; }

}  // namespace

double CameraRangeG(const MediaInfo& info) {
  return info.gsensorAttr[1] != 0 ? info.gsensorAttr[1] : 8.0;
}

TrackFix CameraFixToTrack(const GpsFix& fix, double offsetMs) {
  TrackFix t;
  t.offsetMs = offsetMs;
  double latitude = fix.latitude, longitude = fix.longitude;
  if (ConvertFixPair(latitude, longitude)) t.position = GeoPosition{latitude, longitude};
  t.altitudeM = fix.altitude;
  t.speedMps = fix.speed / 3.6;
  t.headingDeg = std::fmod(fix.HeadingDegrees(), 360.0);
  t.state = fix.IsValid() ? FixState::kValid : FixState::kNone;
  // Year 0 is the record's "no time". The fields are read as UTC only to get a wall-clock number,
  // which is kept as a Local clock; a negative result leaves the time unset.
  if (fix.year != 0) {
    const CalendarTime wall =
        UtcFromFields(2000 + fix.year, fix.month, fix.day, fix.hour, fix.minute, fix.second);
    if (wall >= 0) t.time = TrackClock::Local(wall * 1000);
  }
  return t;
}

MotionSample CameraSampleToTrack(const GSensorSample& s, double rangeG, double offsetMs) {
  // +128 counts equals the full range, so at 8 G one count is 1/16 G and -128 is -8 G.
  const double k = UsableRange(rangeG) / 128.0;
  return {offsetMs, s.x * k, s.y * k, s.z * k};
}

MotionSample CameraWideSampleToTrack(const GSensorWideSample& s, double rangeG, double offsetMs) {
  // The wide form has kStepsPerCount finer steps for each three-byte count, so the scale is
  // divided by that factor as well.
  const double k = UsableRange(rangeG) / 128.0 / GSensorWideSample::kStepsPerCount;
  return {offsetMs, s.x * k, s.y * k, s.z * k};
}

TrackFix DecodeCameraFix(const std::uint8_t* record, double offsetMs) {
  return CameraFixToTrack(GpsFix::Decode(record), offsetMs);
}

MotionSample DecodeCameraSample(const std::uint8_t* record, double rangeG, double offsetMs) {
  return CameraSampleToTrack(GSensorSample::Decode(record), rangeG, offsetMs);
}

MotionSample DecodeCameraWideSample(const std::uint8_t* record, double rangeG, double offsetMs) {
  return CameraWideSampleToTrack(GSensorWideSample::Decode(record), rangeG, offsetMs);
}

std::array<std::uint8_t, GpsFix::kFileSize> EncodeCameraFix(const TrackFix& fix) {
  std::array<std::uint8_t, GpsFix::kFileSize> bytes{};
  ToRecord(fix).Encode(bytes.data());
  return bytes;
}

std::array<std::uint8_t, GSensorSample::kFileSize> EncodeCameraSample(const MotionSample& s,
                                                                      double rangeG) {
  const double perG = 128.0 / UsableRange(rangeG);
  return {static_cast<std::uint8_t>(Quantize<std::int8_t>(s.x, perG)),
          static_cast<std::uint8_t>(Quantize<std::int8_t>(s.y, perG)),
          static_cast<std::uint8_t>(Quantize<std::int8_t>(s.z, perG))};
}

std::array<std::uint8_t, GSensorWideSample::kFileSize> EncodeCameraWideSample(const MotionSample& s,
                                                                              double rangeG) {
  // The inverse of the wide decoder's scale, so encoding and then decoding returns the value to
  // within one step.
  const double perG = 128.0 / UsableRange(rangeG) * GSensorWideSample::kStepsPerCount;
  std::array<std::uint8_t, GSensorWideSample::kFileSize> bytes{};
  const std::int32_t v[3] = {Quantize<std::int32_t>(s.x, perG), Quantize<std::int32_t>(s.y, perG),
                             Quantize<std::int32_t>(s.z, perG)};
  // Each axis takes four bytes, least significant first, in x, y, z order. The cast to uint32
  // writes negative counts in two's complement.
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t i = 0; i < 4; ++i)
      bytes[a * 4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v[a]) >> (8 * i));
  return bytes;
}

// Passes offsetMs through, because the record itself holds no offset.
TrackFix StoredCameraFix(const TrackFix& fix) {
  return DecodeCameraFix(EncodeCameraFix(fix).data(), fix.offsetMs);
}

MotionSample StoredCameraSample(const MotionSample& sample, double rangeG) {
  return DecodeCameraSample(EncodeCameraSample(sample, rangeG).data(), rangeG, sample.offsetMs);
}

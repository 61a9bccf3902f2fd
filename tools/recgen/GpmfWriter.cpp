/*
 * Builds GoPro-style GPMF metadata from a GpmfRecipe, as one payload per group of fixes and as a
 * whole movie with one `gpmd` track. Klv and Nest emit each 4-byte-aligned key/type/size/repeat
 * item, and the stream builders combine them. MakeGpmfPayloads cuts the fixes into groups and
 * wraps a camera device around the GPS and accelerometer streams. In Karma mode it appends a
 * second device in place of the camera's GPS stream. MakeGpmfMovie gives each payload one second
 * in a MovieBuilder metadata track.
 */
#include <cmath>
#include <cstdio>
#include <ctime>

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/MovieBuilder.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/OtherCameras.h"

namespace recgen {

namespace {

// One KLV item, padded to 32 bits.
Bytes Klv(const char key[5], char type, std::uint8_t structSize, std::uint16_t repeat,
          const Bytes& data) {
  // The header is the 4-character key, the type, the size of one structure and a 16-bit big-endian
  // repeat count; `repeat` counts structures, not bytes.
  Bytes b;
  PutCode(b, key);
  b.push_back(static_cast<std::uint8_t>(type));
  b.push_back(structSize);
  PutBe(b, repeat, 2);
  Append(b, data);
  // Only the data is padded: 7 bytes get 1 zero, 8 bytes get none, so every item stays a multiple
  // of 4 bytes long.
  PutZeros(b, (4 - data.size() % 4) % 4);
  return b;
}

Bytes Nest(const char key[5], const Bytes& inside) {
  Bytes b;
  PutCode(b, key);
  b.push_back(0);
  b.push_back(4);
  // A nest has type 0 and structure size 4, so its repeat is the payload length in 32-bit words;
  // the Klv padding keeps `inside` divisible by 4.
  PutBe(b, inside.size() / 4, 2);
  Append(b, inside);
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

constexpr std::int64_t kGpsEpochMs = 946684800000;  // 2000-01-01 00:00:00 UTC

// Rounds toward minus infinity for a positive divisor: -1500 / 1000 gives -2, where plain division
// gives -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// "yymmddhhmmss.sss" of a UTC time.
std::string GpsuText(std::int64_t utcMs) {
  // Flooring keeps times before 1970 correct: -500 ms becomes second -1 plus 500 ms, not second 0
  // minus 500.
  const std::time_t t = static_cast<std::time_t>(FloorDiv(utcMs, 1000));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // The result is 16 characters, which matches the GPSU structure size of 16.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d.%03d", tm.tm_year % 100, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(utcMs - FloorDiv(utcMs, 1000) * 1000));
  return buf;
}

std::int32_t Scaled(double v, double scale) {
  // Rounds to the nearest integer, e.g. latitude 22.5 at scale 1e7 becomes 225000000.
  return static_cast<std::int32_t>(std::lround(v * scale));
}

// A fix with a missing position, altitude or speed writes 0 for that value.
bool Good(const TrackFix& f) { return f.state != FixState::kNone; }
double Lat(const TrackFix& f) { return f.position ? f.position->latitude : 0; }
double Lon(const TrackFix& f) { return f.position ? f.position->longitude : 0; }
double Alt(const TrackFix& f) { return f.altitudeM.value_or(0); }
double Speed(const TrackFix& f) { return f.speedMps.value_or(0); }

Bytes GpsStream(const GpmfRecipe& recipe, std::size_t first, std::size_t count) {
  Bytes s = Klv("STNM", 'c', 1, 7, Text("GPS RAW"));
  if (recipe.gps9) {
    Append(s, Klv("TYPE", 'c', 1, 9, Text("lllllllSS")));
    Bytes scal;
    // There are nine divisors, one per TYPE field; speed appears twice, at scales 1000 and 100.
    for (std::int32_t v : {10000000, 10000000, 1000, 1000, 100, 1, 1000, 100, 1}) PutBe(scal, v, 4);
    Append(s, Klv("SCAL", 'l', 4, 9, scal));
    Bytes data;
    for (std::size_t i = first; i < first + count; ++i) {
      const TrackFix& f = recipe.fixes[i];
      // The time is split into whole days since 2000 and milliseconds within the day: 86401000 ms
      // after the epoch gives day 1, 1000 ms.
      const std::int64_t sinceEpoch = f.time.ms - kGpsEpochMs;
      for (std::int32_t v :
           {Scaled(Lat(f), 1e7), Scaled(Lon(f), 1e7), Scaled(Alt(f), 1000), Scaled(Speed(f), 1000),
            Scaled(Speed(f), 100), static_cast<std::int32_t>(FloorDiv(sinceEpoch, 86400000)),
            static_cast<std::int32_t>(sinceEpoch - FloorDiv(sinceEpoch, 86400000) * 86400000)})
        PutBe(data, static_cast<std::uint32_t>(v), 4);
      // The two 16-bit fields close each 32-byte structure: seven int32 values plus two uint16
      // values. The first is a fixed 150, the second is 3 for a fix with a state and 0 otherwise.
      PutBe(data, 150, 2);
      PutBe(data, Good(f) ? 3 : 0, 2);
    }
    Append(s, Klv("GPS9", '?', 32, static_cast<std::uint16_t>(count), data));
    return s;
  }
  Bytes fix;
  // The older layout has one GPSF, GPSU and GPSP per payload, all taken from the payload's first
  // fix; the fix value is recipe.fix when that fix is good.
  PutBe(fix, static_cast<std::uint32_t>(Good(recipe.fixes[first]) ? recipe.fix : 0), 4);
  Append(s, Klv("GPSF", 'L', 4, 1, fix));
  Append(s, Klv("GPSU", 'U', 16, 1, Text(GpsuText(recipe.fixes[first].time.ms))));
  Bytes dop;
  PutBe(dop, 150, 2);
  Append(s, Klv("GPSP", 'S', 2, 1, dop));
  Bytes scal;
  for (std::int32_t v : {10000000, 10000000, 1000, 1000, 100}) PutBe(scal, v, 4);
  Append(s, Klv("SCAL", 'l', 4, 5, scal));
  Bytes data;
  for (std::size_t i = first; i < first + count; ++i) {
    const TrackFix& f = recipe.fixes[i];
    for (std::int32_t v : {Scaled(Lat(f), 1e7), Scaled(Lon(f), 1e7), Scaled(Alt(f), 1000),
                           Scaled(Speed(f), 1000), Scaled(Speed(f), 100)})
      PutBe(data, static_cast<std::uint32_t>(v), 4);
  }
  // Each structure is 20 bytes, five int32 values in SCAL order.
  Append(s, Klv("GPS5", 'l', 20, static_cast<std::uint16_t>(count), data));
  return s;
}

// The drone's clock starts ten minutes before the first fix.
double DroneSeconds(const GpmfRecipe& recipe, std::int64_t utcMs) {
  // Requires a non-empty fix list; MakeGpmfPayloads only calls it when there is at least one fix.
  return static_cast<double>(utcMs - recipe.fixes.front().time.ms) / 1000.0 + 600;
}

Bytes KarmaDevice(const GpmfRecipe& recipe, std::size_t first, std::size_t count) {
  Bytes gps = Klv("STNM", 'c', 1, 12, Text("GPS position"));
  Append(gps, Klv("TYPE", 'c', 1, 9, Text("LllllsssS")));
  Bytes scal;
  for (std::int32_t v : {1000, 10000000, 10000000, 1000, 1000, 100, 100, 100, 100})
    PutBe(scal, v, 4);
  Append(gps, Klv("SCAL", 'l', 4, 9, scal));
  Bytes data;
  for (std::size_t i = first; i < first + count; ++i) {
    const TrackFix& f = recipe.fixes[i];
    const double heading = f.headingDeg.value_or(0);
    // `h` is the heading in radians, used below to split the speed into two components.
    const double h = heading * 3.14159265358979323846 / 180, v = Speed(f);
    // Each fix a quarter second after its time.
    PutBe(data,
          static_cast<std::uint32_t>(std::lround((DroneSeconds(recipe, f.time.ms) + 0.25) * 1000)),
          4);
    // The fourth value is the altitude less 20 metres.
    for (std::int32_t x : {Scaled(Lat(f), 1e7), Scaled(Lon(f), 1e7), Scaled(Alt(f), 1000),
                           Scaled(Alt(f) - 20, 1000)})
      PutBe(data, static_cast<std::uint32_t>(x), 4);
    // The negative int16 values reach the uint16 cast as their two's-complement bits.
    for (std::int32_t x :
         {Scaled(v * std::cos(h), 100), Scaled(v * std::sin(h), 100), 0, Scaled(heading, 100)})
      PutBe(data, static_cast<std::uint16_t>(x), 2);
  }
  // Each GLPI structure is 28 bytes: one uint32 time, four int32 values and four 16-bit values.
  Append(gps, Klv("GLPI", '?', 28, static_cast<std::uint16_t>(count), data));
  // The drone's clock in microseconds beside UTC in milliseconds.
  Bytes clock = Klv("STNM", 'c', 1, 11, Text("System time"));
  Append(clock, Klv("TYPE", 'c', 1, 2, Text("JJ")));
  Bytes clockScale;
  for (std::int32_t v : {1000000, 1000}) PutBe(clockScale, v, 4);
  Append(clock, Klv("SCAL", 'l', 4, 2, clockScale));
  Bytes pair;
  // The payload's first fix is written as drone microseconds and then UTC milliseconds, 16 bytes
  // in all: 2 s after the route's first fix this gives 602000000.
  PutBe(pair,
        static_cast<std::uint64_t>(
            std::llround(DroneSeconds(recipe, recipe.fixes[first].time.ms) * 1e6)),
        8);
  PutBe(pair, static_cast<std::uint64_t>(recipe.fixes[first].time.ms), 8);
  Append(clock, Klv("SYST", '?', 16, 1, pair));
  // Device ID 2 keeps the Karma device apart from the camera device, which is ID 1.
  Bytes devc = Klv("DVID", 'L', 4, 1, Bytes{0, 0, 0, 2});
  Append(devc, Klv("DVNM", 'c', 1, 16, Text("GoPro Karma v1.0")));
  Append(devc, Nest("STRM", gps));
  Append(devc, Nest("STRM", clock));
  return Nest("DEVC", devc);
}

Bytes AccelStream(const std::vector<std::array<double, 3>>& accel, int scale, std::size_t first,
                  std::size_t count) {
  Bytes s = Klv("STNM", 'c', 1, 13, Text("Accelerometer"));
  // The 4-byte units text ends in byte 0xB2.
  Append(s, Klv("SIUN", 'c', 4, 1, Bytes{'m', '/', 's', 0xB2}));
  Bytes scal;
  PutBe(scal, static_cast<std::uint32_t>(scale), 2);
  Append(s, Klv("SCAL", 's', 2, 1, scal));
  Bytes data;
  // Each axis is rounded after scaling and stored as 16 bits, so one ACCL structure is 6 bytes.
  for (std::size_t i = first; i < first + count; ++i)
    for (double v : accel[i]) PutBe(data, static_cast<std::uint16_t>(std::lround(v * scale)), 2);
  Append(s, Klv("ACCL", 's', 6, static_cast<std::uint16_t>(count), data));
  return s;
}

}  // namespace

// Fixes with an unknown time are left as they are.
std::vector<TrackFix> InUtc(std::vector<TrackFix> route) {
  for (TrackFix& f : route)
    if (f.time.Known()) f.time = TrackClock::Utc(f.time.ms);
  return route;
}

std::vector<Bytes> MakeGpmfPayloads(const GpmfRecipe& recipe) {
  // A non-positive group size falls back to one fix per payload.
  const std::size_t per = recipe.fixesPerPayload > 0 ? recipe.fixesPerPayload : 1;
  // The fix count divided by the group size, rounded up: 10 fixes at 4 per payload give 3 payloads
  // of 4, 4 and 2. With no fixes there are no payloads.
  const std::size_t payloads = (recipe.fixes.size() + per - 1) / per;
  // Accelerometer samples are split evenly and rounded down, and the remainder is never written:
  // 100 samples over 3 payloads give 33 each.
  const std::size_t accelPer = payloads ? recipe.accel.size() / payloads : 0;
  std::vector<Bytes> samples;
  for (std::size_t p = 0; p < payloads; ++p) {
    const std::size_t first = p * per;
    const std::size_t count = std::min(per, recipe.fixes.size() - first);
    Bytes devc = Klv("DVID", 'L', 4, 1, Bytes{0, 0, 0, 1});
    Append(devc, Klv("DVNM", 'c', 1, 6, Text("Camera")));
    // In Karma mode the GPS data lives only in the separate Karma device appended below.
    if (!recipe.karma) Append(devc, Nest("STRM", GpsStream(recipe, first, count)));
    if (accelPer)
      Append(devc,
             Nest("STRM", AccelStream(recipe.accel, recipe.accelScale, p * accelPer, accelPer)));
    Bytes payload = Nest("DEVC", devc);
    if (recipe.karma) Append(payload, KarmaDevice(recipe, first, count));
    samples.push_back(payload);
  }
  return samples;
}

Bytes MakeGpmfMovie(const GpmfRecipe& recipe) {
  const std::vector<Bytes> samples = MakeGpmfPayloads(recipe);
  const std::size_t payloads = samples.size();

  // The builder already holds the empty picture track at index 0, so this `meta` track is index 1.
  MovieBuilder movie("mp41");
  Bytes entry;
  // The gpmd entry's body is four zero bytes.
  PutZeros(entry, 4);
  const std::size_t track = movie.AddTrack("meta", SampleEntry("gpmd", entry));
  // Every payload lasts 1000 ms.
  for (const Bytes& s : samples) movie.AddSample(track, s, 1000);
  // A creation time of 0 leaves mvhd's creation time unset.
  return movie.Finish(static_cast<std::uint32_t>(payloads * 1000), 0);
}

}  // namespace recgen

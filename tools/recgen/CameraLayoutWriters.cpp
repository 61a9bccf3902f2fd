/*
 * Builds synthetic movies that carry telemetry in other cameras' layouts, with one writer per
 * layout. Each writer turns PlainFix routes (made by PlainOf and PlainRoute) into that layout's
 * records and adds one 1500-byte video sample per fix to a MovieBuilder. It then attaches the
 * records as a top-level box, a moov child, metadata samples or a RIFF trailer, and ends with
 * Finish, given one second per fix and a creation time. AccelOf shares a flat list of readings out
 * among the fixes for the layouts that interleave readings with each fix.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/CameraLayouts.h"
#include "tools/recgen/LayoutPoke.h"
#include "tools/recgen/MovieBuilder.h"

namespace recgen {

namespace {

// One second of movie per fix: 12 fixes give 12000 ms.
std::uint32_t DurationMs(const std::vector<PlainFix>& fixes) {
  return static_cast<std::uint32_t>(fixes.size() * 1000);
}

std::int64_t FirstUtc(const std::vector<PlainFix>& fixes) {
  return fixes.empty() ? 0 : fixes.front().utc;
}

std::int32_t Round32(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// The accelerations that belong to fix `i` of `fixes` when `accel` spreads
// evenly over them.
std::vector<Accel> AccelOf(const std::vector<Accel>& accel, std::size_t fixes, std::size_t i) {
  if (fixes == 0 || accel.empty()) return {};
  // Each fix gets accel.size() / fixes readings, and at least one; any remainder is never handed
  // out. With 10 readings over 3 fixes, fix 2 gets readings 6 to 8 and reading 9 is dropped.
  const std::size_t per = std::max<std::size_t>(1, accel.size() / fixes);
  std::vector<Accel> out;
  for (std::size_t k = i * per; k < (i + 1) * per && k < accel.size(); ++k) out.push_back(accel[k]);
  return out;
}

std::string Stamp(const DateTime& t) {
  char buf[16];
  // Fourteen digits, YYYYMMDDhhmmss, which fit the 16-byte buffer with its terminator when the
  // year has four digits.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

PlainFix PlainOf(const TrackFix& fix) {
  PlainFix p;
  if (fix.position) {
    p.latitude = fix.position->latitude;
    p.longitude = fix.position->longitude;
  }
  p.altitude = fix.altitudeM.value_or(0);
  p.speedKmh = fix.SpeedKmh();
  p.headingDeg = fix.headingDeg.value_or(0);
  // A route's wall clock is written as UTC, in whole seconds.
  p.utc = fix.time.ms / 1000 - (fix.time.ms % 1000 < 0 ? 1 : 0);
  p.valid = fix.Valid();
  return p;
}

std::vector<PlainFix> PlainRoute(const std::vector<TrackFix>& route) {
  std::vector<PlainFix> out;
  out.reserve(route.size());
  for (const TrackFix& f : route) out.push_back(PlainOf(f));
  return out;
}

Bytes MakeGps0Movie(const Gps0Recipe& recipe) {
  MovieBuilder movie(recipe.mp4Brand ? "mp42" : "qt  ");
  for (std::size_t i = 0; i < recipe.fixes.size(); ++i) movie.AddVideoSample(1500);
  Bytes gps;
  for (std::size_t i = 0; i < recipe.fixes.size(); ++i) {
    const PlainFix& f = recipe.fixes[i];
    if (recipe.xorText) {
      // XOR text records take this fix's share of gsen, as AccelOf splits it.
      Bytes record = XorTextBytes(f, AccelOf(recipe.gsen, recipe.fixes.size(), i), false, 311);
      record[0] = record[1] = 0;  // stored plain, as the record's own start
      Append(gps, record);
      continue;
    }
    GpsFix g;
    g.latitude = DegreesToDdmm(f.latitude);
    g.longitude = DegreesToDdmm(f.longitude);
    g.altitude = Round32(f.altitude);
    g.speed = static_cast<std::uint16_t>(std::lround(f.speedKmh));
    const DateTime t = DateTime::FromUtcSeconds(f.utc);
    g.year = static_cast<std::uint8_t>(t.year - 2000);
    g.month = static_cast<std::uint8_t>(t.month);
    g.day = static_cast<std::uint8_t>(t.day);
    g.hour = static_cast<std::uint8_t>(t.hour);
    g.minute = static_cast<std::uint8_t>(t.minute);
    g.second = static_cast<std::uint8_t>(t.second);
    // Heading is stored in 2-degree steps wrapped to 0..179: 359 degrees rounds to 180 and then
    // wraps to 0.
    g.heading = static_cast<std::uint8_t>(std::lround(f.headingDeg / 2) % 180);
    g.status = f.valid ? 1 : 0;
    Bytes record(GpsFix::kFileSize, 0);
    g.Encode(record.data());
    Append(gps, record);
  }
  movie.AddTopLevel(Box("gpsa", EncodeAttr(1, 0x20)));
  movie.AddTopLevel(Box("gps0", gps));
  // XOR text records already hold the accelerations, so gsea and gsen boxes are only written for
  // binary records.
  if (!recipe.xorText && !recipe.gsen.empty()) {
    Bytes gsen;
    for (const Accel& a : recipe.gsen)
      for (double v : a)
        gsen.push_back(static_cast<std::uint8_t>(
            static_cast<std::int8_t>(std::clamp(std::lround(v * 16), -128L, 127L))));
    movie.AddTopLevel(Box("gsea", EncodeAttr(static_cast<std::uint8_t>(recipe.gsenRate), 8)));
    movie.AddTopLevel(Box("gsen", gsen));
  }
  return movie.Finish(DurationMs(recipe.fixes), FirstUtc(recipe.fixes));
}

Bytes MakeGpsBoxMovie(const std::vector<PlainFix>& fixes, std::int64_t createdUtc) {
  MovieBuilder movie("mp42");
  Bytes gps;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const PlainFix& f = fixes[i];
    movie.AddVideoSample(1500);
    // A 36-byte little-endian record: two words of 1, the fix index as seconds since the start,
    // speed times 1000, then each hemisphere byte followed by its ddmm x 1000 coordinate at the
    // unaligned offsets 17 and 22.
    Bytes r(36, 0);
    PokeLe32(r, 0, 1);
    PokeLe32(r, 4, 1);
    PokeLe32(r, 8, static_cast<std::uint32_t>(i));
    PokeLe32(r, 12, static_cast<std::uint32_t>(std::lround(f.speedKmh * 1000)));
    r[16] = static_cast<std::uint8_t>(Ns(f));
    PokeLe32(r, 17, static_cast<std::uint32_t>(std::lround(Ddmm(f.latitude) * 1000)));
    r[21] = static_cast<std::uint8_t>(Ew(f));
    PokeLe32(r, 22, static_cast<std::uint32_t>(std::lround(Ddmm(f.longitude) * 1000)));
    Append(gps, r);
  }
  PutZeros(gps, 36);  // the end of the list
  movie.AddTopLevel(Box("GPS ", gps));
  return movie.Finish(DurationMs(fixes), createdUtc);
}

Bytes MakeKenwoodMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel,
                       int perFix) {
  MovieBuilder movie;
  std::string text = "VIDEO" + std::string(22, 'U');
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const PlainFix& f = fixes[i];
    movie.AddVideoSample(1500);
    const DateTime t = DateTime::FromUtcSeconds(f.utc);
    char record[96];
    // The record holds two 0xFE marks, then the time and the time plus one second joined by a dot,
    // then 0x03. After that come the hemisphere letters with 8- and 9-digit ddmm x 10000
    // coordinates, a signed 5-character altitude and a 3-digit speed.
    std::snprintf(record, sizeof record, "\xFE\xFE%s.%s\x03%c%08lld%c%09lld%+05ld%03ld",
                  Stamp(t).c_str(), Stamp(t.Plus(1)).c_str(), Ns(f),
                  static_cast<long long>(std::llround(Ddmm(f.latitude) * 1e4)), Ew(f),
                  static_cast<long long>(std::llround(Ddmm(f.longitude) * 1e4)),
                  std::lround(f.altitude), std::lround(f.speedKmh));
    text += record;
    // Takes up to perFix readings for fix i, starting at i * perFix, and stops when the readings
    // run out.
    for (int k = 0; k < perFix; ++k) {
      const std::size_t n = i * perFix + k;
      if (n >= accel.size()) break;
      char triple[48];
      // Each axis is written in signed 1/1000 g, at least four characters wide: 0.25 g writes
      // +250, and 1.5 g widens to +1500.
      std::snprintf(triple, sizeof triple, "%+04ld%+04ld%+04ld", std::lround(accel[n][0] * 1000),
                    std::lround(accel[n][1] * 1000), std::lround(accel[n][2] * 1000));
      text += triple;
    }
  }
  movie.AddTopLevel(Box("udta", Text(text)));
  return movie.Finish(DurationMs(fixes), FirstUtc(fixes));
}

Bytes MakeRiffTrailerMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel) {
  MovieBuilder movie;
  for (std::size_t i = 0; i < fixes.size(); ++i) movie.AddVideoSample(1500);
  Bytes gps;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const PlainFix& f = fixes[i];
    const DateTime t = DateTime::FromUtcSeconds(f.utc);
    // A 40-byte AITG record: ddmm coordinates as doubles and speed in knots (100 km/h gives 54).
    // It also holds the year counted from 1900 and the heading in 2-degree steps. The hemisphere
    // bytes are 2 for south or west and 1 otherwise, and the milliseconds since the start sit at
    // 0x24.
    Bytes r(0x28, 0);
    std::memcpy(r.data(), "AITG", 4);
    PokeDouble(r, 4, Ddmm(f.latitude));
    PokeDouble(r, 12, Ddmm(f.longitude));
    PokeLe32(r, 0x14, 0x0000FFFF);
    PokeLe16(r, 0x18, static_cast<std::uint16_t>(std::lround(f.speedKmh / 1.852)));
    const int fields[6] = {t.year - 1900, t.month, t.day, t.hour, t.minute, t.second};
    for (int k = 0; k < 6; ++k) r[0x1A + k] = static_cast<std::uint8_t>(fields[k]);
    r[0x20] = static_cast<std::uint8_t>(std::lround(f.headingDeg / 2) % 180);
    r[0x21] = f.latitude < 0 ? 2 : 1;
    r[0x22] = f.longitude < 0 ? 2 : 1;
    r[0x23] = 0x40;
    PokeLe32(r, 0x24, static_cast<std::uint32_t>(i * 1000));
    Append(gps, r);
  }
  PutZeros(gps, 4);  // a short tail after the records, as cameras leave one
  Bytes gsen;
  for (std::size_t i = 0; i < accel.size(); ++i) {
    Bytes r(0x0C, 0);
    std::memcpy(r.data(), "AITS", 4);
    for (int k = 0; k < 3; ++k)
      r[4 + k] = static_cast<std::uint8_t>(
          static_cast<std::int8_t>(std::clamp(std::lround(accel[i][k] * 24), -128L, 127L)));
    r[7] = 0xFF;
    // Spreads the reading times evenly over the movie: with 3 fixes and 6 readings, reading 3
    // falls at 3 * 3000 / 6 = 1500 ms.
    PokeLe32(r, 8,
             static_cast<std::uint32_t>(i * fixes.size() * 1000 /
                                        std::max<std::size_t>(1, accel.size())));
    Append(gsen, r);
  }
  PutZeros(gsen, 4);
  // The chunks follow the movie in the order gpsa, gps0, gsen, gsea, and gsea is 20 zero bytes.
  Bytes trailer = Chunk("gpsa", Bytes{0x01, 0x20, 0x00, 0x00, 0x08, 0x03, 0x02, 0x08});
  Append(trailer, Chunk("gps0", gps));
  Append(trailer, Chunk("gsen", gsen));
  Append(trailer, Chunk("gsea", Bytes(20, 0)));
  movie.SetTrailer(trailer);
  return movie.Finish(DurationMs(fixes), FirstUtc(fixes));
}

Bytes MakeTomTomMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel,
                      const std::vector<Accel>& gyro) {
  MovieBuilder movie("mp42");
  // The TTAD payload starts with 76 zero bytes; after that, every record follows a timecode made
  // of 0xFF and little-endian milliseconds.
  Bytes ttad(76, 0);
  auto timecode = [&](std::uint32_t ms) {
    ttad.push_back(0xFF);
    PutLe(ttad, ms, 4);
  };
  auto triple = [&](std::uint8_t type, const Accel& a) {
    ttad.push_back(type);
    for (double v : a) PutLe(ttad, static_cast<std::uint32_t>(Round32(v * 1000)), 4);
  };
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const PlainFix& f = fixes[i];
    movie.AddVideoSample(1500);
    timecode(static_cast<std::uint32_t>(i * 1000));
    Bytes gps(93, 0);
    gps[0] = 5;
    // A 93-byte GPS record of type 5: UTC seconds plus 0.999 as a double, speed in metres per
    // second, then altitude, latitude, longitude and heading as doubles.
    PokeDouble(gps, 1, static_cast<double>(f.utc) + 0.999);
    PokeLe32(gps, 1 + 8, 3);
    PokeDouble(gps, 1 + 0x0C, f.speedKmh / 3.6);
    PokeDouble(gps, 1 + 0x14, f.altitude);
    PokeDouble(gps, 1 + 0x1C, f.latitude);
    PokeDouble(gps, 1 + 0x24, f.longitude);
    PokeDouble(gps, 1 + 0x30, f.headingDeg);
    PokeLe16(gps, 1 + 0x58, 5);
    Append(ttad, gps);
    const std::vector<Accel> a = AccelOf(accel, fixes.size(), i),
                             g = AccelOf(gyro, fixes.size(), i);
    for (std::size_t k = 0; k < std::max(a.size(), g.size()); ++k) {
      // Readings are spread evenly within the fix's second: with 4 of them, reading 1 falls at
      // i*1000 + 250 ms. When both lists are empty the loop never runs, so nothing divides by
      // zero.
      timecode(static_cast<std::uint32_t>(i * 1000 + k * 1000 / std::max(a.size(), g.size())));
      if (k < a.size()) triple(3, a[k]);
      if (k < g.size()) triple(0, g[k]);
    }
  }
  movie.AddMovieChild(Box("udta", Box("TTMD", Box("TTAD", ttad))));
  return movie.Finish(DurationMs(fixes), FirstUtc(fixes));
}

Bytes MakeGarminMovie(const std::vector<PlainFix>& fixes) {
  static constexpr std::uint8_t kUuid[16] = {0x9B, 0x63, 0x0F, 0x8D, 0x63, 0x74, 0x40, 0xEC,
                                             0x82, 0x04, 0xBC, 0x5F, 0xF5, 0x09, 0x17, 0x28};
  MovieBuilder movie("mp42");
  Bytes payload(std::begin(kUuid), std::end(kUuid));
  PutZeros(payload, 17);
  for (const PlainFix& f : fixes) {
    movie.AddVideoSample(1500);
    // Unix seconds shifted by kQuickTimeEpochOffset, of which the low 32 bits are kept.
    PutBe(payload, static_cast<std::uint64_t>(f.utc + kQuickTimeEpochOffset), 4);
    PutBe(payload, static_cast<std::uint64_t>(std::lround(f.speedKmh / 1.609344)), 2);
    PutZeros(payload, 6);
    // 2^31 steps per 180 degrees: 90 degrees gives 1073741824.
    PutBe(payload, static_cast<std::uint32_t>(Round32(f.latitude / 180.0 * 2147483648.0)), 4);
    PutBe(payload, static_cast<std::uint32_t>(Round32(f.longitude / 180.0 * 2147483648.0)), 4);
  }
  movie.AddMovieChild(Box("uuid", payload));
  return movie.Finish(DurationMs(fixes), FirstUtc(fixes));
}

Bytes MakeFmasMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel) {
  MovieBuilder movie("mp42");
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const PlainFix& f = fixes[i];
    movie.AddVideoSample(1500);
    // A 160-byte sample with fixed offsets: the year is a little-endian 16-bit value at 96, and
    // month through second are bytes starting at 98.
    Bytes s(160, 0);
    std::memcpy(s.data(), "FMAS", 4);
    std::memcpy(s.data() + 0x48, "OFNIMMASSAMM", 12);
    PokeLe32(s, 0x54, 1);
    const DateTime t = DateTime::FromUtcSeconds(f.utc);
    PokeLe16(s, 96, static_cast<std::uint16_t>(t.year));
    const int fields[5] = {t.month, t.day, t.hour, t.minute, t.second};
    for (int k = 0; k < 5; ++k) s[98 + k] = static_cast<std::uint8_t>(fields[k]);
    // Acceleration is taken by index, one reading per fix, without AccelOf; fixes beyond the last
    // reading leave the floats at zero.
    if (i < accel.size())
      for (int k = 0; k < 3; ++k) PokeFloat(s, 108 + 4 * k, static_cast<float>(accel[i][k]));
    s[120] = f.valid ? 'A' : 'V';
    s[121] = static_cast<std::uint8_t>(Ew(f));
    s[122] = static_cast<std::uint8_t>(Ns(f));
    // Degrees, whole minutes and 1/6000 minutes of each coordinate.
    auto put = [&](std::size_t at, std::size_t fractionAt, double degrees) {
      // The sign is dropped here and carried by the E/W and N/S bytes. For example, 51.5083
      // degrees gives 51, then 30 whole minutes, then 0.498 x 6000 = 2988.
      const double a = std::fabs(degrees), minutes = (a - std::floor(a)) * 60;
      s[at] = static_cast<std::uint8_t>(std::floor(a));
      s[at + 1] = static_cast<std::uint8_t>(std::floor(minutes));
      PokeLe16(s, fractionAt,
               static_cast<std::uint16_t>(std::floor((minutes - std::floor(minutes)) * 6000)));
    };
    // Longitude comes first, at 123 with its fraction at 126, then latitude at 128 with its
    // fraction at 130.
    put(123, 126, f.longitude);
    put(128, 130, f.latitude);
    PokeLe16(s, 132, static_cast<std::uint16_t>(std::lround(f.speedKmh / 1.609344)));
    PokeLe16(s, 134, static_cast<std::uint16_t>(std::lround(f.headingDeg)));
    movie.AddMetaSample(s);
  }
  return movie.Finish(DurationMs(fixes), FirstUtc(fixes));
}

Bytes MakeFly360Movie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel,
                      const std::vector<Accel>& gyro) {
  static constexpr std::uint8_t kUuid[16] = {0xEF, 0xE1, 0x58, 0x9A, 0xBB, 0x77, 0x49, 0xEF,
                                             0x80, 0x95, 0x27, 0x75, 0x9E, 0xB1, 0xDC, 0x6F};
  MovieBuilder movie("mp42");
  Bytes payload(std::begin(kUuid), std::end(kUuid));
  auto record = [&](std::uint8_t type, std::uint8_t mode, std::uint64_t us) {
    // A 32-byte record: type, mode, then big-endian microseconds at offset 2.
    Bytes r(32, 0);
    r[0] = type;
    r[1] = mode;
    PokeBe64(r, 2, us);
    return r;
  };
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const PlainFix& f = fixes[i];
    movie.AddVideoSample(1500);
    Bytes r = record(5, 16, i * 1000000ull);
    PokeFloatBe(r, 10, static_cast<float>(f.latitude));
    PokeFloatBe(r, 14, static_cast<float>(f.longitude));
    PokeFloatBe(r, 18, static_cast<float>(f.altitude));
    // Speed in centimetres per second, so 36 km/h gives 1000; heading in hundredths of a degree.
    PokeBe16(r, 22, static_cast<std::uint16_t>(std::lround(f.speedKmh / 3.6 * 100)));
    PokeBe16(r, 24, static_cast<std::uint16_t>(std::lround(f.headingDeg * 100)));
    Append(payload, r);
    const std::vector<Accel> a = AccelOf(accel, fixes.size(), i),
                             g = AccelOf(gyro, fixes.size(), i);
    for (std::size_t k = 0; k < std::max(a.size(), g.size()); ++k) {
      // Readings fall strictly inside the second: with 3 of them, they land at 250000, 500000 and
      // 750000 microseconds past its start.
      const std::uint64_t us =
          i * 1000000ull + (k + 1) * 1000000ull / (std::max(a.size(), g.size()) + 1);
      // Each step writes acceleration (type 1, mode 2) before rotation (type 2, mode 1), and skips
      // a list that has run out.
      for (int type : {1, 2}) {
        const std::vector<Accel>& v = type == 1 ? a : g;
        if (k >= v.size()) continue;
        Bytes m = record(static_cast<std::uint8_t>(type),
                         static_cast<std::uint8_t>(type == 1 ? 2 : 1), us);
        for (int c = 0; c < 3; ++c) PokeFloatBe(m, 10 + 4 * c, static_cast<float>(v[k][c]));
        Append(payload, m);
      }
    }
  }
  movie.AddTopLevel(Box("uuid", payload));
  return movie.Finish(DurationMs(fixes), FirstUtc(fixes));
}

}  // namespace recgen

/*
 * Turns TrackFix series into the byte and text layouts of several camera formats. Each public
 * writer first flattens the fixes with Plain into whole UTC seconds, km/h and degrees. It then
 * builds text with Utc and Format, or packs binary fields with PutLe, PutBe and the float helpers.
 * Movie writers put one sample per fix (CAMM: several per second) into a MovieTrackPart, or boxes
 * and a trailer into MovieParts, and hand them to MakeMovie. NMEA-based forms convert back through
 * Tracked so that MakeNmeaLog writes their sentences.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/SampleTrackCameras.h"

namespace recgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Standard gravity in m/s². Layouts that store acceleration in m/s² multiply g values by this.
constexpr double kG = 9.80665;
// Unix seconds at the GPS time origin. Subtracting it turns Unix seconds into GPS seconds.
constexpr std::int64_t kGpsEpoch = 315964800;

// A fix as these layouts write it: degrees, metres, km/h, degrees, whole
// UTC seconds.
struct Fix {
  double latitude = 0, longitude = 0, altitude = 0, speedKmh = 0, headingDeg = 0;
  // Whole UTC seconds, rounded down.
  std::int64_t utc = 0;
  bool valid = true;
};

Fix Plain(const TrackFix& t) {
  Fix f;
  if (t.position) {
    f.latitude = t.position->latitude;
    f.longitude = t.position->longitude;
  }
  // Missing altitude, speed or heading become 0.
  f.altitude = t.altitudeM.value_or(0);
  f.speedKmh = t.speedMps.value_or(0) * 3.6;
  f.headingDeg = t.headingDeg.value_or(0);
  // Floor division that also works for negative times: -1500 ms truncates to -1 and has a negative
  // remainder, so it becomes -2.
  f.utc = t.time.ms / 1000 - (t.time.ms % 1000 < 0 ? 1 : 0);
  f.valid = t.state != FixState::kNone;
  return f;
}

std::vector<Fix> Plain(const std::vector<TrackFix>& route) {
  std::vector<Fix> out;
  for (const TrackFix& t : route) out.push_back(Plain(t));
  return out;
}

// Back to the track model, for the writers that share the NMEA log's.
TrackFix Tracked(const Fix& f) {
  TrackFix t;
  t.position = GeoPosition{f.latitude, f.longitude};
  t.altitudeM = f.altitude;
  t.speedMps = f.speedKmh / 3.6;
  t.headingDeg = f.headingDeg;
  // Only whole seconds survive the round trip through Fix.
  t.time = TrackClock::Utc(f.utc * 1000);
  t.state = f.valid ? FixState::kValid : FixState::kNone;
  return t;
}

std::tm Utc(std::int64_t utc) {
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  // Broken-down UTC; tm_year counts from 1900 and tm_mon from 0, which the formats below correct.
  gmtime_r(&t, &tm);
  return tm;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The printf attribute lets the compiler check each call's arguments against its format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Output longer than 511 characters is cut off.
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// "ddmm.mmmm" (or "dddmm.mmmm") of |degrees|.
std::string Ddmm(double degrees, int width) {
  const double a = std::fabs(degrees);
  const double whole = std::floor(a);
  // The sign is dropped and callers write the hemisphere letter. 12.5 with width 2 gives "12" and
  // "30.0000", i.e. "1230.0000".
  return Format("%0*.0f%07.4f", width, whole, (a - whole) * 60.0);
}

// The RMC sentence of a fix with its checksum, no line end.
std::string RmcSentence(const Fix& f) {
  const std::string log = MakeNmeaLog({Tracked(f)});
  // Keeps the text before the first CR. If there is none, find returns npos and the whole log is
  // kept.
  return log.substr(0, log.find('\r'));
}

void PutFloatLe(Bytes& b, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t bits;
  // memcpy reads the float's bits without breaking aliasing rules; they are then written as 4
  // little-endian bytes.
  std::memcpy(&bits, &f, sizeof bits);
  PutLe(b, bits, 4);
}

void PutDoubleLe(Bytes& b, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutLe(b, bits, 8);
}

std::string GTags(const Fix& f, const Accel* a) {
  const std::tm t = Utc(f.utc);
  // Speed is rounded to whole km/h.
  std::string s = Format(
      "$G:%04d-%02d-%02d %02d:%02d:%02d-%c%.6f-%c%.6f-S%ld", t.tm_year + 1900, t.tm_mon + 1,
      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, f.latitude < 0 ? 'S' : 'N', std::fabs(f.latitude),
      f.longitude < 0 ? 'W' : 'E', std::fabs(f.longitude), std::lround(f.speedKmh));
  if (a)
    s += Format("$GS:%ld,%ld,%ld", std::lround((*a)[2] * 1000 + 3708),
                std::lround((*a)[0] * 1000 - 2432), std::lround((*a)[1] * 1000 - 361));
  return s;
}

std::string Mini0806(const Fix& f, const Accel* a) {
  const std::tm t = Utc(f.utc);
  // With no accel given, the sample reports a still camera: 1 g on z.
  const Accel g = a ? *a : Accel{0, 0, 1};
  // Date is day, month, two-digit year. Speed stays in km/h and the three axes are written in
  // m/s².
  return Format(
      "A,%02d%02d%02d,%02d%02d%02d.000,%s,%c,%s,%c,%05.1f,%.1fM,%+06.2f,%+06.2f,%+06.2f;\n",
      t.tm_mday, t.tm_mon + 1, t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec,
      Ddmm(f.latitude, 2).c_str(), f.latitude < 0 ? 'S' : 'N', Ddmm(f.longitude, 3).c_str(),
      f.longitude < 0 ? 'W' : 'E', f.speedKmh, f.altitude, g[0] * kG, g[1] * kG, g[2] * kG);
}

std::string Roadhawk(const Fix& f, const Accel* a) {
  static constexpr char kTable[] = "-I8XQWRVNZOYPUTA0B1C2SJ9K.L,M$D3E4F5G6H7";
  const Accel g = a ? *a : Accel{0, 0, 1};
  const std::tm t = Utc(f.utc);
  // Speed goes from km/h to knots by dividing by 1.852.
  const std::string rmc =
      Format("GPRMC,%02d%02d%02d,A,%s,%c,%s,%c,%05.1f,%.2f,%02d%02d%02d,002.1,A", t.tm_hour,
             t.tm_min, t.tm_sec, Ddmm(f.latitude, 2).c_str(), f.latitude < 0 ? 'S' : 'N',
             Ddmm(f.longitude, 3).c_str(), f.longitude < 0 ? 'W' : 'E', f.speedKmh / 1.852,
             f.headingDeg, t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
  const std::string clear = Format("X%09.4fY%09.4fZ%09.4fG%09.4f$", g[0], g[1], g[2],
                                   std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2])) +
                            rmc;
  std::string coded;
  // Each cleartext character is replaced by its index in kTable plus 43.
  for (char c : clear) coded.push_back(static_cast<char>(std::strchr(kTable, c) - kTable + 43));
  unsigned sum = 0;
  // The checksum is the XOR of the RMC text alone, without the accel prefix. It is appended
  // uncoded.
  for (char c : rmc) sum ^= static_cast<unsigned char>(c);
  return coded + Format("*%02X~", sum);
}

Bytes Eprance(const Fix& f, const Accel* a) {
  constexpr int kShift = 11;
  const Accel g = a ? *a : Accel{0, 0, 1};
  const std::string clear = Format("%ld\t%ld\t%ld\t", std::lround(g[0] * 1000),
                                   std::lround(g[1] * 1000), std::lround(g[2] * 1000)) +
                            RmcSentence(f);
  Bytes b{0};
  // A leading NUL, then each character lowered by 11 modulo 256 (65 becomes 54), then a plain LF.
  for (unsigned char c : clear) b.push_back(static_cast<std::uint8_t>((c - kShift) & 0xff));
  b.push_back('\n');
  return b;
}

Bytes MaskedA12(const Fix& f) {
  // Fields sit at fixed offsets in a zeroed 300-byte buffer. Time takes 8..21, latitude 38..46,
  // longitude 47..56, altitude 57..61 and speed 62..64.
  Bytes clear(300, 0);
  const std::uint8_t head[8] = {0xAA, 0xAA, 'X', 'K', 'Z', 'D', 0xFE, 0xFE};
  std::memcpy(clear.data(), head, sizeof head);
  const std::tm t = Utc(f.utc);
  auto put = [&](std::size_t at, const std::string& s) {
    std::memcpy(clear.data() + at, s.data(), s.size());
  };
  put(8, Format("%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec));
  auto coordinate = [](double v, int degreeDigits, char positive, char negative) {
    const double a = std::fabs(v);
    const double whole = std::floor(a);
    return Format("%c%0*.0f%06ld", v < 0 ? negative : positive, degreeDigits, whole,
                  std::lround((a - whole) * 600000));
  };
  put(38, coordinate(f.latitude, 2, 'N', 'S'));
  put(47, coordinate(f.longitude, 3, 'E', 'W'));
  put(0x39, Format("%+05ld", std::lround(f.altitude)));
  put(0x3e, Format("%03ld", std::lround(f.speedKmh)));
  // Masks every byte, so the zero filler comes out as 0xAA.
  for (std::uint8_t& c : clear) c ^= 0xAA;
  return clear;
}

Bytes GarminPndm(const Fix& f) {
  Bytes b;
  // The 20 counts exactly the bytes that follow: the code, 4 zero bytes, speed, a fixed 0x0100,
  // latitude and longitude.
  PutBe(b, 20, 2);
  PutCode(b, "PNDM");
  PutZeros(b, 4);
  // Speed goes from km/h to mph.
  PutBe(b, static_cast<std::uint64_t>(std::lround(f.speedKmh / 1.60934)), 2);
  PutBe(b, 0x0100, 2);
  // Degrees become signed 32-bit values with 180 degrees at 2^31, so 45 degrees is stored as
  // 536870912.
  PutBe(b,
        static_cast<std::uint32_t>(
            static_cast<std::int32_t>(std::lround(f.latitude * 2147483648.0 / 180))),
        4);
  PutBe(b,
        static_cast<std::uint32_t>(
            static_cast<std::int32_t>(std::lround(f.longitude * 2147483648.0 / 180))),
        4);
  return b;
}

Bytes WithLength(const std::string& s) {
  Bytes b;
  // Two-byte big-endian length, then the text with no terminator.
  PutBe(b, s.size(), 2);
  Append(b, Text(s));
  return b;
}

MovieTrackPart TextTrack(const std::string& handler, const Bytes& entry) {
  MovieTrackPart t;
  t.handler = handler;
  t.sampleEntry = entry;
  return t;
}

// Accelerations of one second (of `perSecond`) for fix i.
std::vector<Accel> Second(const std::vector<Accel>& all, std::size_t i, std::size_t seconds) {
  if (all.empty() || seconds == 0) return {};
  // per is size / seconds, rounded down. With 25 samples over 10 seconds, each second gets 2 and
  // the last 5 are never written.
  const std::size_t per = all.size() / seconds;
  return std::vector<Accel>(all.begin() + i * per, all.begin() + (i + 1) * per);
}

}  // namespace

std::string DjiSubtitle(const TrackFix& fix) {
  const Fix f = Plain(fix);
  // Longitude comes before latitude inside GPS(...). Speed is in m/s, and the camera settings and
  // distance are fixed text.
  return Format(
      "F/3.5, SS 1000, ISO 100, EV 0, GPS (%.6f, %.6f, 18), D 24.26m, H %.2fm, H.S %.2fm/s, "
      "V.S 0.00m/s \n",
      f.longitude, f.latitude, f.altitude, f.speedKmh / 3.6);
}

Bytes TextSample(TextForm form, const TrackFix& fix, const Accel* a) {
  const Fix f = Plain(fix);
  switch (form) {
    case TextForm::kNmea: return Text(MakeNmeaLog({Tracked(f)}));
    case TextForm::kThinkware:
      // substr(1) drops the sentence's leading '$'.
      return Text("gsensori,4,512,-67,-12,100;" + RmcSentence(f).substr(1) +
                  ";CAR,0,0,0,0.0,0,0,0,0,0,0,0,0");
    case TextForm::kGTags: return Text(GTags(f, a));
    case TextForm::kMini0806: return Text(Mini0806(f, a));
    case TextForm::kDji: return Text(DjiSubtitle(fix));
    case TextForm::kRoadhawk: return Text(Roadhawk(f, a));
    case TextForm::kEprance: return Eprance(f, a);
    case TextForm::kMaskedA12: return MaskedA12(f);
    case TextForm::kGarminPndm: return GarminPndm(f);
    case TextForm::kYuneec:
      return WithLength(Format("Lat:%.6f Lon:%.6f Alt:%.1f m Yaw:12.5 Pitch:0.0 Roll:0.0",
                               f.latitude, f.longitude, f.altitude));
  }
  // Reached only for a value outside the enumeration.
  return {};
}

Bytes MakeTextTrackMovie(TextForm form, const std::vector<TrackFix>& route,
                         const std::vector<Accel>& accel) {
  const std::vector<Fix> fixes = Plain(route);
  MovieParts parts;
  parts.brand = "qt  ";
  // The movie's creation time is the first fix's second, or 0 with no fixes.
  parts.creationUnix = fixes.empty() ? 0 : fixes.front().utc;
  MovieTrackPart t =
      form == TextForm::kYuneec      ? TextTrack("sbtl", SampleEntry("tx3g", Bytes(38, 0)))
      : form == TextForm::kMaskedA12 ? TextTrack("meta", SampleEntry("gpmd"))
                                     : TextTrack("text", SampleEntry("text", Bytes(43, 0)));
  for (std::size_t i = 0; i < fixes.size(); ++i)
    t.samples.push_back(TextSample(form, route[i], i < accel.size() ? &accel[i] : nullptr));
  parts.tracks.push_back(t);
  return MakeMovie(parts);
}

std::string MakeDenverLog(const std::vector<TrackFix>& route) {
  const std::vector<Fix> fixes = Plain(route);
  std::string out;
  for (const Fix& f : fixes) {
    const std::tm t = Utc(f.utc);
    auto field = [](double v, int degreeDigits) {
      const double a = std::fabs(v);
      const double whole = std::floor(a);
      return Format("%0*.0f%06ld", degreeDigits, whole, std::lround((a - whole) * 600000));
    };
    // Time is yyMMddhhmmss. Altitude is in tenths of a metre (123.4 m gives +01234), and speed and
    // heading are whole numbers.
    out += Format("%02d%02d%02d%02d%02d%02d[1][%c][%s][%c][%s][%+06ld][%03ld][%05ld][C000000]",
                  t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  f.latitude < 0 ? 'S' : 'N', field(f.latitude, 2).c_str(),
                  f.longitude < 0 ? 'W' : 'E', field(f.longitude, 3).c_str(),
                  std::lround(f.altitude * 10), std::lround(f.speedKmh), std::lround(f.headingDeg));
    // Six zero motion fields end each line.
    out += "+000+000+000+000+000+000\n";
  }
  return out;
}

Bytes MakeUdatMovie(const std::string& log, std::uint32_t durationMs) {
  MovieParts parts;
  parts.durationMs = durationMs;
  Bytes payload = Text(log);
  // Sixteen zero bytes follow the log inside the box. The box is placed after the movie box.
  PutZeros(payload, 16);
  parts.boxesAfterMovie.push_back(Box("udat", payload));
  return MakeMovie(parts);
}

Bytes MakeCammMovie(const CammRecipe& r) {
  const std::vector<Fix> fixes = Plain(r.fixes);
  MovieParts parts;
  parts.creationUnix = fixes.empty() ? 0 : fixes.front().utc;
  MovieTrackPart t = TextTrack("meta", SampleEntry("camm"));
  const std::size_t seconds = fixes.size();
  for (std::size_t i = 0; i < seconds; ++i) {
    const Fix& f = fixes[i];
    Bytes gps;
    // Every packet starts with two zero bytes, then its 2-byte type.
    PutLe(gps, 0, 2);
    if (r.gps) {
      PutLe(gps, 6, 2);
      // Time is in GPS seconds unless the recipe asks for Unix time.
      PutDoubleLe(gps, static_cast<double>(r.unixTime ? f.utc : f.utc - kGpsEpoch));
      // Fix type 3 for a valid fix, 0 otherwise.
      PutLe(gps, f.valid ? 3 : 0, 4);
      PutDoubleLe(gps, f.latitude);
      PutDoubleLe(gps, f.longitude);
      PutFloatLe(gps, f.altitude);
      PutFloatLe(gps, 3.5);
      PutFloatLe(gps, 5.0);
      const double v = f.speedKmh / 3.6, h = f.headingDeg * kPi / 180;
      // Velocity is written east, north, up. A heading of 90 puts all the speed on east.
      PutFloatLe(gps, v * std::sin(h));
      PutFloatLe(gps, v * std::cos(h));
      PutFloatLe(gps, 0);
      PutFloatLe(gps, 0.5);
    } else {
      PutLe(gps, 5, 2);
      PutDoubleLe(gps, f.latitude);
      PutDoubleLe(gps, f.longitude);
      PutDoubleLe(gps, f.altitude);
    }
    std::vector<Bytes> second{gps};
    for (const auto& [type, list] : {std::pair{3, &r.accel}, std::pair{2, &r.gyro}}) {
      for (const Accel& a : Second(*list, i, seconds)) {
        Bytes p;
        PutLe(p, 0, 2);
        PutLe(p, type, 2);
        // Acceleration goes from g to m/s², while gyro values are written as given.
        for (double v : a) PutFloatLe(p, type == 3 ? v * kG : v);
        second.push_back(p);
      }
    }
    // The packets of one second share 1000 ms, and the last one takes the remainder. Three packets
    // get 333, 333 and 334; five get 200 each.
    const std::uint32_t step = static_cast<std::uint32_t>(1000 / second.size());
    for (std::size_t k = 0; k < second.size(); ++k) {
      t.samples.push_back(second[k]);
      t.durationsMs.push_back(k + 1 == second.size()
                                  ? 1000 - step * static_cast<std::uint32_t>(second.size() - 1)
                                  : step);
    }
  }
  parts.tracks.push_back(t);
  return MakeMovie(parts);
}

Bytes MakeParrotMovie(const std::vector<TrackFix>& route) {
  const std::vector<Fix> fixes = Plain(route);
  MovieParts parts;
  MovieTrackPart t = TextTrack("meta", SampleEntry("mett"));
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const Fix& f = fixes[i];
    Bytes b;
    // Record id in the high half and its word count of 17 in the low half. The 4-byte header plus
    // 17 words make the 72-byte record.
    PutBe(b, ('P' << 24) | ('3' << 16) | 17, 4);  // id, then 17 words of record
    PutBe(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(12.5 * 65536))), 4);
    // Degrees are scaled by 2^22.
    PutBe(b,
          static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f.latitude * 4194304))),
          4);
    PutBe(b,
          static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f.longitude * 4194304))),
          4);
    // Altitude is scaled by 256 into the upper 24 bits, and the low byte holds the satellite
    // count.
    PutBe(b, (static_cast<std::uint32_t>(std::lround(f.altitude * 256)) << 8) | 12,
          4);  // 12 satellites
    const double v = f.speedKmh / 3.6, h = f.headingDeg * kPi / 180;
    // North and east speed, then 0, in signed 8.8 fixed point.
    for (double c : {v * std::cos(h), v * std::sin(h), 0.0})
      PutBe(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 256))), 2);
    PutZeros(b, 72 - b.size());
    PutBe(b, ('E' << 24) | ('1' << 16) | 2, 4);  // a time stamp of 2 words
    // Starts at 5000000 and steps by 1000000 per fix. Each sample is 84 bytes.
    PutBe(b, 5000000 + i * 1000000, 8);
    t.samples.push_back(b);
  }
  parts.tracks.push_back(t);
  return MakeMovie(parts);
}

Bytes MakeInsta360Movie(const std::vector<TrackFix>& route, const std::vector<Accel>& accel,
                        const std::vector<Accel>& gyro, bool wideMotion) {
  const std::vector<Fix> fixes = Plain(route);
  MovieParts parts;
  parts.durationMs = static_cast<std::uint32_t>(fixes.size() * 1000);
  Bytes gps;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const Fix& f = fixes[i];
    // Each GPS record is 53 bytes. Latitude and longitude are written as magnitudes followed by a
    // hemisphere letter.
    PutLe(gps, static_cast<std::uint64_t>(f.utc), 4);
    PutLe(gps, i * 1000, 4);
    PutLe(gps, 0, 2);
    gps.push_back(f.valid ? 'A' : 'V');
    PutDoubleLe(gps, std::fabs(f.latitude));
    gps.push_back(f.latitude < 0 ? 'S' : 'N');
    PutDoubleLe(gps, std::fabs(f.longitude));
    gps.push_back(f.longitude < 0 ? 'W' : 'E');
    PutDoubleLe(gps, f.speedKmh / 3.6);
    PutDoubleLe(gps, f.headingDeg);
    PutDoubleLe(gps, f.altitude);
  }
  Bytes motion;
  // Only as many samples as the shorter of accel and gyro are written.
  const std::size_t n = std::min(accel.size(), gyro.size());
  // Motion times spread over the movie's length: 10 fixes and 100 samples give 100 ms apart,
  // starting at 5000.
  const double step = n ? static_cast<double>(fixes.size()) * 1000.0 / static_cast<double>(n) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    PutLe(motion, static_cast<std::uint64_t>(std::llround(5000 + static_cast<double>(i) * step)),
          8);
    for (const Accel* v : {&accel[i], &gyro[i]})
      for (double x : *v) {
        if (wideMotion) PutDoubleLe(motion, x);
        else PutLe(motion, static_cast<std::uint64_t>(std::lround(x * 1000) + 0x8000), 2);
      }
  }
  // Records back to back, each its data then (id, length); the last
  // header opens the 78-byte tail.
  Bytes trailer = gps;
  PutLe(trailer, 0x700, 2);
  PutLe(trailer, gps.size(), 4);
  Append(trailer, motion);
  PutLe(trailer, 0x300, 2);
  PutLe(trailer, motion.size(), 4);
  PutZeros(trailer, 32);
  // The tail is 2 + 4 + 32 + 8 + 32 = 78 bytes.
  const std::size_t lengthAt = trailer.size();
  PutZeros(trailer, 8);
  Append(trailer, Text("8db42d694ccc418790edff439fe026bf"));
  // The length is written after the final text is appended, so it counts the whole trailer, itself
  // included.
  PokeLe32(trailer, lengthAt, static_cast<std::uint32_t>(trailer.size()));
  parts.trailer = trailer;
  return MakeMovie(parts);
}

std::string MakeBlackVueGps(const std::vector<TrackFix>& route, std::int64_t startMs) {
  const std::vector<Fix> fixes = Plain(route);
  std::string out;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const std::string log = MakeNmeaLog({Tracked(fixes[i])});
    // Each fix's clock is startMs plus i seconds plus 37 ms.
    const std::string clock = Format("[%lld]", static_cast<long long>(startMs + i * 1000 + 37));
    // Splits after the first LF so that both lines of the one-fix log get the clock in front.
    const std::size_t split = log.find('\n') + 1;
    out += clock + log.substr(0, split) + clock + log.substr(split);
  }
  return out;
}

Bytes MakeBlackVue3gf(const std::vector<Accel>& accel, std::uint32_t stepMs) {
  Bytes b;
  for (std::size_t i = 0; i < accel.size(); ++i) {
    PutBe(b, i * stepMs, 4);
    for (double v : accel[i])
      PutBe(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 10))), 2);
  }
  return b;
}

Bytes MakeBlackVueMovie(const std::vector<TrackFix>& route, const std::vector<Accel>& accel,
                        std::int64_t startMs, bool embedded) {
  const std::vector<Fix> fixes = Plain(route);
  MovieParts parts;
  parts.durationMs = static_cast<std::uint32_t>(fixes.size() * 1000);
  Bytes sttm;
  PutBe(sttm, static_cast<std::uint64_t>(startMs), 8);
  Bytes gps = Text(MakeBlackVueGps(route, startMs));
  PutZeros(gps, 4);
  // Spreads the accel records over the movie: 10 fixes and 100 samples give 100 ms. With no
  // samples the step defaults to 100.
  const std::uint32_t step =
      accel.empty() ? 100 : static_cast<std::uint32_t>(parts.durationMs / accel.size());
  parts.boxesBeforeMedia.push_back(
      Box("free", embedded ? Concat({Box("sttm", sttm), Box("gps ", gps),
                                     Box("3gf ", MakeBlackVue3gf(accel, step))})
                           : Box("sttm", sttm)));
  return MakeMovie(parts);
}

std::string MakeSrt(const std::vector<TrackFix>& route, bool bracketed, int zoneMinutes) {
  const std::vector<Fix> fixes = Plain(route);
  std::string out;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const Fix& f = fixes[i];
    // The wall clock is UTC plus zoneMinutes, so 120 puts it two hours ahead.
    const std::tm t = Utc(f.utc + zoneMinutes * 60);
    // Cue i runs from i to i + 1 seconds, written as minutes and seconds, and cue numbers start at
    // 1.
    out += Format("%zu\n00:%02zu:%02zu,000 --> 00:%02zu:%02zu,000\n", i + 1, i / 60, i % 60,
                  (i + 1) / 60, (i + 1) % 60);
    out += Format(
        "<font size=\"28\">SrtCnt : %zu, DiffTime : 1000ms\n%04d-%02d-%02d %02d:%02d:%02d.000\n",
        i + 1, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // The bracketed form carries a fixed relative altitude and the fix's altitude as absolute.
    out += bracketed ? Format(
                           "[iso : 100] [shutter : 1/500.0] [fnum : 2.8] [ev : 0] [latitude: %.6f] "
                           "[longitude: %.6f] [rel_alt: 1.500 abs_alt: %.3f] </font>\n",
                           f.latitude, f.longitude, f.altitude)
                     : DjiSubtitle(route[i]) + "</font>\n";
    out += "\n";
  }
  return out;
}

Bytes MakeDjiTextMovie(const std::vector<TrackFix>& route) {
  return MakeTextTrackMovie(TextForm::kDji, route);
}

std::string MakeCsvLog(const std::vector<TrackFix>& route) {
  const std::vector<Fix> fixes = Plain(route);
  std::string out = "time,lat,lon,alt,speed,course\n";
  for (const Fix& f : fixes) {
    const std::tm t = Utc(f.utc);
    // ISO time ending in Z, 7 decimals for position and 1 for altitude, speed and course.
    out += Format("%04d-%02d-%02dT%02d:%02d:%02dZ,%.7f,%.7f,%.1f,%.1f,%.1f\n", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, f.latitude, f.longitude,
                  f.altitude, f.speedKmh, f.headingDeg);
  }
  return out;
}

}  // namespace recgen

/*
 * Finds a gpmd metadata track in an MP4 movie box and decodes its GPMF payloads into fixes,
 * acceleration and rotation. FindGpmfTrack picks the track by its handler and sample description
 * and reads its sample table. ReadGpmfPayloads loads each sample and hands it to PayloadDecoder.
 * PayloadDecoder walks nested key-type-size-repeat items, keeps sticky per-level properties such
 * as scale, layout, fix and UTC, and turns GPS5, GPS9, ACCL, GYRO, GLPI and SYST items into
 * GpmfData. After every payload, TimeOwnClockFixes gives drone fixes UTC times from the clock
 * pairs gathered so far.
 */
#include "telemetry/GpmfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieBoxes.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr std::uint32_t kMaxPayload = 16u << 20;  // far beyond any real payload
// Walk's level 0 is the payload; nested items deeper than level 3 are counted as damage, not
// walked.
constexpr int kMaxDepth = 4;                      // DEVC > STRM > nested items
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr std::int64_t kGpsEpochMs = 946684800000;  // 2000-01-01 00:00:00 UTC

// ---------------------------------------------------------------------------
// Sample table of the metadata track.

bool IsGpmfTrack(std::span<const std::uint8_t> moov, const BoxSpan& trak) {
  BoxSpan hdlr, stsd;
  if (!FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("hdlr")}, hdlr) || hdlr.size < 12)
    return false;
  ByteReader h(moov.subspan(hdlr.payload, hdlr.size));
  // In the hdlr payload, 1 version byte, 3 flag bytes and a 4-byte component type come before the
  // handler subtype read next, hence the 12-byte minimum.
  h.Skip(8);  // version, flags, component type
  if (h.FourCC() != MakeFourCC("meta")) return false;
  if (!FindPath(moov, trak,
                {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl"), MakeFourCC("stsd")},
                stsd) ||
      stsd.size < 16)
    return false;
  ByteReader s(moov.subspan(stsd.payload, stsd.size));
  // The stsd payload holds version and flags, then the entry count, the first entry's size and its
  // format code, which must be gpmd; that is 16 bytes in all.
  s.Skip(4);
  const std::uint32_t entries = s.U32Be();
  s.Skip(4);  // first entry's size
  return s.Ok() && entries >= 1 && s.FourCC() == MakeFourCC("gpmd");
}

std::uint32_t TrackDurationMs(std::span<const std::uint8_t> moov, const BoxSpan& trak) {
  BoxSpan mdhd;
  if (!FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("mdhd")}, mdhd)) return 0;
  ByteReader r(moov.subspan(mdhd.payload, mdhd.size));
  const std::uint8_t version = r.U8();
  std::uint32_t scale = 0;
  std::uint64_t duration = 0;
  // Version 1 has 64-bit creation and modification times and duration, while version 0 has 32-bit
  // ones. A duration of 90000 at a scale of 1000 is 90000 ms.
  if (version == 1) {
    r.Skip(3 + 16);
    scale = r.U32Be();
    duration = r.U64Be();
  } else {
    r.Skip(3 + 8);
    scale = r.U32Be();
    duration = r.U32Be();
  }
  if (!r.Ok() || scale == 0) return 0;
  const double ms = static_cast<double>(duration) * 1000.0 / scale;
  // A duration too large for 32 bits, or an unreadable or zero-scaled header, gives 0, which
  // PayloadMs and ReadGpmf treat as unknown.
  return ms < 4e9 ? static_cast<std::uint32_t>(ms) : 0;
}

// ---------------------------------------------------------------------------
// Items of a payload.

struct Item {
  std::uint32_t key = 0;
  // One of the type letters TypeSize knows, or 0 for an item that nests further items.
  char type = 0;
  // Bytes per sample; data holds structSize times repeat bytes.
  std::uint8_t structSize = 0;
  std::uint16_t repeat = 0;
  std::span<const std::uint8_t> data;
};

// Gives the bytes per value of a type letter, and 0 for unknown letters, which callers take as
// unusable. 'c' and 'F' have sizes, but the number readers reject them.
int TypeSize(char type) {
  switch (type) {
    case 'b':
    case 'B':
    case 'c': return 1;
    case 's':
    case 'S': return 2;
    case 'l':
    case 'L':
    case 'f':
    case 'q':
    case 'F': return 4;
    case 'd':
    case 'j':
    case 'J':
    case 'Q': return 8;
    default: return 0;
  }
}

double ReadNumber(ByteReader& r, char type) {
  switch (type) {
    case 'b': return static_cast<std::int8_t>(r.U8());
    case 'B': return r.U8();
    case 's': return static_cast<std::int16_t>(r.U16Be());
    case 'S': return r.U16Be();
    case 'l': return static_cast<std::int32_t>(r.U32Be());
    case 'L': return r.U32Be();
    // Fixed point is 16.16 for 'q' and 32.32 for 'Q'; a raw 0x00018000 of type 'q' is 1.5.
    case 'q': return static_cast<std::int32_t>(r.U32Be()) / 65536.0;
    case 'j': return static_cast<double>(static_cast<std::int64_t>(r.U64Be()));
    case 'J': return static_cast<double>(r.U64Be());
    case 'Q': return static_cast<double>(static_cast<std::int64_t>(r.U64Be())) / 4294967296.0;
    case 'f': {
      const std::uint32_t bits = r.U32Be();
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    case 'd': {
      const std::uint64_t bits = r.U64Be();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    default: r.Skip(static_cast<std::uint64_t>(-1)); return 0;  // fails the reader
  }
}

// The numbers of a simple item, sample after sample; empty when the item
// is not made of numbers of one type that fill its samples.
std::vector<double> Numbers(const Item& item) {
  const int size = TypeSize(item.type);
  // A structSize that is not a whole number of values, such as 6 bytes of 'l', cannot be split and
  // gives an empty result.
  if (size == 0 || item.type == 'c' || item.type == 'F' || item.structSize % size != 0) return {};
  ByteReader r(item.data);
  // Every value of the item is read across all samples, so v.size() is width times the number of
  // samples.
  const std::size_t count = item.data.size() / static_cast<std::size_t>(size);
  std::vector<double> v;
  v.reserve(count);
  for (std::size_t i = 0; i < count; ++i) v.push_back(ReadNumber(r, item.type));
  return r.Ok() ? v : std::vector<double>{};
}

// The numbers of a complex item whose samples TYPE describes; empty when
// the description does not match the sample size. Arrays ("f[8]") are
// not used by the streams read here and make the description unusable.
std::vector<double> ComplexNumbers(const Item& item, const std::string& layout) {
  int sampleSize = 0;
  for (char t : layout) {
    const int s = TypeSize(t);
    if (s == 0 || t == 'c' || t == 'F') return {};
    sampleSize += s;
  }
  // For TYPE "lllllllSS" the sample size is 7 * 4 + 2 * 2 = 32, and structSize must equal it.
  if (sampleSize == 0 || sampleSize != item.structSize) return {};
  ByteReader r(item.data);
  std::vector<double> v;
  // Values are read in layout order for every repeat, so sample i's values start at i *
  // layout.size().
  for (std::uint16_t i = 0; i < item.repeat; ++i)
    for (char t : layout) v.push_back(ReadNumber(r, t));
  return r.Ok() ? v : std::vector<double>{};
}

// "yymmddhhmmss.sss" (UTC) in milliseconds; -1 when it is not such a time.
std::int64_t ParseGpsTime(std::span<const std::uint8_t> text) {
  if (text.size() < 12) return -1;
  int f[6];
  for (std::size_t i = 0; i < 6; ++i) {
    // The text holds six two-digit fields, and any non-digit in the first 12 characters rejects
    // it.
    const int hi = text[2 * i] - '0', lo = text[2 * i + 1] - '0';
    if (hi < 0 || hi > 9 || lo < 0 || lo > 9) return -1;
    f[i] = hi * 10 + lo;
  }
  const CalendarTime t = UtcFromFields(2000 + f[0], f[1], f[2], f[3], f[4], f[5]);
  if (t < 0) return -1;
  double fraction = 0, unit = 0.1;
  // An optional fraction follows the dot: ".250" sums 0.2 + 0.05 + 0, so the result lands 250 ms
  // after its whole second.
  if (text.size() > 12 && text[12] == '.')
    for (std::size_t i = 13; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, unit /= 10)
      fraction += (text[i] - '0') * unit;
  return t * 1000 + std::llround(fraction * 1000);
}

// GPSF and GPS9's fix field: 2 and 3 are 2D and 3D, anything below no fix;
// a stream without one says nothing, so its fixes count as good.
FixState StateOf(int fix) {
  if (fix < 0) return FixState::kValid;
  if (fix >= 3) return FixState::k3D;
  return fix == 2 ? FixState::k2D : FixState::kNone;
}

class PayloadDecoder {
 public:
  PayloadDecoder(double startMs, double lengthMs, GpmfData& out)
      : m_startMs(startMs), m_lengthMs(lengthMs), m_out(out) {}

  // Walks the items of one nest level. `level` 0 is the payload itself.
  void Walk(std::span<const std::uint8_t> bytes, int level) {
    // A fresh Stream is made per call, so sticky properties reach only later items of the same
    // nest level, and each nested stream starts without another's scale or layout.
    Stream stream;
    ByteReader r(bytes);
    // Each item header is 8 bytes: key, type letter, sample size and a big-endian repeat count.
    while (r.Remaining() >= 8) {
      Item item;
      item.key = r.FourCC();
      item.type = static_cast<char>(r.U8());
      item.structSize = r.U8();
      item.repeat = r.U16Be();
      if (item.key == 0) return;  // zero padding ends the payload
      const std::uint64_t size = std::uint64_t(item.structSize) * item.repeat;
      // Item data is padded to a multiple of 4, so 3-byte samples repeated 5 times take 15 bytes
      // and skip 16.
      const std::uint64_t padded = (size + 3) & ~std::uint64_t(3);
      if (size > r.Remaining()) {
        ++m_out.damaged;  // claims more than its container holds
        return;
      }
      item.data =
          bytes.subspan(static_cast<std::size_t>(r.Position()), static_cast<std::size_t>(size));
      // A last item whose padding is cut short still ends the loop cleanly instead of failing the
      // reader.
      r.Skip(padded <= r.Remaining() ? padded : r.Remaining());
      if (item.type == 0) {
        // Beyond kMaxDepth the nested data is skipped and counted as damaged.
        if (level + 1 < kMaxDepth) Walk(item.data, level + 1);
        else ++m_out.damaged;
        continue;
      }
      Take(item, stream);
    }
  }

 private:
  // The sticky properties of one stream, applying to what follows them.
  struct Stream {
    std::vector<double> scale;
    std::string layout;
    int fix = -1;               // GPSF; -1 when absent
    std::int64_t utcMs = -1;    // GPSU
    std::optional<double> dop;  // GPSP / 100
  };

  // Divides value i by its scale. A single SCAL applies to every value; otherwise the value's
  // column (i % width) picks one, wrapping when SCAL is shorter. A zero scale leaves the value as
  // it is. With SCAL 10000000, 10000000, 1000 and a raw latitude of 475000000, the result is 47.5.
  static double Scaled(const std::vector<double>& v, std::size_t i,
                       const std::vector<double>& scale, std::size_t width) {
    if (scale.empty()) return v[i];
    const double s = scale.size() == 1 ? scale[0] : scale[(i % width) % scale.size()];
    return s != 0 ? v[i] / s : v[i];
  }

  // Where sample `i` of `n` lies: the payload's span shared evenly.
  double OffsetOf(std::size_t i, std::size_t n) const {
    // A payload starting at 2000 ms, 1000 ms long, with 18 samples puts sample 9 at 2500 ms.
    return m_startMs + m_lengthMs * static_cast<double>(i) / static_cast<double>(n);
  }

  void Take(const Item& item, Stream& s) {
    switch (item.key) {
      case MakeFourCC("SCAL"): s.scale = Numbers(item); break;
      case MakeFourCC("TYPE"):
        s.layout.assign(item.data.begin(), item.data.end());
        // Trailing zero bytes pad TYPE to 4 bytes and are not part of the layout.
        s.layout.erase(s.layout.find_last_not_of('\0') + 1);
        break;
      case MakeFourCC("GPSF"): {
        const std::vector<double> v = Numbers(item);
        // Only 0, 2 and 3 mean anything; a damaged value must not overflow.
        s.fix =
            v.empty() || !std::isfinite(v[0]) ? -1 : static_cast<int>(std::clamp(v[0], -1.0, 9.0));
        break;
      }
      case MakeFourCC("GPSP"): {
        const std::vector<double> v = Numbers(item);
        if (!v.empty() && std::isfinite(v[0]) && v[0] >= 0) s.dop = v[0] / 100.0;
        break;
      }
      // A GPSU that does not parse sets -1, so later GPS5 fixes in this stream get no wall-clock
      // time.
      case MakeFourCC("GPSU"): s.utcMs = ParseGpsTime(item.data); break;
      case MakeFourCC("GPS5"): TakeGps5(item, s); break;
      case MakeFourCC("GPS9"): TakeGps9(item, s); break;
      // Acceleration is divided by standard gravity, and rotation is turned from radians into
      // degrees.
      case MakeFourCC("ACCL"): TakeMotion(item, s, 1.0 / kStandardGravity, m_out.accel); break;
      case MakeFourCC("GYRO"): TakeMotion(item, s, kDegreesPerRadian, m_out.gyro); break;
      case MakeFourCC("GLPI"): TakeGlpi(item, s); break;
      case MakeFourCC("SYST"): TakeSyst(item, s); break;
      default: break;
    }
  }

  // Latitude, longitude, altitude and 2D speed at `b` of `v`; a position
  // that cannot be placed leaves the fix without one and without a fix.
  static TrackFix FixAt(const std::vector<double>& v, std::size_t b, const Stream& s,
                        std::size_t width) {
    TrackFix f;
    const double latitude = Scaled(v, b, s.scale, width);
    const double longitude = Scaled(v, b + 1, s.scale, width);
    if (Placeable(latitude, longitude)) f.position = GeoPosition{latitude, longitude};
    const double altitude = Scaled(v, b + 2, s.scale, width);
    if (std::isfinite(altitude)) f.altitudeM = altitude;
    const double speed = Scaled(v, b + 3, s.scale, width);
    if (std::isfinite(speed) && speed >= 0) f.speedMps = speed;
    return f;
  }

  void TakeGps5(const Item& item, const Stream& s) {
    const std::vector<double> v = Numbers(item);
    const std::size_t width =
        TypeSize(item.type) ? static_cast<std::size_t>(item.structSize / TypeSize(item.type)) : 0;
    if (v.empty() || width < 5) {
      ++m_out.damaged;
      return;
    }
    const std::size_t n = v.size() / width;
    for (std::size_t i = 0; i < n; ++i) {
      TrackFix f = FixAt(v, i * width, s, width);
      f.offsetMs = OffsetOf(i, n);
      // GPSU stamps the payload's first sample, and later ones add their share of the payload
      // length; sample 9 of 18 in 1000 ms adds 500 ms.
      if (s.utcMs >= 0)
        f.time = TrackClock::Utc(
            s.utcMs + std::llround(m_lengthMs * static_cast<double>(i) / static_cast<double>(n)));
      // Without a position the fix state is kNone, whatever GPSF says.
      f.state = f.position ? StateOf(s.fix) : FixState::kNone;
      f.dop = s.dop;
      m_out.fixes.push_back(f);
    }
  }

  // Latitude, longitude, altitude, 2D and 3D speed, days since 2000-01-01,
  // seconds since midnight, dilution of precision, fix.
  void TakeGps9(const Item& item, const Stream& s) {
    // GPS9 mixes value types, so it is read through the layout from TYPE, and width is that
    // layout's column count.
    const std::vector<double> v = ComplexNumbers(item, s.layout);
    const std::size_t width = s.layout.size();
    if (v.empty() || width < 9) {
      ++m_out.damaged;
      return;
    }
    const std::size_t n = v.size() / width;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t b = i * width;
      TrackFix f = FixAt(v, b, s, width);
      f.offsetMs = OffsetOf(i, n);
      const double days = Scaled(v, b + 5, s.scale, width);
      const double secs = Scaled(v, b + 6, s.scale, width);
      // Days since 2000 and seconds of the day: 8000 days and 3600.5 s give kGpsEpochMs +
      // 691200000000 + 3600500 ms. Out-of-range or NaN values leave the time unknown.
      if (days >= 0 && days < 400000 && secs >= 0 && secs < 86401)
        f.time = TrackClock::Utc(kGpsEpochMs + static_cast<std::int64_t>(days) * 86400000 +
                                 std::llround(secs * 1000));
      const double dop = Scaled(v, b + 7, s.scale, width);
      if (std::isfinite(dop) && dop >= 0) f.dop = dop;
      const double fix = Scaled(v, b + 8, s.scale, width);
      // The fix column is clamped to 0..9 before StateOf, so a damaged value cannot overflow the
      // cast.
      f.state = f.position && std::isfinite(fix)
                    ? StateOf(static_cast<int>(std::clamp(fix, 0.0, 9.0)))
                    : FixState::kNone;
      m_out.fixes.push_back(f);
    }
    m_out.gps9 = true;
  }

  // Three axes scaled by `factor` into the model's unit.
  void TakeMotion(const Item& item, const Stream& s, double factor,
                  std::vector<MotionSample>& out) {
    const std::vector<double> v = Numbers(item);
    const std::size_t width =
        TypeSize(item.type) ? static_cast<std::size_t>(item.structSize / TypeSize(item.type)) : 0;
    if (v.empty() || width < 3) {
      ++m_out.damaged;
      return;
    }
    // Samples are spread over the payload as in OffsetOf; each keeps three columns, and extra
    // columns are ignored.
    const std::size_t n = v.size() / width;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t b = i * width;
      out.push_back({OffsetOf(i, n), Scaled(v, b, s.scale, width) * factor,
                     Scaled(v, b + 1, s.scale, width) * factor,
                     Scaled(v, b + 2, s.scale, width) * factor});
    }
  }

  // A Karma drone's positions on its own clock: clock, latitude, longitude,
  // altitude, relative altitude, velocity x, y, z (m/s), course.
  void TakeGlpi(const Item& item, const Stream& s) {
    const std::vector<double> v = ComplexNumbers(item, s.layout);
    const std::size_t width = s.layout.size();
    if (v.empty() || width < 9) {
      ++m_out.damaged;
      return;
    }
    const std::size_t n = v.size() / width;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t b = i * width;
      TrackFix f;
      f.offsetMs = OffsetOf(i, n);
      const double latitude = Scaled(v, b + 1, s.scale, width);
      const double longitude = Scaled(v, b + 2, s.scale, width);
      if (Placeable(latitude, longitude)) f.position = GeoPosition{latitude, longitude};
      const double altitude = Scaled(v, b + 3, s.scale, width);
      if (std::isfinite(altitude)) f.altitudeM = altitude;
      // Ground speed comes from the x and y velocities, leaving out z; velocities of 3 and 4 give
      // 5 m/s.
      const double speed =
          std::hypot(Scaled(v, b + 5, s.scale, width), Scaled(v, b + 6, s.scale, width));
      if (std::isfinite(speed)) f.speedMps = speed;
      const double course = Scaled(v, b + 8, s.scale, width);
      if (course >= 0 && course < 360) f.headingDeg = course;
      // Before its first fix the drone reports 0/0.
      f.state =
          f.position && (latitude != 0 || longitude != 0) ? FixState::kValid : FixState::kNone;
      // The fix's index and its drone-clock value are kept so TimeOwnClockFixes can give it UTC
      // once SYST pairs are known.
      m_out.ownClockPoints.emplace_back(m_out.fixes.size(), Scaled(v, b, s.scale, width));
      m_out.fixes.push_back(f);
    }
    m_out.karma = true;
  }

  // Pairs of the drone's clock and UTC, both in seconds.
  void TakeSyst(const Item& item, const Stream& s) {
    const std::vector<double> v = ComplexNumbers(item, s.layout);
    if (v.empty() || s.layout.size() != 2) {
      ++m_out.damaged;
      return;
    }
    // Each pair is the own clock, then UTC seconds; pairs with a non-finite or out-of-range UTC
    // are dropped.
    for (std::size_t b = 0; b + 2 <= v.size(); b += 2) {
      const double own = Scaled(v, b, s.scale, 2), unix = Scaled(v, b + 1, s.scale, 2);
      if (std::isfinite(own) && std::isfinite(unix) && unix > 0 && unix < 32503680000.0)
        m_out.ownClock.emplace_back(own, unix);
    }
  }

  double m_startMs;
  double m_lengthMs;
  GpmfData& m_out;
};

bool HasTimedFix(const GpmfData& d) {
  for (const TrackFix& f : d.fixes)
    if (f.time.Known()) return true;
  return false;
}

// The span one payload covers: the track's length shared evenly.
double PayloadMs(const GpmfTrack& track) {
  // The track duration is shared per sample: 60000 ms and 60 samples give 1000 ms per payload.
  // With no samples or no duration it is 1000 ms.
  return track.samples.empty() || track.durationMs == 0
             ? 1000.0
             : track.durationMs / static_cast<double>(track.samples.size());
}

}  // namespace

void TimeOwnClockFixes(GpmfData& data) {
  auto& clock = data.ownClock;
  if (clock.empty()) return;
  // Sorted by drone clock so upper_bound can find the pairs around each value; this runs after
  // every payload, so pairs from later payloads are taken in.
  std::stable_sort(clock.begin(), clock.end());
  for (const auto& [index, own] : data.ownClockPoints) {
    // Fixes already timed, by earlier calls or by their own data, are left alone.
    TrackFix& f = data.fixes[index];
    if (f.time.Known() || !std::isfinite(own)) continue;
    // The two pairs around `own`, or the nearest two at either end.
    double unix = own + (clock[0].second - clock[0].first);
    if (clock.size() > 1) {
      // Finds the first pair whose clock exceeds own; it is clamped so a and b are always two
      // neighbouring pairs, which extrapolates past either end.
      std::size_t j =
          std::upper_bound(clock.begin(), clock.end(), std::make_pair(own, 1e300)) - clock.begin();
      j = std::clamp<std::size_t>(j, 1, clock.size() - 1);
      const auto& a = clock[j - 1];
      const auto& b = clock[j];
      // Linear: pairs (10, 1000) and (20, 1010) with own 15 give 1005, and equal clocks fall back
      // to a's offset.
      unix = b.first == a.first
                 ? own + (a.second - a.first)
                 : a.second + (b.second - a.second) * (own - a.first) / (b.first - a.first);
    }
    if (unix > 0 && unix < 32503680000.0) f.time = TrackClock::Utc(std::llround(unix * 1000));
  }
}

ParseStatus FindGpmfTrack(ByteReader& file, GpmfTrack& track) {
  std::vector<std::uint8_t> moov;
  const ParseStatus status = ReadMovieBox(file, moov);
  if (status != ParseStatus::kOk) return status;
  return FindGpmfTrack(moov, track);
}

ParseStatus FindGpmfTrack(std::span<const std::uint8_t> bytes, GpmfTrack& track) {
  // The first trak that is a gpmd metadata track wins; a match without stbl counts as damage, not
  // as a reason to look further.
  for (const BoxSpan& trak : ChildBoxes(bytes, 0, bytes.size())) {
    if (trak.type != MakeFourCC("trak") || !IsGpmfTrack(bytes, trak)) continue;
    BoxSpan stbl;
    if (!FindPath(bytes, trak, {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl")}, stbl))
      return ParseStatus::kDamaged;
    track.durationMs = TrackDurationMs(bytes, trak);
    return ReadSampleTable(bytes, stbl, track.samples);
  }
  return ParseStatus::kNotThisFormat;
}

ParseStatus DecodeGpmfPayload(std::span<const std::uint8_t> payload, double startMs,
                              double lengthMs, GpmfData& out) {
  ByteReader head(payload);
  // A GPMF payload opens with a DEVC item of type 0, which is a nest.
  if (head.FourCC() != MakeFourCC("DEVC") || head.U8() != 0) return ParseStatus::kNotThisFormat;
  PayloadDecoder(startMs, lengthMs, out).Walk(payload, 0);
  return ParseStatus::kOk;
}

ParseStatus ReadGpmfPayloads(ByteReader& file, const GpmfTrack& track, std::size_t maxPayloads,
                             bool untilTimed, GpmfData& out) {
  // Payload i spans i * lengthMs up to (i + 1) * lengthMs.
  const double lengthMs = PayloadMs(track);
  std::size_t decoded = 0;
  for (std::size_t i = 0; i < track.samples.size() && i < maxPayloads; ++i) {
    const GpmfSample& s = track.samples[i];
    if (s.size > kMaxPayload || s.offset > file.Size() || s.size > file.Size() - s.offset) {
      ++out.damaged;  // outside the file: the rest of the track is still read
      continue;
    }
    file.Seek(s.offset);
    const std::vector<std::uint8_t> bytes = file.ReadBytes(s.size);
    // An I/O error ends the loop and is returned even when payloads were already decoded.
    if (file.IoError()) return ParseStatus::kIoError;
    if (DecodeGpmfPayload(bytes, lengthMs * static_cast<double>(i), lengthMs, out) ==
        ParseStatus::kOk)
      ++decoded;
    else ++out.damaged;
    TimeOwnClockFixes(out);
    // Only the start-time query stops early, at the first payload after which any fix has a UTC
    // time.
    if (untilTimed && HasTimedFix(out)) break;
  }
  // Damaged or foreign payloads do not fail the track as long as one payload decoded.
  return decoded > 0 ? ParseStatus::kOk : ParseStatus::kDamaged;
}

bool ProbeGpmf(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  GpmfTrack track;
  if (FindGpmfTrack(file, track) != ParseStatus::kOk || track.samples.empty()) return false;
  // Other cameras keep their own records in `gpmd` tracks too (masked text,
  // FMAS, freeGPS records); a GPMF payload starts with a device.
  const GpmfSample& first = track.samples.front();
  std::uint8_t head[5] = {};
  // Reads only 5 bytes: the DEVC key and its type byte, which must be 0.
  return first.size >= 8 && file.Seek(first.offset) && file.Read(head, sizeof head) &&
         std::memcmp(head, "DEVC", 4) == 0 && head[4] == 0;
}

bool ReadGpmf(ByteReader& file, const std::filesystem::path&, const MediaInfo& info, Track& out) {
  GpmfTrack track;
  if (FindGpmfTrack(file, track) != ParseStatus::kOk) return false;
  // A metadata track with no duration takes the movie's, so payload offsets still spread over real
  // time.
  if (track.durationMs == 0) track.durationMs = info.durationMs;
  GpmfData data;
  if (ReadGpmfPayloads(file, track, track.samples.size(), false, data) != ParseStatus::kOk)
    return false;
  FillHeadings(data.fixes);
  out.fixes = std::move(data.fixes);
  out.accel = std::move(data.accel);
  out.gyro = std::move(data.gyro);
  out.layout = "gpmf";
  // When a file holds several kinds, gps9 is named over karma, and karma over the default gps5.
  out.variant = data.gps9 ? "gps9" : data.karma ? "karma" : "gps5";
  out.start = StartOfFixes(out.fixes);
  return !out.Empty();
}

bool GpmfStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                   TrackClock& out) {
  GpmfTrack track;
  if (FindGpmfTrack(file, track) != ParseStatus::kOk || track.samples.empty()) return false;
  GpmfData data;
  // A camera still searching for satellites writes untimed payloads first.
  if (ReadGpmfPayloads(file, track, 120, true, data) == ParseStatus::kIoError) return false;
  out = StartOfFixes(data.fixes);
  return out.Known();
}

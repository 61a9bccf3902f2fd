/*
 * Reads GPS fixes and motion samples from a record chain at the end of an Insta360 file. A
 * fixed-size tail ending in a 32-byte magic gives the last record's id and length plus the size of
 * the whole trailer. ListRecords follows each record's 6-byte header backwards from there. Read
 * then decodes GPS and motion records in file order, and Place sorts each series and makes its
 * times start at zero.
 */
#include "telemetry/Insta360Reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/SourceTrack.h"

namespace {

// Compared byte for byte with the last 32 bytes of the tail.
constexpr char kMagic[] = "8db42d694ccc418790edff439fe026bf";
constexpr std::size_t kTail = 78;
constexpr std::size_t kMaxRecords = 4096;
constexpr std::uint64_t kMaxRecordBytes = 64ull << 20;
constexpr std::uint16_t kMotion = 0x300;
constexpr std::uint16_t kGps = 0x700;
constexpr std::size_t kGpsSize = 53;
constexpr double kPi = 3.14159265358979323846;

// One record of the trailer: its id, its data's file offset and its length.
struct Record {
  std::uint16_t id = 0;
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// The records from the last to the first; false without the magic.
bool ListRecords(ByteReader& file, std::vector<Record>& out) {
  const std::uint64_t size = file.Size();
  std::uint8_t tail[kTail];
  if (size < kTail || !file.Seek(size - kTail) || !file.Read(tail, kTail) ||
      std::memcmp(tail + kTail - 32, kMagic, 32) != 0)
    return false;
  ByteReader t(tail, kTail);
  std::uint16_t id = t.U16Le();
  std::uint32_t length = t.U32Le();
  // The code reads the trailer's total size at this offset of the tail; it must lie between kTail
  // and the file size.
  t.Seek(38);
  const std::uint32_t trailer = t.U32Le();
  if (trailer > size || trailer < kTail) return false;
  const std::uint64_t begin = size - trailer;
  std::uint64_t end = size - kTail;  // where the current record's data ends
  // The check also keeps `end - length` from going below the trailer's start. E.g. in a 1000-byte
  // file with a 500-byte trailer and a last length of 100, the record spans [822, 922), and the
  // header before it sits at [816, 822).
  while (out.size() < kMaxRecords && length <= end - begin) {
    out.push_back({id, end - length, length});
    end -= length;
    if (end - begin < 6 || !file.Seek(end - 6)) break;
    id = file.U16Le();
    length = file.U32Le();
    end -= 6;
  }
  // False when a header read failed.
  return file.Ok();
}

double DoubleAt(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  // Little-endian: the last byte goes in first, ending as the highest.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::uint64_t UnsignedAt(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::vector<std::uint8_t> RecordBytes(ByteReader& file, const Record& r) {
  // An oversized record or a failed seek yields no bytes, which both decoders treat as nothing to
  // add.
  if (r.size > kMaxRecordBytes || !file.Seek(r.offset)) return {};
  return file.ReadBytes(r.size);
}

// Appends a GPS record's fixes; false when its letters are not a GPS record's.
bool TakeGps(const std::vector<std::uint8_t>& b, Track& out) {
  for (std::size_t p = 0; p + kGpsSize <= b.size(); p += kGpsSize) {
    const std::uint8_t* r = b.data() + p;
    const char status = static_cast<char>(r[10]), ns = static_cast<char>(r[19]),
               ew = static_cast<char>(r[28]);
    // Any entry with wrong hemisphere letters ends this record, returns false, and makes Read stop
    // walking further records. Entries already taken are kept.
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W' && ew != 'O')) return false;
    const double lat = std::fabs(DoubleAt(r + 11)) * (ns == 'S' ? -1 : 1);
    // Any letter other than E, including 'O', makes the longitude negative.
    const double lon = std::fabs(DoubleAt(r + 20)) * (ew == 'E' ? 1 : -1);
    const double speed = DoubleAt(r + 29), course = DoubleAt(r + 37), alt = DoubleAt(r + 45);
    if (!std::isfinite(lat) || !std::isfinite(lon) || lat > 90 || lat < -90 || lon > 180 ||
        lon < -180)
      continue;
    TrackFix f;
    // The entry's first four bytes are Unix seconds.
    f.time = TrackClock::Utc(static_cast<std::int64_t>(UnsignedAt(r, 4)) * 1000);
    f.position = GeoPosition{lat, lon};
    // Entries whose status is not 'A' keep their position but are not valid.
    f.state = status == 'A' ? FixState::kValid : FixState::kNone;
    if (std::isfinite(speed) && speed >= 0) f.speedMps = speed;
    if (std::isfinite(course) && course >= 0 && course < 360) f.headingDeg = course;
    if (std::isfinite(alt)) f.altitudeM = alt;
    out.fixes.push_back(f);
  }
  return true;
}

// 20- or 56-byte records, told apart by which size divides the data, else
// by the first record (a double's high bytes are not all zero).
std::size_t MotionRecordSize(const std::vector<std::uint8_t>& b) {
  // When exactly one size divides the data it decides. Otherwise, e.g. 560 bytes (divisible by
  // both), bytes 16 to 18 of the first record decide. If neither divides, TakeMotion then rejects
  // the record.
  if (b.size() % 20 && !(b.size() % 56)) return 56;
  if (b.size() % 56 && !(b.size() % 20)) return 20;
  if (b.size() < 20) return 0;
  return b[16] == 0 && b[17] == 0 && b[18] == 0 ? 56 : 20;
}

void TakeMotion(const std::vector<std::uint8_t>& b, Track& out) {
  const std::size_t size = MotionRecordSize(b);
  if (size == 0 || b.size() % size) return;
  out.variant = size == 20 ? "motion20" : "motion56";
  constexpr double kDeg = 180 / kPi;
  for (std::size_t p = 0; p + size <= b.size(); p += size) {
    const std::uint8_t* r = b.data() + p;
    double v[6];
    for (int i = 0; i < 6; ++i)
      v[i] = size == 56 ? DoubleAt(r + 8 + 8 * i)
                        : (static_cast<double>(UnsignedAt(r + 8 + 2 * i, 2)) - 0x8000) / 1000.0;
    // The first 8 bytes are used as the sample's offset in milliseconds.
    const double ms = static_cast<double>(UnsignedAt(r, 8));
    // No sensor reads a million g or turns a million radians a second.
    if (!std::all_of(v, v + 6, [](double x) { return std::fabs(x) < 1e6; })) continue;
    out.accel.push_back({ms, v[0], v[1], v[2]});
    // Gyro values are converted to degrees per second; acceleration is kept as read.
    out.gyro.push_back({ms, v[3] * kDeg, v[4] * kDeg, v[5] * kDeg});
  }
}

// Times from the first fix and the first motion record.
void Place(Track& out) {
  auto byTime = [](const auto& a, const auto& b) { return a.time.ms < b.time.ms; };
  // Stable sort by UTC, then offsets from the first fix, e.g. a fix 3 s after the first gets 3000
  // ms.
  std::stable_sort(out.fixes.begin(), out.fixes.end(), byTime);
  if (!out.fixes.empty()) {
    const std::int64_t first = out.fixes.front().time.ms;
    for (TrackFix& f : out.fixes) f.offsetMs = static_cast<double>(f.time.ms - first);
    out.start = StartOfFixes(out.fixes);
  }
  // Each motion series is rebased to its own first sample, independently of the fixes.
  for (auto* series : {&out.accel, &out.gyro}) {
    if (series->empty()) continue;
    std::stable_sort(
        series->begin(), series->end(),
        [](const MotionSample& a, const MotionSample& b) { return a.offsetMs < b.offsetMs; });
    const double first = series->front().offsetMs;
    for (MotionSample& s : *series) s.offsetMs -= first;
  }
}

bool Read(ByteReader& file, bool gpsOnly, Track& out) {
  std::vector<Record> records;
  if (!ListRecords(file, records)) return false;
  // Walked from the end: the records come last first.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    // A GPS record must hold a whole number of 53-byte entries.
    if (it->id == kGps && it->size % kGpsSize == 0) {
      if (!TakeGps(RecordBytes(file, *it), out)) break;
    } else if (it->id == kMotion && !gpsOnly) {
      TakeMotion(RecordBytes(file, *it), out);
    }
  }
  if (file.IoError()) {
    // An I/O error discards anything already decoded.
    out = Track{};
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
    return false;
  }
  out.layout = "insta360";
  // "gps" only when no motion record set a variant.
  if (!out.fixes.empty() && out.variant.empty()) out.variant = "gps";
  Place(out);
  return !out.Empty();
}

}  // namespace

bool ProbeInsta360(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  std::vector<Record> records;
  return ListRecords(file, records);
}

bool ReadInsta360(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return Read(file, false, out);
}

bool Insta360StartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                       TrackClock& out) {
  Track t;
  // Only GPS records are decoded, since the start comes from the fixes.
  if (!Read(file, true, t)) return false;
  out = t.start;
  return out.Known();
}

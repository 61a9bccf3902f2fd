/*
 * Decodes FIT files into fixes and serves them as a track for a recording. DecodeFit walks each
 * FIT file in turn, checking its header, its declared size and its CRC. DataWalk then reads the
 * records, keeping up to 16 local definitions and the last timestamp seen. Record and gps_metadata
 * data messages become TrackFixes through Values and MakeFix. DecodeFitLog prefers the
 * gps_metadata fixes when any of them is valid, and the records otherwise. ProbeFit only checks
 * the head of the sidecar file; ReadFit and FitStartTime go through LogOf, which hands
 * DecodeFitLog to SharedLog for the file that FindSidecarOf returns.
 */
#include "telemetry/FitReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "telemetry/SidecarFile.h"
#include "telemetry/SourceTrack.h"

namespace {

constexpr std::uint16_t kRecordMessage = 20;
constexpr std::uint16_t kGpsMetadataMessage = 160;
constexpr std::int64_t kFitEpochSeconds = 631065600;  // 1989-12-31 00:00:00 UTC
// Timestamps below this count seconds since the device started rather than since the FIT epoch.
constexpr std::uint64_t kSystemTimeLimit = 0x10000000;
// 2^31 semicircles make 180 degrees, so a raw 0x40000000 is 90 degrees.
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;
constexpr std::size_t kMinHeader = 12;

struct FieldDef {
  std::uint8_t number = 0;
  std::uint8_t size = 0;
  std::uint8_t baseType = 0;
};

struct Definition {
  bool defined = false;
  bool bigEndian = false;
  std::uint16_t global = 0;
  std::vector<FieldDef> fields;
  std::size_t bytes = 0;  // the data message's size, developer fields included
};

// A field's raw value as stored; `given` false when it holds the "not
// given" value of its type.
struct Value {
  std::uint8_t number = 0;
  std::uint8_t size = 0;
  std::uint64_t raw = 0;
  bool given = false;
};

// Reads `size` bytes (at most 8) as one unsigned value, first byte most significant when
// big-endian: bytes 01 02 read little-endian give 0x0201.
std::uint64_t Unsigned(const std::uint8_t* p, std::size_t size, bool bigEndian) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = (v << 8) | p[bigEndian ? i : size - 1 - i];
  return v;
}

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Unsigned(b.data() + at, 4, false));
}

// The "not given" value of a field: 0x7f.. for the signed base types, 0
// for the z types, all ones for the rest.
bool Given(std::uint64_t raw, const FieldDef& f) {
  if (f.size == 0 || f.size > 8) return false;
  const int base = f.baseType & 0x1F;
  const bool isSigned = base == 1 || base == 3 || base == 5 || base == 14;
  const bool zeroInvalid = base == 10 || base == 11 || base == 12 || base == 16;
  // For size 2, ones is 0xFFFF, so a uint16 of 0xFFFF and a sint16 of 0x7FFF are not given; size 8
  // is taken apart because shifting by 64 bits is undefined.
  const std::uint64_t ones = f.size == 8 ? ~0ull : (1ull << (8 * f.size)) - 1;
  if (zeroInvalid) return raw != 0;
  return isSigned ? raw != (ones >> 1) : raw != ones;
}

class Values {
 public:
  void Add(const Value& v) { m_values.push_back(v); }
  // The value of field `number` when it is given in `size` bytes.
  std::optional<std::uint64_t> Of(std::uint8_t number, std::size_t size) const {
    // The first value with that number decides; when it is not given or has another size, the
    // result is empty even if a later duplicate would fit.
    for (const Value& v : m_values)
      if (v.number == number)
        return v.given && v.size == size ? std::optional(v.raw) : std::nullopt;
    return std::nullopt;
  }
  // The first of two fields that is given (an enhanced field before its short form).
  std::optional<std::uint64_t> Either(std::uint8_t number, std::size_t size, std::uint8_t other,
                                      std::size_t otherSize) const {
    const auto v = Of(number, size);
    return v ? v : Of(other, otherSize);
  }

 private:
  std::vector<Value> m_values;
};

double Semicircles(std::uint64_t raw) {
  // The low 32 bits are read as signed: 0xC0000000 is -2^30, or -90 degrees.
  return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw))) *
         kDegreesPerSemicircle;
}

// A fix from a record or gps_metadata message whose time (s since the FIT
// epoch, or the device's start) is `time`.
TrackFix MakeFix(const Values& v, bool metadata, std::optional<std::uint64_t> time) {
  TrackFix f;
  std::optional<std::uint64_t> ms = metadata ? v.Of(0, 2) : std::nullopt;
  // A device-start timestamp gives no clock: gps_metadata falls back to its utc_timestamp (field
  // 6), while a record keeps none.
  if (time && *time < kSystemTimeLimit) time = metadata ? v.Of(6, 4) : std::nullopt;
  if (time && *time >= kSystemTimeLimit)
    f.time = TrackClock::Utc((static_cast<std::int64_t>(*time) + kFitEpochSeconds) * 1000 +
                             static_cast<std::int64_t>(ms.value_or(0) % 1000));
  // The field numbers differ by message: a record has latitude 0 and longitude 1, gps_metadata has
  // 1 and 2. Values beyond ±90 or ±180 leave no position.
  const auto lat = v.Of(metadata ? 1 : 0, 4), lon = v.Of(metadata ? 2 : 1, 4);
  if (lat && lon && std::fabs(Semicircles(*lat)) <= 90 && std::fabs(Semicircles(*lon)) <= 180) {
    f.position = GeoPosition{Semicircles(*lat), Semicircles(*lon)};
    f.state = FixState::kValid;
  }
  if (const auto alt = metadata ? v.Of(3, 4) : v.Either(78, 4, 2, 2))
    f.altitudeM = static_cast<double>(*alt) / 5.0 - 500.0;
  if (const auto speed = metadata ? v.Of(4, 4) : v.Either(73, 4, 6, 2))
    f.speedMps = static_cast<double>(*speed) / 1000.0;
  // A heading of 36000 (360 degrees) or more is dropped.
  if (const auto heading = metadata ? v.Of(5, 2) : std::nullopt; heading && *heading < 36000)
    f.headingDeg = static_cast<double>(*heading) / 100.0;
  return f;
}

// The records of one FIT file's data section.
class DataWalk {
 public:
  DataWalk(std::span<const std::uint8_t> data, FitData& out) : m_data(data), m_out(out) {}

  // False when a record could not be read whole (cut off or malformed).
  bool Run() {
    while (m_at < m_data.size())
      if (!Next()) return false;
    return true;
  }

 private:
  bool Next() {
    const std::uint8_t header = m_data[m_at++];
    if (header & 0x80) {
      const std::uint32_t offset = header & 0x1F;
      // The time moves forward from the last one to the next value whose low five bits equal the
      // offset: after 100 (low bits 4), offset 6 gives 102 and offset 2 gives 100 + 30 = 130.
      const std::uint64_t time = m_lastTime + ((offset - (m_lastTime & 0x1F)) & 0x1F);
      m_lastTime = time;
      return Data(m_definitions[(header >> 5) & 0x3], time);
    }
    // Bit 0x40 marks a definition, with 0x20 flagging developer fields; the low four bits pick one
    // of the 16 local slots.
    if (header & 0x40) return Define(m_definitions[header & 0xF], (header & 0x20) != 0);
    return Data(m_definitions[header & 0xF], std::nullopt);
  }

  bool Define(Definition& d, bool developer) {
    if (m_at + 5 > m_data.size()) return false;
    // The slot is cleared before anything is checked, so a definition cut short leaves it
    // undefined and later data messages for it fail.
    d = Definition{};
    d.bigEndian = m_data[m_at + 1] == 1;
    d.global = static_cast<std::uint16_t>(Unsigned(&m_data[m_at + 2], 2, d.bigEndian));
    const std::size_t count = m_data[m_at + 4];
    m_at += 5;
    if (m_at + 3 * count > m_data.size()) return false;
    for (std::size_t i = 0; i < count; ++i, m_at += 3) {
      d.fields.push_back({m_data[m_at], m_data[m_at + 1], m_data[m_at + 2]});
      d.bytes += m_data[m_at + 1];
    }
    if (developer) {
      if (m_at >= m_data.size()) return false;
      const std::size_t extra = m_data[m_at++];
      if (m_at + 3 * extra > m_data.size()) return false;
      // Developer fields only add to the message size; their bytes are stepped over in Data and
      // never read.
      for (std::size_t i = 0; i < extra; ++i, m_at += 3) d.bytes += m_data[m_at + 1];
    }
    d.defined = true;
    return true;
  }

  bool Data(const Definition& d, std::optional<std::uint64_t> time) {
    // A data message needs a definition and all of its bytes, developer fields included.
    if (!d.defined || d.bytes > m_data.size() - m_at) return false;
    const bool wanted = d.global == kRecordMessage || d.global == kGpsMetadataMessage;
    Values values;
    std::size_t at = m_at;
    for (const FieldDef& f : d.fields) {
      // Fields wider than 8 bytes (strings, arrays) read as 0, and Given counts them as not given.
      const std::uint64_t raw = f.size <= 8 ? Unsigned(&m_data[at], f.size, d.bigEndian) : 0;
      at += f.size;
      // A 4-byte timestamp field overrides any compressed time and becomes the base that later
      // compressed headers count from.
      if (f.number == 253 && f.size == 4 && Given(raw, f)) time = m_lastTime = raw;
      if (wanted) values.Add({f.number, f.size, raw, Given(raw, f)});
    }
    m_at += d.bytes;
    if (d.global == kRecordMessage) m_out.records.push_back(MakeFix(values, false, time));
    else if (d.global == kGpsMetadataMessage)
      m_out.gpsMetadata.push_back(MakeFix(values, true, time));
    return true;
  }

  std::span<const std::uint8_t> m_data;
  FitData& m_out;
  std::size_t m_at = 0;
  // Indexed by the header's local message number; compressed headers reach only slots 0-3.
  std::array<Definition, 16> m_definitions{};
  std::uint64_t m_lastTime = 0;
};

bool IsHeaderAt(std::span<const std::uint8_t> b, std::size_t at) {
  // Needs 12 bytes, a header-size byte of at least 12 that fits in what remains, and ".FIT" at
  // offset 8.
  return b.size() - at >= kMinHeader && b[at] >= kMinHeader && b[at] <= b.size() - at &&
         std::memcmp(&b[at + 8], ".FIT", 4) == 0;
}

std::filesystem::path FitOf(const std::filesystem::path& recording) {
  return FindSidecarOf(recording, SidecarKind::kFit);
}

std::shared_ptr<const SpanningLog> LogOf(const std::filesystem::path& recording) {
  const std::filesystem::path fit = FitOf(recording);
  if (fit.empty()) return nullptr;
  return SharedLog(
      fit, "fit", [](const std::string& content, SpanningLog& out) { DecodeFitLog(content, out); });
}

}  // namespace

bool LooksLikeFit(std::span<const std::uint8_t> head) {
  return head.size() >= kMinHeader && head[0] >= kMinHeader &&
         std::memcmp(&head[8], ".FIT", 4) == 0;
}

bool DecodeFit(std::span<const std::uint8_t> bytes, FitData& out) {
  out = FitData{};
  if (!IsHeaderAt(bytes, 0)) return false;
  std::size_t at = 0;
  while (IsHeaderAt(bytes, at)) {
    const std::size_t begin = at + bytes[at];
    // Data starts after the header and runs for the declared size; a size past the buffer (or one
    // that wraps) marks the data as cut off and reads to the end.
    std::size_t end = begin + Le32(bytes, at + 4);
    if (end > bytes.size() || end < begin) {
      out.cutOff = true;
      end = bytes.size();
    }
    // The CRC covers the header and data and follows them as 2 bytes little-endian; a missing CRC
    // counts as a mismatch.
    if (end + 2 > bytes.size() ||
        FitCrc16(bytes.subspan(at, end - at)) != Unsigned(&bytes[end], 2, false))
      out.checksumOk = false;
    if (!DataWalk(bytes.subspan(begin, end - begin), out).Run()) out.cutOff = true;
    if (end + 2 > bytes.size()) break;
    // The next file starts right after this one's CRC; the loop stops when no header is there.
    at = end + 2;
  }
  // True whenever the first header is present, even when the data is cut off or a CRC failed.
  return true;
}

void DecodeFitLog(std::string_view bytes, SpanningLog& out) {
  out = SpanningLog{};
  FitData data;
  if (!DecodeFit({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, data)) return;
  out.layout = "fit";
  const bool metadata = std::any_of(data.gpsMetadata.begin(), data.gpsMetadata.end(),
                                    [](const TrackFix& f) { return f.Valid(); });
  out.variant = metadata ? "gps-metadata" : "record";
  out.fixes = metadata ? std::move(data.gpsMetadata) : std::move(data.records);
  // Only the records get headings derived from the positions; gps_metadata fixes keep their own
  // heading field.
  if (!metadata) FillHeadings(out.fixes);
}

bool ProbeFit(ByteReader&, const std::filesystem::path& path, const MediaInfo&) {
  const std::filesystem::path fit = FitOf(path);
  std::string head;
  // Only the header's first 12 bytes are read, so probing never decodes the log.
  return !fit.empty() && ReadSidecarHead(fit, kMinHeader, head) &&
         LooksLikeFit({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
}

bool ReadFit(ByteReader&, const std::filesystem::path& path, const MediaInfo& info, Track& out) {
  const std::shared_ptr<const SpanningLog> log = LogOf(path);
  if (!log || log->Empty()) return false;
  // A recording of known start takes the fixes of its span; one that names
  // no start is taken to start with the track.
  if (info.startTime > 0 && info.durationMs > 0) {
    // A span in milliseconds, as with the day logs; with no start, PlaceByTime below lays the
    // whole track out by its own times.
    out.fixes = log->Within(info.startTime * 1000, info.startTime * 1000 + info.durationMs);
  } else {
    out.fixes = log->fixes;
    PlaceByTime(out.fixes);
  }
  out.layout = log->layout;
  out.variant = log->variant;
  out.start = StartOfFixes(out.fixes);
  return !out.fixes.empty();
}

bool FitStartTime(ByteReader&, const std::filesystem::path& path, const MediaInfo&,
                  TrackClock& out) {
  const std::shared_ptr<const SpanningLog> log = LogOf(path);
  if (!log || log->Empty()) return false;
  // The first fix may have no clock (a device-start timestamp with no utc_timestamp), and then no
  // start is given.
  out = log->fixes.front().time;
  return out.Known();
}

std::uint16_t FitCrc16(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint16_t kTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                               0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                               0x5000, 0x9C01, 0x8801, 0x4400};
  // The CRC starts at 0 and takes each byte four bits at a time, low nibble first, through the
  // 16-entry table.
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    for (const int nibble : {byte & 0xF, byte >> 4}) {
      const std::uint16_t t = kTable[crc & 0xF];
      crc = static_cast<std::uint16_t>(((crc >> 4) & 0x0FFF) ^ t ^ kTable[nibble]);
    }
  }
  return crc;
}

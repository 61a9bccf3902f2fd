/*
 * Reads a 70mai camera's track from its top-level `GPS ` box. The box is found among the file's
 * top-level boxes and its payload is read. DecodeSeventyMaiPayload then turns the 36-byte records
 * into fixes placed by their own seconds. A probe decodes only the first records into a throwaway
 * track. The start time is never known.
 */
#include "telemetry/SeventyMaiReader.h"

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"

namespace {

constexpr std::uint64_t kMaxPayload = 16u << 20;
// The layout is accepted when any one of the first eight records passes IsRecord, and a probe
// reads no more than these.
constexpr std::size_t kProbeRecords = 8;

bool IsNs(std::uint8_t c) { return c == 'N' || c == 'S'; }
bool IsEw(std::uint8_t c) { return c == 'E' || c == 'W'; }

bool IsZero(std::span<const std::uint8_t> record) {
  for (std::uint8_t b : record)
    if (b != 0) return false;
  return true;
}

// A record of this layout: its references and a coordinate a camera writes.
bool IsRecord(FieldView& v, std::size_t at) {
  // The bounds are ddmm.mmm x 1000: 9000000 is 9000.000, 90°00.000', and 18000000 is 180°00.000'.
  return IsNs(v.U8(at + 16)) && IsEw(v.U8(at + 21)) && v.U32Le(at + 17) <= 9000000 &&
         v.U32Le(at + 22) <= 18000000 && v.Ok();
}

bool FindBox(ByteReader& file, BoxSpan& box) {
  TopLevelBoxes top;
  return ReadTopLevelBoxes(file, top) == ParseStatus::kOk &&
         FindTopLevel(top, MakeFourCC("GPS "), box);
}

}  // namespace

bool DecodeSeventyMaiPayload(std::span<const std::uint8_t> payload, Track& out) {
  FieldView v(payload);
  bool any = false;
  for (std::size_t at = 0;
       at + kSeventyMaiRecord <= payload.size() && !any && at < kProbeRecords * kSeventyMaiRecord;
       at += kSeventyMaiRecord)
    any = IsRecord(v, at);
  if (!any) return false;
  out.layout = "70mai-gps";
  out.variant.clear();
  // Decoding ends at the first all-zero record, so a zero record ahead of the first valid one
  // gives no fixes and false.
  for (std::size_t at = 0; at + kSeventyMaiRecord <= payload.size(); at += kSeventyMaiRecord) {
    if (IsZero(payload.subspan(at, kSeventyMaiRecord))) break;
    TrackFix f;
    // Seconds become milliseconds, and a speed of 36000 becomes 36 km/h before kMpsPerKmh converts
    // it.
    f.offsetMs = v.U32Le(at + 8) * 1000.0;
    f.speedMps = v.U32Le(at + 12) / 1000.0 * kMpsPerKmh;
    const std::uint8_t ns = v.U8(at + 16), ew = v.U8(at + 21);
    // A record failing the check still yields a fix with its time and speed but no position, kept
    // as FixState::kNone.
    if (IsRecord(v, at)) {
      // For example 5130500 / 1000 = 5130.500, the ddmm.mmm value handed to DegreesFromDdmm.
      const double lat = DegreesFromDdmm(v.U32Le(at + 17) / 1000.0);
      const double lon = DegreesFromDdmm(v.U32Le(at + 22) / 1000.0);
      f.position = MakePosition(ns == 'S' ? -lat : lat, ew == 'W' ? -lon : lon);
    }
    f.state = f.position ? FixState::kValid : FixState::kNone;
    if (!out.fixes.empty() && f.offsetMs < out.fixes.back().offsetMs) break;  // not a time line
    out.fixes.push_back(f);
  }
  return !out.fixes.empty();
}

bool ProbeSeventyMai(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  BoxSpan box;
  if (!FindBox(file, box) || box.size < kSeventyMaiRecord) return false;
  BoxSpan head = box;
  // A box shorter than one record is rejected above, and a probe reads no more than eight records.
  head.size = std::min<std::uint64_t>(box.size, kProbeRecords * kSeventyMaiRecord);
  std::vector<std::uint8_t> bytes;
  Track track;
  return ReadPayload(file, head, kMaxPayload, bytes) && DecodeSeventyMaiPayload(bytes, track);
}

bool ReadSeventyMai(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  out = Track{};
  BoxSpan box;
  std::vector<std::uint8_t> bytes;
  if (!FindBox(file, box) || !ReadPayload(file, box, kMaxPayload, bytes)) {
    // A missing box or a failed read counts as an I/O error only when the reader reports one;
    // otherwise the reset track keeps its default status.
    if (file.IoError()) {
      out.status = ParseStatus::kIoError;
      out.error = file.IoErrorText();
    }
    return false;
  }
  return DecodeSeventyMaiPayload(bytes, out);
}

bool SeventyMaiStartTime(ByteReader&, const std::filesystem::path&, const MediaInfo&, TrackClock&) {
  return false;
}

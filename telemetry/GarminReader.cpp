/*
 * Reads Garmin position records from a uuid box inside moov. FindPayload copies the payload of the
 * first such box whose payload opens with kUuid. DecodeGarminPayload turns its 20-byte records
 * into fixes timed relative to the first record. The start time comes from a full read, through
 * SetTrackStart.
 */
#include "telemetry/GarminReader.h"

#include <algorithm>

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"

namespace {

constexpr std::uint8_t kUuid[16] = {0x9B, 0x63, 0x0F, 0x8D, 0x63, 0x74, 0x40, 0xEC,
                                    0x82, 0x04, 0xBC, 0x5F, 0xF5, 0x09, 0x17, 0x28};
// 16 UUID bytes plus 17 unread bytes come before the first record.
constexpr std::size_t kFirstRecord = 33;
constexpr std::size_t kRecord = 20;
// Seconds between the 1904 epoch of the records and the 1970 epoch the UTC seconds are moved to.
constexpr std::int64_t kFrom1904 = 2082844800;
constexpr double kStep = 180.0 / 2147483648.0;

bool HasUuid(std::span<const std::uint8_t> payload) {
  return payload.size() >= sizeof kUuid &&
         std::equal(std::begin(kUuid), std::end(kUuid), payload.begin());
}

bool FindPayload(ByteReader& file, std::vector<std::uint8_t>& out) {
  TopLevelBoxes top;
  std::vector<std::uint8_t> moov;
  if (ReadTopLevelBoxes(file, top) != ParseStatus::kOk ||
      ReadMovieBox(file, top, moov) != ParseStatus::kOk)
    return false;
  for (const BoxSpan& b : ChildBoxes(moov, 0, moov.size())) {
    const auto payload = std::span<const std::uint8_t>(moov).subspan(b.payload, b.size);
    if (b.type != MakeFourCC("uuid") || !HasUuid(payload)) continue;
    out.assign(payload.begin(), payload.end());
    return true;
  }
  return false;
}

bool ReadTrack(ByteReader& file, Track& out) {
  out = Track{};
  std::vector<std::uint8_t> payload;
  if (FindPayload(file, payload)) return DecodeGarminPayload(payload, out);
  if (file.IoError()) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  return false;
}

}  // namespace

bool DecodeGarminPayload(std::span<const std::uint8_t> payload, Track& out) {
  if (!HasUuid(payload)) return false;
  out.layout = "garmin-uuid";
  FieldView v(payload);
  std::int64_t first = -1;
  for (std::size_t at = kFirstRecord; at + kRecord <= payload.size(); at += kRecord) {
    const std::int64_t seconds = static_cast<std::int64_t>(v.U32Be(at)) - kFrom1904;
    TrackFix f;
    if (first < 0) first = seconds;
    // Offsets count from the first record: 1000 and then 1003 seconds give 0 and 3000 ms.
    f.offsetMs = static_cast<double>(seconds - first) * 1000.0;
    if (f.offsetMs < 0 || (!out.fixes.empty() && f.offsetMs < out.fixes.back().offsetMs))
      continue;  // a record out of time order has no place on the time line
    // Only positive seconds after the shift get a wall-clock time; the fix keeps its offset either
    // way.
    if (seconds > 0) f.time = TrackClock::Utc(seconds * 1000);
    f.speedMps = v.U16Be(at + 4) * kMpsPerMph;
    // A raw 1073741824 times 180 / 2^31 is 90 degrees.
    f.position = MakePosition(v.I32Be(at + 12) * kStep, v.I32Be(at + 16) * kStep);
    f.state = f.position ? FixState::kValid : FixState::kNone;
    out.fixes.push_back(f);
  }
  SetTrackStart(out);
  return !out.fixes.empty();
}

// Probing reads the whole moov box, since the uuid box sits among its children.
bool ProbeGarmin(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  std::vector<std::uint8_t> payload;
  return FindPayload(file, payload);
}

bool ReadGarmin(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, out);
}

bool GarminStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                     TrackClock& out) {
  Track track;
  if (!ReadTrack(file, track) || !track.start.Known()) return false;
  out = track.start;
  return true;
}

/*
 * Reads 360fly sensor records out of a top-level uuid box. FindPayload picks the first uuid box
 * whose payload opens with kUuid. DecodeFly360Payload walks that payload's fixed-size records into
 * fix, acceleration and rotation lists. ReadTrack ties the two together and reports I/O errors.
 * Probing reads only enough of each uuid box to compare the UUID, while reading takes up to
 * kMaxPayload bytes, and no start time is ever derived.
 */
#include "telemetry/Fly360Reader.h"

#include <algorithm>
#include <cmath>

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"

namespace {

constexpr std::uint8_t kUuid[16] = {0xEF, 0xE1, 0x58, 0x9A, 0xBB, 0x77, 0x49, 0xEF,
                                    0x80, 0x95, 0x27, 0x75, 0x9E, 0xB1, 0xDC, 0x6F};
constexpr std::size_t kRecord = 32;
// Cap of 256 MiB on the bytes read from one uuid box.
constexpr std::uint64_t kMaxPayload = 256u << 20;

bool HasUuid(std::span<const std::uint8_t> payload) {
  return payload.size() >= sizeof kUuid &&
         std::equal(std::begin(kUuid), std::end(kUuid), payload.begin());
}

// The box's payload, or only its first `limit` bytes.
bool FindPayload(ByteReader& file, std::uint64_t limit, std::vector<std::uint8_t>& out) {
  TopLevelBoxes top;
  if (ReadTopLevelBoxes(file, top) != ParseStatus::kOk) return false;
  for (BoxSpan b : top.boxes) {
    if (b.type != MakeFourCC("uuid")) continue;
    // The box span is shortened to `limit` before ReadPayload, so probing asks for just the 16
    // UUID bytes of each uuid box.
    b.size = std::min(b.size, limit);
    if (ReadPayload(file, b, kMaxPayload, out) && HasUuid(out)) return true;
  }
  return false;
}

void AddMotion(FieldView& v, std::size_t at, double offsetMs, std::vector<MotionSample>& out) {
  if (!out.empty() && offsetMs < out.back().offsetMs) return;  // out of time order
  // The three floats follow the type, mode and 8-byte time fields, at 10, 14 and 18 of the record;
  // a sample with any non-finite axis is dropped whole.
  const double x = v.FloatBe(at + 10), y = v.FloatBe(at + 14), z = v.FloatBe(at + 18);
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) out.push_back({offsetMs, x, y, z});
}

bool ReadTrack(ByteReader& file, Track& out) {
  out = Track{};
  std::vector<std::uint8_t> payload;
  if (FindPayload(file, kMaxPayload, payload)) return DecodeFly360Payload(payload, out);
  if (file.IoError()) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  return false;
}

}  // namespace

bool DecodeFly360Payload(std::span<const std::uint8_t> payload, Track& out) {
  if (!HasUuid(payload)) return false;
  out.layout = "360fly";
  FieldView v(payload);
  // Records start right after the 16-byte UUID; a trailing piece shorter than 32 bytes is ignored.
  for (std::size_t at = sizeof kUuid; at + kRecord <= payload.size(); at += kRecord) {
    // Microseconds since the recording started, turned into milliseconds: 2500000 gives 2500.
    const double offsetMs = static_cast<double>(v.U64Be(at + 2)) / 1000.0;
    switch (v.U8(at)) {
      case 1: AddMotion(v, at, offsetMs, out.accel); break;
      case 2: AddMotion(v, at, offsetMs, out.gyro); break;
      case 5: {
        if (!out.fixes.empty() && offsetMs < out.fixes.back().offsetMs) break;  // out of time order
        TrackFix f;
        f.offsetMs = offsetMs;
        f.position = MakePosition(v.FloatBe(at + 10), v.FloatBe(at + 14));
        const double altitude = v.FloatBe(at + 18);
        if (std::isfinite(altitude)) f.altitudeM = altitude;
        // Hundredths: a raw speed of 1250 is 12.5 m/s, and a raw course of 9000 is 90 degrees.
        f.speedMps = v.U16Be(at + 22) / 100.0;
        f.headingDeg = Heading(v.U16Be(at + 24) / 100.0);
        f.state = f.position ? FixState::kValid : FixState::kNone;
        out.fixes.push_back(f);
        break;
      }
      default: break;
    }
  }
  return !out.Empty();
}

bool ProbeFly360(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  std::vector<std::uint8_t> head;
  return FindPayload(file, sizeof kUuid, head);
}

bool ReadFly360(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, out);
}

bool Fly360StartTime(ByteReader&, const std::filesystem::path&, const MediaInfo&, TrackClock&) {
  return false;
}

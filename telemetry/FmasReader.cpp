/*
 * Reads FMAS records from the samples of a gpmd metadata track found through FindGpmfTrack.
 * ReadTrack loads each sample from the file and gives it an offset spread evenly over the track's
 * duration. DecodeFmasSample then appends one fix per record and, when its axes are finite, one
 * acceleration sample. Full reads take every sample, while the start-time query stops after
 * kStartSamples or at the first fix with a known wall-clock time.
 */
#include "telemetry/FmasReader.h"

#include <cmath>
#include <cstdint>

#include "telemetry/ByteReader.h"
#include "telemetry/GpmfReader.h"
#include "telemetry/LayoutSupport.h"

namespace {

constexpr std::uint32_t kMaxSample = 1u << 16;
constexpr std::size_t kStartSamples = 120;

bool ReadTrack(ByteReader& file, std::size_t maxSamples, bool untilTimed, Track& out) {
  out = Track{};
  GpmfTrack track;
  if (FindGpmfTrack(file, track) != ParseStatus::kOk || track.samples.empty()) return false;
  // Each sample gets an equal share of the track: 60000 ms over 60 samples puts them 1000 ms
  // apart; without a duration the step is one second.
  const double step = track.durationMs ? static_cast<double>(track.durationMs) /
                                             static_cast<double>(track.samples.size())
                                       : 1000.0;
  for (std::size_t i = 0; i < track.samples.size() && i < maxSamples; ++i) {
    const MovieSample& s = track.samples[i];
    // A sample over 64 KiB or reaching past the file end is skipped and the track is marked cut
    // off, but later samples are still read.
    if (s.size > kMaxSample || s.offset > file.Size() || s.size > file.Size() - s.offset) {
      out.cutOff = true;
      continue;
    }
    file.Seek(s.offset);
    const std::vector<std::uint8_t> bytes = file.ReadBytes(s.size);
    if (file.IoError()) {
      out.status = ParseStatus::kIoError;
      out.error = file.IoErrorText();
      return false;
    }
    if (!DecodeFmasSample(bytes, static_cast<double>(i) * step, out) && i == 0)
      return false;  // another kind of track
    // Only the start-time query stops early, once the newest fix carries a wall-clock time.
    if (untilTimed && !out.fixes.empty() && out.fixes.back().time.Known()) break;
  }
  SetTrackStart(out);
  return !out.Empty();
}

}  // namespace

bool IsFmasSample(std::span<const std::uint8_t> sample) {
  const FieldView v(sample);
  return v.Is(0, std::string_view("FMAS\0\0\0\0", 8)) && v.Is(80, "SAMM");
}

bool DecodeFmasSample(std::span<const std::uint8_t> sample, double offsetMs, Track& out) {
  FieldView v(sample);
  const std::uint8_t status = v.U8(120);
  if (!IsFmasSample(sample) || sample.size() < kFmasRecord || (status != 'A' && status != 'V'))
    return false;
  out.layout = "fmas";
  TrackFix f;
  f.offsetMs = offsetMs;
  f.time = ClockFromFields(false, v.U16Le(96), v.U8(98), v.U8(99), v.U8(100), v.U8(101), v.U8(102));
  // Degrees plus minutes plus 1/6000 minutes: 12, 30 and 3000 give 12 + 30.5 / 60 = 12.5083
  // degrees; the hemisphere letters then set the sign.
  const double lon = v.U8(123) + (v.U8(124) + v.U16Le(126) / 6000.0) / 60.0;
  const double lat = v.U8(128) + (v.U8(129) + v.U16Le(130) / 6000.0) / 60.0;
  f.position = MakePosition(v.U8(122) == 'S' ? -lat : lat, v.U8(121) == 'W' ? -lon : lon);
  f.speedMps = v.U16Le(132) * kMpsPerMph;
  f.headingDeg = Heading(v.U16Le(134));
  // A 'V' record still adds its fix, with state kNone; only 'A' with a placeable position is
  // valid.
  f.state = status == 'A' && f.position ? FixState::kValid : FixState::kNone;
  out.fixes.push_back(f);
  const double x = v.FloatLe(108), y = v.FloatLe(112), z = v.FloatLe(116);
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
    out.accel.push_back({offsetMs, x, y, z});
  return true;
}

bool ProbeFmas(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  GpmfTrack track;
  if (FindGpmfTrack(file, track) != ParseStatus::kOk || track.samples.empty()) return false;
  const MovieSample& s = track.samples.front();
  if (s.size < kFmasRecord || s.offset > file.Size() || s.size > file.Size() - s.offset ||
      !file.Seek(s.offset))
    return false;
  return IsFmasSample(file.ReadBytes(kFmasRecord));
}

bool ReadFmas(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, SIZE_MAX, false, out);
}

bool FmasStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                   TrackClock& out) {
  Track track;
  if (!ReadTrack(file, kStartSamples, true, track) || !track.start.Known()) return false;
  out = track.start;
  return true;
}

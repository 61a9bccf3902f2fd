#include "telemetry/SeiReader.h"

#include <SeiMetadata.pb.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/CarClipName.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieTracks.h"

namespace {

constexpr std::uint8_t kNalSei = 6;
constexpr std::uint8_t kNalSliceFirst = 1;  // non-IDR slice
constexpr std::uint8_t kNalSliceIdr = 5;
constexpr std::uint32_t kUserDataUnregistered = 5;
constexpr std::size_t kUuidSize = 16;
// The bytes read at the start of each sample: room for an access unit
// delimiter, parameter sets and the car's SEI (about a hundred bytes).
constexpr std::uint32_t kHeadBytes = 256;
// An SEI NAL larger than this is not the car's and is not read.
constexpr std::uint32_t kMaxSeiBytes = 64 * 1024;
// NAL units looked at before the slice of one sample.
constexpr int kMaxNalsBeforeSlice = 16;
constexpr std::size_t kMaxFrames = 1u << 22;
// The probe looks at this many pictures of a file named otherwise: a car
// that moves writes the message into every picture. A car's own clip may
// begin parked (pictures without it), so all of its pictures may be looked
// at, up to the first that has it.
constexpr std::size_t kProbeFrames = 4;
// The start needs one picture with the message: the clock comes from the
// name.
constexpr std::size_t kStartFrames = kProbeFrames;

bool IsCarUuid(const std::uint8_t* p) {
  for (std::size_t i = 0; i + 1 < kUuidSize; ++i)
    if (p[i] != 0x42) return false;
  return p[kUuidSize - 1] == 0x69;
}

// The NAL's bytes after its header, emulation-prevention bytes removed.
std::vector<std::uint8_t> Rbsp(std::span<const std::uint8_t> nal) {
  std::vector<std::uint8_t> out;
  out.reserve(nal.size());
  int zeros = 0;
  for (std::size_t i = 1; i < nal.size(); ++i) {
    const std::uint8_t b = nal[i];
    if (zeros >= 2 && b == 0x03) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out.push_back(b);
  }
  return out;
}

// A payload type or size: FF bytes summed, then one last byte. False when
// the bytes end first.
bool SeiNumber(const std::vector<std::uint8_t>& rbsp, std::size_t& at, std::uint32_t& value) {
  value = 0;
  while (at < rbsp.size()) {
    const std::uint8_t b = rbsp[at++];
    value += b;
    if (b != 0xFF) return true;
    if (value > kMaxSeiBytes) return false;
  }
  return false;
}

CarGear GearOf(SeiMetadata::Gear g) {
  switch (g) {
    case SeiMetadata::GEAR_DRIVE: return CarGear::kDrive;
    case SeiMetadata::GEAR_REVERSE: return CarGear::kReverse;
    case SeiMetadata::GEAR_NEUTRAL: return CarGear::kNeutral;
    default: return CarGear::kPark;
  }
}

DriverAssist AssistOf(SeiMetadata::AutopilotState s) {
  switch (s) {
    case SeiMetadata::SELF_DRIVING: return DriverAssist::kSelfDriving;
    case SeiMetadata::AUTOSTEER: return DriverAssist::kAutosteer;
    case SeiMetadata::TACC: return DriverAssist::kCruise;
    default: return DriverAssist::kNone;
  }
}

std::optional<double> Finite(double v) {
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

void TakeMessage(const SeiMetadata& m, double offsetMs, const TrackClock& start, Track& out) {
  TrackFix fix;
  fix.offsetMs = offsetMs;
  fix.time = start.Plus(std::llround(offsetMs));
  if (m.latitude_deg() != 0 || m.longitude_deg() != 0)
    fix.position = MakePosition(m.latitude_deg(), m.longitude_deg());
  fix.state = fix.position ? FixState::kValid : FixState::kNone;
  fix.speedMps = Finite(m.vehicle_speed_mps());
  fix.headingDeg = Heading(m.heading_deg());
  out.fixes.push_back(fix);

  const double x = m.linear_acceleration_mps2_x(), y = m.linear_acceleration_mps2_y();
  const double z = m.linear_acceleration_mps2_z();
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
    out.accel.push_back(
        {offsetMs, x / kStandardGravity, y / kStandardGravity, z / kStandardGravity});

  CarSignalSample s;
  s.offsetMs = offsetMs;
  s.gear = GearOf(m.gear_state());
  s.acceleratorPercent = Finite(m.accelerator_pedal_position());
  s.steeringWheelDeg = Finite(m.steering_wheel_angle());
  s.brake = m.brake_applied();
  s.blinkerLeft = m.blinker_on_left();
  s.blinkerRight = m.blinker_on_right();
  s.assist = AssistOf(m.autopilot_state());
  out.carSignals.push_back(s);
}

}  // namespace

bool DecodeSeiNal(std::span<const std::uint8_t> nal, double offsetMs, const TrackClock& start,
                  Track& out) {
  if (nal.empty() || (nal[0] & 0x1F) != kNalSei || !std::isfinite(offsetMs)) return false;
  const std::vector<std::uint8_t> rbsp = Rbsp(nal);
  std::size_t at = 0;
  // Messages until the trailing bits (a last byte of 80).
  while (at + 1 < rbsp.size()) {
    std::uint32_t type = 0, size = 0;
    if (!SeiNumber(rbsp, at, type) || !SeiNumber(rbsp, at, size)) return false;
    if (size > rbsp.size() - at) return false;
    const std::uint8_t* payload = rbsp.data() + at;
    at += size;
    if (type != kUserDataUnregistered || size < kUuidSize || !IsCarUuid(payload)) continue;
    SeiMetadata message;
    if (!message.ParseFromArray(payload + kUuidSize, static_cast<int>(size - kUuidSize)))
      return false;
    TakeMessage(message, offsetMs, start, out);
    return true;
  }
  return false;
}

TrackClock SeiStartOfName(const std::filesystem::path& path) {
  CarClipName name;
  if (!ParseCarClipName(path.filename().string(), name)) return {};
  return TrackClock::Local(name.wallMs);
}

namespace {

struct VideoTrack {
  Movie movie;
  std::vector<TrackSample> samples;
  int lengthSize = 4;  // bytes before each NAL unit
};

// The NAL length size from the track's avcC; 0 when it cannot be read.
int NalLengthSize(const Movie& movie, const MovieTrack& track) {
  const std::span<const std::uint8_t> moov(movie.moov);
  BoxSpan stsd;
  if (!FindPath(moov, track.trak,
                {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl"), MakeFourCC("stsd")},
                stsd))
    return 0;
  // Version, flags and entry count, then the first entry's header and its
  // visual sample fields; the entry's boxes follow them.
  constexpr std::uint64_t kEntryAt = 8, kVisualFields = 78;
  const std::vector<BoxSpan> entries =
      ChildBoxes(moov, stsd.payload + kEntryAt, stsd.payload + stsd.size);
  if (entries.empty() || entries[0].size < kVisualFields) return 0;
  const BoxSpan& entry = entries[0];
  for (const BoxSpan& box :
       ChildBoxes(moov, entry.payload + kVisualFields, entry.payload + entry.size)) {
    if (box.type != MakeFourCC("avcC") || box.size < 5) continue;
    const int size = (moov[box.payload + 4] & 0x03) + 1;
    return size == 3 ? 0 : size;
  }
  return 0;
}

bool FindVideo(ByteReader& file, std::size_t maxSamples, VideoTrack& out) {
  if (ReadMovie(file, out.movie) != ParseStatus::kOk) return false;
  for (const MovieTrack& t : out.movie.tracks) {
    if (t.handler != MakeFourCC("vide") ||
        (t.format != MakeFourCC("avc1") && t.format != MakeFourCC("avc3")))
      continue;
    out.lengthSize = NalLengthSize(out.movie, t);
    if (out.lengthSize == 0) continue;
    if (ListSamples(out.movie, t, out.samples, maxSamples) == ParseStatus::kOk &&
        !out.samples.empty())
      return true;
  }
  return false;
}

// Reads `count` bytes at `offset` into `buffer` with one request.
bool ReadAt(ByteReader& file, std::uint64_t offset, std::uint32_t count,
            std::vector<std::uint8_t>& buffer) {
  buffer.resize(count);
  return file.Seek(offset) && file.ReadUncached(buffer.data(), count);
}

std::uint32_t NalLength(const std::uint8_t* p, int lengthSize) {
  std::uint32_t v = 0;
  for (int i = 0; i < lengthSize; ++i) v = (v << 8) | p[i];
  return v;
}

// Walks the NAL units at the start of one sample up to its slice and
// decodes the car's SEI among them. Reads the sample's first bytes, and
// more only where a NAL unit reaches past what was read. True when the
// sample held the message.
bool ReadSample(ByteReader& file, const TrackSample& sample, int lengthSize,
                const TrackClock& start, Track& out, std::vector<std::uint8_t>& head) {
  std::uint64_t at = 0;  // within the sample
  std::vector<std::uint8_t> nal;
  for (int k = 0; k < kMaxNalsBeforeSlice && at + lengthSize < sample.size; ++k) {
    const std::uint32_t want =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kHeadBytes, sample.size - at));
    if (!ReadAt(file, sample.offset + at, want, head)) return false;
    const std::uint32_t length = NalLength(head.data(), lengthSize);
    const std::uint64_t body = at + lengthSize;
    if (length == 0 || length > sample.size - body) return false;
    const std::uint8_t type = head[static_cast<std::size_t>(lengthSize)] & 0x1F;
    if (type == kNalSliceFirst || type == kNalSliceIdr) return false;
    if (type == kNalSei && length <= kMaxSeiBytes) {
      const std::span<const std::uint8_t> inHead(head.data() + lengthSize, want - lengthSize);
      if (length <= inHead.size()) {
        if (DecodeSeiNal(inHead.first(length), sample.timeMs, start, out)) return true;
      } else if (ReadAt(file, sample.offset + body, length, nal) &&
                 DecodeSeiNal(nal, sample.timeMs, start, out)) {
        return true;
      }
    }
    at = body + length;
  }
  return false;
}

ParseStatus DecodeFrames(ByteReader& file, const VideoTrack& video, const TrackClock& start,
                         std::size_t stopAfterFound, Track& out) {
  std::vector<std::uint8_t> head;
  std::size_t found = 0;
  for (const TrackSample& s : video.samples) {
    if (s.offset > file.Size() || s.size > file.Size() - s.offset) continue;
    if (ReadSample(file, s, video.lengthSize, start, out, head)) ++found;
    if (file.IoError()) return ParseStatus::kIoError;
    if (file.Failed()) file = file.Restarted();
    if (stopAfterFound && found >= stopAfterFound) break;
  }
  return ParseStatus::kOk;
}

void Finish(Track& out) {
  out.layout = "sei";
  out.variant = out.HasValidFix() ? "gps" : "signals";
  out.start = StartOfFixes(out.fixes);
  out.accelTimed = true;
  // Pictures lie in decoding order; the fixes are kept in time order.
  const auto byTime = [](const auto& a, const auto& b) { return a.offsetMs < b.offsetMs; };
  std::stable_sort(out.fixes.begin(), out.fixes.end(), byTime);
  std::stable_sort(out.accel.begin(), out.accel.end(), byTime);
  std::stable_sort(out.carSignals.begin(), out.carSignals.end(), byTime);
}

}  // namespace

bool ProbeSei(ByteReader& file, const std::filesystem::path& path, const MediaInfo&) {
  VideoTrack video;
  const bool carClip = SeiStartOfName(path).Known();
  if (!FindVideo(file, carClip ? kMaxFrames : kProbeFrames, video)) return false;
  Track found;
  return DecodeFrames(file, video, {}, 1, found) == ParseStatus::kOk && !found.fixes.empty();
}

bool ReadSei(ByteReader& file, const std::filesystem::path& path, const MediaInfo&, Track& out) {
  VideoTrack video;
  if (!FindVideo(file, kMaxFrames, video)) return false;
  if (DecodeFrames(file, video, SeiStartOfName(path), 0, out) == ParseStatus::kIoError) {
    out = Track{};
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
    return false;
  }
  Finish(out);
  return !out.Empty();
}

bool SeiStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo&,
                  TrackClock& out) {
  VideoTrack video;
  if (!FindVideo(file, kStartFrames, video)) return false;
  Track track;
  if (DecodeFrames(file, video, SeiStartOfName(path), 1, track) != ParseStatus::kOk) return false;
  Finish(track);
  out = track.start;
  return out.Known();
}

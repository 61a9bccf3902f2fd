/*
 * Finds the udta/TTMD/TTAD box inside the movie box, copies its payload and walks the typed
 * records from byte 76 into gyro, accelerometer and GPS series. Each record takes the last
 * accepted timecode as its offset, so records between two timecodes share one offset. A resync
 * flag guards the framing: until a timecode close after the previous one turns up, bytes are tried
 * one at a time as type bytes. Probe, read and start time all go through FindPayload and
 * DecodeTtad.
 */
#include "telemetry/TomTomReader.h"

#include <cmath>

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"

namespace {

constexpr std::size_t kFirstRecord = 76;
constexpr std::uint8_t kTimecode = 0xFF;
constexpr std::uint32_t kMaxStep = 250;  // a timecode follows the last within this
// How many candidate bytes a resync may pass over in a row before the walk stops; the count resets
// only when a timecode is accepted.
constexpr std::size_t kMaxSkipped = 0x100;

std::size_t BodySize(std::uint8_t type) {
  switch (type) {
    case 0:
    case 2:
    case 3: return 12;
    case 1:
    case kTimecode: return 4;
    case 5: return 92;
    default: return 0;
  }
}

MotionSample Motion(FieldView& v, std::size_t at, double offsetMs) {
  return {offsetMs, v.I32Le(at) / 1000.0, v.I32Le(at + 4) / 1000.0, v.I32Le(at + 8) / 1000.0};
}

// The offsets are those of the 92-byte body's layout. A non-positive, non-finite or too large time
// leaves the clock unknown, and only a fix with a position is valid.
TrackFix GpsRecord(FieldView& v, std::size_t at, double offsetMs) {
  TrackFix f;
  f.offsetMs = offsetMs;
  const double seconds = v.DoubleLe(at);
  if (std::isfinite(seconds) && seconds > 0 && seconds < 32503680000.0)
    f.time = TrackClock::Utc(std::llround(seconds * 1000));
  f.speedMps = v.DoubleLe(at + 0x0C);
  f.altitudeM = v.DoubleLe(at + 0x14);
  f.position = MakePosition(v.DoubleLe(at + 0x1C), v.DoubleLe(at + 0x24));
  f.headingDeg = Heading(v.DoubleLe(at + 0x30));
  if (!std::isfinite(*f.speedMps)) f.speedMps.reset();
  if (!std::isfinite(*f.altitudeM)) f.altitudeM.reset();
  f.state = f.position ? FixState::kValid : FixState::kNone;
  return f;
}

bool FindPayload(ByteReader& file, std::vector<std::uint8_t>& out) {
  TopLevelBoxes top;
  std::vector<std::uint8_t> moov;
  BoxSpan ttad;
  if (ReadTopLevelBoxes(file, top) != ParseStatus::kOk ||
      ReadMovieBox(file, top, moov) != ParseStatus::kOk ||
      !FindPath(moov, {0, 0, moov.size()},
                {MakeFourCC("udta"), MakeFourCC("TTMD"), MakeFourCC("TTAD")}, ttad) ||
      ttad.size < kFirstRecord)
    return false;
  out.assign(moov.begin() + ttad.payload, moov.begin() + ttad.payload + ttad.size);
  return true;
}

// A missing box or an empty decode returns false with the status still kOk. kIoError is set only
// when the lookup failed on a reader that reports an I/O error.
bool ReadTrack(ByteReader& file, Track& out) {
  out = Track{};
  std::vector<std::uint8_t> payload;
  if (FindPayload(file, payload)) return DecodeTtad(payload, out);
  if (file.IoError()) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  return false;
}

}  // namespace

bool DecodeTtad(std::span<const std::uint8_t> payload, Track& out) {
  out.layout = "ttad";
  FieldView v(payload);
  std::uint32_t time = 0;
  bool resync = true;
  std::size_t skipped = 0;
  for (std::size_t at = kFirstRecord; at < payload.size();) {
    const std::uint8_t type = v.U8(at++);
    const std::size_t size = BodySize(type);
    if (resync && type != kTimecode) {
      if (++skipped > kMaxSkipped) break;
      continue;
    }
    // The length of an unknown type is unknown too, so the very next byte is tried as a type byte
    // under resync.
    if (size == 0) {  // unknown: find the next timecode
      resync = true;
      ++skipped;
      continue;
    }
    if (!v.Has(at, size)) break;
    if (type == kTimecode) {
      const std::uint32_t t = v.U32Le(at);
      // Outside resync, a timecode below the last one means a misread. Its body is not skipped, so
      // resync resumes from the byte after the type byte.
      if (!resync && t < time) {  // a clock that runs back: the framing is lost
        resync = true;
        continue;
      }
      if (resync) {
        // Under resync a timecode is taken only within kMaxStep of the last one. With time 1000,
        // 1100 is accepted but 900 or 1300 is not. At the start time is 0, so the first timecode
        // must be at most 250.
        if (t < time || t > time + kMaxStep) {
          ++skipped;
          continue;
        }
        resync = false;
        skipped = 0;
      }
      time = t;
    } else if (type == 0) {
      out.gyro.push_back(Motion(v, at, time));
    } else if (type == 3) {
      out.accel.push_back(Motion(v, at, time));
    } else if (type == 5) {
      out.fixes.push_back(GpsRecord(v, at, time));
    }
    at += size;
  }
  SetTrackStart(out);
  return !out.Empty();
}

bool ProbeTomTom(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  std::vector<std::uint8_t> payload;
  Track track;
  // The probe decodes into a throwaway track and succeeds only when at least one record comes out.
  return FindPayload(file, payload) && DecodeTtad(payload, track);
}

bool ReadTomTom(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, out);
}

bool TomTomStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                     TrackClock& out) {
  Track track;
  if (!ReadTrack(file, track) || !track.start.Known()) return false;
  out = track.start;
  return true;
}

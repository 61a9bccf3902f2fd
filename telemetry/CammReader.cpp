/*
 * Reads Camera Motion Metadata from a movie: finds its metadata track, walks the samples and
 * decodes their packets into gyro, accel and fixes. Probing, a full read and a start-time read all
 * share FindCamm, which picks the first matching track that has samples, Decode, which runs
 * DecodeCammSample over each sample, and Finish, which sets the layout, the start, the variant and
 * the headings. The start-time read lists fewer samples and stops at the first fix that has a
 * time, so it reads no more of the file than it needs.
 */
#include "telemetry/CammReader.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieTracks.h"
#include "telemetry/SourceTrack.h"

namespace {

// The byte limit handed to ForEachSample for one sample.
constexpr std::uint32_t kMaxSample = 1u << 16;
// The most samples ListSamples is asked to list for a probe or a full read.
constexpr std::size_t kMaxSamples = 1u << 21;
constexpr std::size_t kStartSamples = 2000;  // motion packets come many to each GPS one
constexpr double kPi = 3.14159265358979323846;
constexpr std::int64_t kGpsEpoch = 315964800;  // 1980-01-06 in Unix seconds
// Threshold for telling GPS-epoch times from Unix times in TakeGps.
constexpr std::int64_t kFiveYears = 5LL * 365 * 86400;

// Packet sizes by type, header included.
constexpr std::size_t kPacketSize[] = {16, 12, 16, 16, 16, 28, 60, 16};

// Reinterprets the four bytes as a float through memcpy instead of a pointer cast.
float FloatLe(ByteReader& r) {
  const std::uint32_t bits = r.U32Le();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool Finite3(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

void TakeGps(ByteReader& r, double offsetMs, std::int64_t creationTime, Track& out) {
  double seconds = r.DoubleLe();
  const std::uint32_t fix = r.U32Le();
  const double lat = r.DoubleLe(), lon = r.DoubleLe();
  const double alt = FloatLe(r);
  r.Skip(8);  // horizontal and vertical accuracy
  const double east = FloatLe(r), north = FloatLe(r);
  // A fix with no usable position adds nothing; any time or velocity in the packet is dropped with
  // it.
  if (!Finite3(lat, lon, alt) || std::fabs(lat) > 90 || std::fabs(lon) > 180) return;
  TrackFix f;
  f.offsetMs = offsetMs;
  f.position = GeoPosition{lat, lon};
  f.altitudeM = alt;
  // Fix codes 2 and 3 map to k2D and k3D; every other code is kNone.
  f.state = fix == 3 ? FixState::k3D : fix == 2 ? FixState::k2D : FixState::kNone;
  if (std::isfinite(east) && std::isfinite(north)) {
    f.speedMps = std::hypot(east, north);
    // atan2(east, north) measures the angle clockwise from north: east = 1, north = 0 gives 90.
    // With no speed there is no direction, so the heading stays unset.
    if (*f.speedMps > 0) f.headingDeg = std::fmod(std::atan2(east, north) * 180 / kPi + 360, 360);
  }
  // If the movie was created more than five years after `seconds` read as Unix time, the value is
  // taken as GPS-epoch seconds and shifted. Example: creation 1.7e9 against 1.4e9 is a 3e8 s gap,
  // which is more than 1.58e8, so 315964800 is added.
  if (std::isfinite(seconds) && seconds > 0 && seconds < 1e11) {
    if (creationTime > 0 && static_cast<double>(creationTime) - seconds > kFiveYears)
      seconds += kGpsEpoch;
    f.time = TrackClock::Utc(std::llround(seconds * 1000));
  }
  out.fixes.push_back(f);
}

bool IsCammTrack(const MovieTrack& t) {
  return t.format == MakeFourCC("camm") &&
         (t.handler == MakeFourCC("meta") || t.handler == MakeFourCC("camm"));
}

}  // namespace

bool DecodeCammSample(std::span<const std::uint8_t> sample, double offsetMs,
                      std::int64_t creationTime, Track& out) {
  ByteReader r(sample);
  // Each packet starts with a 4-byte header (reserved, type); fewer bytes left than that end the
  // sample.
  while (r.Remaining() >= 4) {
    const std::uint64_t start = r.Position();
    r.Skip(2);
    const std::uint16_t type = r.U16Le();
    // An unknown type leaves its size unknown, so the rest of the sample is given up. Packets
    // decoded before it stay in `out`.
    if (type >= std::size(kPacketSize)) return false;
    // The header has already been read, so 4 is added back before comparing with the full packet
    // size.
    if (r.Remaining() + 4 < kPacketSize[type]) return false;  // cut off
    if (type == 2 || type == 3) {
      const double x = FloatLe(r), y = FloatLe(r), z = FloatLe(r);
      if (Finite3(x, y, z)) {
        if (type == 2) {
          constexpr double kDeg = 180 / kPi;
          out.gyro.push_back({offsetMs, x * kDeg, y * kDeg, z * kDeg});
        } else {
          out.accel.push_back(
              {offsetMs, x / kStandardGravity, y / kStandardGravity, z / kStandardGravity});
        }
      }
    } else if (type == 5) {
      const double lat = r.DoubleLe(), lon = r.DoubleLe(), alt = r.DoubleLe();
      if (Finite3(lat, lon, alt) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180) {
        TrackFix f;
        f.offsetMs = offsetMs;
        f.position = GeoPosition{lat, lon};
        f.altitudeM = alt;
        f.state = FixState::kValid;
        out.fixes.push_back(f);
      }
    } else if (type == 6) {
      TakeGps(r, offsetMs, creationTime, out);
    }
    // Jumps to the end of the packet from its start, which skips fields left unread (up velocity,
    // speed accuracy) and packet types that are not decoded.
    r.Seek(start + kPacketSize[type]);
  }
  return true;
}

namespace {

bool FindCamm(ByteReader& file, std::size_t maxSamples, Movie& movie,
              std::vector<TrackSample>& samples) {
  if (ReadMovie(file, movie) != ParseStatus::kOk) return false;
  for (const MovieTrack& t : movie.tracks)
    if (IsCammTrack(t) && ListSamples(movie, t, samples, maxSamples) == ParseStatus::kOk &&
        !samples.empty())
      return true;
  return false;
}

// DecodeCammSample's result is ignored, so a bad packet ends only its own sample and the later
// samples are still read.
ParseStatus Decode(ByteReader& file, const Movie& movie, const std::vector<TrackSample>& samples,
                   bool untilTimed, Track& out) {
  return ForEachSample(
      file, samples, kMaxSample, [&](const TrackSample& s, std::span<const std::uint8_t> b) {
        DecodeCammSample(b, s.timeMs, movie.creationTime, out);
        // Returning false stops the walk; that happens only when untilTimed is set and the newest
        // fix carries a known time.
        return !(untilTimed && !out.fixes.empty() && out.fixes.back().time.Known());
      });
}

void Finish(Track& out) {
  out.layout = "camm";
  out.start = StartOfFixes(out.fixes);
  // "gps" when a fix has a usable time, "position" for fixes without one (type 5), and "motion"
  // when there are no fixes.
  out.variant = out.start.Known() ? "gps" : !out.fixes.empty() ? "position" : "motion";
  FillHeadings(out.fixes);
}

}  // namespace

bool ProbeCamm(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  Movie movie;
  std::vector<TrackSample> samples;
  return FindCamm(file, kMaxSamples, movie, samples);
}

bool ReadCamm(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  Movie movie;
  std::vector<TrackSample> samples;
  if (!FindCamm(file, kMaxSamples, movie, samples)) return false;
  // On a disk error the partly filled track is discarded and only the status and the system's text
  // are kept.
  if (Decode(file, movie, samples, false, out) == ParseStatus::kIoError) {
    out = Track{};
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
    return false;
  }
  Finish(out);
  return !out.Empty();
}

bool CammStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                   TrackClock& out) {
  Movie movie;
  std::vector<TrackSample> samples;
  // Lists at most kStartSamples samples, enough to reach a GPS packet among the motion ones.
  if (!FindCamm(file, kStartSamples, movie, samples)) return false;
  Track track;
  if (Decode(file, movie, samples, true, track) != ParseStatus::kOk) return false;
  Finish(track);
  out = track.start;
  return out.Known();
}

/*
 * Reads Parrot drone telemetry. FindTrack locates the `meta`/`mett` track and lists its samples.
 * ReadParrot fetches each sample through ForEachSample with a 64 KiB limit, and DecodeParrotSample
 * walks the sample's records. TakeBasic turns each P2 or P3 record into one fix placed at the
 * sample's time.
 */
#include "telemetry/ParrotReader.h"

#include <cmath>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieTracks.h"

namespace {

constexpr std::uint32_t kMaxSample = 1u << 16;
constexpr std::size_t kMaxSamples = 1u << 21;
constexpr double kPi = 3.14159265358979323846;

bool FindTrack(ByteReader& file, Movie& movie, std::vector<TrackSample>& samples) {
  if (ReadMovie(file, movie) != ParseStatus::kOk) return false;
  const MovieTrack* t = movie.Find(MakeFourCC("meta"), MakeFourCC("mett"));
  return t && ListSamples(movie, *t, samples, kMaxSamples) == ParseStatus::kOk && !samples.empty();
}

void TakeBasic(ByteReader& r, std::uint64_t start, double offsetMs, Track& out) {
  // Skips the 4-byte id and count and the elevation field at offset 4.
  r.Seek(start + 8);
  const double lat = static_cast<std::int32_t>(r.U32Be()) / 4194304.0;
  const double lon = static_cast<std::int32_t>(r.U32Be()) / 4194304.0;
  const std::uint32_t altitude = r.U32Be();
  const double north = static_cast<std::int16_t>(r.U16Be()) / 256.0;
  const double east = static_cast<std::int16_t>(r.U16Be()) / 256.0;
  if (!r.Ok() || std::fabs(lat) > 90 || std::fabs(lon) > 180) return;
  TrackFix f;
  f.offsetMs = offsetMs;
  f.position = GeoPosition{lat, lon};
  // The arithmetic shift keeps the sign: 0x00012C05 gives 300 / 256 = 1.171875 m and 5 satellites.
  f.altitudeM = (static_cast<std::int32_t>(altitude) >> 8) / 256.0;
  f.satellites = static_cast<int>(altitude & 0xff);
  // A receiver without a fix reports 0/0.
  f.state = lat == 0 && lon == 0 ? FixState::kNone : FixState::kValid;
  f.speedMps = std::hypot(north, east);
  // Heading runs clockwise from north, so north 0, east 1 gives 90. It stays unset at zero
  // horizontal speed, and the down velocity is never read.
  if (*f.speedMps > 0) f.headingDeg = std::fmod(std::atan2(east, north) * 180 / kPi + 360, 360);
  out.fixes.push_back(f);
}

}  // namespace

void DecodeParrotSample(std::span<const std::uint8_t> sample, double offsetMs, Track& out) {
  ByteReader r(sample);
  std::uint64_t at = 0;
  // At least 5 bytes must remain to read an id and count. Every record is at least 4 bytes, so the
  // loop always advances.
  while (sample.size() - at > 4) {
    r.Seek(at);
    const std::uint8_t kind = r.U8(), number = r.U8();
    const std::uint16_t words = r.U16Be();
    // The walk ends at the first id that is not 'P' or 'E' followed by a digit.
    if ((kind != 'P' && kind != 'E') || number < '0' || number > '9') return;
    // P2 and P3 state their size with the extensions; the basic record's
    // own size is fixed.
    const std::uint64_t size = kind == 'P' && number == '2'   ? 56
                               : kind == 'P' && number == '3' ? 72
                                                              : words * 4ull + 4;
    // A record longer than what is left ends the walk.
    if (size > sample.size() - at) return;
    if (kind == 'P' && (number == '2' || number == '3')) {
      TakeBasic(r, at, offsetMs, out);
      if (out.variant.empty()) out.variant = number == '2' ? "v2" : "v3";
    }
    at += size;
  }
}

bool ProbeParrot(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  Movie movie;
  std::vector<TrackSample> samples;
  return FindTrack(file, movie, samples);
}

bool ReadParrot(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  Movie movie;
  std::vector<TrackSample> samples;
  if (!FindTrack(file, movie, samples)) return false;
  const ParseStatus status = ForEachSample(
      file, samples, kMaxSample, [&](const TrackSample& s, std::span<const std::uint8_t> b) {
        DecodeParrotSample(b, s.timeMs, out);
        return true;
      });
  // An I/O error discards the fixes already decoded.
  if (status == ParseStatus::kIoError) {
    out = Track{};
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
    return false;
  }
  out.layout = "parrot";
  return !out.fixes.empty();
}

/*
 * Reads telemetry kept in RIFF-style chunks after the last top-level box of a MOV. ReadTrailer
 * finds where the boxes end and loads the trailer, up to 64 MiB. DecodeRiffTrailer walks the
 * chunks, gives `gps0` chunks to DecodeGps and `gsen` chunks to DecodeGsen, and then sets the
 * track's start. The probe, the reader and the start-time entry point each read and decode the
 * whole trailer; they differ only in what they keep.
 */
#include "telemetry/RiffTrailerReader.h"

#include <cmath>

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"

namespace {

// 0x2000000 is 32 MiB: a chunk length at or above it ends the walk. 64u << 20 is 64 MiB.
constexpr std::uint32_t kMaxChunk = 0x2000000;
constexpr std::uint64_t kMaxTrailer = 64u << 20;
constexpr std::size_t kGpsRecord = 0x28;
constexpr std::size_t kGsenRecord = 0x0C;

// Only spaces, underscores, digits and ASCII letters form a name. Any other byte ends the walk.
bool IsChunkName(std::span<const std::uint8_t> name) {
  for (std::uint8_t c : name)
    if (!(c == ' ' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
          (c >= 'a' && c <= 'z')))
      return false;
  return true;
}

void DecodeGps(std::span<const std::uint8_t> chunk, Track& out) {
  FieldView v(chunk);
  // Stops at the first record without the "AITG" tag, or at a record that does not fit in the
  // chunk.
  for (std::size_t at = 0; at + kGpsRecord <= chunk.size() && v.Is(at, "AITG"); at += kGpsRecord) {
    const double lat = v.DoubleLe(at + 4), lon = v.DoubleLe(at + 12);
    // 9000 and 18000 are 90 and 180 degrees written as ddmm. A value that is not finite or is
    // beyond them ends the chunk.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 9000 ||
        std::fabs(lon) > 18000)
      break;
    TrackFix f;
    f.offsetMs = v.U32Le(at + 0x24);
    // A fix earlier than the last one kept is skipped without ending the loop: offsets 0, 1000,
    // 900, 2000 keep 0, 1000 and 2000.
    if (!out.fixes.empty() && f.offsetMs < out.fixes.back().offsetMs)
      continue;  // out of time order
    f.position = MakePosition(DegreesFromDdmm(lat) * (v.U8(at + 0x21) == 2 ? -1 : 1),
                              DegreesFromDdmm(lon) * (v.U8(at + 0x22) == 2 ? -1 : 1));
    f.speedMps = v.U16Le(at + 0x18) * kMpsPerKnot;
    f.time = ClockFromFields(true, 1900 + v.U8(at + 0x1A), v.U8(at + 0x1B), v.U8(at + 0x1C),
                             v.U8(at + 0x1D), v.U8(at + 0x1E), v.U8(at + 0x1F));
    // A course byte of 45 gives 90 degrees.
    f.headingDeg = Heading(v.U8(at + 0x20) * 2.0);
    f.state = f.position ? FixState::kValid : FixState::kNone;
    out.fixes.push_back(f);
  }
}

void DecodeGsen(std::span<const std::uint8_t> chunk, Track& out) {
  FieldView v(chunk);
  for (std::size_t at = 0; at + kGsenRecord <= chunk.size() && v.Is(at, "AITS");
       at += kGsenRecord) {
    const double offsetMs = v.U32Le(at + 8);
    if (!out.accel.empty() && offsetMs < out.accel.back().offsetMs) continue;  // out of time order
    // Each axis byte is in 1/24 g: 24 gives 1.0 and -12 gives -0.5.
    out.accel.push_back({offsetMs, v.I8(at + 4) / 24.0, v.I8(at + 5) / 24.0, v.I8(at + 6) / 24.0});
  }
}

bool ReadTrailer(ByteReader& file, std::vector<std::uint8_t>& out) {
  TopLevelBoxes top;
  // A trailerAt of 0 means nothing follows the last box. A failed box walk also yields no trailer.
  if (ReadTopLevelBoxes(file, top) != ParseStatus::kOk || top.trailerAt == 0) return false;
  BoxSpan trailer{0, top.trailerAt,
                  std::min<std::uint64_t>(file.Size() - top.trailerAt, kMaxTrailer)};
  return ReadPayload(file, trailer, kMaxTrailer, out);
}

bool ReadTrack(ByteReader& file, Track& out) {
  // The track is reset first, so every failure leaves it empty. The I/O error status is set only
  // for a failed read, not for a missing trailer.
  out = Track{};
  std::vector<std::uint8_t> bytes;
  if (ReadTrailer(file, bytes)) return DecodeRiffTrailer(bytes, out);
  if (file.IoError()) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  return false;
}

}  // namespace

bool DecodeRiffTrailer(std::span<const std::uint8_t> trailer, Track& out) {
  out.layout = "riff-trailer";
  FieldView v(trailer);
  for (std::size_t at = 0; v.Has(at, 8);) {
    const auto name = v.Bytes(at, 4);
    const std::uint32_t length = v.U32Le(at + 4);
    // The walk ends at an all-zero name, a bad name, an oversized length or a chunk running past
    // the end. Chunks decoded before that stay in the track.
    if (v.Is(at, std::string_view("\0\0\0\0", 4)) || !IsChunkName(name) || length >= kMaxChunk ||
        !v.Has(at + 8, length))
      break;
    const auto chunk = trailer.subspan(at + 8, length);
    if (v.Is(at, "gps0")) DecodeGps(chunk, out);
    else if (v.Is(at, "gsen")) DecodeGsen(chunk, out);
    // Other chunk names, such as `gpsa` and `gsea`, are stepped over by their 8-byte header plus
    // their length.
    at += 8 + length;
  }
  SetTrackStart(out);
  return !out.Empty();
}

bool ProbeRiffTrailer(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  Track track;
  return ReadTrack(file, track);
}

bool ReadRiffTrailer(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, out);
}

bool RiffTrailerStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                          TrackClock& out) {
  Track track;
  // Fails when the trailer gives no track, or when its fixes give no known start.
  if (!ReadTrack(file, track) || !track.start.Known()) return false;
  out = track.start;
  return true;
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "repair/NalVideo.h"
#include "telemetry/MovieBoxes.h"
#include "telemetry/ParseResult.h"

class ByteReader;

// What a healthy recording of the same camera tells about the tracks of a
// cut-off one: their sample descriptions (codec configuration), time
// scales, sample durations and how the camera lays their samples out in
// the media data. The repaired movie box is this template's, with sample
// tables of the cut-off recording's own samples.

// How the samples of a track are told apart in the media data.
enum class TrackKind : std::uint8_t {
  kNalVideo,       // H.264 / H.265, length-prefixed NAL units
  kAac,            // raw AAC frames; sized by decoding them
  kFixedSize,      // samples of one size that cannot be checked (PCM)
  kDesignFixes,    // the camera family's own 32-byte GPS packets
  kDesignSamples,  // the camera family's own 12-byte G-sensor packets
  kGpmf,           // GPMF payloads, one device item (DEVC) each
  kOther,          // unknown: one sample per chunk, sized by what follows
};

struct TemplateTrack {
  BoxSpan trak;                      // inside MovieTemplate::moov
  std::uint32_t handler = 0;         // hdlr type: vide, soun, meta ...
  std::uint32_t format = 0;          // first sample description: avc1, mp4a ...
  std::uint32_t timeScale = 0;       // mdhd
  std::uint32_t sampleDuration = 0;  // the most common stts delta
  TrackKind kind = TrackKind::kOther;
  std::uint32_t fixedSize = 0;  // kFixedSize, kDesign*: bytes per sample
  std::uint32_t maxSampleSize = 0;
  std::uint32_t maxSamplesPerChunk = 1;
  // Every chunk of the template holds one sample: a sample of an unknown
  // kind can then be sized by where the next chunk starts.
  bool oneSamplePerChunk = true;
  // kNalVideo.
  NalCodec codec = NalCodec::kH264;
  std::vector<std::uint8_t> codecConfig;  // avcC / hvcC payload
  int slicesPerPicture = 0;               // 0 when it varies
  // kAac: the AudioSpecificConfig of its esds.
  std::vector<std::uint8_t> audioConfig;
  // The first edit's media time (-1 when the track has no edit list).
  std::int64_t editMediaTime = -1;
};

// One chunk of the template in file order: `samples` samples of `track`.
struct PatternChunk {
  int track = 0;
  std::uint32_t samples = 0;
};

struct MovieTemplate {
  std::vector<std::uint8_t> moov;  // payload of the movie box
  std::uint32_t movieTimeScale = 0;
  std::vector<TemplateTrack> tracks;
  std::vector<PatternChunk> pattern;
  // A camera lays its chunks out in a cycle: pattern[i] is pattern[i +
  // cycle] from some point on. A recording longer than the template goes
  // on in the cycle's last whole turn; 0 when none was found.
  std::size_t cycle = 0;
  std::size_t cycleEnd = 0;  // where the regular part ends (the end is flushed)

  // The chunk expected at index `i`, past the pattern's end too; false
  // when nothing is known there.
  bool ChunkAt(std::size_t i, PatternChunk& out) const;
  // Bytes between the start of the mdat payload and the first chunk.
  std::uint64_t leadIn = 0;
  // The movie box lists freeGPS blocks (a `gps ` box) kept in the data.
  bool listsGpsBlocks = false;
};

// Reads the template from a healthy MP4/MOV (its movie box, and the first
// samples of each track to learn their kind). kNotThisFormat when it is no
// movie; kDamaged, with `why`, when it has no usable track.
ParseStatus ReadMovieTemplate(ByteReader& file, MovieTemplate& out, std::string& why);

// The sample description's first entry of a track, as (type, payload).
bool FirstSampleEntry(std::span<const std::uint8_t> moov, const BoxSpan& trak, BoxSpan& entry);

// The checks the walk applies to samples of the camera family's own packets and of
// GPMF: true when the bytes can be one.
bool LooksLikeFixPacket(const std::uint8_t* p);
bool LooksLikeSamplePacket(const std::uint8_t* p);
// The size of the GPMF device item at the start of `bytes` (padded), or 0
// when it is not one whose nested items fit exactly.
std::uint32_t GpmfItemSize(std::span<const std::uint8_t> bytes);

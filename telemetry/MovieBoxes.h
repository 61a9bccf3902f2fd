#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "telemetry/ParseResult.h"

class ByteReader;

// The box tree of an MP4/MOV file as the further telemetry sources need
// it: the movie box read into memory once, walked there with checked reads.

struct BoxSpan {
  std::uint32_t type = 0;
  std::uint64_t payload = 0;  // offset of the payload
  std::uint64_t size = 0;     // payload bytes, within the enclosing span
};

// The top-level boxes of a QuickTime or ISO file, read header by header
// (one read per box whose header lies outside the block last read). The
// walk ends at the end of the file, at a header that does not fit, after
// `maxBoxes` boxes, or where a RIFF trailer starts (chunks "gpsa", "gps0",
// "gsen" or "gsea" with little-endian lengths after the last box).
struct TopLevelBoxes {
  std::vector<BoxSpan> boxes;   // payload offsets and sizes in the file
  std::uint64_t trailerAt = 0;  // offset of a RIFF trailer; 0 when none
  std::uint64_t cutAt = 0;      // payload offset of a box cut by the file's end; 0 when none
};
// kNotThisFormat unless the file starts with one of ftyp, moov, mdat, wide,
// free or skip; kIoError on a read error.
ParseStatus ReadTopLevelBoxes(ByteReader& file, TopLevelBoxes& out, std::size_t maxBoxes = 4096);
// The first top-level box of `type`; false when there is none.
bool FindTopLevel(const TopLevelBoxes& top, std::uint32_t type, BoxSpan& out);
// Reads a box's payload from the file when it is at most `maxSize` bytes.
bool ReadPayload(ByteReader& file, const BoxSpan& box, std::uint64_t maxSize,
                 std::vector<std::uint8_t>& out);

// Reads the `moov` the walk found (at most 64 MiB): kNotThisFormat without
// one, kDamaged when it runs past the end, kIoError on a read error.
ParseStatus ReadMovieBox(ByteReader& file, const TopLevelBoxes& top,
                         std::vector<std::uint8_t>& moov);

// Reads the top-level `moov` of a file that starts with an `ftyp` box.
// kNotThisFormat without ftyp or moov; kDamaged when moov runs past the
// end or is larger than any real index (64 MiB); kIoError on a read error.
ParseStatus ReadMovieBox(ByteReader& file, std::vector<std::uint8_t>& moov);

// What one walk of an open file found: its top-level boxes and, once a
// reader asked for it, its movie box. Every telemetry source probes the
// same file in turn; the walk and the movie box are read by the first and
// kept in the FileHandle for the others, so probing them all costs the
// reads of one. A reader over memory walks each time (it costs no reads).
// A walk that met a read error is not kept.
struct FileBoxes {
  ParseStatus topStatus = ParseStatus::kNotThisFormat;
  TopLevelBoxes top;
  bool moovRead = false;
  ParseStatus moovStatus = ParseStatus::kNotThisFormat;
  std::vector<std::uint8_t> moov;
};

// The boxes directly inside bytes[begin, end); a header that does not fit
// ends the list, and a box claiming more than its container is cut to it.
std::vector<BoxSpan> ChildBoxes(std::span<const std::uint8_t> bytes, std::uint64_t begin,
                                std::uint64_t end);
// The first child of `type`; false when there is none.
bool FindChild(std::span<const std::uint8_t> bytes, const BoxSpan& parent, std::uint32_t type,
               BoxSpan& out);
// Follows a path of child types from `parent`.
bool FindPath(std::span<const std::uint8_t> bytes, BoxSpan parent,
              std::initializer_list<std::uint32_t> path, BoxSpan& out);

// The movie's duration from `mvhd`; 0 when it has none or no time scale.
std::uint32_t MovieDurationMs(std::span<const std::uint8_t> moov);
// The movie's creation time from `mvhd` in seconds since 1970 (the field
// counts from 1904); 0 when it has none.
std::int64_t MovieCreationTime(std::span<const std::uint8_t> moov);

// One sample of a track: where its bytes lie in the file.
struct MovieSample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};
// Sizes from stsz, chunk offsets from stco/co64, samples per chunk from
// stsc (all inside the `stbl` box of `moov`): every sample of the track.
// kDamaged when a table is missing, cut off or inconsistent.
ParseStatus ReadSampleTable(std::span<const std::uint8_t> moov, const BoxSpan& stbl,
                            std::vector<MovieSample>& out);
// The samples of every track of the movie box, sorted by offset.
std::vector<MovieSample> AllSamples(std::span<const std::uint8_t> moov);

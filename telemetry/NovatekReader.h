#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "telemetry/ParseResult.h"
#include "telemetry/Track.h"

class ByteReader;

// Telemetry of cameras built on Novatek chips: one "freeGPS " block a
// second (their forms in NovatekBlocks.h), found in one of three ways:
//
//   listed   a `gps ` box inside moov lists (offset, size) pairs,
//            big-endian, after its version and count;
//   gpmd     the samples of a `gpmd` metadata track hold the record of a
//            listed block from their first byte;
//   scanned  no box lists them: they lie in `mdat` between the samples of
//            the movie's tracks, each starting with a big-endian size whose
//            first and last bytes are zero and "freeGPS ".
//
// The track's layout is "freegps", its variant the form of the first block
// read. Fix offsets count one block a second (the gpmd samples' own
// durations for those).

struct NovatekBlock {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

struct NovatekBlocks {
  enum class Origin { kListed, kGpmd, kScanned };
  Origin origin = Origin::kListed;
  std::vector<NovatekBlock> blocks;
  double secondsPerBlock = 1.0;
  bool cutOff = false;  // the list claimed more entries than it holds
};

// Finds the blocks. A scan of `mdat` stops after `maxScanned` blocks and
// gives up when none is found in the first `scanBudget` bytes it looks at.
// kNotThisFormat when the file has none of the three.
ParseStatus FindNovatekBlocks(ByteReader& file, NovatekBlocks& out, std::size_t maxScanned,
                              std::uint64_t scanBudget);

// Reads at most `maxBlocks` blocks into `out` (fixes, accelerations,
// variant), stopping early when `untilTimed` is set and a timed fix has
// been found. Blocks outside the file or of no known form are skipped and
// counted in `damaged`. kOk when at least one block was read.
ParseStatus ReadNovatekBlocks(ByteReader& file, const NovatekBlocks& blocks, std::size_t maxBlocks,
                              bool untilTimed, Track& out, std::size_t& damaged);

bool ProbeNovatek(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadNovatek(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                 Track& out);
bool NovatekStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                      TrackClock& out);

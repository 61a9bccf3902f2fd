#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "telemetry/MovieBoxes.h"
#include "telemetry/ParseResult.h"

// The sample table of one track of an MP4/MOV movie box (its `stbl`):
// where every sample lies in the file, how long each lasts, which are sync
// samples and how far each is shown after it is decoded.

struct SampleChunk {
  std::uint64_t offset = 0;       // file offset of the chunk's first sample
  std::uint32_t firstSample = 0;  // index of that sample (from 0)
  std::uint32_t sampleCount = 0;
};

struct SampleTable {
  std::vector<SampleChunk> chunks;  // in table order
  // Sample sizes: one for all (PCM lists every audio frame, millions of
  // them), else one per sample.
  std::uint32_t fixedSize = 0;
  std::size_t count = 0;
  std::vector<std::uint32_t> sizes;  // empty when fixedSize is set
  // stts runs: (sample count, duration in the media time scale).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> durations;
  // ctts runs: (sample count, composition offset); empty when absent.
  std::vector<std::pair<std::uint32_t, std::int32_t>> compositionOffsets;
  // stss sample numbers (from 1); without the table every sample is one.
  std::vector<std::uint32_t> syncSamples;
  bool hasSyncTable = false;

  std::size_t SampleCount() const { return count; }
  std::uint32_t SizeOf(std::size_t sample) const { return fixedSize ? fixedSize : sizes[sample]; }
  std::uint32_t MaxSize() const;
  // The end of the chunk that ends last in the file; 0 without samples.
  std::uint64_t DataEnd() const;
};

// More samples of their own size than any recording holds (a day at 120
// pictures a second is about ten million).
inline constexpr std::uint32_t kMaxTableSamples = 1u << 24;

// Reads the sample table `stbl` (a box inside `moov`). kDamaged when stsz,
// stsc or the chunk offsets are missing, cut off or inconsistent, or when
// the track claims more than kMaxTableSamples samples; stts, ctts and stss
// are optional.
ParseStatus ReadSampleTable(std::span<const std::uint8_t> moov, const BoxSpan& stbl,
                            SampleTable& out);

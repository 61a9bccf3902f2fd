/*
 * Reads one track's sample table from a movie box held in memory. ReadSizes reads stsz first,
 * because ReadChunks must place exactly that many samples. ReadChunks combines the chunk offsets
 * (stco, or the 64-bit co64) with the stsc runs to give each chunk its first sample and count. Any
 * failure in these required boxes clears the table and returns kDamaged. The optional stts, ctts
 * and stss boxes are read afterwards, and are read only in part, or not at all, when they are cut
 * off.
 */
#include "telemetry/SampleTable.h"

#include <algorithm>

#include "telemetry/ByteReader.h"

namespace {

// A full box's reader positioned after its version and flags, with the
// entry count read; false when the box cannot hold `entrySize` x count.
bool OpenTable(std::span<const std::uint8_t> moov, const BoxSpan& box, std::size_t entrySize,
               ByteReader& r, std::uint32_t& count) {
  // Skips the version and flags. The count is accepted only if the payload can hold it: with 100
  // bytes left and 12-byte entries, at most 8 entries.
  r = ByteReader(moov.subspan(box.payload, box.size));
  r.Skip(4);
  count = r.U32Be();
  return r.Ok() && r.Remaining() / entrySize >= count;
}

ParseStatus ReadSizes(std::span<const std::uint8_t> moov, const BoxSpan& stsz, SampleTable& out) {
  ByteReader r(moov.subspan(stsz.payload, stsz.size));
  r.Skip(4);
  out.fixedSize = r.U32Be();
  out.count = r.U32Be();
  // Only per-sample sizes are bounded by kMaxTableSamples and by the payload. A fixed size needs
  // no array, so its count is not limited.
  if (!r.Ok() ||
      (out.fixedSize == 0 && (out.count > kMaxTableSamples || r.Remaining() / 4 < out.count)))
    return ParseStatus::kDamaged;
  if (out.fixedSize != 0) return ParseStatus::kOk;
  out.sizes.resize(out.count);
  for (std::uint32_t& s : out.sizes) s = r.U32Be();
  return r.Ok() ? ParseStatus::kOk : ParseStatus::kDamaged;
}

ParseStatus ReadChunks(std::span<const std::uint8_t> moov, const BoxSpan& stsc,
                       const BoxSpan& offsets, bool wide, SampleTable& out) {
  ByteReader co(moov);
  std::uint32_t chunkCount = 0;
  if (!OpenTable(moov, offsets, wide ? 8 : 4, co, chunkCount)) return ParseStatus::kDamaged;
  ByteReader sc(moov);
  std::uint32_t runs = 0;
  // A table with samples but no runs is damaged. An empty track may have no runs.
  if (!OpenTable(moov, stsc, 12, sc, runs) || (runs == 0 && out.count != 0))
    return ParseStatus::kDamaged;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> table;  // first chunk (from 1), samples
  for (std::uint32_t i = 0; i < runs; ++i) {
    const std::uint32_t first = sc.U32Be();
    const std::uint32_t perChunk = sc.U32Be();
    sc.Skip(4);
    // First-chunk numbers must start at 1 or above and rise strictly.
    if (first == 0 || (!table.empty() && first <= table.back().first)) return ParseStatus::kDamaged;
    table.emplace_back(first, perChunk);
  }
  const std::size_t total = out.count;
  std::size_t assigned = 0;
  std::size_t run = 0;
  out.chunks.reserve(std::min<std::size_t>(chunkCount, total));
  // Each chunk takes the per-chunk count of the last run starting at or before it, capped at the
  // samples left. With runs (1,3) and (3,2) and 9 samples in 4 chunks, the chunks hold samples
  // 0-2, 3-5, 6-7 and then min(2,1) = 1 sample, number 8.
  for (std::uint32_t chunk = 1; chunk <= chunkCount && assigned < total; ++chunk) {
    while (run + 1 < table.size() && table[run + 1].first <= chunk) ++run;
    const std::uint64_t offset = wide ? co.U64Be() : co.U32Be();
    const std::size_t n = std::min<std::size_t>(table[run].second, total - assigned);
    // The offset was already read, so a chunk with no samples keeps the later offsets aligned
    // while getting no entry.
    if (n == 0) continue;
    out.chunks.push_back(
        {offset, static_cast<std::uint32_t>(assigned), static_cast<std::uint32_t>(n)});
    assigned += n;
  }
  // Chunks that run out before every sample is placed, or offsets cut off, mean damage. Chunks
  // left over once all samples are placed are never read.
  if (!co.Ok() || assigned != total) return ParseStatus::kDamaged;
  return ParseStatus::kOk;
}

template <typename Value>
void ReadRuns(std::span<const std::uint8_t> moov, const BoxSpan& box,
              std::vector<std::pair<std::uint32_t, Value>>& out) {
  ByteReader r(moov);
  std::uint32_t count = 0;
  if (!OpenTable(moov, box, 8, r, count)) return;
  // At most kMaxTableSamples entries are read. The cast reads ctts offsets as signed 32-bit
  // values.
  out.reserve(std::min<std::uint32_t>(count, kMaxTableSamples));
  for (std::uint32_t i = 0; i < count && out.size() < kMaxTableSamples; ++i) {
    const std::uint32_t n = r.U32Be();
    out.emplace_back(n, static_cast<Value>(r.U32Be()));
  }
}

}  // namespace

// The largest end over all chunks, each end being the chunk's offset plus the sizes of its
// samples.
std::uint64_t SampleTable::DataEnd() const {
  std::uint64_t end = 0;
  for (const SampleChunk& c : chunks) {
    std::uint64_t e = c.offset;
    // Widened before multiplying, so a large fixed size times a large sample count cannot overflow
    // 32 bits.
    if (fixedSize) e += std::uint64_t(fixedSize) * c.sampleCount;
    else
      for (std::uint32_t k = 0; k < c.sampleCount; ++k) e += sizes[c.firstSample + k];
    end = std::max(end, e);
  }
  return end;
}

std::uint32_t SampleTable::MaxSize() const {
  // With a fixed size, or with no sizes at all, this returns fixedSize, which is 0 for an empty
  // table.
  if (fixedSize || sizes.empty()) return fixedSize;
  return *std::max_element(sizes.begin(), sizes.end());
}

ParseStatus ReadSampleTable(std::span<const std::uint8_t> moov, const BoxSpan& stbl,
                            SampleTable& out) {
  out = SampleTable{};
  BoxSpan stsz, stsc, offsets, box;
  bool wide = false;
  if (!FindChild(moov, stbl, MakeFourCC("stsz"), stsz) ||
      !FindChild(moov, stbl, MakeFourCC("stsc"), stsc))
    return ParseStatus::kDamaged;
  // stco is preferred. co64 is used only without it, and co64's offsets are 8 bytes wide.
  if (!FindChild(moov, stbl, MakeFourCC("stco"), offsets)) {
    if (!FindChild(moov, stbl, MakeFourCC("co64"), offsets)) return ParseStatus::kDamaged;
    wide = true;
  }
  ParseStatus status = ReadSizes(moov, stsz, out);
  if (status == ParseStatus::kOk) status = ReadChunks(moov, stsc, offsets, wide, out);
  if (status != ParseStatus::kOk) {
    // Cleared again, so that sizes read before a chunk failure do not survive.
    out = SampleTable{};
    return status;
  }
  if (FindChild(moov, stbl, MakeFourCC("stts"), box)) ReadRuns(moov, box, out.durations);
  if (FindChild(moov, stbl, MakeFourCC("ctts"), box)) ReadRuns(moov, box, out.compositionOffsets);
  if (FindChild(moov, stbl, MakeFourCC("stss"), box)) {
    ByteReader r(moov);
    std::uint32_t count = 0;
    // Set as soon as the box exists, even when its entries cannot be read and syncSamples stays
    // empty.
    out.hasSyncTable = true;
    if (OpenTable(moov, box, 4, r, count)) {
      out.syncSamples.reserve(std::min<std::uint32_t>(count, kMaxTableSamples));
      for (std::uint32_t i = 0; i < count && i < kMaxTableSamples; ++i)
        out.syncSamples.push_back(r.U32Be());
    }
  }
  return ParseStatus::kOk;
}

/*
 * Turns the "freeGPS " blocks of Novatek cameras into a Track. FindNovatekBlocks locates them. It
 * tries a `gps ` list in moov, then a `gpmd` track, then a scan of the parts of `mdat` that no
 * track sample covers, and keeps the first way that does not answer kNotThisFormat.
 * ReadNovatekBlocks then reads each block, decodes it according to how it was found, and places
 * its fixes and accelerations by the block's index. The probe, the full read and the start-time
 * search all run this same path with different limits.
 */
#include "telemetry/NovatekReader.h"

#include <algorithm>
#include <cstring>

#include "telemetry/ByteReader.h"
#include "telemetry/GpmfReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"
#include "telemetry/NovatekBlocks.h"

namespace {

// A size above 1 MiB ends a scan, and in a read the block is counted as damaged.
constexpr std::uint32_t kMaxBlock = 1u << 20;
constexpr std::size_t kMaxBlocks = 1u << 20;
constexpr std::size_t kMinScanned = 82;
// Bytes fetched per read while scanning; consecutive reads overlap by 11 bytes (see ScanRange).
constexpr std::size_t kScanChunk = 256 * 1024;
constexpr std::uint8_t kMarker[] = {'f', 'r', 'e', 'e', 'G', 'P', 'S', ' '};
// How far a probe looks into `mdat` for a first block, and a full read.
constexpr std::uint64_t kProbeBudget = 4u << 20;
// A full read gives up on `mdat` after 20 MB with no block found; once a block is found, this
// budget no longer limits the scan.
constexpr std::uint64_t kReadBudget = 20'000'000;
// Blocks a start search reads before it gives up on a timed fix (listed
// ones cost a read each; scanned ones a search of `mdat` too).
constexpr std::size_t kStartBlocks = 120;
// The largest number of scanned blocks a start search allows; rounds go 1, 2, 4, 8.
constexpr std::size_t kStartScanned = 8;

// A half-open byte range [begin, end) of the file.
struct Range {
  std::uint64_t begin = 0, end = 0;
};

// The parts of each `mdat` payload that no track's sample covers.
std::vector<Range> Gaps(const TopLevelBoxes& top, const std::vector<MovieSample>& samples) {
  // `samples` must be sorted by offset, as lower_bound needs. Example: an `mdat` payload
  // 1000..5000 with samples 1000+500 and 2000+100 gives the gaps [1500,2000) and [2100,5000).
  std::vector<Range> gaps;
  for (const BoxSpan& box : top.boxes) {
    if (box.type != MakeFourCC("mdat")) continue;
    const std::uint64_t end = box.payload + box.size;
    std::uint64_t cursor = box.payload;
    auto it =
        std::lower_bound(samples.begin(), samples.end(), box.payload,
                         [](const MovieSample& s, std::uint64_t at) { return s.offset < at; });
    for (; it != samples.end() && it->offset < end; ++it) {
      if (it->offset > cursor) gaps.push_back({cursor, it->offset});
      // max keeps an overlapped or nested sample from moving the cursor back.
      cursor = std::max(cursor, it->offset + it->size);
    }
    if (cursor < end) gaps.push_back({cursor, end});
  }
  // Gaps shorter than kMinScanned bytes are dropped and never searched.
  gaps.erase(std::remove_if(gaps.begin(), gaps.end(),
                            [](const Range& g) { return g.end - g.begin < kMinScanned; }),
             gaps.end());
  return gaps;
}

// Looks through [range) for blocks, appending them to `out`. `budget`
// counts the bytes looked at while none has been found yet.
bool ScanRange(ByteReader& file, Range range, std::size_t maxBlocks, std::uint64_t& budget,
               std::vector<NovatekBlock>& out) {
  std::uint64_t pos = range.begin;
  // Once `out` holds a block, which may come from an earlier gap, the budget no longer stops the
  // scan.
  while (pos + 12 <= range.end && out.size() < maxBlocks && (budget > 0 || !out.empty())) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk, range.end - pos));
    file.Seek(pos);
    const std::vector<std::uint8_t> bytes = file.ReadBytes(n);
    if (!file.Ok()) return false;
    // The search starts at byte 4 so that the 4 size bytes before a marker lie in the same read.
    const auto hit = std::search(bytes.begin() + std::min<std::size_t>(4, n), bytes.end(),
                                 std::begin(kMarker), std::end(kMarker));
    bool found = false;
    for (auto at = hit; at != bytes.end();
         at = std::search(at + 1, bytes.end(), std::begin(kMarker), std::end(kMarker))) {
      const std::size_t h = static_cast<std::size_t>(at - bytes.begin()) - 4;
      const std::uint32_t size = (std::uint32_t(bytes[h]) << 24) |
                                 (std::uint32_t(bytes[h + 1]) << 16) |
                                 (std::uint32_t(bytes[h + 2]) << 8) | bytes[h + 3];
      // The size must be big-endian, with zero first and last bytes and a value of at least 12.
      // Otherwise this marker is passed over and the next one in the read is tried.
      if (bytes[h] != 0 || bytes[h + 3] != 0 || size < 12) continue;
      const std::uint64_t start = pos + h;
      // A block reaching past the file or over kMaxBlock ends the whole scan as a success, keeping
      // the blocks already found.
      if (size > kMaxBlock || size > file.Size() - start) return true;  // cut off: the scan ends
      out.push_back({start, size});
      // The next read starts right after the block. That point may lie past range.end and end the
      // loop; otherwise later markers in this read are found again from there.
      pos = start + size;
      found = true;
      break;
    }
    if (found) continue;
    // Budget is spent only while nothing has been found.
    if (out.empty()) budget -= std::min<std::uint64_t>(budget, n);
    if (pos + n >= range.end) break;
    // Backing up 11 bytes means a 12-byte size-and-marker header that began in the last 11 bytes
    // of this read is seen whole at the start of the next one.
    pos += n - 11;  // a marker may straddle two reads
  }
  return true;
}

ParseStatus FindScanned(ByteReader& file, const TopLevelBoxes& top,
                        std::span<const std::uint8_t> moov, std::size_t maxBlocks,
                        std::uint64_t budget, NovatekBlocks& out) {
  out.origin = NovatekBlocks::Origin::kScanned;
  for (const Range& gap : Gaps(top, AllSamples(moov))) {
    // `budget` is shared by all gaps, so bytes looked at in earlier gaps count against later ones.
    if (!ScanRange(file, gap, maxBlocks, budget, out.blocks)) return ParseStatus::kIoError;
    if (out.blocks.size() >= maxBlocks || (out.blocks.empty() && budget == 0)) break;
  }
  return out.blocks.empty() ? ParseStatus::kNotThisFormat : ParseStatus::kOk;
}

ParseStatus FindListed(std::span<const std::uint8_t> moov, NovatekBlocks& out) {
  BoxSpan list;
  if (!FindChild(moov, {0, 0, moov.size()}, MakeFourCC("gps "), list))
    return ParseStatus::kNotThisFormat;
  // The payload holds 4 bytes of version and flags, a big-endian u32 count, and that many pairs of
  // big-endian u32 offset and size.
  ByteReader r(moov.subspan(list.payload, list.size));
  r.Skip(4);  // version and flags
  std::uint32_t count = r.U32Be();
  if (!r.Ok()) return ParseStatus::kDamaged;
  // A count larger than the entries present is clipped and marked cut off. For example, 100 bytes
  // after the count hold 12 entries, so a count of 20 reads 12.
  if (r.Remaining() / 8 < count) {
    count = static_cast<std::uint32_t>(r.Remaining() / 8);
    out.cutOff = true;
  }
  out.origin = NovatekBlocks::Origin::kListed;
  for (std::uint32_t i = 0; i < count && out.blocks.size() < kMaxBlocks; ++i) {
    NovatekBlock b;
    b.offset = r.U32Be();
    b.size = r.U32Be();
    // Unused slots of a preallocated list are zero.
    if (b.offset != 0 || b.size != 0) out.blocks.push_back(b);
  }
  // Returns kOk even when every entry was zero; callers check for an empty list.
  return ParseStatus::kOk;
}

// A `gpmd` track whose samples are records of the listed kind.
ParseStatus FindGpmd(ByteReader& file, std::span<const std::uint8_t> moov, NovatekBlocks& out) {
  GpmfTrack track;
  if (FindGpmfTrack(moov, track) != ParseStatus::kOk || track.samples.empty())
    return ParseStatus::kNotThisFormat;
  const MovieSample& first = track.samples.front();
  if (first.size > kMaxBlock || first.offset > file.Size() ||
      first.size > file.Size() - first.offset || !file.Seek(first.offset))
    return ParseStatus::kNotThisFormat;
  // Only the first sample, and at most its first 32 bytes, decides the form for the whole track.
  if (!IsGpmdBlock(file.ReadBytes(std::min<std::uint32_t>(first.size, 32))))
    return file.IoError() ? ParseStatus::kIoError : ParseStatus::kNotThisFormat;
  out.origin = NovatekBlocks::Origin::kGpmd;
  for (const MovieSample& s : track.samples) out.blocks.push_back({s.offset, s.size});
  if (track.durationMs)
    out.secondsPerBlock = track.durationMs / 1000.0 / static_cast<double>(track.samples.size());
  return ParseStatus::kOk;
}

ParseStatus Decode(const NovatekBlocks& blocks, std::span<const std::uint8_t> bytes,
                   FreeGpsScanState& state, FreeGpsBlock& out) {
  // Only scanned blocks use `state`, which carries the newest ATC record from block to block
  // within one read.
  switch (blocks.origin) {
    case NovatekBlocks::Origin::kListed: return DecodeListedBlock(bytes, out);
    case NovatekBlocks::Origin::kGpmd: return DecodeGpmdBlock(bytes, out);
    case NovatekBlocks::Origin::kScanned: break;
  }
  return DecodeScannedBlock(bytes, state, out);
}

bool HasTimedFix(const Track& t) {
  return std::any_of(t.fixes.begin(), t.fixes.end(),
                     [](const TrackFix& f) { return f.time.Known(); });
}

bool ReadTrack(ByteReader& file, std::size_t maxBlocks, std::uint64_t budget,
               std::size_t maxScanned, bool untilTimed, Track& out) {
  NovatekBlocks blocks;
  const ParseStatus found = FindNovatekBlocks(file, blocks, maxScanned, budget);
  // Only an I/O error is written into `out`; other failures return false and leave `out.status`
  // untouched.
  if (found == ParseStatus::kIoError) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  if (found != ParseStatus::kOk) return false;
  std::size_t damaged = 0;
  const ParseStatus read = ReadNovatekBlocks(file, blocks, maxBlocks, untilTimed, out, damaged);
  if (read == ParseStatus::kIoError) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  return read == ParseStatus::kOk;
}

// A fix the form placed without a time: the form keeps none.
bool HasUntimedValidFix(const Track& t) {
  return std::any_of(t.fixes.begin(), t.fixes.end(),
                     [](const TrackFix& f) { return f.Valid() && !f.time.Known(); });
}

// The first timed fix. Blocks in `mdat` are looked for one, two, four ...
// at a time, as the first is timed unless the camera had no fix yet.
bool FindStart(ByteReader& file, Track& out) {
  // Each round starts over with an empty track and a fresh block search, allowing twice as many
  // scanned blocks as the round before.
  for (std::size_t scanned = 1;; scanned *= 2) {
    out = Track{};
    const bool read = ReadTrack(file, kStartBlocks, kProbeBudget, scanned, true, out);
    // The search stops on a failed read, a timed fix, a valid fix whose form keeps no time, the
    // largest round, or fewer fixes than blocks allowed.
    if (!read || HasTimedFix(out) || HasUntimedValidFix(out) || scanned >= kStartScanned ||
        out.fixes.size() < scanned)
      return read && out.start.Known();
  }
}

}  // namespace

ParseStatus FindNovatekBlocks(ByteReader& file, NovatekBlocks& out, std::size_t maxScanned,
                              std::uint64_t scanBudget) {
  out = NovatekBlocks{};
  TopLevelBoxes top;
  ParseStatus status = ReadTopLevelBoxes(file, top);
  if (status != ParseStatus::kOk) return status;
  std::vector<std::uint8_t> moov;
  status = ReadMovieBox(file, top, moov);
  if (status != ParseStatus::kOk) return status;
  status = FindListed(moov, out);
  // Each later way is tried only when those before it answered kNotThisFormat, so a damaged `gps `
  // list ends the search.
  if (status != ParseStatus::kNotThisFormat) return status;
  status = FindGpmd(file, moov, out);
  if (status != ParseStatus::kNotThisFormat) return status;
  return FindScanned(file, top, moov, maxScanned, scanBudget, out);
}

ParseStatus ReadNovatekBlocks(ByteReader& file, const NovatekBlocks& blocks, std::size_t maxBlocks,
                              bool untilTimed, Track& out, std::size_t& damaged) {
  out.layout = "freegps";
  out.cutOff = out.cutOff || blocks.cutOff;
  FreeGpsScanState state;
  std::size_t decoded = 0;
  for (std::size_t i = 0; i < blocks.blocks.size() && i < maxBlocks; ++i) {
    const NovatekBlock& b = blocks.blocks[i];
    // Offset and size are checked against the file without overflow before seeking; a block
    // outside the file also marks the track cut off.
    if (b.size > kMaxBlock || b.offset > file.Size() || b.size > file.Size() - b.offset) {
      ++damaged;
      out.cutOff = true;
      continue;
    }
    file.Seek(b.offset);
    const std::vector<std::uint8_t> bytes = file.ReadBytes(b.size);
    if (file.IoError()) return ParseStatus::kIoError;
    FreeGpsBlock block;
    // Undecodable blocks still take their slot in time, because the base below uses the list index
    // `i`.
    if (Decode(blocks, bytes, state, block) != ParseStatus::kOk) {
      ++damaged;
      continue;
    }
    ++decoded;
    if (out.variant.empty()) out.variant = block.variant;
    const double base = static_cast<double>(i) * blocks.secondsPerBlock * 1000.0;
    for (TrackFix& f : block.fixes) {
      // Example: a fix at 500 ms within block 3, with 0.5 s per block, lands at 1500 + 250 = 1750
      // ms.
      f.offsetMs = base + f.offsetMs * blocks.secondsPerBlock;
      out.fixes.push_back(f);
    }
    for (MotionSample& s : block.accel) {
      s.offsetMs = base + s.offsetMs * blocks.secondsPerBlock;
      out.accel.push_back(s);
    }
    // The check runs after the block is added, so every fix of the block holding the first timed
    // fix is kept.
    if (untilTimed && HasTimedFix(out)) break;
  }
  SetTrackStart(out);
  return decoded > 0 ? ParseStatus::kOk : ParseStatus::kDamaged;
}

bool ProbeNovatek(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  NovatekBlocks blocks;
  // One scanned block is enough to claim the file.
  if (FindNovatekBlocks(file, blocks, 1, kProbeBudget) != ParseStatus::kOk || blocks.blocks.empty())
    return false;
  // Scanned and `gpmd` blocks have already shown their marker or form while being found.
  if (blocks.origin != NovatekBlocks::Origin::kListed) return true;
  // The first listed block must carry the marker: a `gps ` box of another
  // kind (a text log) cannot claim the file.
  const NovatekBlock& b = blocks.blocks.front();
  // The block needs 12 bytes: 4 of size, then the 8-byte marker read from offset + 4.
  if (b.offset > file.Size() || file.Size() - b.offset < 12 || !file.Seek(b.offset + 4))
    return false;
  std::uint8_t marker[sizeof kMarker];
  return file.Read(marker, sizeof marker) && std::memcmp(marker, kMarker, sizeof kMarker) == 0;
}

bool ReadNovatek(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  out = Track{};
  // A read that finds blocks but yields an empty track does not claim the file.
  return ReadTrack(file, kMaxBlocks, kReadBudget, kMaxBlocks, false, out) && !out.Empty();
}

bool NovatekStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                      TrackClock& out) {
  Track track;
  if (!FindStart(file, track)) return false;
  out = track.start;
  return true;
}

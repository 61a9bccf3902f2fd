/*
 * Turns the movie box of an MP4/MOV file into a list of tracks and each track's sample list.
 * ReadMovie reads `moov` once through ReadMovieBox, keeps it in the Movie, and records, for every
 * `trak`, its handler, its first sample format and its media time scale. ListSamples then combines
 * that track's stsz/stz2, stco/co64, stsc and stts tables into file offsets, sizes and times. A
 * track's BoxSpan is an offset into Movie::moov, so ListSamples needs the Movie the track came
 * from. ReadSample and ForEachSample then fetch the sample bytes from the file.
 */
#include "telemetry/MovieTracks.h"

#include <algorithm>
#include <utility>

#include "telemetry/ByteReader.h"

namespace {

constexpr std::int64_t kMacEpochToUnix = 2082844800;  // 1904-01-01 -> 1970-01-01
// More samples than a metadata track of a day at 20 per second: a table
// that claims more is damaged, and nothing that large is allocated.
constexpr std::size_t kMaxTableSamples = std::size_t{1} << 21;

// Returns the component subtype of the track's `hdlr`. It returns 0 when mdia/hdlr is missing or
// shorter than the 12 bytes read here.
std::uint32_t Handler(std::span<const std::uint8_t> moov, const BoxSpan& trak) {
  BoxSpan hdlr;
  if (!FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("hdlr")}, hdlr) || hdlr.size < 12)
    return 0;
  ByteReader r(moov.subspan(hdlr.payload, hdlr.size));
  r.Skip(8);  // version, flags, component type
  return r.FourCC();
}

// Reads the format of the first `stsd` entry. The payload holds version and flags (4), the entry
// count (4), the first entry's size (4) and then the format (4), which are the 16 bytes checked
// below. Returns 0 when the table has no entries or a read fails.
std::uint32_t SampleFormat(std::span<const std::uint8_t> moov, const BoxSpan& trak) {
  BoxSpan stsd;
  if (!FindPath(moov, trak,
                {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl"), MakeFourCC("stsd")},
                stsd) ||
      stsd.size < 16)
    return 0;
  ByteReader r(moov.subspan(stsd.payload, stsd.size));
  r.Skip(4);
  const std::uint32_t entries = r.U32Be();
  r.Skip(4);  // first entry's size
  const std::uint32_t format = r.FourCC();
  return r.Ok() && entries >= 1 ? format : 0;
}

// Version 0 or 1 header of mvhd/mdhd: creation time, time scale, duration.
bool ReadTimes(ByteReader& r, std::int64_t& creation, std::uint32_t& scale,
               std::uint64_t& duration) {
  const std::uint8_t version = r.U8();
  r.Skip(3);
  // Version 1 stores the creation time, modification time and duration in 64 bits, and version 0
  // stores them in 32; the modification time is skipped in both. The top bit of a 64-bit creation
  // time is masked off, so the signed result is never negative. Returns false when the box is
  // shorter than that version's fields.
  if (version == 1) {
    creation = static_cast<std::int64_t>(r.U64Be() & 0x7fffffffffffffffull);
    r.Skip(8);
    scale = r.U32Be();
    duration = r.U64Be();
  } else {
    creation = r.U32Be();
    r.Skip(4);
    scale = r.U32Be();
    duration = r.U32Be();
  }
  return r.Ok();
}

// One stsc entry: from chunk `firstChunk` up to the next entry's first chunk, each chunk holds
// `perChunk` samples.
struct Run {
  std::uint32_t firstChunk = 0;  // from 1
  std::uint32_t perChunk = 0;
};

// Sample sizes from stsz (fixed or listed) or stz2 (4, 8 or 16 bits).
bool SampleSizes(std::span<const std::uint8_t> moov, const BoxSpan& stbl, std::size_t maxSamples,
                 std::vector<std::uint32_t>& sizes) {
  BoxSpan box;
  // In stsz, a non-zero fixed size applies to every sample and no table follows. With 0, `count`
  // 32-bit sizes follow. The check before resize rejects a count the payload cannot hold, so
  // nothing is allocated for sizes that are not there.
  if (FindChild(moov, stbl, MakeFourCC("stsz"), box)) {
    ByteReader r(moov.subspan(box.payload, box.size));
    r.Skip(4);
    const std::uint32_t fixed = r.U32Be();
    const std::uint32_t count = r.U32Be();
    if (!r.Ok() || count > maxSamples || (fixed == 0 && r.Remaining() / 4 < count)) return false;
    sizes.resize(count);
    for (std::uint32_t& s : sizes) s = fixed ? fixed : r.U32Be();
    return r.Ok();
  }
  if (!FindChild(moov, stbl, MakeFourCC("stz2"), box)) return false;
  ByteReader r(moov.subspan(box.payload, box.size));
  // The stz2 payload starts with 4 bytes of version and flags and 3 reserved bytes, then the field
  // size in bits and the count. Example check: 10 remaining bytes of 4-bit sizes hold 10*8/4 = 20
  // sizes.
  r.Skip(7);
  const std::uint8_t bits = r.U8();
  const std::uint32_t count = r.U32Be();
  if (!r.Ok() || count > maxSamples || (bits != 4 && bits != 8 && bits != 16) ||
      r.Remaining() * 8 / bits < count)
    return false;
  sizes.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // 4-bit sizes are taken straight from `moov`, two per byte starting 8 bytes into the payload,
    // high nibble first: sample 0 is byte 0 >> 4 and sample 1 is byte 0 & 15. The remaining-bytes
    // check above already proved that those bytes exist.
    if (bits == 16) sizes[i] = r.U16Be();
    else if (bits == 8) sizes[i] = r.U8();
    else
      sizes[i] =
          i % 2 == 0 ? moov[box.payload + 8 + i / 2] >> 4 : moov[box.payload + 8 + i / 2] & 15;
  }
  return r.Ok();
}

// Chunk offsets come from stco (32-bit) or, when it is absent, from co64 (64-bit). A count above
// `maxChunks`, or one longer than the payload can hold, is rejected.
bool ChunkOffsets(std::span<const std::uint8_t> moov, const BoxSpan& stbl, std::size_t maxChunks,
                  std::vector<std::uint64_t>& offsets) {
  BoxSpan box;
  bool wide = false;
  if (!FindChild(moov, stbl, MakeFourCC("stco"), box)) {
    if (!FindChild(moov, stbl, MakeFourCC("co64"), box)) return false;
    wide = true;
  }
  ByteReader r(moov.subspan(box.payload, box.size));
  r.Skip(4);
  const std::uint32_t count = r.U32Be();
  if (!r.Ok() || count > maxChunks || r.Remaining() / (wide ? 8 : 4) < count) return false;
  offsets.resize(count);
  for (std::uint64_t& o : offsets) o = wide ? r.U64Be() : r.U32Be();
  return r.Ok();
}

// An empty stsc is rejected because ListSamples reads runs[run] without checking for an empty
// list.
bool ChunkRuns(std::span<const std::uint8_t> moov, const BoxSpan& stbl, std::vector<Run>& runs) {
  BoxSpan box;
  if (!FindChild(moov, stbl, MakeFourCC("stsc"), box)) return false;
  ByteReader r(moov.subspan(box.payload, box.size));
  r.Skip(4);
  const std::uint32_t count = r.U32Be();
  if (!r.Ok() || count == 0 || r.Remaining() / 12 < count) return false;
  runs.resize(count);
  for (Run& run : runs) {
    run.firstChunk = r.U32Be();
    run.perChunk = r.U32Be();
    r.Skip(4);  // sample description index
  }
  return r.Ok();
}

// Decoding times in track units; the last delta repeats for samples the
// table does not reach. Empty without an stts.
std::vector<std::pair<std::uint64_t, std::uint32_t>> SampleTimes(std::span<const std::uint8_t> moov,
                                                                 const BoxSpan& stbl,
                                                                 std::size_t samples) {
  // Each pair holds a sample's start time and its duration. Example: one entry {3 samples, delta
  // 1000} with 5 samples asked gives (0,1000), (1000,1000) and (2000,1000). The padding loop then
  // adds (3000,1000) and (4000,1000). With zero entries, the padding repeats (0,0).
  std::vector<std::pair<std::uint64_t, std::uint32_t>> times;
  BoxSpan box;
  if (!FindChild(moov, stbl, MakeFourCC("stts"), box)) return times;
  ByteReader r(moov.subspan(box.payload, box.size));
  r.Skip(4);
  const std::uint32_t entries = r.U32Be();
  // If the entry count is more than the payload holds, no times are returned, so ListSamples
  // leaves timeMs and durationMs at 0.
  if (!r.Ok() || r.Remaining() / 8 < entries) return times;
  std::uint64_t t = 0;
  std::uint32_t delta = 0;
  for (std::uint32_t e = 0; e < entries && times.size() < samples; ++e) {
    const std::uint32_t count = r.U32Be();
    delta = r.U32Be();
    for (std::uint32_t k = 0; k < count && times.size() < samples; ++k, t += delta)
      times.emplace_back(t, delta);
  }
  while (times.size() < samples) {
    times.emplace_back(t, delta);
    t += delta;
  }
  return times;
}

}  // namespace

// Returns nothing unless the walk reports kOk and its first box is `ftyp`.
std::vector<BoxSpan> ListTopLevelBoxes(ByteReader& file, std::size_t maxBoxes) {
  TopLevelBoxes top;
  if (ReadTopLevelBoxes(file, top, maxBoxes) != ParseStatus::kOk || top.boxes.empty() ||
      top.boxes.front().type != MakeFourCC("ftyp"))
    return {};
  return top.boxes;
}

// Tracks are tested in the order of their `trak` boxes, so the first match wins. A 0 in either
// argument matches any value.
const MovieTrack* Movie::Find(std::uint32_t handler, std::uint32_t format) const {
  for (const MovieTrack& t : tracks)
    if ((handler == 0 || t.handler == handler) && (format == 0 || t.format == format)) return &t;
  return nullptr;
}

ParseStatus ReadMovie(ByteReader& file, Movie& out) {
  // `out` is reset first, so a failed read leaves an empty Movie.
  out = Movie{};
  const ParseStatus status = ReadMovieBox(file, out.moov);
  if (status != ParseStatus::kOk) return status;
  const std::span<const std::uint8_t> moov(out.moov);
  // Only the direct children of moov are examined. `mvhd` gives the movie's times, each `trak`
  // gives one MovieTrack, and other boxes are skipped.
  for (const BoxSpan& box : ChildBoxes(moov, 0, moov.size())) {
    if (box.type == MakeFourCC("mvhd")) {
      ByteReader r(moov.subspan(box.payload, box.size));
      std::int64_t creation = 0;
      // A creation time of 0 leaves creationTime at -1.
      if (ReadTimes(r, creation, out.timeScale, out.duration) && creation > 0)
        out.creationTime = creation - kMacEpochToUnix;
      continue;
    }
    if (box.type != MakeFourCC("trak")) continue;
    MovieTrack t;
    t.trak = box;
    t.handler = Handler(moov, box);
    t.format = SampleFormat(moov, box);
    BoxSpan mdhd;
    if (FindPath(moov, box, {MakeFourCC("mdia"), MakeFourCC("mdhd")}, mdhd)) {
      ByteReader r(moov.subspan(mdhd.payload, mdhd.size));
      std::int64_t unused = 0;
      // A cut mdhd sets the scale to 0, and then ListSamples gives no times for the track.
      if (!ReadTimes(r, unused, t.timeScale, t.duration)) t.timeScale = 0;
    }
    out.tracks.push_back(t);
  }
  return ParseStatus::kOk;
}

ParseStatus ListSamples(const Movie& movie, const MovieTrack& track, std::vector<TrackSample>& out,
                        std::size_t maxSamples) {
  out.clear();
  const std::span<const std::uint8_t> moov(movie.moov);
  BoxSpan stbl;
  if (!FindPath(moov, track.trak, {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl")},
                stbl))
    return ParseStatus::kDamaged;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint64_t> chunks;
  std::vector<Run> runs;
  // A table may list more samples than are read; the chunk list is bounded
  // by the sample count since every chunk holds at least one sample.
  const std::size_t limit = maxSamples;
  // Any of the three tables missing or cut makes the whole track kDamaged.
  if (!SampleSizes(moov, stbl, kMaxTableSamples, sizes) ||
      !ChunkOffsets(moov, stbl, sizes.size(), chunks) || !ChunkRuns(moov, stbl, runs))
    return ParseStatus::kDamaged;
  // Times are computed only for the samples that will be listed.
  const auto times = SampleTimes(moov, stbl, std::min(sizes.size(), limit));
  // Example: a time scale of 90000 gives 1000/90000 ms per unit, so a sample at 180000 units lies
  // at 2000 ms.
  const double msPerUnit = track.timeScale ? 1000.0 / track.timeScale : 0;
  std::size_t run = 0;
  // Chunks are numbered from 1, as in stsc. Example: runs {1, 4} and {3, 2} give chunks 1 and 2
  // four samples each, and chunk 3 onward two each. The while below moves to the next run once its
  // first chunk is reached.
  for (std::size_t chunk = 1;
       chunk <= chunks.size() && out.size() < sizes.size() && out.size() < limit; ++chunk) {
    while (run + 1 < runs.size() && runs[run + 1].firstChunk <= chunk) ++run;
    // The samples of one chunk lie back to back, so each one starts where the previous one's size
    // ends.
    std::uint64_t offset = chunks[chunk - 1];
    for (std::uint32_t k = 0;
         k < runs[run].perChunk && out.size() < sizes.size() && out.size() < limit; ++k) {
      TrackSample s;
      s.offset = offset;
      s.size = sizes[out.size()];
      if (!times.empty() && msPerUnit > 0) {
        s.timeMs = static_cast<double>(times[out.size()].first) * msPerUnit;
        s.durationMs = times[out.size()].second * msPerUnit;
      }
      offset += s.size;
      out.push_back(s);
    }
  }
  // If fewer samples were produced than expected, the chunk and stsc tables did not cover all the
  // sizes, and this is reported as damage.
  if (out.size() != std::min(sizes.size(), limit)) return ParseStatus::kDamaged;
  return ParseStatus::kOk;
}

std::vector<std::uint8_t> ReadSample(ByteReader& file, const TrackSample& sample,
                                     std::uint32_t maxBytes) {
  // The offset is checked against the file size before the subtraction, so the size test cannot
  // overflow.
  if (sample.size > maxBytes || sample.offset > file.Size() ||
      sample.size > file.Size() - sample.offset)
    return {};
  if (!file.Seek(sample.offset)) return {};
  return file.ReadBytes(sample.size);
}

ParseStatus ForEachSample(
    ByteReader& file, const std::vector<TrackSample>& samples, std::uint32_t maxBytes,
    const std::function<bool(const TrackSample&, std::span<const std::uint8_t>)>& take) {
  for (const TrackSample& sample : samples) {
    const std::vector<std::uint8_t> bytes = ReadSample(file, sample, maxBytes);
    // A read error ends the whole walk. A sample that is only out of range or too large comes back
    // empty without an error and is passed over below.
    if (file.IoError()) return ParseStatus::kIoError;
    // A zero-size sample still reaches `take`, with an empty span.
    if (bytes.empty() && sample.size != 0) continue;
    if (!take(sample, bytes)) break;
  }
  return ParseStatus::kOk;
}

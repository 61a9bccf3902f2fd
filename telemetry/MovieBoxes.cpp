/*
 * Walks the ISO-BMFF top-level boxes once per open file and keeps that walk, and the movie box
 * payload, on the file handle for later readers. Box searches inside the movie box work on its
 * payload bytes, with every offset relative to it. A caller normally goes ReadTopLevelBoxes, then
 * ReadMovieBox, then FindPath down to a stbl, then ReadSampleTable or AllSamples. ReadSampleTable
 * expands a track's chunk and sample tables into file offsets and sizes, and the mvhd readers give
 * duration and creation time.
 */
#include "telemetry/MovieBoxes.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "telemetry/ByteReader.h"

namespace {

// 64 MiB cap on the movie box payload.
constexpr std::uint64_t kMaxMovieBox = 64ull << 20;
constexpr std::size_t kMaxSamples = 1u << 20;  // a day of 1 s samples, ten times over
// 32 MiB; a longer length means this is not a trailer chunk.
constexpr std::uint32_t kRiffTrailerLimit = 0x2000000;

struct Header {
  std::uint32_t type = 0;
  std::uint64_t headerSize = 0;
  std::uint64_t total = 0;  // header included
};

// The header at `at` inside [at, end); false when it does not fit.
bool ReadHeader(ByteReader& r, std::uint64_t at, std::uint64_t end, Header& h) {
  // Size 1 means a 64-bit size follows (header 16 bytes), and size 0 means the box fills its
  // container. Refusing a total below the header size makes every walk advance by at least 8
  // bytes, so it cannot loop.
  if (at >= end || end - at < 8 || !r.Seek(at)) return false;
  const std::uint32_t size = r.U32Be();
  h.type = r.FourCC();
  h.headerSize = 8;
  h.total = size;
  if (size == 1) {
    if (end - at < 16) return false;
    h.total = r.U64Be();
    h.headerSize = 16;
  } else if (size == 0) {
    h.total = end - at;  // runs to the end of its container
  }
  return r.Ok() && h.total >= h.headerSize;
}

// The file must start with one of these types, or it is not taken as this format.
bool IsFirstBox(std::uint32_t t) {
  return t == MakeFourCC("ftyp") || t == MakeFourCC("moov") || t == MakeFourCC("mdat") ||
         t == MakeFourCC("wide") || t == MakeFourCC("free") || t == MakeFourCC("skip");
}

// A RIFF chunk header where a box header was expected: one of the trailer's
// chunk names, then a little-endian length a trailer can have.
bool IsRiffTrailer(ByteReader& r, std::uint64_t at, std::uint64_t end) {
  // The chunk length is little-endian, unlike box sizes.
  if (end - at < 8 || !r.Seek(at)) return false;
  const std::uint32_t name = r.FourCC();
  const std::uint32_t length = r.U32Le();
  if (!r.Ok()) return false;
  return (name == MakeFourCC("gpsa") || name == MakeFourCC("gps0") || name == MakeFourCC("gsen") ||
          name == MakeFourCC("gsea")) &&
         length < kRiffTrailerLimit;
}

}  // namespace

namespace {

// Bounds the walk on files with many tiny boxes.
constexpr std::size_t kMaxTopLevelBoxes = 4096;

ParseStatus WalkTopLevel(ByteReader& file, TopLevelBoxes& out) {
  out = TopLevelBoxes{};
  const std::uint64_t end = file.Size();
  Header h;
  std::uint64_t at = 0;
  // Only the first box decides the format; later bad headers just end the walk.
  if (!ReadHeader(file, 0, end, h) || !IsFirstBox(h.type))
    return file.IoError() ? ParseStatus::kIoError : ParseStatus::kNotThisFormat;
  while (out.boxes.size() < kMaxTopLevelBoxes && at < end) {
    // Checked before each header, so a RIFF trailer after the last box is recorded rather than
    // misread as a box.
    if (IsRiffTrailer(file, at, end)) {
      out.trailerAt = at;
      break;
    }
    if (!ReadHeader(file, at, end, h)) break;
    BoxSpan b;
    b.type = h.type;
    b.payload = at + h.headerSize;
    // A box that runs past the file is clamped, and cutAt records its payload. Example: in a
    // 1000-byte file, a box at 900 with total 200 gets size 100 - 8 = 92 and cutAt 908, and the
    // walk stops.
    b.size = std::min(h.total, end - at) - h.headerSize;
    if (h.total > end - at) out.cutAt = b.payload;
    out.boxes.push_back(b);
    if (h.total >= end - at) break;
    at += h.total;
  }
  return file.IoError() ? ParseStatus::kIoError : ParseStatus::kOk;
}

// The walk of the file `file` reads: the one its open file keeps, else a
// new one, kept there unless it met a read error.
std::shared_ptr<FileBoxes> Boxes(ByteReader& file) {
  const FileHandle* handle = file.File();
  if (handle && handle->Boxes()) return handle->Boxes();
  auto boxes = std::make_shared<FileBoxes>();
  boxes->topStatus = WalkTopLevel(file, boxes->top);
  // A walk that hit a read error is not kept, so a later call walks again.
  if (handle && boxes->topStatus != ParseStatus::kIoError) handle->Boxes() = boxes;
  return boxes;
}

}  // namespace

ParseStatus ReadTopLevelBoxes(ByteReader& file, TopLevelBoxes& out, std::size_t maxBoxes) {
  const std::shared_ptr<FileBoxes> boxes = Boxes(file);
  out = boxes->top;
  // Only the copy is cut to maxBoxes; the kept walk stays whole.
  if (out.boxes.size() > maxBoxes) out.boxes.resize(maxBoxes);
  return boxes->topStatus;
}

bool FindTopLevel(const TopLevelBoxes& top, std::uint32_t type, BoxSpan& out) {
  for (const BoxSpan& b : top.boxes) {
    if (b.type != type) continue;
    out = b;
    return true;
  }
  return false;
}

bool ReadPayload(ByteReader& file, const BoxSpan& box, std::uint64_t maxSize,
                 std::vector<std::uint8_t>& out) {
  out.clear();
  // payload is compared with the file size before size is compared with the room left, so the
  // subtraction cannot wrap.
  if (box.size > maxSize || box.payload > file.Size() || box.size > file.Size() - box.payload ||
      !file.Seek(box.payload))
    return false;
  out = file.ReadBytes(static_cast<std::size_t>(box.size));
  return file.Ok();
}

ParseStatus ReadMovieBox(ByteReader& file, const TopLevelBoxes& top,
                         std::vector<std::uint8_t>& moov) {
  moov.clear();
  BoxSpan box;
  if (!FindTopLevel(top, MakeFourCC("moov"), box)) return ParseStatus::kNotThisFormat;
  // The kept movie box serves a walk of the same file only.
  const FileHandle* handle = file.File();
  // top may come from a different walk than the kept one, so the kept movie box is used only when
  // both walks place moov at the same payload and size.
  FileBoxes* kept = handle ? handle->Boxes().get() : nullptr;
  BoxSpan keptBox;
  const bool same = kept && FindTopLevel(kept->top, MakeFourCC("moov"), keptBox) &&
                    keptBox.payload == box.payload && keptBox.size == box.size;
  if (same && kept->moovRead) {
    moov = kept->moov;
    return kept->moovStatus;
  }
  ParseStatus status = ParseStatus::kOk;
  if (!ReadPayload(file, box, kMaxMovieBox, moov))
    status = file.IoError() ? ParseStatus::kIoError : ParseStatus::kDamaged;
  // Damaged results are kept, but I/O errors are not, so they are retried.
  if (same && status != ParseStatus::kIoError) {
    kept->moovRead = true;
    kept->moovStatus = status;
    kept->moov = moov;
  }
  return status;
}

ParseStatus ReadMovieBox(ByteReader& file, std::vector<std::uint8_t>& moov) {
  moov.clear();
  TopLevelBoxes top;
  const ParseStatus status = ReadTopLevelBoxes(file, top);
  if (status != ParseStatus::kOk) return status;
  // Stricter than the walk: only files that begin with ftyp have their movie box read.
  if (top.boxes.empty() || top.boxes.front().type != MakeFourCC("ftyp"))
    return ParseStatus::kNotThisFormat;
  BoxSpan box;
  // A movie box cut off by the end of the file is refused before any read.
  if (FindTopLevel(top, MakeFourCC("moov"), box) && box.payload == top.cutAt)
    return ParseStatus::kDamaged;  // runs past the end of the file
  return ReadMovieBox(file, top, moov);
}

std::vector<BoxSpan> ChildBoxes(std::span<const std::uint8_t> bytes, std::uint64_t begin,
                                std::uint64_t end) {
  std::vector<BoxSpan> out;
  // end is clamped to the bytes held. Each child's size is clamped to the room left, and the
  // listing stops at the first bad header or at a box that reaches end.
  if (end > bytes.size()) end = bytes.size();
  ByteReader r(bytes);
  std::uint64_t at = begin;
  Header h;
  while (ReadHeader(r, at, end, h)) {
    BoxSpan b;
    b.type = h.type;
    b.payload = at + h.headerSize;
    const std::uint64_t room = end - b.payload;
    b.size = h.total - h.headerSize < room ? h.total - h.headerSize : room;
    out.push_back(b);
    if (h.total >= end - at) break;
    at += h.total;
  }
  return out;
}

bool FindChild(std::span<const std::uint8_t> bytes, const BoxSpan& parent, std::uint32_t type,
               BoxSpan& out) {
  for (const BoxSpan& b : ChildBoxes(bytes, parent.payload, parent.payload + parent.size)) {
    if (b.type != type) continue;
    out = b;
    return true;
  }
  return false;
}

// Descends one level per type, taking the first match at each level; parent is passed by value so
// the walk can reuse it.
bool FindPath(std::span<const std::uint8_t> bytes, BoxSpan parent,
              std::initializer_list<std::uint32_t> path, BoxSpan& out) {
  for (const std::uint32_t type : path) {
    if (!FindChild(bytes, parent, type, parent)) return false;
  }
  out = parent;
  return true;
}

// Needs stsz, stsc and either stco or co64 (64-bit offsets). Each table starts with 4 bytes of
// version and flags, which are skipped. Every count is checked against the bytes present before
// any entry is read.
ParseStatus ReadSampleTable(std::span<const std::uint8_t> moov, const BoxSpan& stbl,
                            std::vector<MovieSample>& out) {
  BoxSpan stsz, stsc, stco;
  bool wide = false;
  if (!FindChild(moov, stbl, MakeFourCC("stsz"), stsz) ||
      !FindChild(moov, stbl, MakeFourCC("stsc"), stsc))
    return ParseStatus::kDamaged;
  if (!FindChild(moov, stbl, MakeFourCC("stco"), stco)) {
    if (!FindChild(moov, stbl, MakeFourCC("co64"), stco)) return ParseStatus::kDamaged;
    wide = true;
  }
  ByteReader sz(moov.subspan(stsz.payload, stsz.size));
  sz.Skip(4);
  // A non-zero fixed size applies to every sample; zero means a u32 size per sample follows.
  const std::uint32_t fixedSize = sz.U32Be();
  const std::uint32_t sampleCount = sz.U32Be();
  if (!sz.Ok() || sampleCount > kMaxSamples || (fixedSize == 0 && sz.Remaining() / 4 < sampleCount))
    return ParseStatus::kDamaged;

  ByteReader co(moov.subspan(stco.payload, stco.size));
  co.Skip(4);
  const std::uint32_t chunks = co.U32Be();
  if (!co.Ok() || co.Remaining() / (wide ? 8 : 4) < chunks) return ParseStatus::kDamaged;

  ByteReader sc(moov.subspan(stsc.payload, stsc.size));
  sc.Skip(4);
  const std::uint32_t runs = sc.U32Be();
  if (!sc.Ok() || sc.Remaining() / 12 < runs || runs == 0) return ParseStatus::kDamaged;
  // Each stsc entry gives its first chunk (counted from 1) and samples per chunk; the description
  // index is skipped.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> table;  // first chunk (from 1), samples
  for (std::uint32_t i = 0; i < runs; ++i) {
    const std::uint32_t first = sc.U32Be();
    const std::uint32_t perChunk = sc.U32Be();
    sc.Skip(4);
    table.emplace_back(first, perChunk);
  }

  out.clear();
  std::size_t run = 0;
  // A run applies from its first chunk until the next run starts, and samples within a chunk lie
  // back to back. Example: runs (1,3) and (3,1) over 4 chunks give 3+3+1+1 = 8 samples.
  for (std::uint32_t chunk = 1; chunk <= chunks && out.size() < sampleCount; ++chunk) {
    while (run + 1 < table.size() && table[run + 1].first <= chunk) ++run;
    std::uint64_t offset = wide ? co.U64Be() : co.U32Be();
    for (std::uint32_t k = 0; k < table[run].second && out.size() < sampleCount; ++k) {
      const std::uint32_t size = fixedSize != 0 ? fixedSize : sz.U32Be();
      out.push_back({offset, size});
      offset += size;
    }
  }
  // A table that describes fewer samples than stsz counts is damaged.
  if (out.size() != sampleCount) return ParseStatus::kDamaged;
  return ParseStatus::kOk;
}

std::vector<MovieSample> AllSamples(std::span<const std::uint8_t> moov) {
  std::vector<MovieSample> all;
  // Only trak boxes directly inside the movie box payload are read. A track whose table fails is
  // skipped, not reported.
  for (const BoxSpan& trak : ChildBoxes(moov, 0, moov.size())) {
    BoxSpan stbl;
    if (trak.type != MakeFourCC("trak") ||
        !FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl")}, stbl))
      continue;
    std::vector<MovieSample> samples;
    if (ReadSampleTable(moov, stbl, samples) != ParseStatus::kOk) continue;
    all.insert(all.end(), samples.begin(), samples.end());
    // The check follows each whole table, so the total can pass kMaxSamples by one track's
    // samples.
    if (all.size() > kMaxSamples) break;
  }
  // Merges all tracks into file order.
  std::sort(all.begin(), all.end(),
            [](const MovieSample& a, const MovieSample& b) { return a.offset < b.offset; });
  return all;
}

namespace {

struct MovieHeader {
  std::uint64_t created = 0;
  std::uint32_t scale = 0;
  std::uint64_t duration = 0;
};

// Version 1 stores creation time and duration as 64-bit, others as 32-bit; the modification time
// between them is skipped.
bool ReadMovieHeader(std::span<const std::uint8_t> moov, MovieHeader& out) {
  BoxSpan mvhd;
  if (!FindChild(moov, {0, 0, moov.size()}, MakeFourCC("mvhd"), mvhd)) return false;
  ByteReader r(moov.subspan(mvhd.payload, mvhd.size));
  const std::uint8_t version = r.U8();
  r.Skip(3);
  if (version == 1) {
    out.created = r.U64Be();
    r.Skip(8);
    out.scale = r.U32Be();
    out.duration = r.U64Be();
  } else {
    out.created = r.U32Be();
    r.Skip(4);
    out.scale = r.U32Be();
    out.duration = r.U32Be();
  }
  return r.Ok();
}

}  // namespace

std::uint32_t MovieDurationMs(std::span<const std::uint8_t> moov) {
  MovieHeader h;
  if (!ReadMovieHeader(moov, h) || h.scale == 0) return 0;
  // Example: duration 90000 at scale 600 gives 150000 ms. A value of 4e9 or more does not fit the
  // u32 and returns 0.
  const double ms = static_cast<double>(h.duration) * 1000.0 / h.scale;
  return ms < 4e9 ? static_cast<std::uint32_t>(ms) : 0;
}

std::int64_t MovieCreationTime(std::span<const std::uint8_t> moov) {
  constexpr std::uint64_t kFrom1904 = 2082844800;
  MovieHeader h;
  // kFrom1904 is the offset from the 1904 epoch of mvhd to 1970. A creation time at or before
  // 1970, or above 2^40, returns 0.
  if (!ReadMovieHeader(moov, h) || h.created <= kFrom1904 || h.created > (1ull << 40)) return 0;
  return static_cast<std::int64_t>(h.created - kFrom1904);
}

/*
 * Plans the rebuild of an AVI whose movi list was cut off. ReadHeaders finds each stream and the
 * file offsets of the count fields to patch. PlanAviRepair walks the movi chunks up to the first
 * cut or unknown one, judging key pictures from their bitstreams. It then builds a plan that
 * copies the headers, adds a new movi list header, copies the whole chunks, appends a new idx1 and
 * patches the RIFF size, stream lengths and frame counts.
 */
#include "repair/AviRepair.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "repair/BitReader.h"
#include "telemetry/ByteReader.h"

namespace {

constexpr std::uint64_t kReportBytes = 4u << 20;
constexpr std::size_t kFirstLookBytes = 1024;  // of a picture, for its type
constexpr std::size_t kKeyLookBytes = 64 * 1024;
constexpr std::uint32_t kKeyFrameFlag = 0x10;  // AVIIF_KEYFRAME
constexpr int kMaxHeaderItems = 4096;

struct Stream {
  std::uint32_t type = 0;         // vids, auds, txts ...
  std::uint32_t codec = 0;        // video: biCompression, else strh handler
  std::uint32_t sampleSize = 0;   // strh dwSampleSize
  std::uint64_t lengthField = 0;  // file offset of strh dwLength
  std::uint64_t chunks = 0;
  std::uint64_t bytes = 0;
};

struct Headers {
  std::vector<Stream> streams;
  std::uint64_t framesField = 0;            // avih dwTotalFrames
  std::uint64_t odmlFramesField = 0;        // dmlh dwTotalFrames
  std::vector<std::uint64_t> superIndexes;  // offsets of indx chunk codes
};

struct Chunk {
  std::uint32_t code = 0;
  std::uint32_t size = 0;
  std::uint32_t listType = 0;
};

// Reads the 8-byte chunk header, plus four more bytes when they fit before `end`; for a non-LIST
// chunk listType then holds its payload's first four bytes. False when fewer than 8 bytes remain
// or a seek or read fails.
bool ReadChunk(ByteReader& r, std::uint64_t at, std::uint64_t end, Chunk& c) {
  if (at >= end || end - at < 8 || !r.Seek(at)) return false;
  c.code = r.FourCC();
  c.size = r.U32Le();
  c.listType = end - at >= 12 ? r.FourCC() : 0;
  return r.Ok();
}

// Chunks are padded to even length: a 5-byte chunk at 100 ends at 100 + 8 + 5 + 1 = 114.
std::uint64_t After(std::uint64_t at, const Chunk& c) { return at + 8 + c.size + (c.size & 1); }

std::vector<std::uint8_t> Le32(std::uint64_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A stream is kept only when its strh was seen, since its length patch needs that offset; dwLength
// is 32 bytes into the strh payload and dwSampleSize 44. For video, the strf's biCompression, 16
// bytes in, replaces the handler.
void ReadStreamList(ByteReader& r, std::uint64_t at, std::uint64_t end, Headers& h) {
  Stream s;
  Chunk c;
  for (int i = 0; i < kMaxHeaderItems && ReadChunk(r, at, end, c); ++i) {
    const std::uint64_t payload = at + 8;
    if (c.code == MakeFourCC("strh") && c.size >= 48) {
      r.Seek(payload);
      s.type = r.FourCC();
      s.codec = r.FourCC();
      r.Seek(payload + 44);
      s.sampleSize = r.U32Le();
      s.lengthField = payload + 32;
    } else if (c.code == MakeFourCC("strf") && s.type == MakeFourCC("vids") && c.size >= 20) {
      r.Seek(payload + 16);
      s.codec = r.FourCC();
    } else if (c.code == MakeFourCC("indx")) {
      h.superIndexes.push_back(at);
    }
    at = After(at, c);
  }
  if (s.lengthField) h.streams.push_back(s);
}

// Walks the top-level chunks from just past the 12-byte RIFF header up to the movi list. Inside
// hdrl, avih's dwTotalFrames is 16 bytes into its payload and dmlh's is its first field. Succeeds
// only when at least one stream and the avih were found.
bool ReadHeaders(ByteReader& r, std::uint64_t moviAt, Headers& h) {
  Chunk c;
  std::uint64_t at = 12;
  for (int i = 0; i < kMaxHeaderItems && at < moviAt && ReadChunk(r, at, moviAt, c); ++i) {
    if (c.code == MakeFourCC("LIST") && c.listType == MakeFourCC("hdrl")) {
      const std::uint64_t end = std::min(moviAt, at + 8 + c.size);
      Chunk inner;
      for (std::uint64_t in = at + 12; ReadChunk(r, in, end, inner); in = After(in, inner)) {
        if (inner.code == MakeFourCC("avih") && inner.size >= 20) h.framesField = in + 8 + 16;
        if (inner.code == MakeFourCC("LIST") && inner.listType == MakeFourCC("strl"))
          ReadStreamList(r, in + 12, std::min(end, in + 8 + inner.size), h);
        if (inner.code == MakeFourCC("LIST") && inner.listType == MakeFourCC("odml")) {
          Chunk dmlh;
          if (ReadChunk(r, in + 12, end, dmlh) && dmlh.code == MakeFourCC("dmlh") && dmlh.size >= 4)
            h.odmlFramesField = in + 12 + 8;
        }
      }
    }
    at = After(at, c);
  }
  return !h.streams.empty() && h.framesField != 0 && r.Ok();
}

// The stream of a chunk code "00dc", "01wb" ...: -1 when the code names none.
int StreamOf(std::uint32_t code, std::size_t streams) {
  auto digit = [](std::uint32_t c) -> int {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
  };
  const int hi = digit(code >> 24), lo = digit((code >> 16) & 0xFF);
  if (hi < 0 || lo < 0) return -1;
  // Two decimal digits are read as decimal, anything else as hex: "12dc" is stream 12, "1adc" is
  // 26.
  const int index = hi * (hi < 10 && lo < 10 ? 10 : 16) + lo;
  const std::uint32_t kind = code & 0xFFFF;
  const bool known = kind == ('d' << 8 | 'c') || kind == ('d' << 8 | 'b') ||
                     kind == ('w' << 8 | 'b') || kind == ('t' << 8 | 'x') ||
                     kind == ('p' << 8 | 'c');
  return known && static_cast<std::size_t>(index) < streams ? index : -1;
}

bool IsCodec(std::uint32_t codec, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    const std::uint32_t c = std::uint32_t(std::uint8_t(n[0])) << 24 |
                            std::uint32_t(std::uint8_t(n[1])) << 16 |
                            std::uint32_t(std::uint8_t(n[2])) << 8 | std::uint8_t(n[3]);
    if (codec == c) return true;
  }
  return false;
}

// NAL units of an Annex B picture, by their start codes.
template <typename Fn>
void ForEachUnit(std::span<const std::uint8_t> b, Fn fn) {
  // Each unit runs from just past its 00 00 01 to the picture's end, not to the next start code;
  // the i + 3 bound leaves it at least one byte, and the callback stops the walk by returning
  // false.
  for (std::size_t i = 0; i + 3 < b.size(); ++i) {
    if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
    if (!fn(b.subspan(i + 3))) return;
    i += 2;
  }
}

// Whether a picture can be decoded on its own, from its bitstream; empty
// when `b` ends before its first slice.
std::optional<bool> IsKeyPicture(std::uint32_t codec, std::span<const std::uint8_t> b) {
  std::optional<bool> key;
  if (IsCodec(codec, {"H264", "h264", "X264", "x264", "AVC1", "avc1", "DAVC", "davc"})) {
    bool sps = false;
    ForEachUnit(b, [&](std::span<const std::uint8_t> u) {
      const int type = u[0] & 0x1F;
      if (type == 7) sps = true;
      if (type == 5) key = true;
      // A non-IDR slice is key only when an SPS came earlier in this picture and its slice_type,
      // read after first_mb_in_slice, is I (2 or 7, hence % 5 == 2); the first slice seen settles
      // the answer.
      if (type == 1) {
        BitReader bits(u.subspan(1));
        bits.Ue();
        key = sps && bits.Ue() % 5 == 2 && bits.Ok();
      }
      return !key;
    });
    return key;
  }
  if (IsCodec(codec, {"HEVC", "hevc", "H265", "h265", "HVC1", "hvc1", "HEV1", "hev1"})) {
    ForEachUnit(b, [&](std::span<const std::uint8_t> u) {
      const int type = (u[0] >> 1) & 0x3F;
      // Types below 32 are slices, and 16 to 21 are the IRAP ones; parameter sets and SEI leave
      // the answer open.
      if (type < 32) key = type >= 16 && type <= 21;
      return !key;
    });
    return key;
  }
  if (IsCodec(codec,
              {"XVID", "xvid", "DIVX", "divx", "DX50", "dx50", "FMP4", "fmp4", "MP4V", "mp4v"})) {
    ForEachUnit(b, [&](std::span<const std::uint8_t> u) {
      // 00 00 01 B6 starts a VOP; a vop_coding_type of 0 in its top two bits is an I-VOP.
      if (u[0] != 0xB6) return true;
      if (u.size() > 1) key = (u[1] >> 6) == 0;
      return false;
    });
    return key;
  }
  return true;  // intra-only (MJPEG) and codecs not looked into
}

struct IndexEntry {
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint64_t at = 0;  // chunk header offset
  std::uint32_t size = 0;
};

}  // namespace

ParseStatus PlanAviRepair(ByteReader& r, const CutOffFacts& cut,
                          const std::function<bool(double)>& progress, RepairPlan& plan,
                          std::string& why) {
  plan = RepairPlan{};
  Headers h;
  if (!ReadHeaders(r, cut.mediaHeader, h)) {
    why = r.IoError() ? r.IoErrorText() : "the AVI headers declare no stream";
    return r.IoError() ? ParseStatus::kIoError : ParseStatus::kDamaged;
  }
  std::vector<IndexEntry> index;
  const std::uint64_t end = std::min(cut.mediaEnd, r.Size());
  std::uint64_t at = cut.mediaOffset, reported = at, dataEnd = at;
  bool padMissing = false;
  Chunk c;
  while (ReadChunk(r, at, end, c)) {
    if (at - reported >= kReportBytes) {
      reported = at;
      if (progress && !progress(static_cast<double>(at - cut.mediaOffset) /
                                static_cast<double>(end - cut.mediaOffset))) {
        plan.cancelled = true;
        why = "cancelled";
        // A cancel returns kOk with plan.cancelled set, so callers tell it from a failure by that
        // flag.
        return ParseStatus::kOk;
      }
    }
    // A rec list is stepped into: only its 12-byte header is skipped, and its chunks are walked
    // like top-level ones.
    if (c.code == MakeFourCC("LIST") && c.listType == MakeFourCC("rec ")) {
      at += 12;
      continue;
    }
    const bool skipped = c.code == MakeFourCC("JUNK") || (c.code >> 16) == ('i' << 8 | 'x');
    const int stream = StreamOf(c.code, h.streams.size());
    // JUNK and ix## chunks are stepped over; any other code naming no stream, or a chunk whose
    // payload runs past end, ends the walk, and everything from there on is dropped.
    if ((!skipped && stream < 0) || c.size > end - at - 8) break;  // no chunk, or the cut one
    if (stream >= 0) {
      IndexEntry e{c.code, 0, at, c.size};
      Stream& s = h.streams[stream];
      if (s.type == MakeFourCC("vids")) {
        // The picture's first slice is near its start; a long message
        // ahead of it costs a second, larger look.
        for (const std::size_t look : {kFirstLookBytes, kKeyLookBytes}) {
          r.Seek(at + 8);
          const std::size_t n = std::min<std::size_t>(c.size, look);
          // An empty chunk counts as non-key; when neither look reaches a slice, the flags stay 0.
          const std::optional<bool> key = n > 0 ? IsKeyPicture(s.codec, r.ReadBytes(n)) : false;
          if (key) e.flags = *key ? kKeyFrameFlag : 0;
          if (key || n == c.size) break;
        }
      } else {
        e.flags = kKeyFrameFlag;
      }
      ++s.chunks;
      s.bytes += c.size;
      // The cut goes through one chunk: up to twice the largest, with its header.
      plan.cutSlack = std::max<std::uint64_t>(plan.cutSlack, 2 * (c.size + 8));
      index.push_back(e);
    }
    // Set when the last chunk walked is odd-sized and ends exactly at end, with no room left for
    // its pad byte, which the plan then adds.
    padMissing = (c.size & 1) && end - at - 8 == c.size;
    at = std::min(end, After(at, c));
    dataEnd = at;
  }
  if (r.IoError()) {
    why = r.IoErrorText();
    return ParseStatus::kIoError;
  }
  if (index.empty()) {
    why = "no whole chunk of the recording's streams in its movi list";
    return ParseStatus::kDamaged;
  }

  // 1000 bytes of whole chunks ending in an odd one that lost its pad give a movi payload of 1001
  // and a LIST size of 4 + 1001 = 1005, counting the 'movi' type.
  const std::uint64_t moviPayload = dataEnd - cut.mediaOffset + (padMissing ? 1 : 0);
  plan.Copy(0, cut.mediaHeader);
  std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T'};
  for (std::uint8_t b : Le32(4 + moviPayload)) list.push_back(b);
  list.insert(list.end(), {'m', 'o', 'v', 'i'});
  plan.Add(list);
  plan.Copy(cut.mediaOffset, dataEnd - cut.mediaOffset);
  if (padMissing) plan.Add({0});
  // idx1 offsets count from the movi list's type field.
  std::vector<std::uint8_t> idx1 = {'i', 'd', 'x', '1'};
  for (std::uint8_t b : Le32(16 * index.size())) idx1.push_back(b);
  const std::uint64_t moviType = cut.mediaHeader + 8;
  const std::uint64_t shift = cut.mediaHeader + 12 - cut.mediaOffset;
  for (const IndexEntry& e : index) {
    for (int k = 3; k >= 0; --k) idx1.push_back(static_cast<std::uint8_t>(e.code >> (8 * k)));
    for (std::uint8_t b : Le32(e.flags)) idx1.push_back(b);
    // Output position is e.at + shift, counted from the movi type at mediaHeader + 8: with
    // mediaHeader 2048 and mediaOffset 2060, a chunk at 2060 gets offset 4.
    for (std::uint8_t b : Le32(e.at + shift - moviType)) idx1.push_back(b);
    for (std::uint8_t b : Le32(e.size)) idx1.push_back(b);
  }
  plan.Add(std::move(idx1));
  // The RIFF size field holds the output size less its 8-byte header, and has only 32 bits.
  if (plan.OutputSize() - 8 > UINT32_MAX) {
    why = "the recovered movi list is too large for one RIFF";
    return ParseStatus::kDamaged;
  }

  plan.patches.push_back({4, Le32(plan.OutputSize() - 8)});
  const Stream* video = nullptr;
  for (const Stream& s : h.streams) {
    // Streams with a fixed sample size count samples, bytes / sampleSize; video and variable-size
    // streams count chunks.
    const std::uint64_t length =
        s.sampleSize && s.type != MakeFourCC("vids") ? s.bytes / s.sampleSize : s.chunks;
    plan.patches.push_back({s.lengthField, Le32(length)});
    if (s.type == MakeFourCC("vids") && !video) video = &s;
    if (s.type == MakeFourCC("vids")) plan.pictures += s.chunks;
    else if (s.type == MakeFourCC("auds")) plan.audioFrames += s.chunks;
    else plan.dataSamples += s.chunks;
  }
  const std::uint64_t frames = video ? video->chunks : 0;
  plan.patches.push_back({h.framesField, Le32(frames)});
  if (h.odmlFramesField) plan.patches.push_back({h.odmlFramesField, Le32(frames)});
  // Super indexes point at index chunks the camera never wrote.
  for (const std::uint64_t indx : h.superIndexes)
    plan.patches.push_back({indx, {'J', 'U', 'N', 'K'}});
  // Microseconds per frame from the main header.
  r.Seek(h.framesField - 16);
  const std::uint32_t micros = r.U32Le();
  plan.durationMs =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * micros / 1000, UINT32_MAX));
  plan.mediaBytes = cut.mediaEnd - cut.mediaOffset;
  // Covers only the whole chunks kept, without any added pad byte.
  plan.recoveredBytes = dataEnd - cut.mediaOffset;
  return r.Ok() ? ParseStatus::kOk : ParseStatus::kIoError;
}

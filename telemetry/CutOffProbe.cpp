#include "telemetry/CutOffProbe.h"

#include <algorithm>
#include <array>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieBoxes.h"
#include "telemetry/SampleTable.h"

namespace {

constexpr int kMaxTopLevelItems = 4096;
constexpr int kMaxTailSkips = 16;

struct TopBox {
  std::uint32_t type = 0;
  std::uint64_t at = 0;
  std::uint64_t payload = 0;
  std::uint64_t end = 0;   // as declared; may lie past the file's end
  bool sizeUnset = false;  // 0, a 64-bit 0, or no more than the header
};

bool Printable(std::uint32_t code) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<std::uint8_t>(code >> shift);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The top-level box at `at`; false when no box header fits there or its
// type is not four printable characters (media bytes, not a box).
bool ReadTopBox(ByteReader& r, std::uint64_t at, TopBox& box) {
  const std::uint64_t size = r.Size();
  if (at >= size || size - at < 8 || !r.Seek(at)) return false;
  std::uint64_t total = r.U32Be();
  box.type = r.FourCC();
  std::uint64_t header = 8;
  if (total == 1) {
    if (size - at < 16) return false;
    total = r.U64Be();
    header = 16;
  }
  if (!r.Ok() || !Printable(box.type)) return false;
  box.at = at;
  box.payload = at + header;
  // An mdat of no more than its header had its size left to be written.
  const bool mdat = box.type == MakeFourCC("mdat");
  box.sizeUnset = total == 0 || (header == 16 && total < header) || (mdat && total <= header);
  if (!box.sizeUnset && total < header) return false;
  box.end = box.sizeUnset || total > size - at ? UINT64_MAX : at + total;
  return true;
}

// The media data an mdat box holds in the file: to the end of the file
// when its size was never written, when it claims more than the file
// holds, or when what follows it is no box.
std::uint64_t MediaEndOf(ByteReader& r, const TopBox& mdat) {
  if (mdat.end == UINT64_MAX || mdat.end >= r.Size()) return r.Size();
  TopBox next;
  if (!ReadTopBox(r, mdat.end, next)) return r.Size();
  return mdat.end;
}

std::uint32_t Le32(const std::array<std::uint8_t, 12>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// The AVI chunk or list header at `at`: code, size and (for LIST) type.
bool ReadChunk(ByteReader& r, std::uint64_t at, std::uint32_t& code, std::uint32_t& size,
               std::uint32_t& listType) {
  std::array<std::uint8_t, 12> b{};
  const std::uint64_t left = at < r.Size() ? r.Size() - at : 0;
  if (left < 8 || !r.Seek(at) || !r.Read(b.data(), std::min<std::uint64_t>(left, 12))) return false;
  code = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  size = Le32(b, 4);
  listType =
      std::uint32_t(b[8]) << 24 | std::uint32_t(b[9]) << 16 | std::uint32_t(b[10]) << 8 | b[11];
  return true;
}

// Frames counted by the main header of the hdrl list whose payload starts
// at `payload` (avih comes first in it).
std::uint32_t MainHeaderFrames(ByteReader& r, std::uint64_t payload) {
  std::uint32_t code = 0, size = 0, type = 0;
  if (!ReadChunk(r, payload, code, size, type) || code != MakeFourCC("avih") || size < 20) return 0;
  r.Seek(payload + 8 + 16);
  return r.U32Le();
}

}  // namespace

bool ProbeMovieCutOff(ByteReader& r, CutOffFacts& out) {
  out = CutOffFacts{};
  TopBox box;
  if (!ReadTopBox(r, 0, box) || box.type != MakeFourCC("ftyp") || box.end == UINT64_MAX)
    return false;
  bool haveMdat = false;
  TopBox mdat;
  std::uint64_t at = box.end;
  for (int i = 0; i < kMaxTopLevelItems && ReadTopBox(r, at, box); ++i) {
    if (box.type == MakeFourCC("moov") && box.end != UINT64_MAX) return false;
    if (box.type == MakeFourCC("mdat") && !haveMdat) {
      haveMdat = true;
      mdat = box;
    }
    if (box.end == UINT64_MAX) break;
    at = box.end;
  }
  if (!haveMdat || r.IoError()) return false;
  out.kind = CutOffKind::kMovieWithoutIndex;
  out.mediaHeader = mdat.at;
  out.mediaOffset = mdat.payload;
  out.mediaEnd = std::max(mdat.payload, MediaEndOf(r, mdat));
  return !r.IoError();
}

bool ProbeUnindexedTail(ByteReader& r, CutOffFacts& out) {
  out = CutOffFacts{};
  TopBox box, mdat;
  bool haveMoov = false;
  for (std::uint64_t at = 0; ReadTopBox(r, at, box) && box.end != UINT64_MAX; at = box.end) {
    if (box.type == MakeFourCC("moov")) haveMoov = true;
    if (box.type == MakeFourCC("moof")) return false;  // fragments list their own samples
    if (box.type == MakeFourCC("mdat") && haveMoov) {
      mdat = box;
      break;
    }
  }
  if (box.type == MakeFourCC("mdat") && haveMoov && box.end == UINT64_MAX) mdat = box;
  if (mdat.type != MakeFourCC("mdat")) return false;

  ByteReader whole = r.Restarted();
  std::vector<std::uint8_t> moov;
  BoxSpan mvex;
  if (ReadMovieBox(whole, moov) != ParseStatus::kOk ||
      FindChild(moov, BoxSpan{0, 0, moov.size()}, MakeFourCC("mvex"), mvex))
    return false;
  std::uint64_t indexedEnd = mdat.payload;
  bool anyTable = false;
  for (const BoxSpan& trak : ChildBoxes(moov, 0, moov.size())) {
    BoxSpan stbl;
    SampleTable table;
    if (trak.type != MakeFourCC("trak") ||
        !FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl")}, stbl) ||
        ReadSampleTable(moov, stbl, table) != ParseStatus::kOk)
      continue;
    indexedEnd = std::max(indexedEnd, table.DataEnd());
    anyTable = true;
  }
  if (!anyTable) return false;  // nothing to compare the data with
  const std::uint64_t mediaEnd = MediaEndOf(r, mdat);
  // Zeros a camera reserved, and free boxes it keeps its own blocks in,
  // are no unindexed samples.
  std::uint64_t at = indexedEnd;
  for (int i = 0; i < kMaxTailSkips && at < mediaEnd && mediaEnd - at >= 8; ++i) {
    if (!r.Seek(at)) return false;
    const std::uint64_t size = r.U32Be();
    const std::uint32_t type = r.FourCC();
    if (!r.Ok()) return false;
    if (size == 0 && type == 0) return false;
    const bool freeBox = type == MakeFourCC("free") || type == MakeFourCC("skip");
    if (!freeBox || size < 8 || size > mediaEnd - at) {
      out.kind = CutOffKind::kMovieUnindexedTail;
      out.mediaHeader = mdat.at;
      out.mediaOffset = mdat.payload;
      out.mediaEnd = mediaEnd;
      return true;
    }
    at += size;
  }
  return false;
}

bool ProbeAviCutOff(ByteReader& r, CutOffFacts& out) {
  out = CutOffFacts{};
  std::uint32_t code = 0, size = 0, type = 0;
  if (!ReadChunk(r, 0, code, size, type) || code != MakeFourCC("RIFF") ||
      type != MakeFourCC("AVI "))
    return false;
  const std::uint64_t fileSize = r.Size();
  std::uint32_t frames = 0;
  std::uint64_t at = 12;
  for (int i = 0; i < kMaxTopLevelItems && ReadChunk(r, at, code, size, type); ++i) {
    const std::uint64_t end = at + 8 + size + (size & 1);
    if (code == MakeFourCC("LIST") && type == MakeFourCC("hdrl"))
      frames = MainHeaderFrames(r, at + 12);
    if (code == MakeFourCC("LIST") && type == MakeFourCC("movi")) {
      const std::uint64_t moviEnd = at + 8 + std::uint64_t{size};
      const bool sizeUnset = size < 4;
      const bool runsPast = moviEnd > fileSize;
      std::uint64_t next = moviEnd;
      bool hasIndex = false;
      // The index follows the movi list, maybe after padding chunks.
      std::uint32_t nextCode = 0, nextSize = 0, nextType = 0;
      for (int k = 0;
           !sizeUnset && !runsPast && k < 8 && ReadChunk(r, next, nextCode, nextSize, nextType);
           ++k) {
        if (nextCode == MakeFourCC("idx1")) hasIndex = true;
        if (nextCode != MakeFourCC("JUNK")) break;
        next += 8 + nextSize + (nextSize & 1);
      }
      if (hasIndex || (frames != 0 && !sizeUnset && !runsPast) || r.IoError()) return false;
      out.kind = CutOffKind::kAviWithoutIndex;
      out.mediaHeader = at;
      out.mediaOffset = at + 12;
      out.mediaEnd = sizeUnset || runsPast ? fileSize : moviEnd;
      return true;
    }
    if (code != MakeFourCC("LIST") && code != MakeFourCC("JUNK") && !Printable(code)) return false;
    at = end;
  }
  return false;
}

const char* CutOffReason(CutOffKind kind) {
  switch (kind) {
    case CutOffKind::kMovieWithoutIndex:
      return "cut off by a power loss: media data without its movie box (index)";
    case CutOffKind::kMovieUnindexedTail:
      return "cut off by a power loss: the last samples were never indexed";
    case CutOffKind::kAviWithoutIndex:
      return "cut off by a power loss: movi data without idx1 and frame counts";
    case CutOffKind::kNone: break;
  }
  return "";
}

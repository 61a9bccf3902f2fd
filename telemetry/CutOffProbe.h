#pragma once

#include <cstdint>

class ByteReader;

// Recordings cut off by a power loss. A camera writes the pictures and
// sound as they come and the index that lists them last: an MP4/MOV its
// movie box, an AVI its idx1 and the frame counts of its headers. When the
// power goes first, the media data is there without its index. Some
// cameras write the movie box ahead of the data and refresh it now and
// then; cut off, their index lists only the first part of the data.
//
// These probes tell such a file from a damaged or foreign one by its
// container's head and the headers of its top-level boxes or chunks: a few
// small reads, never the media data itself.

enum class CutOffKind : std::uint8_t {
  kNone,
  kMovieWithoutIndex,   // ftyp, an mdat, no complete moov
  kMovieUnindexedTail,  // moov before the mdat, media data after its last sample
  kAviWithoutIndex,     // movi without idx1; zero frames in avih, or movi cut short
};

struct CutOffFacts {
  CutOffKind kind = CutOffKind::kNone;
  std::uint64_t mediaHeader = 0;  // offset of the mdat box or the movi LIST
  std::uint64_t mediaOffset = 0;  // first byte of the media data inside it
  std::uint64_t mediaEnd = 0;     // where the media data the file holds ends
};

// An MP4/MOV whose first box is ftyp, with an mdat and no moov that ends
// inside the file. An mdat whose size was never written (0, a 64-bit size
// of 0, or only its header) or that claims more than the file holds runs
// to the end of the file, as does one followed by bytes that are no box.
bool ProbeMovieCutOff(ByteReader& file, CutOffFacts& out);

// A complete moov before an mdat that holds media data after the last
// sample the moov lists (not zeros, not free boxes).
bool ProbeUnindexedTail(ByteReader& file, CutOffFacts& out);

// A RIFF AVI whose movi list has no idx1 after it, and whose main header
// counts no frames or whose movi list runs past the end of the file or
// has a size that was never written.
bool ProbeAviCutOff(ByteReader& file, CutOffFacts& out);

// "cut off by a power loss: ..." with what is missing, for ParseResult.
const char* CutOffReason(CutOffKind kind);

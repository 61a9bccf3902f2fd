#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The recordings one channel plays through as one continuous time line: each
// recording starts where the picture of the one before it ends, so the time
// line has no gap and no overlap whatever the recordings' names or clocks
// say. Times are in microseconds from the chain's start.
struct ChainPiece {
  std::string path;
  std::int64_t lengthUs = 0;  // of its video: the last picture's end
  std::int64_t pictures = 0;  // 0 when the file does not tell
  // The time between two pictures; 0 when unknown.
  std::int64_t PictureUs() const { return pictures > 0 ? lengthUs / pictures : 0; }
  // The picture shown at `offsetUs` into the recording (the last one at or
  // before it; a microsecond of leeway for the rounding of TimeOf), and the
  // time picture `picture` starts. Both need the picture count.
  std::int64_t PictureAt(std::int64_t offsetUs) const {
    return lengthUs > 0 ? (offsetUs + 1) * pictures / lengthUs : 0;
  }
  std::int64_t TimeOf(std::int64_t picture) const {
    return pictures > 0 ? picture * lengthUs / pictures : 0;
  }
};

class ChainTimeline {
 public:
  ChainTimeline() = default;
  explicit ChainTimeline(std::vector<ChainPiece> pieces);

  std::size_t Count() const { return m_pieces.size(); }
  bool Empty() const { return m_pieces.empty(); }
  const ChainPiece& Piece(std::size_t i) const { return m_pieces[i]; }
  std::int64_t StartUs(std::size_t i) const { return m_starts[i]; }
  std::int64_t LengthUs() const { return m_starts.empty() ? 0 : m_starts.back(); }

  // Where chain time `chainUs` falls: the recording and the time into it.
  // Before the start: the first recording at 0; at or past the end: the
  // last recording at its end.
  struct Place {
    std::size_t piece = 0;
    std::int64_t offsetUs = 0;
  };
  Place PlaceOf(std::int64_t chainUs) const;

 private:
  std::vector<ChainPiece> m_pieces;
  std::vector<std::int64_t> m_starts;  // one more than pieces: the end last
};

// The key picture at or before picture `picture` of a recording (its index
// in showing order), from the file's index: the library starts exactly on a
// key picture, and from there the pictures up to `picture` can be counted.
// 0 when the file cannot be read (counting from the first picture is still
// exact, only slower).
std::int64_t KeyPictureAtOrBefore(const ChainPiece& piece, std::int64_t picture);

// What a chain needs to know of a recording's first video stream: two
// recordings can follow each other in one chain only when these agree.
struct ChainVideoFormat {
  int codecId = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> extradata;  // the decoder's parameter sets
  bool operator==(const ChainVideoFormat&) const = default;
};

// Reads each recording's video length, picture count and format with
// libavformat (the headers only) and returns the longest run from the first recording that
// can play as one chain: it stops before a recording that cannot be read,
// has no video or whose video format differs from the first one's. `why`
// names the recording that ended the run, if one did.
ChainTimeline ProbeChain(const std::vector<std::string>& paths, std::string* why = nullptr);

#pragma once

// A QuickTime movie put together piece by piece, for the writers of other
// cameras' layouts: what goes into `mdat` (video samples, a metadata
// track's samples, blocks no track lists), boxes inside `moov` and boxes
// after it, and bytes after the last box.

#include <cstdint>
#include <vector>

#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

class MovieBuilder {
 public:
  // `brand`: the ftyp's major brand ("qt  ", "mp42", ...).
  explicit MovieBuilder(const char brand[5] = "qt  ");

  // Appends to `mdat` bytes no track lists; returns their file offset.
  std::uint64_t AddData(const Bytes& bytes);
  // Appends a video sample of `size` filler bytes, listed by the video track.
  void AddVideoSample(std::size_t size);
  // Appends a sample of the metadata track (handler `meta`, sample entry
  // `format`) lasting `durationMs`; returns its file offset.
  std::uint64_t AddMetaSample(const Bytes& sample, std::uint32_t durationMs = 1000,
                              const char format[5] = "gpmd");
  // A box inside `moov`, after the tracks.
  void AddMovieChild(const Bytes& box) { m_movieChildren.push_back(box); }
  // A box after `moov`, and bytes after every box (a trailer).
  void AddTopLevel(const Bytes& box) { m_topLevel.push_back(box); }
  void SetTrailer(const Bytes& bytes) { m_trailer = bytes; }

  // The file: ftyp, mdat, moov (mvhd with `createdUtc` as its creation
  // time, the video track, the metadata track when it has samples, the
  // extra children), the top-level boxes and the trailer.
  Bytes Finish(std::uint32_t durationMs, std::int64_t createdUtc) const;
  // File offset where the mdat payload starts.
  std::uint64_t DataStart() const;

 private:
  struct Sample {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint32_t durationMs;
  };
  Bytes Trak(std::uint32_t id, const char handler[5], const Bytes& sampleEntry,
             const std::vector<Sample>& samples, std::uint32_t durationMs) const;

  Bytes m_ftyp;
  Bytes m_data;
  std::vector<Sample> m_video;
  std::vector<Sample> m_meta;
  char m_metaFormat[5] = "gpmd";
  std::vector<Bytes> m_movieChildren;
  std::vector<Bytes> m_topLevel;
  Bytes m_trailer;
};

// Seconds between 1904 and 1970: QuickTime times count from 1904.
constexpr std::int64_t kQuickTimeEpochOffset = 2082844800;

}  // namespace recgen

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "repair/AacFrames.h"
#include "repair/MovieTemplate.h"
#include "repair/NalVideo.h"

class ByteReader;

// One sample found in the media data.
struct WalkSample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  bool sync = true;
  // Video: where the picture order count starts again, and the count.
  bool orderReset = false;
  bool orderKnown = false;
  std::int32_t order = 0;
};

struct WalkedTrack {
  std::size_t count = 0;
  // Samples of one size (PCM frames, the camera family's own packets) are only
  // counted; the others are listed.
  std::uint32_t fixedSize = 0;
  std::vector<WalkSample> samples;
  // Runs of this track's samples that lie end to end: (offset, samples).
  std::vector<std::pair<std::uint64_t, std::uint32_t>> chunks;
};

// A freeGPS block (a `free` box starting "GPS ") met between the chunks.
struct GpsBlock {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

struct WalkResult {
  std::vector<WalkedTrack> tracks;  // one per template track, same order
  std::vector<GpsBlock> gpsBlocks;
  std::uint64_t dataEnd = 0;  // end of the last byte taken
  bool cancelled = false;
};

// Walks the media data of a cut-off recording chunk by chunk, in the order
// the template's camera writes them, and lists every whole sample. Each
// chunk is checked before it is taken: video by its NAL units and slice
// headers, the camera family's own packets and GPMF by their contents, AAC by
// decoding it, and samples that cannot be checked (PCM) by the checked
// chunk that must follow them. Where the data leaves the template's order,
// the walk goes on by the contents alone; it ends where no whole chunk
// follows (the cut).
class MediaWalk {
 public:
  // fraction of [begin, end) walked; false to stop.
  using Progress = std::function<bool(double fraction)>;

  MediaWalk(const MovieTemplate& tmpl, ByteReader& file);
  WalkResult Run(std::uint64_t begin, std::uint64_t end, const Progress& progress);

 private:
  struct Track {
    const TemplateTrack* t = nullptr;
    NalVideo video;
    std::unique_ptr<AacFrames> aac;
    bool delimited = false;  // its samples can be read and checked alone
  };

  bool SkipGpsBlock();
  bool StepAligned();
  bool StepByContents();
  // Reads `count` samples of track `k` at `at` (all of them when `exact`,
  // else as many as check out, at least one) into `got`; the video state
  // is left moved on. Returns the bytes taken, 0 when nothing checks out.
  std::uint64_t ReadChunk(int k, std::uint64_t at, std::uint32_t count, bool exact,
                          std::vector<WalkSample>& got);
  bool QuickCheck(int k, std::uint64_t at);
  // Samples of filler track `k` that fill [from, to) exactly.
  bool SplitFiller(int k, std::uint64_t from, std::uint64_t to, std::vector<WalkSample>& got);
  std::uint64_t MaxFillerBytes(int k) const;
  void Commit(int k, const std::vector<WalkSample>& samples);
  void SaveVideo(std::vector<NalVideo::State>& states) const;
  void RestoreVideo(const std::vector<NalVideo::State>& states);

  const MovieTemplate& m_template;
  ByteReader& m_file;
  std::vector<Track> m_tracks;
  WalkResult m_result;
  std::vector<std::uint64_t> m_trackEnds;  // where each track's last sample ends
  std::uint64_t m_pos = 0;
  std::uint64_t m_end = 0;
  std::size_t m_next = 0;  // pattern index
  bool m_aligned = true;
};

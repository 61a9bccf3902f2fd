#pragma once

// A QuickTime/MP4 movie put together piece by piece, the one movie writer
// of the layouts of other cameras: what goes into `mdat` in the order it
// is added (samples of timed tracks of any handler, video samples, blocks
// no track lists), boxes before `mdat`, inside `moov` and after it, and
// bytes after the last box.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

class MovieBuilder {
 public:
  // `brand`: the ftyp's major brand ("qt  ", "mp42", "isom" ...).
  explicit MovieBuilder(const std::string& brand = "qt  ");

  // A top-level box between ftyp and mdat; only before any data is added.
  void AddBeforeMedia(const Bytes& box);
  // Appends to `mdat` bytes no track lists; returns their file offset.
  std::uint64_t AddData(const Bytes& bytes);
  // Appends a video sample of `size` filler bytes, listed by the picture
  // track (1920x1080, always present, first).
  void AddVideoSample(std::size_t size);
  // A timed track of `handler` ("meta", "text", "sbtl", "camm" ...) whose
  // samples `sampleEntry` (a whole stsd entry box) describes; returns its
  // index for AddSample.
  std::size_t AddTrack(const std::string& handler, const Bytes& sampleEntry);
  // Appends a sample of track `track` lasting `durationMs`; returns its
  // file offset.
  std::uint64_t AddSample(std::size_t track, const Bytes& sample, std::uint32_t durationMs = 1000);
  // A sample of the one metadata track (handler `meta`, entry `format`),
  // made on its first sample.
  std::uint64_t AddMetaSample(const Bytes& sample, std::uint32_t durationMs = 1000,
                              const char format[5] = "gpmd");
  // A box inside `moov`, after the tracks.
  void AddMovieChild(const Bytes& box) { m_movieChildren.push_back(box); }
  // A box after `moov`, and bytes after every box (a trailer).
  void AddTopLevel(const Bytes& box) { m_topLevel.push_back(box); }
  void SetTrailer(const Bytes& bytes) { m_trailer = bytes; }

  // The file: ftyp, the boxes before media, mdat, moov (mvhd with
  // `createdUtc` as its creation time, 0 for none; the picture track, the
  // other tracks, the extra children), the top-level boxes, the trailer.
  // The movie lasts `durationMs`, or its longest track when that is longer.
  Bytes Finish(std::uint32_t durationMs, std::int64_t createdUtc) const;
  // File offset where the mdat payload starts.
  std::uint64_t DataStart() const;

 private:
  struct Sample {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint32_t durationMs;
  };
  struct Track {
    std::string handler;
    Bytes sampleEntry;
    std::vector<Sample> samples;
  };
  Bytes Trak(std::uint32_t id, const Track& track, std::uint32_t movieMs) const;

  Bytes m_head;  // ftyp and the boxes before media
  Bytes m_data;
  std::vector<Track> m_tracks;  // [0] the picture track
  std::size_t m_metaTrack = 0;  // 0: none yet
  std::vector<Bytes> m_movieChildren;
  std::vector<Bytes> m_topLevel;
  Bytes m_trailer;
};

// Seconds between 1904 and 1970: QuickTime times count from 1904.
constexpr std::int64_t kQuickTimeEpochOffset = 2082844800;

}  // namespace recgen

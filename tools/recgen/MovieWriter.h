#pragma once

// An MP4/MOV described by its parts: timed tracks of any handler and sample
// description, extra top-level boxes and bytes after the movie, written by
// the one movie writer (MovieBuilder.h).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

struct MovieTrackPart {
  std::string handler = "meta";  // hdlr component subtype: "meta", "text", "sbtl", "camm"
  Bytes sampleEntry;             // the whole stsd entry box, e.g. Box("camm", ...)
  std::vector<Bytes> samples;
  std::vector<std::uint32_t> durationsMs;  // per sample; empty: 1000 each
};

struct MovieParts {
  std::string brand = "isom";           // ftyp major brand ("qt  " for MOV)
  std::vector<MovieTrackPart> tracks;   // after an empty picture track
  std::vector<Bytes> boxesBeforeMedia;  // top-level boxes between ftyp and mdat
  std::vector<Bytes> boxesAfterMovie;   // top-level boxes after moov
  Bytes trailer;                        // raw bytes at the very end
  std::uint32_t durationMs = 0;         // 0: the longest track's
  std::int64_t creationUnix = 0;        // mvhd creation time; 0: none
};

// ftyp, boxes before media, mdat (the samples), moov, boxes after, trailer.
Bytes MakeMovie(const MovieParts& parts);

// A sample description entry: `type` with the 8 bytes every entry starts
// with (reserved, data reference 1) and `rest` after them.
Bytes SampleEntry(const char type[5], const Bytes& rest = {});

}  // namespace recgen

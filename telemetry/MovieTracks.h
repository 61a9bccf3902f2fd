#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "telemetry/MovieBoxes.h"
#include "telemetry/ParseResult.h"

class ByteReader;

// The tracks of an MP4/MOV movie as the readers of timed metadata need
// them: which kind each track is (its handler and the type of its first
// sample description) and where and when its samples lie. Text,
// subtitle and metadata tracks carry the telemetry of many cameras one
// sample per moment.

struct MovieTrack {
  std::uint32_t handler = 0;  // hdlr component subtype: 'vide', 'meta', 'text', 'sbtl', 'camm' ...
  std::uint32_t format = 0;   // first sample description: 'gpmd', 'camm', 'tx3g', 'text' ...
  std::uint32_t timeScale = 0;
  std::uint64_t duration = 0;  // in timeScale units
  BoxSpan trak;                // inside Movie::moov
};

// The top-level boxes of a file that starts with an `ftyp` box, at most
// `maxBoxes` of them, from the file's one walk (ReadTopLevelBoxes). Empty
// without ftyp or on a read error.
std::vector<BoxSpan> ListTopLevelBoxes(ByteReader& file, std::size_t maxBoxes = 256);

struct Movie {
  std::vector<std::uint8_t> moov;
  std::vector<MovieTrack> tracks;
  std::uint32_t timeScale = 0;     // mvhd
  std::uint64_t duration = 0;      // mvhd, in its time scale
  std::int64_t creationTime = -1;  // mvhd, seconds since 1970 as stored; -1 when absent

  // The first track of `handler` (0: any) whose first sample description
  // is `format` (0: any); null when there is none.
  const MovieTrack* Find(std::uint32_t handler, std::uint32_t format) const;
  double DurationMs() const {
    return timeScale ? static_cast<double>(duration) * 1000.0 / timeScale : 0;
  }
};

// Reads the movie box and lists its tracks. kNotThisFormat without ftyp or
// moov; kDamaged or kIoError as ReadMovieBox.
ParseStatus ReadMovie(ByteReader& file, Movie& out);

struct TrackSample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  double timeMs = 0;      // decoding time from the track's start
  double durationMs = 0;  // 0 when the track gives no times
};

// The samples of a track from its sample tables (stsz or stz2, stsc, stco
// or co64; times from stts), at most `maxSamples` of them. kDamaged when a
// table is missing, cut off or inconsistent with the others.
ParseStatus ListSamples(const Movie& movie, const MovieTrack& track, std::vector<TrackSample>& out,
                        std::size_t maxSamples);

// Reads the samples in order and hands each to `take` until it returns
// false; samples outside the file or larger than `maxBytes` are passed
// over. kIoError when the file failed to read, else kOk.
ParseStatus ForEachSample(
    ByteReader& file, const std::vector<TrackSample>& samples, std::uint32_t maxBytes,
    const std::function<bool(const TrackSample&, std::span<const std::uint8_t>)>& take);

// The sample's bytes; empty when it lies outside the file or exceeds
// `maxBytes` (an I/O error stays in the reader).
std::vector<std::uint8_t> ReadSample(ByteReader& file, const TrackSample& sample,
                                     std::uint32_t maxBytes);

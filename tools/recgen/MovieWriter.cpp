/*
 * Turns a MovieParts description into movie bytes by handing its parts to one MovieBuilder in file
 * order, with Finish last; SampleEntry builds the stsd entries the tracks carry.
 */
#include "tools/recgen/MovieWriter.h"

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/MovieBuilder.h"

namespace recgen {

Bytes SampleEntry(const char type[5], const Bytes& rest) {
  Bytes entry;
  PutZeros(entry, 6);
  PutBe(entry, 1, 2);
  Append(entry, rest);
  return Box(type, entry);
}

Bytes MakeMovie(const MovieParts& parts) {
  MovieBuilder movie(parts.brand);
  for (const Bytes& b : parts.boxesBeforeMedia) movie.AddBeforeMedia(b);
  for (const MovieTrackPart& t : parts.tracks) {
    const std::size_t track = movie.AddTrack(t.handler, t.sampleEntry);
    // Any sample past the end of durationsMs lasts 1000 ms, not only when durationsMs is empty.
    for (std::size_t i = 0; i < t.samples.size(); ++i)
      movie.AddSample(track, t.samples[i], i < t.durationsMs.size() ? t.durationsMs[i] : 1000);
  }
  for (const Bytes& b : parts.boxesAfterMovie) movie.AddTopLevel(b);
  movie.SetTrailer(parts.trailer);
  return movie.Finish(parts.durationMs, parts.creationUnix);
}

}  // namespace recgen

// Hostile bytes through the Insta360 trailer reader, held in memory: the
// walk back from the magic through the records and their decoding.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/ByteReader.h"
#include "telemetry/Insta360Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MediaInfo info;
  ByteReader probe(data, size);
  if (!ProbeInsta360(probe, "", info)) return 0;
  ByteReader file(data, size);
  Track t;
  ReadInsta360(file, "", info, t);
  CheckTrack(t);
  ByteReader again(data, size);
  TrackClock start;
  Insta360StartTime(again, "", info, start);
  return 0;
}

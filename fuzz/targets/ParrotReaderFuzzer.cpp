// Hostile bytes through the Parrot `mett` reader, held in memory: the movie
// walk, the sample tables and the records of every sample, and the record
// decoder alone on the whole input.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/ByteReader.h"
#include "telemetry/ParrotReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MediaInfo info;
  ByteReader probe(data, size);
  if (ProbeParrot(probe, "", info)) {
    ByteReader file(data, size);
    Track t;
    ReadParrot(file, "", info, t);
    CheckTrack(t);
  }
  Track direct;
  DecodeParrotSample({data, size}, 0, direct);
  CheckTrack(direct);
  return 0;
}

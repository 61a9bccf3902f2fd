// Hostile bytes through the CAMM reader, held in memory: the movie walk,
// the sample tables and the packets of every sample, and the packet
// decoder alone on the whole input.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CammReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MediaInfo info;
  ByteReader probe(data, size);
  if (ProbeCamm(probe, "", info)) {
    ByteReader file(data, size);
    Track t;
    ReadCamm(file, "", info, t);
    CheckTrack(t);
  }
  Track direct;
  DecodeCammSample({data, size}, 0, 1700000000, direct);
  CheckTrack(direct);
  return 0;
}

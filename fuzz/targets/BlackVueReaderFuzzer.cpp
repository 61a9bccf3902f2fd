// Hostile bytes through the BlackVue reader, held in memory: the top-level
// walk to the camera's `free` box and its boxes, and the NMEA and 3gf
// decoders alone on the whole input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/BlackVueReader.h"
#include "telemetry/ByteReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MediaInfo info;
  ByteReader probe(data, size);
  if (ProbeBlackVue(probe, "", info)) {
    ByteReader file(data, size);
    Track t;
    ReadBlackVue(file, "", info, t);
    CheckTrack(t);
  }
  Track direct;
  DecodeBlackVueGps({reinterpret_cast<const char*>(data), size}, 1499547289000, direct);
  DecodeBlackVue3gf({data, size}, direct);
  CheckTrack(direct);
  return 0;
}

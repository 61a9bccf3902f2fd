// Hostile bytes through the TomTom `TTAD` reader: as a recording, and as the box's payload.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/TomTomReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeTomTom, ReadTomTom, TomTomStartTime);
  Track track;
  if (DecodeTtad({data, size}, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

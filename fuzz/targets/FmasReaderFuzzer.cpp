// Hostile bytes through the FMAS sample reader: as a recording, and as one sample.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/FmasReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeFmas, ReadFmas, FmasStartTime);
  Track track;
  if (DecodeFmasSample({data, size}, 0, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

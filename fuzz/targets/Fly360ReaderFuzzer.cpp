// Hostile bytes through the 360Fly `uuid` reader: as a recording, and as the box's payload.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/Fly360Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeFly360, ReadFly360, Fly360StartTime);
  Track track;
  if (DecodeFly360Payload({data, size}, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

// Hostile bytes through the Kenwood `udta` reader: as a recording, and as the box's payload.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/KenwoodReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeKenwood, ReadKenwood, KenwoodStartTime);
  Track track;
  if (DecodeKenwoodPayload({data, size}, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

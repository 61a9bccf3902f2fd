// Hostile bytes through the Garmin `uuid` reader: as a recording, and as the box's payload.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/GarminReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeGarmin, ReadGarmin, GarminStartTime);
  Track track;
  if (DecodeGarminPayload({data, size}, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

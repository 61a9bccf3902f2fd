// Hostile bytes through the `gps0`/`gsen` reader: as a recording, and as a `gps0` payload.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/Gps0Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeGps0, ReadGps0, Gps0StartTime);
  Track track;
  if (DecodeGps0Payload({data, size}, 1, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

// Hostile bytes through the top-level `GPS ` box reader: as a recording, and as the box's payload.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/SeventyMaiReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeSeventyMai, ReadSeventyMai, SeventyMaiStartTime);
  Track track;
  if (DecodeSeventyMaiPayload({data, size}, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

// Hostile bytes through the RIFF trailer reader: as a recording, and as the trailer's chunks.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/RiffTrailerReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeRiffTrailer, ReadRiffTrailer, RiffTrailerStartTime);
  Track track;
  if (DecodeRiffTrailer({data, size}, track)) FuzzCheckTrack(track.fixes, track.accel);
  return 0;
}

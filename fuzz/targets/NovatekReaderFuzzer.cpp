// Hostile bytes through the Novatek "freeGPS " reader, held in memory: the
// whole reader over the input as a recording, and the input as one block
// of every origin.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/ByteReader.h"
#include "telemetry/NovatekBlocks.h"
#include "telemetry/NovatekReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeNovatek, ReadNovatek, NovatekStartTime);
  const std::span<const std::uint8_t> block(data, size);
  FreeGpsBlock out;
  FreeGpsScanState state;
  if (DecodeListedBlock(block, out) == ParseStatus::kOk) FuzzCheckTrack(out.fixes, out.accel);
  if (DecodeScannedBlock(block, state, out) == ParseStatus::kOk)
    FuzzCheckTrack(out.fixes, out.accel);
  if (DecodeGpmdBlock(block, out) == ParseStatus::kOk) FuzzCheckTrack(out.fixes, out.accel);
  return 0;
}

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// Parrot drones' streaming metadata: a metadata track (handler `meta`,
// sample description `mett`) whose samples hold records, each a 2-letter id
// and a u16 big-endian count of 32-bit words that follow. The basic records
// "P2" (56 bytes) and "P3" (72 bytes, its count including the extensions
// after it) share their first fields, big-endian:
//   4   elevation above ground, s32 / 2^16 m
//   8   latitude, s32 / 2^22 degrees        12  longitude alike
//   16  altitude, s32: the upper 24 bits / 2^8 m, the low byte satellites
//   20  velocity north, east, down, s16 / 2^8 m/s
// Extensions ("E1" a time stamp in microseconds of the drone's own clock,
// "E2", "E3") follow. Each fix lies at its sample's time; the drone's clock
// gives no calendar time. Variants "v2", "v3".

// Decodes one sample's records into `out` at `offsetMs`.
void DecodeParrotSample(std::span<const std::uint8_t> sample, double offsetMs, Track& out);

bool ProbeParrot(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadParrot(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                Track& out);

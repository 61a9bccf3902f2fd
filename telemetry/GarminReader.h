#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// Garmin dash cameras: a `uuid` box inside moov whose payload starts with
// the UUID 9b630f8d-6374-40ec-8204-bc5ff5091728, 17 bytes not read, then
// 20-byte big-endian records: uint32 UTC seconds since 1904, uint16 speed
// in mph, 6 bytes not read, int32 latitude and longitude in steps of
// 180 / 2^31 degrees. The layout is "garmin-uuid".

// The fixes of the uuid payload (UUID included); false without the UUID.
bool DecodeGarminPayload(std::span<const std::uint8_t> payload, Track& out);

bool ProbeGarmin(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadGarmin(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                Track& out);
bool GarminStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                     TrackClock& out);

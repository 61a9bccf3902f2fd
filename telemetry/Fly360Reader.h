#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// 360Fly cameras: a top-level `uuid` box whose payload starts with the
// UUID efe1589a-bb77-49ef-8095-27759eb1dc6f, then 32-byte big-endian
// sensor records: a type byte, a mode byte, uint64 microseconds since the
// recording started, then by type
//
//   1  acceleration, three floats      2  rotation, three floats
//   5  GPS: floats latitude, longitude (degrees) and altitude (m), uint16
//      speed in cm/s, uint16 course x 100
//
// and other types (magnetometer, orientation) not read. The records carry
// no clock of their own. The layout is "360fly".

// The fixes and motion of the uuid payload (UUID included); false without
// the UUID.
bool DecodeFly360Payload(std::span<const std::uint8_t> payload, Track& out);

bool ProbeFly360(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadFly360(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                Track& out);
// The records carry no time: the start is never known from them.
bool Fly360StartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                     TrackClock& out);

#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// TomTom Bandit action cameras: moov/udta/TTMD/TTAD holds, from byte 76,
// typed little-endian records, each a type byte and a body of a fixed size:
//
//   0xFF  uint32 milliseconds since the recording started (the time of the
//         records after it)
//   0     rotation, three int32 x 1000 (degrees per second)
//   1, 2  not read (4 and 12 bytes)
//   3     acceleration, three int32 x 1000 (g)
//   5     GPS, 92 bytes: double UTC seconds since 1970, uint32, doubles
//         speed m/s, altitude m, latitude, longitude (degrees), uint32,
//         double course, and fields not read
//
// A record of an unknown type loses the framing: the reader skips to the
// next timecode that follows on from the last one. The layout is "ttad".

bool DecodeTtad(std::span<const std::uint8_t> payload, Track& out);

bool ProbeTomTom(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadTomTom(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                Track& out);
bool TomTomStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                     TrackClock& out);

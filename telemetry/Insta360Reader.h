#pragma once

#include <filesystem>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// The trailer Insta360 cameras append to their MP4/INSV recordings, read
// from the end of the file. It ends in 78 bytes: the last record's header,
// 32 bytes, the trailer's length (u32 little-endian at 38) and 4 more, and
// the magic text "8db42d694ccc418790edff439fe026bf". Before them the
// records lie back to back, each its data followed by a 6-byte header
// (u16 id, u32 data length, little-endian), the last record first when
// walked from the end:
//   0x300  motion: 20-byte records (u64 ms, six u16 = value x 1000 +
//          0x8000: accelerations in g, then rotations in rad/s) or 56-byte
//          records (u64 ms, six doubles)
//   0x700  GPS, 53-byte records: u32 UTC seconds, u32 and u16 counters,
//          'A' (valid) or 'V', double latitude, 'N'/'S', double longitude,
//          'E'/'W' ('O' on some firmware), double speed m/s, double course,
//          double altitude
// Fixes lie by their time after the first; motion by its ms after the
// first. Variants by the motion record: "motion20", "motion56", or "gps".

bool ProbeInsta360(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadInsta360(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  Track& out);
bool Insta360StartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                       TrackClock& out);

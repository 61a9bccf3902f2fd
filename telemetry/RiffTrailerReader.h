#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// RIFF chunks after the last box of an Auto-Vox MOV (names and
// little-endian lengths, no box header): `gpsa` and `gsea` (not read),
// `gps0` of 40-byte records and `gsen` of 12-byte records.
//
//   gps0 record  "AITG", latitude and longitude as doubles ddmm.mmmm
//                (always positive), 4 bytes, speed uint16 knots, year from
//                1900, month, day, hour, minute, second (UTC), course in
//                2-degree steps, hemisphere bytes (2: south, 2: west), one
//                byte, then uint32 milliseconds since the recording started
//   gsen record  "AITS", three signed bytes in 1/24 g, one byte, uint32
//                milliseconds since the start
//
// The layout is "riff-trailer".

// Reads the chunks at `at` (the trailer's start) into `out`; false when
// none of them holds a record.
bool DecodeRiffTrailer(std::span<const std::uint8_t> trailer, Track& out);

bool ProbeRiffTrailer(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadRiffTrailer(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                     Track& out);
bool RiffTrailerStartTime(ByteReader& file, const std::filesystem::path& path,
                          const MediaInfo& info, TrackClock& out);

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// `gps0` and `gsen` boxes of other cameras (at the top level or inside
// moov), in two forms:
//
//   binary    `gps0` of 32-byte little-endian records: latitude and
//             longitude as doubles ddmm.mmmm with their own sign, altitude
//             int32 metres, speed uint16 km/h, year from 2000, month, day,
//             hour, minute, second (UTC), course in 2-degree steps, a
//             status byte (bit 0: valid)
//   xor-text  `gps0` of 311-byte records of the XOR text (XorTextRecord.h),
//             the camera's wall clock, altitude and accelerations
//
// `gsen` holds three signed bytes per sample in 1/16 g. `gpsa` byte 0 gives
// fixes per second (0: one), `gsea` byte 0 samples per second (0: spread
// over the recording).
//
// The camera family this player was made for writes the same binary
// records into the same boxes; its recordings are read by the box parser.
// This reader therefore claims only what that parse did not take (its
// MediaInfo names no `gps0` or `gsen` payload): a name the box parser does
// not read, a movie it cannot parse, or the text form, which the box parser
// leaves alone. The layout is "gps0".

constexpr std::size_t kGps0Record = 32;
constexpr std::size_t kGps0TextRecord = 311;

// The fixes of a `gps0` payload, `perSecond` to a second; false when the
// payload holds neither form.
bool DecodeGps0Payload(std::span<const std::uint8_t> payload, double perSecond, Track& out);
// The samples of a `gsen` payload: timed at `perSecond`, else spread over
// `durationMs`, else untimed.
void DecodeGsenPayload(std::span<const std::uint8_t> payload, double perSecond,
                       std::uint32_t durationMs, Track& out);

bool ProbeGps0(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadGps0(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
              Track& out);
bool Gps0StartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   TrackClock& out);

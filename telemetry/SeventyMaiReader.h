#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// The top-level `GPS ` box of 70mai cameras (upper case; Novatek's list is
// a lower-case `gps ` inside moov): 36-byte little-endian records until an
// all-zero one: two int32 (1, 1), the seconds since the recording started,
// the speed in km/h x 1000, a latitude reference 'N'/'S' and the latitude
// as int32 ddmm.mmm x 1000 (unaligned, at byte 17), the same for the
// longitude at 21, and ten bytes not read. The records carry no clock of
// their own. The layout is "70mai-gps".

constexpr std::size_t kSeventyMaiRecord = 36;

// The fixes of a `GPS ` payload; false when its first records are not of
// this layout.
bool DecodeSeventyMaiPayload(std::span<const std::uint8_t> payload, Track& out);

bool ProbeSeventyMai(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadSeventyMai(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                    Track& out);
// The records carry no time: the start is never known from them.
bool SeventyMaiStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                         TrackClock& out);

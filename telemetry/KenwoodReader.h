#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// The top-level `udta` box of Kenwood cameras: "VIDEO" and 22 'U's, then
// one text record a second, each after two 0xFE bytes: the camera's wall
// clock (14 digits yyyymmddhhmmss) and one byte, a second time and one
// byte, 'N'/'S' and the latitude in ddmm.mmmm x 10^4, 'E'/'W' and the
// longitude alike, the altitude as a sign and 4 digits (metres), the speed
// in km/h as digits, then accelerations as signed numbers in 1/1000 g, x y z
// after one another. The layout is "kenwood".

// The fixes and accelerations of the box's payload; false without the
// marker or without a record.
bool DecodeKenwoodPayload(std::span<const std::uint8_t> payload, Track& out);

bool ProbeKenwood(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadKenwood(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                 Track& out);
bool KenwoodStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                      TrackClock& out);

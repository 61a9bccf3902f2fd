#pragma once

#include <filesystem>
#include <string_view>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// A GPS log in a top-level `udat` box of an MP4/MOV (written by some
// cameras' players and loggers), text padded with NULs, in one of two
// forms (the variant):
//   nmea    RMC and GGA sentences
//   denver  one line a second:
//           "210318073213[1][N][52200970][E][006362321][+00152][100][00140][C000000]+000..."
//           UTC yymmddhhmmss, valid flag, hemisphere, degrees (2 or 3 digits)
//           then minutes x 10000, hemisphere, longitude alike, altitude in
//           decimetres, speed in km/h, course in degrees, a calorie count and
//           accelerations of unknown scale (not read).
// The log gives no place in the recording: fixes lie by their time after
// the first.

// Decodes a log's text into `out` (fixes, variant).
void DecodeGpsLog(std::string_view text, Track& out);

bool ProbeUdat(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadUdat(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
              Track& out);
bool UdatStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   TrackClock& out);

#pragma once

#include <filesystem>
#include <string_view>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// A GPS log beside a recording whose content tells its form (the variant):
//   nmea  NMEA sentences under another extension (DDPAI writes FILE.gpx
//         that is NMEA text, loggers FILE.txt or FILE.log)
//   csv   a table with a header row naming its columns (comma, semicolon or
//         tab separated): a time ("time", "datetime", "timestamp", "utc",
//         or "date" and "time"), "lat"/"latitude", "lon"/"lng"/
//         "longitude", and where given "alt"/"altitude"/"ele", "speed" (km/h
//         unless the header says m/s, mph or knots), "course"/"heading"/
//         "bearing"/"track"/"direction", "sats"/"satellites". Times are ISO
//         dates ("Z" or an offset: UTC; none: the camera's clock) or Unix
//         seconds or milliseconds.
// Fixes lie by their time after the first.

// Decodes a log's text; empty `out.fixes` when it is neither form.
void DecodeTextLog(std::string_view text, Track& out);

bool ProbeTextLog(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadTextLog(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                 Track& out);
bool TextLogStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                      TrackClock& out);

#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "telemetry/SpanningLog.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// The GPS log some cameras write per day beside their recordings, named by
// its date: YYYYMMDD.dat, .txt or .nmea (either case) in the recording's
// folder. Two forms, told by the content (the variant):
//   fields  one line a fix: "YYYYMMDDHHMMSS,lat,N|S,lon,E|W,speed,altitude"
//           with decimal degrees, the speed in knots, the altitude in
//           metres, and the time as the camera's wall clock, as in its
//           recordings' names
//   nmea    NMEA sentences (NmeaSidecar.h) of many recordings, in UTC
// A recording takes the fixes of its own span, from its start (the
// camera's clock) for its length, each at its distance from the start:
// the logs of the day before, the day and the day after its start are
// asked, so a drive across midnight (or a UTC log named by its UTC date)
// is found. The log is read once for all the recordings of a card
// (SharedLog). Without a start and a length the recording matches nothing.

// Decodes a log's text into `out` (unindexed); empty when it is in
// neither form.
void DecodeDailyLog(std::string_view text, SpanningLog& out);

// The day logs that exist beside `recording` for the dates around `start`
// (a calendar time: the camera's wall clock read in this machine's zone).
std::vector<std::filesystem::path> DailyLogCandidates(const std::filesystem::path& recording,
                                                      CalendarTime start);

bool ProbeDailyLog(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadDailyLog(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  Track& out);

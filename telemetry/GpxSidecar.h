#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// A GPX 1.0 or 1.1 track beside the recording (.gpx or .GPX), as phones
// record them. Track points are read in document order; a file without
// any takes its route points. Each point needs its lat and lon
// attributes; <ele>, <time> (ISO 8601 to the millisecond, UTC or with an
// offset, which the fix keeps) and, in GPX 1.0, <speed> (m/s) and <course>
// (degrees) are read when present. Without <speed> the speed follows from
// the distance to the next timed point. The fixes lie on the recording's
// time line by their distance in time from the first one; a track without
// times gives untimed fixes a second apart.

struct GpxData {
  std::vector<TrackFix> fixes;
  std::size_t skipped = 0;  // points without usable coordinates
};

void ParseGpx(std::string_view text, GpxData& out);

// True when the document's root element is <gpx> (after an optional
// byte-order mark, XML declaration, comments and white space).
bool LooksLikeGpx(std::string_view text);

bool ProbeGpx(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadGpx(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
             Track& out);
bool GpxStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  TrackClock& out);

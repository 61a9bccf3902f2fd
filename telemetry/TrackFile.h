#pragma once

#include <filesystem>
#include <memory>

#include "telemetry/SpanningLog.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// A track a user chose for a recording: a bike computer's or a watch's FIT
// file for an action camera's video, or a GPX, NMEA or day log, with the
// difference between the two clocks. Its positions replace the
// recording's own; the recording's motion samples stay.
struct TrackFileChoice {
  std::filesystem::path file;
  // Seconds to add to the recording's clock to get the track's clock at
  // the same moment (a camera keeping local time at UTC+2 and a FIT file,
  // which keeps UTC: -7200).
  double offsetSeconds = 0;
  bool operator==(const TrackFileChoice&) const = default;
};

// The track file as a log of many recordings, its form told by its content
// (layout "track-file"; variant "fit", "gpx", "nmea" or "fields" for a
// camera's day log); read once while the file stays as it is. Empty when
// the file is in none of these forms; null when it cannot be read.
std::shared_ptr<const SpanningLog> ReadTrackFileLog(const std::filesystem::path& file);

// `own`, the recording's telemetry, with its fixes replaced by those of the
// chosen file that fall within the recording: from its start (its own
// track's start where that knows one, else the catalogue's `info.startTime`)
// moved by the offset, for its length, each at its distance from there. A
// recording that names no start is taken to start with the track's first
// fix (moved by the offset). When the file cannot be read or holds no fix
// within the recording, `own` is kept with a note saying so.
Track ApplyTrackFile(Track own, const MediaInfo& info, const TrackFileChoice& choice);

// The recording's telemetry as ReadTelemetry reads it, then ApplyTrackFile.
Track ReadTelemetryWithTrackFile(const std::filesystem::path& recording, const MediaInfo& info,
                                 const TrackFileChoice& choice);

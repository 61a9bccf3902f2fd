#pragma once

#include <filesystem>
#include <span>

#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// Reads the telemetry of the recording at `path` whose parse gave `info`
// into the track model: the camera's GPS payload (gpsSize / 32 records at
// gpsOffset) and G-sensor payload (gsensorSize / 3 samples at
// gsensorOffset), each replaced by the parser's data-track list when it
// yields nothing (a recording has one or the other). When a scan only
// counted the data track's packets (empty lists, trackFixCount /
// trackSampleCount set), the track is read here. One rule for payloads
// that run past the end of the file: every complete record inside the file
// is kept, the partial one at the end is dropped (cutOff is set). When
// none of this yields anything, each of `sources` is asked in turn.
//
// Timing of the camera's records: fix k lies at k / gpsAttr[0] s (0 counts
// as 1); sample k at k / gsensorAttr[0] s, or, when that is 0, the samples
// spread evenly over durationMs (no timing when that is 0 too).
//
// A file that cannot be opened or read gives kIoError and an empty track.
Track ReadTelemetry(const std::filesystem::path& path, const MediaInfo& info,
                    std::span<const TelemetrySource> sources = TelemetrySources());

#pragma once

#include <filesystem>
#include <span>

#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// Reads the telemetry of the recording at `path` whose parse gave `info`
// into the track model: each of `sources` is asked in turn, the camera's
// own records first (CameraTrackReader.h), and the first whose probe
// accepts the file and whose read succeeds supplies the track. Times no
// recording of info.durationMs can hold are dropped (KeepPlausibleTimes).
//
// A file that cannot be opened or read gives kIoError and an empty track.
Track ReadTelemetry(const std::filesystem::path& path, const MediaInfo& info,
                    std::span<const TelemetrySource> sources = TelemetrySources());

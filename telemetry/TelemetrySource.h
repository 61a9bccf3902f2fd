#pragma once

#include <filesystem>
#include <span>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;
class FileHandle;

// A reader of a recording's telemetry: the camera's own records where its
// parser found them (CameraTrackReader.h), other cameras' and loggers'
// layouts that live beside or inside recordings. `probe` looks at
// the file (the reader starts at 0) and says whether this source reads it;
// `read` fills `out` in the model's units (each fix's offset and time, the
// samples, `layout`, `variant` and `start`) and returns false when the file
// turned out not to hold its data after all. `start` gives the
// recording's start from the first timed fix, reading no more than it
// takes to find one (for a scan that meets a file whose container names
// no start); null when the source cannot tell.
struct TelemetrySource {
  const char* name;  // layout id: "gpmf", "freegps", "nmea", "gpx", ...
  bool (*probe)(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
  bool (*read)(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
               Track& out);
  bool (*start)(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                TrackClock& out) = nullptr;
};

// The sources asked in order; the first whose probe accepts the file and
// whose read succeeds supplies the track.
std::span<const TelemetrySource> TelemetrySources();

// What the first source that claims a recording says about its start:
// its name (null when none claims it) and the start (kNone when unknown),
// also as the catalogue's calendar time (0 when unknown).
struct SourceStart {
  const char* source = nullptr;
  TrackClock start;
  CalendarTime startTime = 0;
};
SourceStart ProbeSourceStart(const std::filesystem::path& path, const MediaInfo& info,
                             std::span<const TelemetrySource> sources = TelemetrySources());
// The same over the recording already open in `file` (as its parse left
// it: the walk and the blocks it read serve the probes).
SourceStart ProbeSourceStart(const FileHandle& file, const std::filesystem::path& path,
                             const MediaInfo& info,
                             std::span<const TelemetrySource> sources = TelemetrySources());

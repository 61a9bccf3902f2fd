#pragma once

#include <filesystem>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

namespace testing_support {

// A reader's three telemetry-source functions.
struct LayoutReader {
  bool (*probe)(ByteReader&, const std::filesystem::path&, const MediaInfo&);
  bool (*read)(ByteReader&, const std::filesystem::path&, const MediaInfo&, Track&);
  bool (*start)(ByteReader&, const std::filesystem::path&, const MediaInfo&, TrackClock&);
};

// Opens the file, probes it and reads it as the telemetry sources are
// asked; a track with status kNotThisFormat when the probe refuses it or
// the read finds nothing.
Track ReadLayout(const std::filesystem::path& path, const LayoutReader& reader);
// The start the reader's `start` gives (after its probe).
bool ReadLayoutStart(const std::filesystem::path& path, const LayoutReader& reader,
                     TrackClock& out);

bool HaveExifTool();

}  // namespace testing_support

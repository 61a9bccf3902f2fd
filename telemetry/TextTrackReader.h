#pragma once

#include <filesystem>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// Telemetry in the samples of a text or subtitle track of an MP4/MOV: a
// track whose handler is `text` or `sbtl` (or a `gpmd` metadata track
// whose samples are the masked text of some "A12" cameras), each sample one
// moment at its decoding time, in one of the forms TextSampleDecoder.h
// lists (the variant). A track claims the file only when one of its first
// samples is in one of those forms, so chapter titles and film subtitles
// do not.

bool ProbeTextTrack(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadTextTrack(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   Track& out);
bool TextTrackStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                        TrackClock& out);

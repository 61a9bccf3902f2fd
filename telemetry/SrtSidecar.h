#pragma once

#include <filesystem>
#include <string_view>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// The subtitle file a drone writes beside its video (FILE.SRT), one cue per
// frame or second: "n", "hh:mm:ss,mmm --> hh:mm:ss,mmm", then text lines
// holding the position in one of the subtitle forms of
// TextSampleDecoder.h ("dji", "dji-home", "dji-latlon", "dji-bracket",
// "yuneec"; the variant) and often the camera's date and time
// ("2021-05-01 12:00:00.123", "2017.08.05 14:11:51": its wall clock).
// Line ends LF or CRLF. Each fix lies at its cue's start. A file whose cues
// speak of a position only in a form not known is read as nothing, with a
// note naming it.

// Decodes the cues of a subtitle file into `out`; returns how many cues
// speak of a position in no known form.
std::size_t DecodeSrt(std::string_view text, Track& out);

bool ProbeSrt(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadSrt(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
             Track& out);
bool SrtStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  TrackClock& out);

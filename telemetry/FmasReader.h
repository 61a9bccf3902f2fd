#pragma once

#include <filesystem>
#include <span>

#include "telemetry/Track.h"

class ByteReader;

// Vantrue dash cameras: the samples of a `gpmd` metadata track are "FMAS"
// records (at least 160 bytes): "FMAS" and four zero bytes, "SAMM" at 80,
// then little-endian from 96: uint16 year, month, day, hour, minute,
// second (the camera's wall clock); three floats of acceleration at 108;
// status 'A' (or 'V') at 120, 'E'/'W' at 121, 'N'/'S' at 122; longitude
// degrees at 123, minutes at 124, uint16 1/6000 minutes at 126; latitude
// degrees at 128, minutes at 129, uint16 1/6000 minutes at 130; uint16
// speed in mph at 132 and course in degrees at 134. The layout is "fmas".

constexpr std::size_t kFmasRecord = 160;

// True for the first bytes of an FMAS sample.
bool IsFmasSample(std::span<const std::uint8_t> sample);
// The fix and acceleration of one sample at `offsetMs`; false when it is
// not one.
bool DecodeFmasSample(std::span<const std::uint8_t> sample, double offsetMs, Track& out);

bool ProbeFmas(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadFmas(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
              Track& out);
bool FmasStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   TrackClock& out);

#pragma once

#include <filesystem>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// The camera's own telemetry as two rows of the sources' table
// (TelemetrySource.h), asked before every other camera's layout.
//
// "zel-payload": the payloads the parser found in a box or AVI recording,
// gpsSize / 32 GPS records at gpsOffset and gsensorSize / 3 G-sensor
// samples at gsensorOffset (GpsFix, GSensorSample). A payload that runs
// past the end of the file keeps every complete record inside it and sets
// Track::cutOff; the partial one at the end is dropped.
//
// "zel-datatrack": the records of an MP4 data track, as the parser listed
// them (gpsFixes, gsensorSamples) or, when a scan only counted its packets
// (trackFixCount, trackSampleCount), read now from the file.
//
// Timing of both: fix k lies at k / gpsAttr[0] s (0 counts as 1); sample k
// at k / gsensorAttr[0] s, or, when that is 0, the samples spread evenly
// over durationMs (no timing when that is 0 too). The range of the
// G-sensor is gsensorAttr[1] G (0 meaning 8).
//
// A read that fails on the disk claims the file all the same: the track
// then carries kIoError and the system's text, so no other source is asked
// in its place.
bool ProbeCameraPayload(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadCameraPayload(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                       Track& out);
bool ProbeCameraDataTrack(ByteReader& file, const std::filesystem::path& path,
                          const MediaInfo& info);
bool ReadCameraDataTrack(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                         Track& out);

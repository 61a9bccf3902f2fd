#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// Camera Motion Metadata (CAMM): a metadata track (handler `meta` or
// `camm`, sample description `camm`) whose samples hold little-endian
// packets, each a u16 reserved and a u16 type, then by type:
//   0  angle axis, float[3]                  (not read)
//   1  exposure and rolling-shutter times    (not read)
//   2  gyroscope, float[3] rad/s             -> gyro in deg/s
//   3  accelerometer, float[3] m/s^2         -> accel in g
//   4  position in a local frame, float[3]   (not read)
//   5  latitude, longitude, altitude: double[3] degrees, metres
//   6  GPS: double time (seconds since the GPS epoch 1980-01-06 by the
//      standard; some cameras write Unix time, told apart by the movie's
//      creation time), u32 fix (0 none, 2 2D, 3 3D), double latitude,
//      longitude, float altitude, horizontal and vertical accuracy,
//      velocity east, north, up (m/s), speed accuracy
//   7  magnetic field, float[3] microtesla   (not read)
// Each packet lies at its sample's time. Variant: "gps" when type 6 gives
// the fixes, "position" with type 5 only, "motion" without positions.

// Decodes one sample's packets into `out`, at `offsetMs`; `creationTime`
// is the movie's (seconds since 1970; -1 unknown). False at an unknown type.
bool DecodeCammSample(std::span<const std::uint8_t> sample, double offsetMs,
                      std::int64_t creationTime, Track& out);

bool ProbeCamm(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadCamm(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
              Track& out);
bool CammStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   TrackClock& out);

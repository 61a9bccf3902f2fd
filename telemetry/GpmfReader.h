#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "telemetry/MovieBoxes.h"
#include "telemetry/ParseResult.h"
#include "telemetry/Track.h"

class ByteReader;

// Telemetry of action cameras in GPMF: a metadata track of an MP4/MOV
// (handler `meta`, sample description `gpmd`) whose samples are payloads
// of big-endian key-length-value items, 32-bit aligned. A payload holds
// devices (DEVC), each holding streams (STRM) of sticky properties (SCAL
// divisors, TYPE of complex samples, GPSF fix, GPSU UTC time) followed by
// the data they describe: GPS5 (latitude, longitude, altitude, 2D and 3D
// speed in m/s), GPS9 (the same and its own day and time, dilution and
// fix), ACCL (three axes in m/s²), GYRO (three axes in rad/s). They are
// read in the model's units: m/s stay m/s, ACCL becomes g (m/s² / 9.80665,
// whatever its size), GYRO degrees per second; a GPS5 fix's time is the
// payload's GPSU moved by the fix's share of the payload, a GPS9 fix's its
// own, both to the millisecond and UTC. A GoPro Karma drone adds a device
// of its own whose GLPI items (TYPE "LllllsssS": its clock in ms,
// latitude, longitude, altitude, relative altitude, velocity x, y, z,
// course) are timed by SYST pairs of its clock and UTC.

using GpmfSample = MovieSample;

struct GpmfTrack {
  std::vector<GpmfSample> samples;
  std::uint32_t durationMs = 0;
};

// Finds the GPMF track in the file's movie box. kNotThisFormat when the
// file is no MP4/MOV or has no such track; kDamaged when the track's
// sample tables are cut off or inconsistent.
ParseStatus FindGpmfTrack(ByteReader& file, GpmfTrack& track);
// The same in a movie box already read.
ParseStatus FindGpmfTrack(std::span<const std::uint8_t> moov, GpmfTrack& track);

// What the payloads held: fixes and motion samples on the recording's time
// line, and the items that were skipped because they were malformed.
struct GpmfData {
  std::vector<TrackFix> fixes;
  std::vector<MotionSample> accel;
  std::vector<MotionSample> gyro;
  bool gps9 = false;  // the fixes came from GPS9 items
  std::size_t damaged = 0;
  bool karma = false;  // the fixes came from a Karma drone's GLPI items
  // GoPro Karma drones time their positions (GLPI) by their own clock:
  // (index into fixes, own seconds), and tie it to UTC by SYST pairs
  // (own seconds, Unix seconds). TimeOwnClockFixes turns the one into the
  // other.
  std::vector<std::pair<std::size_t, double>> ownClockPoints;
  std::vector<std::pair<double, double>> ownClock;
};

// Gives the fixes timed by the drone's clock their UTC: between two SYST
// pairs by their straight line (beyond the first or last, that of the
// nearest two), with one pair by its offset. Fixes already timed stay.
void TimeOwnClockFixes(GpmfData& data);

// Decodes one payload, which covers [startMs, startMs + lengthMs) of the
// recording: the fixes and samples of each of its items spread evenly over
// that span. Malformed items are skipped and counted, never read past
// their container; a payload that does not start with a device gives
// kNotThisFormat.
ParseStatus DecodeGpmfPayload(std::span<const std::uint8_t> payload, double startMs,
                              double lengthMs, GpmfData& out);

// Reads the track's payloads, at most `maxPayloads` of them, stopping
// early when `untilTimed` is set and a timed position has been found.
ParseStatus ReadGpmfPayloads(ByteReader& file, const GpmfTrack& track, std::size_t maxPayloads,
                             bool untilTimed, GpmfData& out);

// The telemetry-source functions (see TelemetrySource).
bool ProbeGpmf(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadGpmf(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
              Track& out);
bool GpmfStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                   TrackClock& out);

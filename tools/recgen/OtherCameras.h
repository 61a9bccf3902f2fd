#pragma once

// Recordings and logs of other cameras and loggers, written from the
// public descriptions of their layouts: an MP4 with a GPMF metadata track,
// a MOV with Novatek "freeGPS " blocks, and NMEA and GPX sidecars. Fixes
// come in the track model's units; each layout keeps what its fields can
// hold (times to the millisecond where the layout has them).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

// The fixes of a generated route with its wall-clock times read as UTC,
// as other cameras' and loggers' fixes carry them.
std::vector<TrackFix> InUtc(std::vector<TrackFix> route);

struct GpmfRecipe {
  std::vector<TrackFix> fixes;               // a fix without a good state: GPSF 0
  int fixesPerPayload = 5;                   // positions in each 1 s payload
  std::vector<std::array<double, 3>> accel;  // m/s², spread evenly over the payloads
  int accelScale = 418;                      // ACCL's SCAL (int16 values: ±32767 / scale)
  bool gps9 = false;                         // GPS9 (own time) instead of GPS5 + GPSU
  // A GoPro Karma drone's device instead of the camera's GPS: GLPI on the
  // drone's own clock (each fix a quarter second into its UTC second) and a
  // SYST pair of that clock and UTC each payload.
  bool karma = false;
  int fix = 3;  // GPSF of every payload
};
// An MP4 of an empty picture track and the metadata track (`meta`, `gpmd`).
Bytes MakeGpmfMovie(const GpmfRecipe& recipe);
// Its samples: one device item (DEVC) per payload, in order.
std::vector<Bytes> MakeGpmfPayloads(const GpmfRecipe& recipe);

enum class NovatekLayout { kClassic, kNewer };
// A MOV whose moov lists one "freeGPS " block a second; invalid fixes are
// written with status 'V'. The newer layout also carries accelerations
// (G, one per block; missing entries are written as "no reading").
Bytes MakeNovatekMovie(const std::vector<TrackFix>& fixes, NovatekLayout layout,
                       const std::vector<std::array<double, 3>>& accelG = {});
// One block alone (for decoder tests).
Bytes MakeNovatekBlock(const TrackFix& fix, NovatekLayout layout,
                       const std::array<double, 3>* accelG);

// An NMEA 0183 log: an RMC and a GGA sentence per fix (RMC status V for
// invalid ones), times to the millisecond, minutes to 6 decimals, CRLF
// line ends.
std::string MakeNmeaLog(const std::vector<TrackFix>& fixes);
// The sentence with its checksum: "$" + body + "*hh".
std::string NmeaSentence(const std::string& body);

// A GPX 1.1 track (1.0 with speed and course when `version10`): degrees to
// 9 decimals, elevations to the centimetre, times to the millisecond.
std::string MakeGpxTrack(const std::vector<TrackFix>& fixes, bool withTimes = true,
                         bool version10 = false);

}  // namespace recgen

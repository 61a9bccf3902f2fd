#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/Track.h"

// The forms in which cameras write telemetry into the samples of a text or
// subtitle track, one sample per moment (each named by its variant id):
//   nmea         "$GPRMC,..." / "$GPGGA,..." sentences, several per sample
//   thinkware    "gsensori,...;GNRMC,...;CAR,..." (an RMC without '$')
//   g-tags       "$G:2019-05-27 12:00:00-N31.2-E121.4-S50" and "$GS:x,y,z"
//   mini0806     "A,270519,201555.000,3356.8925,N,08420.2071,W,000.0,331.0M,ax,ay,az;"
//   dji          "F/2.8, SS 320, ... GPS (lon, lat, satellites), HOME (lon, lat),
//                D 24.26m, H 6.00m, H.S 2.10m/s ..." (H: height, H.S: speed)
//   dji-home     "HOME(lon,lat) 2017.08.05 14:11:51" and "GPS(lon,lat,satellites)
//                BAROMETER:1.9" (the barometer's height)
//   dji-latlon   "GPS(lat,lon,altitudeM)": latitude first, metres after the altitude
//   dji-bracket  "[latitude: 22.5] [longitude: 113.9] [rel_alt: 1.2 abs_alt: 30.5]",
//                older "[latitude : ..] [longtitude : ..] [altitude: ..]"
//   roadhawk     a substitution cipher of "X..Y..Z..G..$GPRMC,..." ending "*hh~"
//   eprance      NMEA after a leading NUL, every byte shifted by one constant
//   xor-aa       binary records XORed with 0xAA (Ambarella "A12", BlueSkySea)
//   garmin-pndm  a binary "PNDM" record: lat/lon in 2^31 semicircles, mph
//   yuneec       "Lat:.. Lon:.. Alt:.." pairs of a drone's subtitle track
//   beginsensor  "$BEGINGSENSOR:+x:+y:+z" (accelerations only)
// Which number is the latitude is the form's to say, never guessed from the
// values; a text in none of the forms is not read. Fix times are UTC where
// the form gives a date and time; the drones' forms (dji to yuneec) take
// a date line of the text as the camera's wall clock ("2021-05-01
// 12:00:00.123", "2017.08.05 14:11:51"); forms without one leave the time
// unknown. Accelerations are in g.

struct TextSampleData {
  std::vector<TrackFix> fixes;  // offsetMs relative to the sample's own time
  std::vector<std::array<double, 3>> accel;
  const char* variant = nullptr;  // the form recognised; null when none
};

// Decodes one sample of a text track (`subtitle`: of an `sbtl` track, whose
// samples are tx3g text with a 2-byte length in front). False when the
// sample holds none of the forms.
bool DecodeTextSample(std::span<const std::uint8_t> sample, bool subtitle, TextSampleData& out);

// The same for one text as drones write it into a subtitle file, cue by
// cue, or into a subtitle track of the MP4: the forms dji, dji-home,
// dji-latlon, dji-bracket and yuneec.
bool DecodeSubtitleText(std::string_view text, TextSampleData& out);

// True when a text that holds none of the forms still speaks of a position
// ("GPS", "latitude", ...): telemetry in a form not known, which is worth
// a message rather than silence.
bool SpeaksOfPosition(std::string_view text);

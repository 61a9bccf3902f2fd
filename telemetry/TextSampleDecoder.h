#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "telemetry/Track.h"

// The forms in which cameras write telemetry into the samples of a text or
// subtitle track, one sample per moment (each named by its variant id):
//   nmea         "$GPRMC,..." / "$GPGGA,..." sentences, several per sample
//   thinkware    "gsensori,...;GNRMC,...;CAR,..." (an RMC without '$')
//   g-tags       "$G:2019-05-27 12:00:00-N31.2-E121.4-S50" and "$GS:x,y,z"
//   mini0806     "A,270519,201555.000,3356.8925,N,08420.2071,W,000.0,331.0M,ax,ay,az;"
//   dji          "... GPS (lon, lat, alt), D 24.26m, H 6.00m, H.S 2.10m/s ..."
//   roadhawk     a substitution cipher of "X..Y..Z..G..$GPRMC,..." ending "*hh~"
//   eprance      NMEA after a leading NUL, every byte shifted by one constant
//   xor-aa       binary records XORed with 0xAA (Ambarella "A12", BlueSkySea)
//   garmin-pndm  a binary "PNDM" record: lat/lon in 2^31 semicircles, mph
//   yuneec       "Lat:.. Lon:.. Alt:.." pairs of a drone's subtitle track
//   beginsensor  "$BEGINGSENSOR:+x:+y:+z" (accelerations only)
// Fix times are UTC where the form gives a date and time; forms without one
// leave the time unknown. Accelerations are in g.

struct TextSampleData {
  std::vector<TrackFix> fixes;  // offsetMs relative to the sample's own time
  std::vector<std::array<double, 3>> accel;
  const char* variant = nullptr;  // the form recognised; null when none
};

// Decodes one sample of a text track (`subtitle`: of an `sbtl` track, whose
// samples are tx3g text with a 2-byte length in front). False when the
// sample holds none of the forms.
bool DecodeTextSample(std::span<const std::uint8_t> sample, bool subtitle, TextSampleData& out);

// The same for one text as drones write it into a subtitle file, cue by cue
// (the forms "dji", "yuneec" and the newer "[latitude: ..] [longitude: ..]
// [rel_alt: .. abs_alt: ..]" one, variant "dji-bracket").
bool DecodeSubtitleText(std::string_view text, TextSampleData& out);

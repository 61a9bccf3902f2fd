#pragma once

// Recordings and logs of cameras that keep their telemetry in timed tracks,
// boxes of their own, trailers and files beside the video, written from the
// public descriptions of their layouts (ExifTool's QuickTimeStream.pl and
// Google's Camera Motion Metadata layout): text-track forms, `udat` logs, CAMM, the
// Insta360 trailer, BlackVue boxes and sidecars, drone subtitles and table
// logs. Fixes (in UTC, see InUtc) are taken one a second, sample i at i s;
// each layout keeps what its fields hold (most forms whole seconds).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/recgen/OtherCameras.h"

namespace recgen {

using Accel = std::array<double, 3>;  // g, x y z

// The forms of a text track's samples (see telemetry/TextSampleDecoder.h).
enum class TextForm {
  kNmea,        // "$GPRMC..$GPGGA.." per sample
  kThinkware,   // "gsensori,..;GPRMC,..*hh;CAR,.."
  kGTags,       // "$G:date time-N..-E..-S<kmh>$GS:x,y,z"
  kMini0806,    // "A,ddmmyy,hhmmss.000,ddmm.mmmm,N,...;"
  kDji,         // "..., GPS (lon, lat, 18), D ..m, H <alt>m, H.S <speed>m/s, ..."
  kRoadhawk,    // the substitution cipher of "X..Y..Z..G..$GPRMC,..", "*hh~"
  kEprance,     // NUL + NMEA shifted by a constant + LF
  kMaskedA12,   // 282-byte records XORed with 0xAA, in a `gpmd` metadata track
  kGarminPndm,  // binary "PNDM" record after a 2-byte length
  kYuneec,      // "Lat:.. Lon:.. Alt:.. m" in an `sbtl`/`tx3g` track
};
// One sample in that form; `accel` where the form carries one.
Bytes TextSample(TextForm form, const TrackFix& fix, const Accel* accel);
// A movie with one track of that form, one sample a fix.
Bytes MakeTextTrackMovie(TextForm form, const std::vector<TrackFix>& fixes,
                         const std::vector<Accel>& accel = {});
// A drone's per-fix subtitle text ("dji" form), as in a text track and an SRT cue.
std::string DjiSubtitle(const TrackFix& fix);

// A `udat` box log: RMC and GGA sentences, or Denver's bracketed lines.
std::string MakeDenverLog(const std::vector<TrackFix>& fixes);
Bytes MakeUdatMovie(const std::string& log, std::uint32_t durationMs);

struct CammRecipe {
  std::vector<TrackFix> fixes;
  bool gps = true;           // type 6 packets (time, fix, velocity); false: type 5
  bool unixTime = false;     // type 6 times in Unix seconds rather than GPS seconds
  std::vector<Accel> accel;  // type 3 packets, spread evenly over the fixes' seconds
  std::vector<Accel> gyro;   // type 2 packets in rad/s, alike
};
Bytes MakeCammMovie(const CammRecipe& recipe);

// A Parrot drone's movie: a `mett` track of one "P3" record (72 bytes)
// and an "E1" time stamp a fix.
Bytes MakeParrotMovie(const std::vector<TrackFix>& fixes);

// An MP4 with an Insta360 trailer: one GPS record and one motion record
// (20- or 56-byte form) of `motion` samples (accel in g, gyro rad/s),
// spread over the fixes' seconds.
Bytes MakeInsta360Movie(const std::vector<TrackFix>& fixes, const std::vector<Accel>& accel,
                        const std::vector<Accel>& gyro, bool wideMotion);

// BlackVue: NMEA lines with the camera's clock in front, 3gf records, and
// a movie carrying both in its `free` box (and `sttm`), or only `sttm` when
// the camera writes them as files beside it (`embedded` false).
std::string MakeBlackVueGps(const std::vector<TrackFix>& fixes, std::int64_t startMs);
Bytes MakeBlackVue3gf(const std::vector<Accel>& accel, std::uint32_t stepMs);
Bytes MakeBlackVueMovie(const std::vector<TrackFix>& fixes, const std::vector<Accel>& accel,
                        std::int64_t startMs, bool embedded = true);

// A drone's subtitle file: one 1 s cue a fix, "dji" form or the bracketed
// form of newer firmware, each with the camera's wall clock `zoneMinutes`
// ahead of UTC.
std::string MakeSrt(const std::vector<TrackFix>& fixes, bool bracketed, int zoneMinutes = 0);
// A movie whose text track holds the same "dji" texts (for the cross-check).
Bytes MakeDjiTextMovie(const std::vector<TrackFix>& fixes);

// A table log with a header row: time (ISO UTC), lat, lon, alt, speed (km/h), course.
std::string MakeCsvLog(const std::vector<TrackFix>& fixes);

}  // namespace recgen

#pragma once

// Recordings of other cameras' telemetry layouts, written from their public
// descriptions (the byte layouts ExifTool documents in its QuickTime
// stream module): the Novatek "freeGPS " forms, `gps0`/`gsen` boxes, the
// top-level `GPS ` box, Kenwood's `udta`, the RIFF trailer, TomTom's
// `TTAD`, Garmin's and 360Fly's `uuid` boxes and Vantrue's `FMAS` samples.
// Every writer takes fixes in real units (PlainFix below) and writes one
// record a second unless it says otherwise.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/recgen/OtherCameras.h"

namespace recgen {

using Accel = std::array<double, 3>;  // g, or degrees per second for rotation

// A fix as these layouts store it: decimal degrees (negative south and
// west), metres, km/h, degrees from north, whole UTC seconds since 1970.
struct PlainFix {
  double latitude = 0, longitude = 0, altitude = 0, speedKmh = 0, headingDeg = 0;
  std::int64_t utc = 0;
  bool valid = true;
};
PlainFix PlainOf(const TrackFix& fix);
// The fixes of a generated route in that form.
std::vector<PlainFix> PlainRoute(const std::vector<TrackFix>& route);

// The forms of NovatekBlocks.h. Listed forms go into blocks a `gps ` box
// lists; kGpmd0x00 into the samples of a `gpmd` track; scanned forms into
// 32 KiB blocks between video samples of `mdat`, listed by nothing.
enum class FreeGpsForm {
  // listed
  kXorText,
  kXorTextLongSpeed,
  kNmeaText,
  kAt0x10,
  kAt0x10WallClock,
  kAkaso,
  kShiftedRmc,
  kDouble0x50,
  kAt0x40,
  kClassic,
  kClassicDouble,
  // gpmd samples
  kGpmd0x00,
  // scanned
  kAtcRing,
  kType2Double,
  kIqsInt,
  kType3Float,
  kFloat0x40,
  kInnovv,
  kDouble0x20,
  kBeRecords,
};
bool IsScannedForm(FreeGpsForm form);

// One block of a listed or scanned form (`size` bytes), or one gpmd sample;
// `ring` gives the ATC ring buffer's other records (the fixes before it).
Bytes MakeFreeGpsBlock(const PlainFix& fix, FreeGpsForm form, const Accel* accel, std::size_t size,
                       const std::vector<PlainFix>& ring = {});
// A MOV with one block (or sample) per fix; accelerations where the form
// keeps them (missing entries as the form's "no reading").
Bytes MakeFreeGpsMovie(const std::vector<PlainFix>& fixes, FreeGpsForm form,
                       const std::vector<Accel>& accel = {});

// `gps0` and `gsen` top-level boxes of the 32-byte binary records (time
// from 2000, UTC), or of 311-byte XOR text records with their
// accelerations; `gsen` samples in 1/16 g at `gsenRate` per second, with a
// `gsea` giving the rate when it is not 0.
struct Gps0Recipe {
  std::vector<PlainFix> fixes;
  std::vector<Accel> gsen;
  int gsenRate = 5;
  bool xorText = false;
  bool mp4Brand = false;  // an "mp42" brand instead of "qt  "
};
Bytes MakeGps0Movie(const Gps0Recipe& recipe);

// The top-level `GPS ` box: 36-byte records of seconds since the start,
// speed, and ddmm.mmm x 1000 coordinates with their reference letters.
Bytes MakeGpsBoxMovie(const std::vector<PlainFix>& fixes, std::int64_t createdUtc);
// A top-level `udta` of "VIDEO" and U's, then records of text between
// 0xFE 0xFE marks: local time, time again, coordinates, altitude, speed
// and accelerations in 1/1000 g (`perFix` triples each).
Bytes MakeKenwoodMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel,
                       int perFix);
// A MOV followed by RIFF chunks gpsa, gps0 ("AITG" records) and gsen
// ("AITS" records, 1/24 g), each record with its milliseconds since the start.
Bytes MakeRiffTrailerMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel);
// moov/udta/TTMD/TTAD: typed records after timecodes; GPS (type 5), and
// acceleration (type 3) and rotation (type 0) in 1/1000 units.
Bytes MakeTomTomMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel,
                      const std::vector<Accel>& gyro);
// moov/uuid of Garmin's GPS: 20-byte big-endian records, seconds since
// 1904, speed in mph, coordinates in 2^31 steps of 180 degrees.
Bytes MakeGarminMovie(const std::vector<PlainFix>& fixes);
// A `gpmd` track of "FMAS" samples (wall-clock time, degrees and minutes,
// speed in mph, accelerations as floats).
Bytes MakeFmasMovie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel);
// A top-level 360Fly `uuid` of 32-byte sensor records: GPS (type 5) with
// microseconds since the start, acceleration (1) and rotation (2).
Bytes MakeFly360Movie(const std::vector<PlainFix>& fixes, const std::vector<Accel>& accel,
                      const std::vector<Accel>& gyro);

}  // namespace recgen

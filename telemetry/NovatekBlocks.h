#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "telemetry/ParseResult.h"
#include "telemetry/Track.h"

// The "freeGPS " blocks of cameras on Novatek chips, one block a second,
// each starting with a big-endian size and "freeGPS ". Firmware of many
// brands has laid out the payload in many ways; each form is told apart by
// fixed bytes of its own, tried in a fixed order (the first that fits wins).
//
// Blocks a `gps ` box lists (DecodeListedBlock), little-endian unless said:
//   xor-text      ASCII text XOR 0xAA from byte 18 (see XorTextRecord.h)
//   nmea-text     camera time as 14 digits at 52, RMC and GGA sentences
//   at-0x10       hour, minute, second, year, month, day (int32) at 0x10,
//                 status 'A' at 0x28 after three zero bytes, 'N'/'S',
//                 'E'/'W', floats ddmm.mmmm latitude and longitude, knots,
//                 course at 0x2C..0x38, three int32 accelerations in 1/256 g
//                 at 0x3C; a year of 2000 or more is the camera's wall clock
//   gpmd-0x00     the same fields from byte 0 (a `gpmd` sample); its
//                 coordinates are enciphered and not used
//   akaso         time at 0x30 and 0x58, 'A' at 0x3C, floats latitude,
//                 'N'/'S', longitude, 'E'/'W' as int32 pairs from 0x40,
//                 speed km/h and course - 180 as floats at 0x50
//   shifted-rmc   an RMC sentence with every byte + 16, 80 bytes from 0x3C
//   double-0x50   time at 0x30, 'A' at 0x48, enciphered doubles at 0x50,
//                 speed and course - 180 as floats at 0x60 (no position)
//   eachpai       marked by 0xAC at 12; enciphered throughout (no fix)
//   at-0x40       'A', 'N'/'S', 'E'/'W' at 0x40, date and time at 0x44,
//                 floats longitude, latitude, knots, course, altitude at
//                 0x5C, int32 accelerations in 1/1000 g at 0x70
//   classic       time at 0x30, status at 0x48, floats at 0x4C; with
//                 doubles latitude, longitude and altitude at 0x70, 0x80
//                 and 0xA0 that agree with them: classic-double
//
// Blocks found in `mdat` that no box lists (DecodeScannedBlock):
//   atc-ring      a ring of 52-byte records from 0x30, each enciphered with
//                 its own two key bytes, "ATC" at 0x15 of each
//   type2-double  time at 0x30, doubles latitude, longitude, knots, course
//                 from 0x40, date and accelerations (1/1000 g) at 0x70
//   iqs-int       classic time and refs, latitude and longitude as int32
//                 degrees x 10^7, speed int32 cm/s, altitude float mm
//   type3-float   classic time, refs and floats (as classic)
//   float-0x40    time at 0x30 and 0x58, floats latitude and longitude as
//                 int32 pairs from 0x40, speed km/h and course at 0x50,
//                 accelerations (1/1000 g) at 0x64
//   innovv        untimed 32-byte records "A", 'N'/'S', 'E'/'W', 0, floats
//                 latitude, longitude, knots, course, three int32 counts
//   double-0x20   time at 0x10, 'A' at 0x1C, doubles latitude at 0x20,
//                 longitude at 0x30, knots and course at 0x40, date and
//                 accelerations (1/1000 g) at 0x50
//   be-records    big-endian 32-byte records from 0x32: speed cm/s, course
//                 x 100, year, month, day, hour, minute, second x 10,
//                 latitude and longitude int32 degrees x 10^7
// Times are UTC unless a form says otherwise.

struct FreeGpsBlock {
  const char* variant = nullptr;  // the form that read the block
  // Offsets are within the block's second: several fixes of one block
  // share it evenly.
  std::vector<TrackFix> fixes;
  std::vector<MotionSample> accel;  // g
};

// The ATC ring buffer of a recording repeats old records in every block:
// only records newer than the newest already read are taken.
struct FreeGpsScanState {
  std::array<int, 6> newest{};  // year, month, day, hour, minute, second
};

// kOk with the form in `variant` (a void or enciphered block gives a fix
// without position, or none); kNotThisFormat when no form fits; kDamaged
// when a form fits but its fields are no fix.
ParseStatus DecodeListedBlock(std::span<const std::uint8_t> block, FreeGpsBlock& out);
ParseStatus DecodeScannedBlock(std::span<const std::uint8_t> block, FreeGpsScanState& state,
                               FreeGpsBlock& out);
// A `gpmd` sample of the gpmd-0x00 form.
ParseStatus DecodeGpmdBlock(std::span<const std::uint8_t> sample, FreeGpsBlock& out);
// True when a `gpmd` sample is of the gpmd-0x00 form.
bool IsGpmdBlock(std::span<const std::uint8_t> sample);

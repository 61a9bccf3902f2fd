#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "telemetry/Track.h"

// A GPS record some cameras keep as ASCII text with every byte XOR 0xAA
// (in a "freeGPS " block at byte 18, or as the 311-byte records of a
// `gps0` box). After the XOR the text reads, from its first byte:
//
//   0   two bytes, then "XKZD" and two 0xFE bytes
//   8   date and time, 14 digits yyyymmddhhmmss
//   22  one byte, then 15 bytes of label or a second time
//   38  'N'/'S' and 8 digits of degrees x 100 + minutes, x 10^4
//   47  'E'/'W' and 9 digits of the same
//   57  either 8 digits of speed in km/h, or the altitude in metres as a
//       sign and 4 digits followed by 3 digits of speed in km/h
//   65  accelerations in 1/100 g, each a sign and 3 digits, x y z after one
//       another (one firmware keeps a single triple at 173 instead)
constexpr std::uint8_t kXorTextKey = 0xAA;
// The enciphered mark at byte 2: "XKZD" XOR 0xAA, then two 0xFE XOR 0xAA.
constexpr std::array<std::uint8_t, 6> kXorTextMark = {0xF2, 0xE1, 0xF0, 0xEE, 0x54, 0x54};

// True when `record` starts with two bytes and the enciphered mark, the way
// a record of this text is stored on its own (as in a `gps0` box).
bool IsXorTextRecord(std::span<const std::uint8_t> record);

struct XorTextRecord {
  TrackFix fix;  // time, position, speed; altitude where the second form gives it
  std::vector<std::array<double, 3>> accel;  // g
};

// The plain text of `count` enciphered bytes at `at` (fewer when the input
// ends first).
std::vector<std::uint8_t> XorTextPlain(std::span<const std::uint8_t> bytes, std::size_t at,
                                       std::size_t count);

// Decodes plain text laid out as above. `utc`: the time is UTC rather than
// the camera's wall clock. `allTriples`: every acceleration triple from 65
// on, else only the first one. False when the time or the coordinates are
// not there.
bool DecodeXorText(std::span<const std::uint8_t> plain, bool utc, bool allTriples,
                   XorTextRecord& out);

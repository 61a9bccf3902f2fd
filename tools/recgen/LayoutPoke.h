#pragma once

// Field writers for the fixed-offset records of other cameras' layouts.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/CameraLayouts.h"

namespace recgen {

// Degrees in the stored degrees x 100 + minutes form (22.535 -> 2232.1),
// the sign kept.
inline double DegreesToDdmm(double degrees) {
  const double a = std::fabs(degrees);
  const double whole = std::floor(a);
  const double v = whole * 100.0 + (a - whole) * 60.0;
  return degrees < 0 ? -v : v;
}
// |degrees| in that form.
inline double Ddmm(double degrees) { return std::fabs(DegreesToDdmm(degrees)); }

inline void PokeLe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PokeBe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

inline void PokeLe64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PokeBe64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}

inline void PokeFloat(Bytes& b, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PokeLe32(b, at, bits);
}

inline void PokeFloatBe(Bytes& b, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PokeBe32(b, at, bits);
}

inline void PokeDouble(Bytes& b, std::size_t at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PokeLe64(b, at, bits);
}

inline void PokeDoubleBe(Bytes& b, std::size_t at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PokeBe64(b, at, bits);
}

inline char Ns(const PlainFix& f) { return f.latitude < 0 ? 'S' : 'N'; }
inline char Ew(const PlainFix& f) { return f.longitude < 0 ? 'W' : 'E'; }

// The XOR-0xAA text record of `size` bytes (at least 185 are laid out):
// the altitude-and-speed form with `triples` from byte 65, or the 8-digit
// speed with them from byte 173.
Bytes XorTextBytes(const PlainFix& fix, const std::vector<Accel>& triples, bool longSpeed,
                   std::size_t size);

}  // namespace recgen

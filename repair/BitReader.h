#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Reads the bits of a NAL unit's payload, most significant first, dropping
// the emulation prevention bytes (the 03 of 00 00 03) on the way. Reads
// past the end give zeros and set a sticky error flag, as ByteReader does.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool Ok() const { return !m_failed; }
  std::uint32_t Bits(int count);  // count <= 32
  bool Flag() { return Bits(1) != 0; }
  void Skip(int count);
  // Exp-Golomb codes; values beyond 32 bits fail.
  std::uint32_t Ue();
  std::int32_t Se();

 private:
  int NextBit();

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_byte = 0;
  int m_bit = 0;    // bits taken from m_bytes[m_byte]
  int m_zeros = 0;  // zero bytes just passed, for the emulation rule
  bool m_failed = false;
};

/*
 * Hands out a NAL payload one bit at a time, most significant first. NextBit alone moves the
 * position, drops emulation prevention bytes at byte boundaries and sets the sticky failure. Bits,
 * Skip, Ue and Se are built on it and give 0 once it has failed.
 */
#include "repair/BitReader.h"

int BitReader::NextBit() {
  if (m_failed) return 0;
  if (m_bit == 0) {
    // An 03 after two zero bytes only keeps the payload from looking like
    // a start code; it is no payload.
    if (m_zeros >= 2 && m_byte < m_bytes.size() && m_bytes[m_byte] == 3) {
      ++m_byte;
      m_zeros = 0;
    }
    if (m_byte >= m_bytes.size()) {
      m_failed = true;
      return 0;
    }
  }
  const int bit = (m_bytes[m_byte] >> (7 - m_bit)) & 1;
  if (++m_bit == 8) {
    // Only whole bytes count toward the two zeros that make a following 03 removable.
    m_zeros = m_bytes[m_byte] == 0 ? m_zeros + 1 : 0;
    m_bit = 0;
    ++m_byte;
  }
  return bit;
}

std::uint32_t BitReader::Bits(int count) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 1) | static_cast<std::uint32_t>(NextBit());
  return m_failed ? 0 : v;
}

void BitReader::Skip(int count) {
  for (int i = 0; i < count && !m_failed; ++i) NextBit();
}

std::uint32_t BitReader::Ue() {
  int zeros = 0;
  while (!m_failed && NextBit() == 0) {
    if (++zeros > 31) {
      m_failed = true;
      return 0;
    }
  }
  if (m_failed) return 0;
  // Example: bits 00111 have two leading zeros, then Bits(2) gives 3, so the value is (1 << 2) - 1
  // + 3 = 6.
  const std::uint64_t value = (std::uint64_t{1} << zeros) - 1 + Bits(zeros);
  if (value > UINT32_MAX) m_failed = true;
  return m_failed ? 0 : static_cast<std::uint32_t>(value);
}

std::int32_t BitReader::Se() {
  const std::uint32_t k = Ue();
  const auto magnitude = static_cast<std::int64_t>((std::uint64_t{k} + 1) / 2);
  return static_cast<std::int32_t>((k & 1) ? magnitude : -magnitude);
}

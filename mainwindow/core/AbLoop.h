// AbLoop: the A-B loop of a span of the drive.
#pragma once

#include <cstdint>

// A span of the drive played over and over. One key sets its ends and
// clears it: the first press sets A, the second B (one at or before A sets
// A there instead), the third clears the loop. Qt-free.
class AbLoop {
 public:
  static constexpr std::int64_t kNone = -1;

  void Press(std::int64_t driveMs);
  void Clear() { m_a = m_b = kNone; }
  bool Active() const { return m_a != kNone && m_b != kNone; }
  std::int64_t A() const { return m_a; }
  std::int64_t B() const { return m_b; }
  // Where playback goes once it has reached `driveMs`: back to A when the
  // loop is set and B is reached; kNone otherwise.
  std::int64_t WrapTarget(std::int64_t driveMs) const {
    return Active() && driveMs >= m_b ? m_a : kNone;
  }

 private:
  std::int64_t m_a = kNone;
  std::int64_t m_b = kNone;
};

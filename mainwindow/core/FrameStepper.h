// FrameStepper: the position of frame-by-frame stepping while paused.
#pragma once

#include <cstdint>
#include <string>

// Keeps the stepped position in microseconds, so that a run of steps adds
// no rounding: each key moves the position by exactly one frame interval
// (the millisecond shown is within 1 ms of it). A step starts from the
// position held by the previous step of the same recording, else from the
// position it is given. Qt-free.
class FrameStepper {
 public:
  // Used when a recording's frame rate cannot be read: 30 frames a second.
  static constexpr std::int64_t kDefaultIntervalUs = 33'333;

  // Moves `frames` (+1 forward, -1 back) from the held position or, when
  // none is held for `path`, from `fromMs`; kept inside [0, lengthMs - 1].
  // Returns the new position in ms, which is then held.
  std::int64_t Step(const std::string& path, std::int64_t fromMs, int frames,
                    std::int64_t intervalUs, std::int64_t lengthMs);
  // Playback, a seek or another recording moved on: nothing is held.
  void Forget() { m_us = -1; }
  // A position is held for `path`.
  bool HeldFor(const std::string& path) const { return m_us >= 0 && path == m_path; }
  std::int64_t PositionMs() const { return (m_us + 500) / 1000; }

 private:
  std::string m_path;
  std::int64_t m_us = -1;
};

#pragma once

#include <cstdint>

// The time every channel of a drive shows its pictures by.
//
// Each channel's player paces its pictures by its own clock, which starts
// when that player resumes: two players resumed together start a picture or
// two apart, and a player let go at a boundary and the one taking over
// differ again. The channels therefore hand their pictures out by this one
// clock instead: a picture is shown when the clock reaches its drive time.
// The clock runs `slackUs` behind the moment it was started, so a picture
// the library delivers a little late (its resume, a busy machine) is still
// shown on time; one later than that is shown as it comes.
//
// Times are in microseconds: drive times on the drive's time line, "now"
// on a monotonic clock (MonotonicUs).
class DriveClock {
 public:
  explicit DriveClock(std::int64_t slackUs = kDefaultSlackUs) : m_slackUs(slackUs) {}

  // Two picture periods at 30 pictures a second: the players' resume
  // latency measured on a busy 2-core machine is one or two.
  static constexpr std::int64_t kDefaultSlackUs = 66'000;

  // Runs from `driveUs`, the picture on screen now, at `rate` times real
  // time.
  void Start(std::int64_t driveUs, std::int64_t nowUs, double rate = 1.0);
  void Stop() { m_running = false; }
  bool Running() const { return m_running; }
  double Rate() const { return m_rate; }
  std::int64_t SlackUs() const { return m_slackUs; }

  // When the picture of drive time `driveUs` is due (now for any time when
  // the clock is stopped: a paused drive shows what it is handed).
  std::int64_t DueUs(std::int64_t driveUs, std::int64_t nowUs) const;
  // The drive time due on screen at `nowUs`; the start while it is stopped.
  std::int64_t DriveUsAt(std::int64_t nowUs) const;

 private:
  std::int64_t m_slackUs;
  std::int64_t m_startDriveUs = 0;
  std::int64_t m_startNowUs = 0;
  double m_rate = 1.0;
  bool m_running = false;
};

// Microseconds on the system's monotonic clock.
std::int64_t MonotonicUs();

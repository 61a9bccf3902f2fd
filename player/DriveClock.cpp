/*
 * Converts between drive time and monotonic time around the point Start fixes: a step in drive
 * time is divided by the rate and delayed by the slack, and DriveUsAt maps a moment back to drive
 * time.
 */
#include "player/DriveClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

void DriveClock::Start(std::int64_t driveUs, std::int64_t nowUs, double rate) {
  m_startDriveUs = driveUs;
  m_startNowUs = nowUs;
  m_rate = rate > 0 ? rate : 1.0;
  m_running = true;
}

std::int64_t DriveClock::DueUs(std::int64_t driveUs, std::int64_t nowUs) const {
  if (!m_running) return nowUs;
  // For example, started at drive 1,000,000 and now 5,000,000 at rate 2, drive 1,200,000 is due at
  // 5,000,000 + 66,000 + 100,000.
  const double wallUs = static_cast<double>(driveUs - m_startDriveUs) / m_rate;
  return m_startNowUs + m_slackUs + std::llround(wallUs);
}

std::int64_t DriveClock::DriveUsAt(std::int64_t nowUs) const {
  if (!m_running) return m_startDriveUs;
  const auto sinceUs = std::max<std::int64_t>(0, nowUs - m_startNowUs - m_slackUs);
  return m_startDriveUs + std::llround(static_cast<double>(sinceUs) * m_rate);
}

std::int64_t MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

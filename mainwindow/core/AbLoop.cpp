/*
 * Positions below zero count as zero, so A and B never fall below it.
 */
#include "mainwindow/core/AbLoop.h"

#include <algorithm>

void AbLoop::Press(std::int64_t driveMs) {
  driveMs = std::max<std::int64_t>(driveMs, 0);
  if (Active()) return Clear();
  if (m_a == kNone || driveMs <= m_a) {
    m_a = driveMs;
    return;
  }
  m_b = driveMs;
}

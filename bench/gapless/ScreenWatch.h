// Reads the picture numbers shown on the screen, from the X server.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace gapless {

using Clock = std::chrono::steady_clock;

// One reading: at `ms` (from the watch's start) channel `channel` showed
// picture `number` (-1: no number could be read).
struct Reading {
  double ms = 0;
  int channel = 0;
  int number = -1;
};

// A rectangle of the root window where a channel's picture lies, in the
// screen's pixels; the picture fills it.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// A thread with its own X connection grabs, every `periodUs`, the band of
// each area that holds the burned-in picture number (tools/recgen
// FrameCounter.h) with the shared-memory extension, and notes the number.
// It reads what the X server shows, whatever drew it.
class ScreenWatch {
 public:
  explicit ScreenWatch(std::vector<Area> areas, int periodUs = 2000);
  ~ScreenWatch();
  bool Start();
  void Stop();
  std::vector<Reading> Readings();
  Clock::time_point Origin() const { return m_t0; }
  // Processor time the watch itself took (ms), to take off the process's.
  double OwnCpuMs() const { return m_cpuMs.load(); }
  int Rounds() const { return m_rounds.load(); }

 private:
  void Run();

  std::vector<Area> m_areas;
  int m_periodUs;
  Clock::time_point m_t0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_ready{false};
  std::atomic<bool> m_failed{false};
  std::atomic<double> m_cpuMs{0};
  std::atomic<int> m_rounds{0};
  std::mutex m_mutex;
  std::vector<Reading> m_readings;
};

}  // namespace gapless

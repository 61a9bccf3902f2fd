// MessageThrottle: Qt's diagnostics on stderr, each text at most once a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// A message that repeats (a failing draw reports itself on every frame)
// is written once; further copies within a second are counted, and the
// next copy written after that says how many were left out. Texts are
// told apart whole, so two alternating messages are each held back.
class MessageThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Sink = std::function<void(const std::string& line)>;

  explicit MessageThrottle(Sink sink) : m_sink(std::move(sink)) {}

  // Writes `text` now, or counts it when it was written within the last
  // second.
  void Post(const std::string& text, Clock::time_point now = Clock::now());

  // Routes Qt's messages through one process-wide throttle writing to stderr.
  static void InstallForQt();

 private:
  struct Seen {
    Clock::time_point written;
    std::size_t heldBack = 0;
  };
  static constexpr std::size_t kRemembered = 64;

  Sink m_sink;
  std::mutex m_mutex;
  std::map<std::string, Seen> m_seen;
};

#pragma once

#include <functional>

// A timer the playback logic starts and stops itself. The window gives it a
// QTimer; tests give it a fake they fire by hand.
class IPlaybackTimer {
 public:
  virtual ~IPlaybackTimer() = default;
  // What each timeout runs; set once, before the first Start.
  virtual void OnTimeout(std::function<void()> fn) = 0;
  // Fires every `intervalMs` until Stop (a running timer starts anew).
  virtual void Start(int intervalMs) = 0;
  virtual void Stop() = 0;
};

// The playback controller's timers, each named for what it does.
struct PlaybackTimers {
  IPlaybackTimer& seek;       // 500 ms, always: applies a pending seek
  IPlaybackTimer& countdown;  // 100 ms, always: the start countdown
  IPlaybackTimer& busy;       // 100 s, once: clears a busy flag no event cleared
  IPlaybackTimer& sync;       // 50 ms while a drive plays: the channels on channel 1's clock
  IPlaybackTimer& settle;     // 200 ms, once: a start from the lists after the stop
};

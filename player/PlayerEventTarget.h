#pragma once

#include <atomic>
#include <cstdint>

#include "player/CVlcPlayer.h"

class QObject;

// What a channel's event handler works on. The handlers run on the
// media-player library's threads: they post window messages (the one way a
// player reaches the window thread) to `window`, read and clear
// `pendingSeekMs`, clear `busy` and keep the length. They never touch a
// widget and never wait for the window thread, which may be inside a Stop
// call waiting for the library. Nor do they call the library back: it holds
// its event lock while it calls them, and a Stop on the window thread holds
// the player's lock while it sends an event, so a call that takes the
// player's lock (the time, the length) could deadlock; time and length come
// with the events instead.
struct PlayerEventTarget {
  // Marker of "no seek pending". A seek to 0 ms is a real seek target.
  static constexpr std::int64_t kNoPendingSeek = -1;

  // Receives the messages on the window thread.
  QObject* window = nullptr;
  std::atomic<std::int64_t> pendingSeekMs{kNoPendingSeek};
  // Set while a file start is in progress.
  std::atomic<int> busy{0};
  // Channel 1's length in ms from its last length event; -1 unknown.
  std::atomic<std::int64_t> lengthMs{-1};
  // For a channel beside channel 1: which one it is (1 for channel 2, 2 for
  // channel 3, ...), the parameter of its WM_SECOND_END and WM_SECOND_TIME.
  int companion = 1;

  void RequestSeek(std::int64_t ms) { pendingSeekMs.store(ms); }
  // Reads and clears the pending seek in one step, so a cancel from the
  // library thread cannot slip in between; kNoPendingSeek when none.
  std::int64_t TakePendingSeek() { return pendingSeekMs.exchange(kNoPendingSeek); }
  void CancelPendingSeek() { pendingSeekMs.store(kNoPendingSeek); }
  bool SeekPending() const { return pendingSeekMs.load() != kNoPendingSeek; }
};

// Seek slider position 0..1000 for time t of a media of the given length;
// 0 when the length is unknown or 0.
int SeekSliderPosition(std::int64_t timeMs, std::int64_t lengthMs);

// Event handlers of channel 1 and of the channels beside it, registered
// with AttachEvents and a PlayerEventTarget as owner.
void OnPlayerEvent(const libvlc_event_t* event, void* owner);
void OnSecondPlayerEvent(const libvlc_event_t* event, void* owner);

// The same, by event type; what the callbacks do after reading the record.
// `value` is the time or length the record carries (VlcEventValueOf).
// Channel 1 tells its states (opening, playing, paused, stopped), its time
// (unless a seek waits), its end and its errors; a channel beside it its
// time and its end.
void HandlePlayerEvent(PlayerEventTarget& target, int type, std::int64_t value = -1);
void HandleSecondPlayerEvent(PlayerEventTarget& target, int type);

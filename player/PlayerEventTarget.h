#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "player/CVlcPlayer.h"

class QObject;

// What the channel event handlers need of the main window. The handlers run
// on the media-player library's threads: they post messages to `window`,
// read and clear `pendingSeekMs`, clear `busy`, keep the length, and queue
// `gpsIndicatorOff` and `seekSliderMoved` to the thread of `window`. They
// never touch a widget themselves and never wait for the main thread, which
// may be inside a Stop call waiting for the library. Nor do they call the
// library back: it holds its event lock while it calls them, and a Stop on
// the main thread holds the player's lock while it sends an event, so a
// call that takes the player's lock (the time, the length) could deadlock;
// time and length come with the events instead.
struct PlayerEventTarget {
  // Marker of "no seek pending". A seek to 0 ms is a real seek target.
  static constexpr std::int64_t kNoPendingSeek = -1;

  QObject* window = nullptr;
  std::atomic<std::int64_t> pendingSeekMs{kNoPendingSeek};
  // Set while a file start is in progress.
  std::atomic<int> busy{0};
  // Channel 1 itself, for the window's use; the handlers never call it.
  CVlcPlayer* channel1 = nullptr;
  // Channel 1's length in ms from its last length event; -1 unknown.
  std::atomic<std::int64_t> lengthMs{-1};
  // Run on the thread of `window`; set before the events are attached.
  std::function<void()> gpsIndicatorOff;
  // Receives the seek slider position 0..1000; leave empty when there is no
  // slider.
  std::function<void(int)> seekSliderMoved;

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

// Event handlers of the two channels, registered with AttachEvents and a
// PlayerEventTarget as owner.
void OnPlayerEvent(const libvlc_event_t* event, void* owner);
void OnSecondPlayerEvent(const libvlc_event_t* event, void* owner);

// The same, by event type; what the callbacks do after reading the record.
// `value` is the time or length the record carries (VlcEventValueOf).
void HandlePlayerEvent(PlayerEventTarget& target, int type, std::int64_t value = -1);
void HandleSecondPlayerEvent(PlayerEventTarget& target, int type);

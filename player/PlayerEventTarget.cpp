#include "player/PlayerEventTarget.h"

#include <algorithm>

#include "platform/qt/WindowMessage.h"
#include "player/VlcEventTypes.h"

namespace {

void PostState(PlayerEventTarget& target, PlayerState state) {
  PostWindowMessage(target.window, WM_PLAYER_STATE, static_cast<std::intptr_t>(state));
}

// A time event is dropped entirely while a seek waits for the seek timer,
// so the slider stays where the user put it.
void OnTimeChanged(PlayerEventTarget& target, std::int64_t t) {
  if (target.SeekPending()) return;
  PostWindowMessage(target.window, WM_PLAYER_TIME, static_cast<std::intptr_t>(t));
  target.busy.store(0);
}

}  // namespace

int SeekSliderPosition(std::int64_t timeMs, std::int64_t lengthMs) {
  if (lengthMs <= 0 || timeMs <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(timeMs * 1000 / lengthMs, 1000));
}

void HandlePlayerEvent(PlayerEventTarget& target, int type, std::int64_t value) {
  switch (type) {
    case kVlcOpening:
      target.CancelPendingSeek();
      target.lengthMs.store(-1);
      PostState(target, PlayerState::kOpening);
      return;
    case kVlcPlaying: PostState(target, PlayerState::kPlaying); return;
    case kVlcPaused:
      // The library says so some time after the pause was asked for; a
      // seek key pressed in between is meant for the paused picture and
      // stays pending.
      PostState(target, PlayerState::kPaused);
      return;
    case kVlcStopped:
      // A start that ends without a single time event must not keep the
      // window busy until the busy timeout.
      target.busy.store(0);
      PostState(target, PlayerState::kStopped);
      return;
    case kVlcEndReached:
      PostWindowMessage(target.window, WM_PLAYER_END, 1);
      target.CancelPendingSeek();
      target.busy.store(0);
      return;
    case kVlcEncounteredError:
      PostWindowMessage(target.window, WM_PLAYER_ERROR, 1);
      target.busy.store(0);
      return;
    case kVlcTimeChanged: OnTimeChanged(target, value); return;
    case kVlcLengthChanged: target.lengthMs.store(value); return;
    default: return;
  }
}

void HandleSecondPlayerEvent(PlayerEventTarget& target, int type) {
  if (type == kVlcEndReached) PostWindowMessage(target.window, WM_SECOND_END, target.companion);
  // A time tells that a picture is up (a channel sent back to its start is
  // paused then).
  if (type == kVlcTimeChanged) PostWindowMessage(target.window, WM_SECOND_TIME, target.companion);
}

void OnPlayerEvent(const libvlc_event_t* event, void* owner) {
  if (!owner) return;
  HandlePlayerEvent(*static_cast<PlayerEventTarget*>(owner), VlcEventTypeOf(event),
                    VlcEventValueOf(event));
}

void OnSecondPlayerEvent(const libvlc_event_t* event, void* owner) {
  if (!owner) return;
  HandleSecondPlayerEvent(*static_cast<PlayerEventTarget*>(owner), VlcEventTypeOf(event));
}

#include "player/PlayerEventTarget.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>

#include "platform/qt/WindowMessage.h"
#include "player/VlcEventTypes.h"

namespace {

void QueueGpsIndicatorOff(PlayerEventTarget& target) {
  if (!target.window || !target.gpsIndicatorOff) return;
  QMetaObject::invokeMethod(
      target.window, [fn = target.gpsIndicatorOff] { fn(); }, Qt::QueuedConnection);
}

void QueueSeekSlider(PlayerEventTarget& target, int position) {
  if (!target.window || !target.seekSliderMoved) return;
  QMetaObject::invokeMethod(
      target.window, [fn = target.seekSliderMoved, position] { fn(position); },
      Qt::QueuedConnection);
}

// A time event is dropped entirely while a seek waits for the seek timer,
// so the slider stays where the user put it.
void OnTimeChanged(PlayerEventTarget& target, std::int64_t t) {
  if (target.SeekPending()) return;
  PostWindowMessage(target.window, WM_PLAYER_TIME, static_cast<std::intptr_t>(t));
  QueueSeekSlider(target, SeekSliderPosition(t, target.lengthMs.load()));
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
      QueueGpsIndicatorOff(target);
      return;
    case kVlcPlaying:
      PostWindowMessage(target.window, WM_PLAYER_STATE,
                        static_cast<std::intptr_t>(PlayerState::kPlaying));
      return;
    case kVlcPaused:
      // The library says so some time after the pause was asked for; a
      // seek key pressed in between is meant for the paused picture and
      // stays pending.
      PostWindowMessage(target.window, WM_PLAYER_STATE,
                        static_cast<std::intptr_t>(PlayerState::kPaused));
      return;
    case kVlcStopped:
      // A start that ends without a single time event must not keep the
      // window busy until the busy timeout.
      target.busy.store(0);
      QueueGpsIndicatorOff(target);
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

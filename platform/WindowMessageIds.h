#pragma once

// Numbers of the messages the media player's callback threads hand to the
// window thread: the one way every channel's player reaches it. They travel
// as QEvent types with the same numbers (see WindowMessage.h); the widgets
// talk to the window through Qt signals.
enum WindowMessageId : unsigned {
  WM_PLAYER_ERROR = 0xC01,
  WM_PLAYER_STATE = 0xC06,
  WM_PLAYER_TIME = 0xC07,
  WM_PLAYER_END = 0xC08,
  // A channel beside channel 1 ended, or told its time (so a picture is
  // up); the parameter says which (1: channel 2).
  WM_SECOND_END = 0xC0E,
  WM_SECOND_TIME = 0xC0F,
};

// What WM_PLAYER_STATE carries: the state channel 1 entered, with the
// media player library's own numbers for its states (opening, playing,
// paused and stopped are sent).
enum class PlayerState : int {
  kIdle = 0,
  kOpening = 1,
  kBuffering = 2,
  kPlaying = 3,
  kPaused = 4,
  kStopped = 5,
  kEnded = 6,
  kError = 7,
};

// The state a message's parameter names; kIdle for a number outside them.
constexpr PlayerState PlayerStateOf(long long value) {
  return value >= 0 && value <= static_cast<int>(PlayerState::kError)
             ? static_cast<PlayerState>(value)
             : PlayerState::kIdle;
}

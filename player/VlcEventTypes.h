#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/VlcBinding.h"

// Event type numbers of the media-player library (libVLC 3), part of its
// stable binary interface.
enum VlcEventType : int {
  kVlcMediaStateChanged = 5,
  kVlcMediaChanged = 256,
  kVlcOpening = 258,
  kVlcBuffering = 259,
  kVlcPlaying = 260,
  kVlcPaused = 261,
  kVlcStopped = 262,
  kVlcEndReached = 265,
  kVlcEncounteredError = 266,
  kVlcTimeChanged = 267,
  kVlcPositionChanged = 268,
  kVlcSeekableChanged = 269,
  kVlcLengthChanged = 273,
};

// The event record starts with its type as a C int, then the sending
// object's pointer, then a union of the events' values.
struct VlcEventHead {
  int type;
  void* sender;
  std::int64_t value;  // the union's first member for time and length events
};

// Reads only the type field.
inline int VlcEventTypeOf(const libvlc_event_t* event) {
  int type = -1;
  if (event) std::memcpy(&type, event, sizeof type);
  return type;
}

// The new time (kVlcTimeChanged) or length (kVlcLengthChanged) in ms that the
// record carries; -1 for no record.
inline std::int64_t VlcEventValueOf(const libvlc_event_t* event) {
  std::int64_t value = -1;
  if (event) {
    std::memcpy(&value, reinterpret_cast<const char*>(event) + offsetof(VlcEventHead, value),
                sizeof value);
  }
  return value;
}

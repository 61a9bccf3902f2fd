#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/DrivingEvents.h"

// The events a car that records to a USB drive saves itself. Its drive
// holds TeslaCam/RecentClips/ (the last hour's one-minute clips, on newer
// firmware in YYYY-MM-DD/ folders) and one folder per saved event below
// TeslaCam/SavedClips/ (the driver saved it) and TeslaCam/SentryClips/ (the
// car's guard mode saved it while parked), each named by its time
// (YYYY-MM-DD_HH-MM-SS) and holding the minutes before the event, a
// thumbnail and `event.json`: a JSON object of strings
//   timestamp  the event's local time, ISO 8601 ("2025-06-01T10:05:12")
//   city       where the car was
//   est_lat, est_lon  the car's estimate of its position, decimal degrees
//   reason     why it saved ("user_interaction_honk", ...)
//   camera     the index of the camera that saw it
// An event folder is a drive of its own: its minutes are copies of clips
// that RecentClips may hold too.

// The event folder that holds `folder` ("…/SavedClips/2025-06-01_10-05-12/"),
// ending in '/', and its kind; empty for a folder outside any.
struct CarEventFolder {
  std::string path;
  DrivingEventKind kind = DrivingEventKind::kSaved;
  bool Empty() const { return path.empty(); }
};
CarEventFolder CarEventFolderOf(std::string_view folder);

// The event a folder's `event.json` text describes: kind from the folder,
// its time as the car's wall clock (fields read as UTC, ms), reason, camera,
// city and position where the text gives them. Empty when the text is no
// JSON object or names no valid time.
struct CarEvent {
  std::int64_t wallMs = 0;
  DrivingEvent event;  // timeMs 0: placed on a recording by the caller
};
std::optional<CarEvent> ParseCarEvent(std::string_view json, DrivingEventKind kind);

// The event of the event folder `folder` (CarEventFolderOf), read from its
// event.json; empty when it has none that can be read.
std::optional<CarEvent> ReadCarEvent(const CarEventFolder& folder);

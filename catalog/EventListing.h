#pragma once

#include <string>
#include <vector>

#include "catalog/DrivingEvents.h"
#include "telemetry/TelemetryTypes.h"

// The recordings a path names: the file itself, or every file below a
// folder whose name the scan accepts, in path order. `vantrel-cli events`
// lists them in this order, and a report's event number counts the same way.
std::vector<std::string> RecordingsUnder(const std::string& path);

// One driving event with the recording it lies in.
struct ListedEvent {
  std::string path;
  CalendarTime startTime = 0;  // the recording's start; 0 when unknown
  DrivingEvent event;
};

// Every driving event under `path` once per moment of a drive (the front
// and the rear of a minute feel the same braking), drive by drive, in the
// order and numbering `vantrel-cli events` lists them; recordings that
// cannot be read give none.
std::vector<ListedEvent> ListEvents(const std::string& path);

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

// Every event of the recordings under `path`, in the order
// `vantrel-cli events` lists them; recordings that cannot be read give none.
std::vector<ListedEvent> ListEvents(const std::string& path);

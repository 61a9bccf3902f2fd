#pragma once

#include <string>
#include <vector>

#include "export/ClipExport.h"
#include "telemetry/TelemetryTypes.h"

// The drive a path names for an export that starts at `start`, for callers
// that hold no catalogue (the command line): a card or folder is read whole
// and its drive that holds `start` taken; one recording stands for the
// drive it belongs to on its card (the folder above a camera folder such as
// .../Movie/F is read, so its rear in .../Movie/R is found with it), or for
// itself when the card's reading does not take it. False and a message when
// no drive there holds `start`.
bool FindExportDrive(const std::string& path, CalendarTime start,
                     std::vector<ExportRecording>& drive, ExportMessage& error);

// Every drive a path names (read as FindExportDrive reads it) that overlaps
// [from, to), in time order. False and a message when none does.
bool FindExportDrives(const std::string& path, CalendarTime from, CalendarTime to,
                      std::vector<std::vector<ExportRecording>>& drives, ExportMessage& error);

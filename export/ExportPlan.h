#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ClipExport.h"
#include "telemetry/TelemetryTypes.h"

class MediaCatalog;

// One recording's share of an exported span.
struct ExportPiece : ExportRecording {
  CalendarTime startTime = 0;  // the recording's clock start
  std::int64_t inMs = 0;       // span inside the recording: [inMs, outMs)
  std::int64_t outMs = 0;
  std::int64_t atMs = 0;  // where the piece begins in the exported clip
};

struct ExportPlan {
  std::vector<ExportPiece> pieces;
  std::int64_t lengthMs = 0;  // sum of the pieces' spans
  bool anyRear = false;
  bool allRear = false;
};

// The recording of catalogue entry `entry` as an export takes it: a front
// with the rear the catalogue pairs with it, or a rear on its own.
ExportRecording ExportRecordingOf(const MediaCatalog& catalog, int entry);

// Cuts the span out of the request's drive. False and a message for the
// user when the start is not before the end, or the span does not lie
// inside the drive. A gap between two recordings of a drive is skipped (the
// clip continues with the next recording).
bool MakeExportPlan(const ExportRequest& request, ExportPlan& plan, ExportMessage& error);

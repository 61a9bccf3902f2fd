/*
 * The span ends become clock times, and every piece's recording goes into the request in drive
 * order. On any false return the request is left untouched.
 */
#include "mainwindow/core/ClipSpan.h"

#include "export/ExportPlan.h"

bool FillExportSpan(const MediaCatalog& catalog, const DriveLayout& layout, std::int64_t inMs,
                    std::int64_t outMs, ExportRequest& request) {
  if (layout.Empty() || inMs < 0 || outMs <= inMs) return false;
  const CalendarTime start = layout.ClockAt(inMs);
  const CalendarTime end = layout.ClockAt(outMs);
  // A clock of 0 counts as unknown.
  if (start == 0 || end <= start) return false;
  request.drive.clear();
  for (const DrivePiece& piece : layout.pieces)
    request.drive.push_back(ExportRecordingOf(catalog, piece.entry));
  request.start = start;
  request.end = end;
  return true;
}

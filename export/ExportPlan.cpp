#include "export/ExportPlan.h"

#include <algorithm>

#include "app/StringIds.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/TelemetryUtil.h"

namespace {

std::int64_t StartMs(const ExportRecording& r) { return r.frontInfo.startTime * 1000; }
std::int64_t EndMs(const ExportRecording& r) { return StartMs(r) + r.frontInfo.durationMs; }

// The drive's recording that holds `ms`, or the first one after it when
// `ms` falls in a gap between two of them; -1 outside the drive.
int PieceHolding(const std::vector<ExportRecording>& drive, std::int64_t ms) {
  if (drive.empty() || ms < StartMs(drive.front()) || ms >= EndMs(drive.back())) return -1;
  for (std::size_t i = 0; i < drive.size(); ++i) {
    if (ms < EndMs(drive[i])) return static_cast<int>(i);
  }
  return -1;
}

ExportMessage OutsideDrive(const std::vector<ExportRecording>& drive) {
  if (drive.empty()) return {kStrExportNoRecordedTime, {}};
  return {kStrExportOutsideDrive,
          {FormatLocalDateTime(drive.front().frontInfo.startTime),
           FormatLocalDateTime((EndMs(drive.back()) + 999) / 1000)}};
}

}  // namespace

ExportRecording ExportRecordingOf(const MediaCatalog& catalog, int entry) {
  ExportRecording r;
  if (entry < 0 || entry >= catalog.EntryCount()) return r;
  const MediaEntry& e = catalog.Entries()[entry];
  r.frontInfo = e.info;
  if (e.camera == Camera::kRear) {
    r.rearPath = e.FullPath();
    r.rearInfo = e.info;
    return r;
  }
  r.frontPath = e.FullPath();
  const int rear = catalog.CompanionOf(entry);
  if (rear >= 0) {
    r.rearPath = catalog.Entries()[rear].FullPath();
    r.rearInfo = catalog.Entries()[rear].info;
  }
  return r;
}

bool MakeExportPlan(const ExportRequest& request, ExportPlan& plan, ExportMessage& error) {
  plan = {};
  if (request.end <= request.start) {
    error = {kStrExportStartAfterEnd, {}};
    return false;
  }
  const std::vector<ExportRecording>& drive = request.drive;
  const std::int64_t fromMs = request.start * 1000;
  const std::int64_t toMs = request.end * 1000;
  const int first = PieceHolding(drive, fromMs);
  if (first < 0 || toMs > EndMs(drive.back())) {
    error = OutsideDrive(drive);
    return false;
  }
  plan.allRear = true;
  for (std::size_t i = static_cast<std::size_t>(first); i < drive.size(); ++i) {
    const ExportRecording& r = drive[i];
    if (StartMs(r) >= toMs) break;
    ExportPiece p;
    static_cast<ExportRecording&>(p) = r;
    p.startTime = r.frontInfo.startTime;
    p.inMs = std::max<std::int64_t>(0, fromMs - StartMs(r));
    p.outMs = std::min<std::int64_t>(r.frontInfo.durationMs, toMs - StartMs(r));
    if (p.outMs <= p.inMs) continue;
    p.atMs = plan.lengthMs;
    plan.lengthMs += p.outMs - p.inMs;
    plan.anyRear = plan.anyRear || !p.rearPath.empty();
    plan.allRear = plan.allRear && !p.rearPath.empty();
    plan.pieces.push_back(std::move(p));
  }
  if (plan.pieces.empty()) {
    error = {kStrExportNoRecordedTime, {}};
    return false;
  }
  return true;
}

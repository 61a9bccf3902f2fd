/*
 * Cuts the requested start and end times out of a drive's time-ordered recordings into pieces.
 * Each piece holds an in and out offset inside its recording and its place in the clip. The plan
 * also keeps flags for the cameras present in any piece or in all of them. All timing comes from
 * the front facts: a start in seconds and a duration in milliseconds. ExportRecordingOf fills a
 * recording's paths from the catalogue, and PathOf maps each camera to its path field.
 */
#include "export/ExportPlan.h"

#include <algorithm>
#include <utility>

#include "app/StringIds.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/TelemetryUtil.h"

namespace {

std::int64_t StartMs(const ExportRecording& r) { return r.frontFacts.startTime * 1000; }
std::int64_t EndMs(const ExportRecording& r) { return StartMs(r) + r.frontFacts.durationMs; }

// The drive's recording that holds `ms`, or the first one after it when
// `ms` falls in a gap between two of them; -1 outside the drive.
int PieceHolding(const std::vector<ExportRecording>& drive, std::int64_t ms) {
  // The first recording whose end lies past `ms` is returned. Example: with [0, 60 s) and [65 s,
  // 125 s), ms 62,000 gives index 1.
  if (drive.empty() || ms < StartMs(drive.front()) || ms >= EndMs(drive.back())) return -1;
  for (std::size_t i = 0; i < drive.size(); ++i) {
    if (ms < EndMs(drive[i])) return static_cast<int>(i);
  }
  return -1;
}

ExportMessage OutsideDrive(const std::vector<ExportRecording>& drive) {
  if (drive.empty()) return {kStrExportNoRecordedTime, {}};
  return {kStrExportOutsideDrive,
          {FormatLocalDateTime(drive.front().frontFacts.startTime),
           FormatLocalDateTime((EndMs(drive.back()) + 999) / 1000)}};
}

}  // namespace

ExportRecording ExportRecordingOf(const MediaCatalog& catalog, int entry) {
  ExportRecording r;
  // An entry out of range gives an empty recording.
  if (entry < 0 || entry >= catalog.EntryCount()) return r;
  r.frontFacts = catalog.Entries()[entry].facts;
  for (Camera camera : kAllCameras) {
    const int k = catalog.ChannelOf(entry, camera);
    if (k < 0) continue;
    r.PathOf(camera) = catalog.Entries()[k].FullPath();
    if (camera == Camera::kRear) r.rearFacts = catalog.Entries()[k].facts;
  }
  return r;
}

const std::string& ExportRecording::PathOf(Camera camera) const {
  switch (camera) {
    case Camera::kFront: return frontPath;
    case Camera::kRear: return rearPath;
    case Camera::kInterior: return interiorPath;
    case Camera::kSide: return sidePath;
    case Camera::kLeftRepeater: return leftRepeaterPath;
    case Camera::kRightRepeater: return rightRepeaterPath;
    case Camera::kLeftPillar: return leftPillarPath;
    case Camera::kRightPillar: return rightPillarPath;
  }
  // Reached only for a value that matches no case.
  return frontPath;
}

std::string& ExportRecording::PathOf(Camera camera) {
  // The non-const overload reuses the const lookup. The const_cast only drops a const this call
  // added itself.
  return const_cast<std::string&>(std::as_const(*this).PathOf(camera));
}

const std::string& ExportRecording::LeadPath() const {
  for (Camera camera : kAllCameras)
    if (!PathOf(camera).empty()) return PathOf(camera);
  // When no camera has a file, the empty front path is returned.
  return frontPath;
}

std::vector<Camera> ExportPlan::Cameras() const {
  std::vector<Camera> cameras;
  for (Camera camera : kAllCameras)
    if (anyCamera[static_cast<int>(camera)]) cameras.push_back(camera);
  return cameras;
}

bool MakeExportPlan(const ExportRequest& request, ExportPlan& plan, ExportMessage& error) {
  // The plan is reset first, so a failed call leaves no pieces from an earlier plan.
  plan = {};
  if (request.end <= request.start) {
    error = {kStrExportStartAfterEnd, {}};
    return false;
  }
  const std::vector<ExportRecording>& drive = request.drive;
  const std::int64_t fromMs = request.start * 1000;
  const std::int64_t toMs = request.end * 1000;
  const int first = PieceHolding(drive, fromMs);
  // PieceHolding already placed the start inside the drive. Only the end still needs checking.
  if (first < 0 || toMs > EndMs(drive.back())) {
    error = OutsideDrive(drive);
    return false;
  }
  // The "all" flags start true and are ANDed piece by piece. The "any" flags start false and are
  // ORed.
  plan.allRear = true;
  plan.allCamera.fill(true);
  for (std::size_t i = static_cast<std::size_t>(first); i < drive.size(); ++i) {
    const ExportRecording& r = drive[i];
    if (StartMs(r) >= toMs) break;
    ExportPiece p;
    static_cast<ExportRecording&>(p) = r;
    p.startTime = r.frontFacts.startTime;
    // Offsets are clamped to the recording. Example: a recording at 100 s lasting 60,000 ms, with
    // a span of 130 s to 200 s, gives inMs 30,000 and outMs 60,000.
    p.inMs = std::max<std::int64_t>(0, fromMs - StartMs(r));
    p.outMs = std::min<std::int64_t>(r.frontFacts.durationMs, toMs - StartMs(r));
    // A recording that adds no time, such as one of zero duration, is skipped and leaves the flags
    // alone.
    if (p.outMs <= p.inMs) continue;
    // atMs is the running total of the spans before this piece.
    p.atMs = plan.lengthMs;
    plan.lengthMs += p.outMs - p.inMs;
    plan.anyRear = plan.anyRear || !p.rearPath.empty();
    plan.allRear = plan.allRear && !p.rearPath.empty();
    for (Camera camera : kAllCameras) {
      const bool has = !p.PathOf(camera).empty();
      plan.anyCamera[static_cast<int>(camera)] = plan.anyCamera[static_cast<int>(camera)] || has;
      plan.allCamera[static_cast<int>(camera)] = plan.allCamera[static_cast<int>(camera)] && has;
    }
    plan.pieces.push_back(std::move(p));
  }
  if (plan.pieces.empty()) {
    error = {kStrExportNoRecordedTime, {}};
    return false;
  }
  return true;
}

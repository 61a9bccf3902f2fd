/*
 * Builds an incident report for a moment in the recordings. It resolves the moment, a whole-second
 * span around it and the drives the span touches, then builds the report model, hashes the
 * original recordings, grabs stills, optionally exports a clip, draws the figures, writes the PDF
 * and a manifest, and publishes the staging folder. A single Progress value carries the running
 * fraction through the steps, each of which advances it by a fixed share. A false from the
 * callback at any check becomes a cancel. Every failure or cancel after the staging folder opens
 * discards that folder, so partial output never reaches the report folder.
 */
#include "report/IncidentReport.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

#include "app/StringIds.h"
#include "catalog/EventListing.h"
#include "export/ExportSource.h"
#include "platform/StagingFolder.h"
#include "platform/Version.h"
#include "report/Manifest.h"
#include "report/ReportFigures.h"
#include "report/ReportStills.h"
#include "report/ReportTiles.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Shares of the whole run, for the progress bar.
constexpr double kModelShare = 0.05, kHashShare = 0.25, kStillShare = 0.10, kClipShare = 0.50;

std::int64_t StartMs(const ExportRecording& r) { return r.frontFacts.startTime * 1000; }
std::int64_t EndMs(const ExportRecording& r) { return StartMs(r) + r.frontFacts.durationMs; }

// True when the moment lies between the first recording's start and the last one's end, gaps
// between recordings included; the end is exclusive.
bool Holds(const std::vector<ExportRecording>& drive, std::int64_t ms) {
  return !drive.empty() && StartMs(drive.front()) <= ms && ms < EndMs(drive.back());
}

// Whole seconds down and up: the clip and the rows of the table start on
// a second.
std::int64_t FloorSecond(std::int64_t ms) { return (ms >= 0 ? ms : ms - 999) / 1000 * 1000; }
// Adding 999 and then flooring rounds up: 1001 becomes 2000 and 2000 stays 2000. FloorSecond steps
// negatives down first, so -1500 gives -2000, not -1000.
std::int64_t CeilSecond(std::int64_t ms) { return FloorSecond(ms + 999); }

// The moment, the span and the drives it overlaps.
bool Resolve(const ReportRequest& request, ReportSource& source, ExportMessage& error) {
  source.momentMs = request.atMs;
  if (request.eventNumber) {
    const std::vector<ListedEvent> events = ListEvents(request.source);
    const int n = *request.eventNumber;
    // Event numbers index the listed events from 0. An event without a start time cannot be
    // placed, so it is rejected like a number out of range.
    if (n < 0 || n >= static_cast<int>(events.size()) ||
        !events[static_cast<std::size_t>(n)].startTime) {
      error = {kStrReportNoSuchEvent, {std::to_string(n), std::to_string(events.size())}};
      return false;
    }
    const ListedEvent& e = events[static_cast<std::size_t>(n)];
    // The event's time is an offset into its recording, so the moment is the recording's start in
    // ms plus that offset.
    source.momentMs = e.startTime * 1000 + e.event.timeMs;
    source.event = e.event;
  }
  // Negative before and after counts become 0. Example: for a moment at 100500 ms with 20 s before
  // and 10 s after, from floors 80500 to 80000 and to ceils 110501 to 111000.
  source.fromMs = FloorSecond(source.momentMs - std::max(0, request.beforeSeconds) * 1000LL);
  // The +1 keeps a moment that falls exactly on a second inside the exclusive end: a moment at
  // 100000 with 0 s after gives 101000, not 100000.
  source.toMs = CeilSecond(source.momentMs + std::max(0, request.afterSeconds) * 1000LL + 1);
  if (!request.drives.empty()) {
    for (const auto& d : request.drives) {
      // Drives that were passed in are kept only when they overlap [fromMs, toMs); without them,
      // drives are looked up by the span in whole seconds.
      if (!d.empty() && StartMs(d.front()) < source.toMs && source.fromMs < EndMs(d.back()))
        source.drives.push_back(d);
    }
  } else if (!FindExportDrives(request.source, source.fromMs / 1000, source.toMs / 1000,
                               source.drives, error)) {
    return false;
  }
  const auto holding = std::find_if(source.drives.begin(), source.drives.end(),
                                    [&](const auto& d) { return Holds(d, source.momentMs); });
  // At least one drive must contain the moment itself; overlapping the span is not enough.
  if (holding == source.drives.end()) {
    error = {kStrExportNoDriveHolds, {FormatLocalDateTime(source.momentMs / 1000), ""}};
    return false;
  }
  source.momentDrive = static_cast<int>(holding - source.drives.begin());
  return true;
}

// Scales a step's own progress into its share of the whole.
struct Progress {
  const ReportProgress& callback;
  double done = 0;
  // With no callback nothing is ever cancelled; the fraction is clamped to 0..1 before it is
  // passed on.
  bool Report(double fraction) { return !callback || callback(std::clamp(fraction, 0.0, 1.0)); }
  bool Step(double share) {
    done += share;
    return Report(done);
  }
  // Gives a step a callback of its own that maps 0..1 onto [done, done + share]. done is captured
  // now, and the caller's Step afterwards moves past the share. The callback is held by reference,
  // so the returned function is only for use while this Progress lives.
  ReportProgress Within(double share) const {
    const double from = done;
    const ReportProgress& cb = callback;
    return [&cb, from, share](double f) { return !cb || cb(from + share * f); };
  }
};

bool HashOriginals(ReportModel& model, Progress& progress, ExportMessage& error) {
  const std::size_t n = model.recordings.size();
  for (std::size_t i = 0; i < n; ++i) {
    ReportRecording& r = model.recordings[i];
    std::uint64_t size = 0;
    bool stop = false;
    // Reports progress by file index within the hash share. `stop` records that the false came
    // from the callback, so a cancel leaves `error` empty while a read failure fills it.
    const auto cancelled = [&] {
      stop = !progress.Report(progress.done +
                              kHashShare * static_cast<double>(i) / static_cast<double>(n));
      return stop;
    };
    if (!HashFile(r.path, r.sha256, size, cancelled)) {
      if (!stop) error = {kStrExportCannotRead, {r.path}};
      return false;
    }
    r.size = size;
  }
  return progress.Step(kHashShare);
}

// The clip of the span's part in the moment's drive, with the overlay.
bool ExportSpanClip(const ReportRequest& request, const ReportSource& source,
                    const std::string& dir, Progress& progress, ReportResult& result) {
  const auto& drive = source.drives[static_cast<std::size_t>(source.momentDrive)];
  ExportRequest clip;
  clip.drive = drive;
  // The clip is cut to the part of the span inside the moment's drive, in whole seconds.
  clip.start = std::max(source.fromMs, StartMs(drive.front())) / 1000;
  clip.end = std::min(source.toMs, EndMs(drive.back())) / 1000;
  const bool rear = std::any_of(drive.begin(), drive.end(),
                                [](const ExportRecording& r) { return !r.rearPath.empty(); });
  // Both cameras in the front's frame: half the pixels of side by side.
  clip.layout = rear ? ExportLayout::kPictureInPicture : ExportLayout::kFront;
  clip.overlay = true;
  clip.outPath = dir + "/clip.mp4";
  clip.preset = request.preset;
  const ExportResult exported = ExportClip(clip, progress.Within(kClipShare));
  // Only a cancel stops the report. A failed export becomes a notice, and the report goes on
  // without the clip.
  if (exported.cancelled) return false;
  if (!exported.ok) result.notices.push_back(exported.error);
  for (const ExportMessage& n : exported.notices) result.notices.push_back(n);
  return progress.Step(kClipShare);
}

// The route figure, over map tiles when a source is set and every tile
// arrives; else the plain one, which then says the tiles are unavailable.
void DrawRoute(const ReportRequest& request, const ReportModel& model, Progress& progress,
               ReportDocument& doc, ReportResult& result) {
  // The plain figure is drawn first, so it stands whenever tiles are skipped or fail.
  doc.route = DrawRouteFigure(model);
  if (request.tileUrl.empty() || model.route.Empty()) return;
  const ReportTiles tiles(request.tileUrl);
  // The tile loader's cancel check reports the current fraction. This function returns nothing, so
  // the caller asks the callback again right after it.
  const QImage tiled = tiles.Draw(model.route, model.momentPosition, doc.route.size(),
                                  [&] { return !progress.Report(progress.done); });
  if (tiled.isNull()) {
    doc.tilesUnavailable = true;
    result.notices.push_back({kStrMapTilesUnavailable, {}});
    return;
  }
  doc.route = tiled;
  doc.tileUrl = request.tileUrl;
}

std::string NowIsoUtc(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// The manifest of the staged files, written among them.
bool WriteStagedManifest(const ReportModel& model, const StagingFolder& staging, std::string& why) {
  Manifest manifest;
  manifest.program = vantrel::ProductLine();
  manifest.created = NowIsoUtc(model.createdUtcMs);
  for (const ReportRecording& r : model.recordings)
    manifest.originals.push_back({r.path, r.size, r.sha256});
  // When hashing fails, the staging folder's path is the only reason given.
  if (!HashFolder(staging.Path(), manifest.files)) {
    why = staging.Path();
    return false;
  }
  return WriteManifest(staging.Path(), manifest, why);
}

}  // namespace

ReportResult MakeIncidentReport(const ReportRequest& request, const ReportProgress& callback) {
  ReportResult result;
  Progress progress{callback};
  ReportSource source;
  // Resolve fails before anything is created, so there is nothing to discard.
  if (!Resolve(request, source, result.error)) return result;
  // Everything is made in a staging folder and published, manifest and
  // all, only when complete; until then (and after any failure or Cancel)
  // the report folder is as it was: absent when the report would make it.
  StagingFolder staging;
  if (!staging.Open(request.outDir)) {
    result.error = {kStrExportCannotWrite, {request.outDir}};
    return result;
  }
  // Discards the staging folder and returns the result with whatever error is set; `cancelled`
  // tells the caller which case it was.
  const auto fail = [&](bool cancelled) {
    staging.Discard();
    result.cancelled = cancelled;
    return result;
  };
  ReportModel model = BuildReportModel(source);
  // Taken once here, so the manifest's creation time is the model's.
  model.createdUtcMs = QDateTime::currentMSecsSinceEpoch();
  if (!progress.Step(kModelShare)) return fail(true);
  // A failed hash that leaves the error empty was a cancel.
  if (!HashOriginals(model, progress, result.error)) return fail(result.error.Empty());
  // The stills' cancel check reports the unchanged fraction; a stop there is picked up by the Step
  // that follows.
  const std::vector<ReportStill> stills =
      GrabStills(source, [&] { return !progress.Report(progress.done); });
  if (!progress.Step(kStillShare)) return fail(true);
  // Without a clip its share is still stepped, so later fractions land in the same place.
  if (request.clip ? !ExportSpanClip(request, source, staging.Path(), progress, result)
                   : !progress.Step(kClipShare))
    return fail(true);

  ReportDocument doc;
  doc.model = &model;
  doc.stills = &stills;
  DrawRoute(request, model, progress, doc, result);
  if (!progress.Report(progress.done)) return fail(true);
  doc.curves = DrawCurvesFigure(model);
  doc.languageId = request.languageId;
  doc.paper = request.paper;
  // The disk is checked because a failed export leaves no clip.mp4 but does not stop the report.
  doc.withClip = QFile::exists(QString::fromStdString(staging.PathOf("clip.mp4")));
  std::string why;
  if (!WriteReportPdf(staging.PathOf("report.pdf"), doc, why)) {
    result.error = {kStrExportCannotWrite, {why}};
    return fail(false);
  }
  // The steps add up to 0.90; the fixed points 0.97 and 0.99 mark the PDF and the manifest as
  // written.
  if (!progress.Report(0.97)) return fail(true);
  if (!WriteStagedManifest(model, staging, why)) {
    result.error = {kStrExportCannotWrite, {why}};
    return fail(false);
  }
  // The last moment a Cancel is taken: publishing is not broken off.
  if (!progress.Report(0.99)) return fail(true);
  // Read before Publish, for the error message and the paths built below.
  const std::string out = staging.Target();
  if (!staging.Publish(&result.files)) {
    result.error = {kStrExportCannotWrite, {out}};
    return fail(false);
  }
  // Every file written, the manifest last.
  const std::string manifestPath = out + "/" + kManifestName;
  // stable_partition keeps the order Publish gave and moves only the manifest to the end.
  std::stable_partition(result.files.begin(), result.files.end(),
                        [&](const std::string& f) { return f != manifestPath; });
  result.pdfPath = out + "/report.pdf";
  // The return value is ignored because the folder is already published and a late cancel cannot
  // undo that.
  progress.Report(1.0);
  result.ok = true;
  return result;
}

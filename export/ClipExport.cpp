/*
 * ExportClip runs the whole export in order: it checks the request, plans the span, narrows the
 * layout to what the recordings hold, creates the output, runs the copy or composed writer, writes
 * the GPX track beside the video, and only then commits the output. Messages keep a string id and
 * arguments, and are filled in on demand in the user's language or in English. Also parses the
 * command line's clock and layout texts.
 */
#include "export/ClipExport.h"

#include <cstdio>
#include <filesystem>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "export/ExportRun.h"
#include "export/SpanTelemetry.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr std::uint16_t kEnglish = 0x0409;

// `text` with %1, %2, ... replaced by the arguments, in one pass (an
// argument's own '%' stays as it is).
std::string Filled(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character after '%' becomes an argument index, so '1' gives 0. At the text's end n is
    // 99, and a character below '1' wraps around to a huge size_t, so both leave the '%' as it is.
    // Example: "%2 at %1" with args {"a","b"} gives "b at a".
    const std::size_t n = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : 99;
    if (text[i] == '%' && n < args.size()) {
      out += args[n];
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// FILE.mp4 -> FILE.gpx
std::string GpxPathOf(const std::string& videoPath) {
  return std::filesystem::path(videoPath).replace_extension(".gpx").string();
}

// The layout the recordings allow: a two-camera layout without any rear
// recording falls back to the front.
ExportLayout UsableLayout(const ExportRequest& request, const ExportPlan& plan,
                          ExportResult& result) {
  // With no rear recording at all, a two-camera layout has nothing for its second picture, so it
  // drops to kFront with a notice. With only some rear recordings it is kept, and the gaps are
  // noted.
  if (UsesBothCameras(request.layout) && !plan.anyRear) {
    result.notices.push_back({kStrExportFrontOnly, {}});
    return ExportLayout::kFront;
  }
  if (UsesBothCameras(request.layout) && !plan.allRear)
    result.notices.push_back({kStrExportRearGaps, {}});
  return request.layout;
}

bool CheckRequest(const ExportRequest& request, ExportMessage& error) {
  if (request.outPath.empty()) {
    error = {kStrExportNoOutput, {}};
    return false;
  }
  // An unchanged copy has one camera's pictures and nothing drawn on them.
  if (request.copy && (UsesBothCameras(request.layout) || request.overlay)) {
    error = {kStrExportCopyOneCamera, {}};
    return false;
  }
  return true;
}

}  // namespace

ExportResult ExportClip(const ExportRequest& request, const ExportProgress& progress) {
  ExportResult result;
  ExportPlan plan;
  if (!CheckRequest(request, result.error) || !MakeExportPlan(request, plan, result.error))
    return result;
  const ExportLayout layout = UsableLayout(request, plan, result);
  // A rear-only clip needs a rear recording in every piece, so here a partial rear is an error
  // rather than a notice.
  if (layout == ExportLayout::kRear && !plan.allRear) {
    result.error = {kStrExportNoRear, {}};
    return result;
  }
  MuxOutput out;
  if (!out.Create(request.outPath, result.error)) return result;
  ExportRun run{request, plan, progress, result, out};
  const bool written = request.copy ? WriteCopiedClip(run, layout == ExportLayout::kRear)
                                    : WriteComposedClip(run, layout);
  if (!written || !out.Finish(result.error)) {
    // A cancelled run carries no error message; the caller sees `cancelled` instead.
    if (result.cancelled) result.error = {};
    return result;
  }
  const std::string gpxPath = GpxPathOf(request.outPath);
  const SpanTelemetry telemetry(plan);
  const int points =
      telemetry.WriteGpx(gpxPath, std::filesystem::path(request.outPath).stem().string());
  // A negative count means the track file could not be written. Zero means the span has no fixes:
  // no file is named, and a notice is added below.
  if (points < 0) {
    result.error = {kStrExportCannotWrite, {gpxPath}};
    return result;
  }
  if (!out.Commit(result.error)) {
    // The commit failed, so the GPX file just written is removed too, and nothing is left behind
    // from a failed export.
    if (points > 0) std::remove(gpxPath.c_str());
    return result;
  }
  if (points == 0) result.notices.push_back({kStrExportNoGpx, {}});
  result.ok = true;
  result.videoPath = request.outPath;
  result.gpxPath = points > 0 ? gpxPath : std::string();
  result.gpxPoints = points;
  if (result.skippedFrames > 0)
    result.notices.push_back({kStrExportFramesSkipped, {std::to_string(result.skippedFrames)}});
  return result;
}

std::string ExportMessage::Localized() const { return Filled(LoadLocalizedString(text), args); }

std::string ExportMessage::English() const {
  return Filled(LoadLocalizedString(text, kEnglish), args);
}

bool ParseLocalClock(const std::string& text, CalendarTime& out) {
  int y, mo, d, h, mi, s;
  char tail;
  // Exactly six fields must match. The trailing %c catches any extra characters, which would make
  // the count seven.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  return IsValidDateTime(y, mo, d, h, mi, s) && LocalDateTimeToCalendar(y, mo, d, h, mi, s, out);
}

bool ParseExportLayout(const std::string& text, ExportLayout& out) {
  static const struct {
    const char* name;
    ExportLayout layout;
  } kNames[] = {{"front", ExportLayout::kFront},
                {"rear", ExportLayout::kRear},
                {"side-by-side", ExportLayout::kSideBySide},
                {"pip", ExportLayout::kPictureInPicture}};
  for (const auto& n : kNames) {
    if (text == n.name) {
      out = n.layout;
      return true;
    }
  }
  return false;
}

#include "export/ClipExport.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/ChannelNames.h"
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

// A notice about camera `camera`.
ExportMessage CameraNotice(int text, Camera camera) {
  ExportMessage message{text, {}};
  message.nameText = ChannelNameText(camera);
  return message;
}

// The layout the recordings allow: a two-camera layout without any rear
// recording, or an every-camera one with only one camera, falls back to the
// front.
ExportLayout UsableLayout(const ExportRequest& request, const ExportPlan& plan,
                          ExportResult& result) {
  if (UsesBothCameras(request.layout) && !plan.anyRear) {
    result.notices.push_back({kStrExportFrontOnly, {}});
    return ExportLayout::kFront;
  }
  if (UsesBothCameras(request.layout) && !plan.allRear)
    result.notices.push_back({kStrExportRearGaps, {}});
  if (UsesEveryCamera(request.layout) || request.layout == ExportLayout::kEveryCamera) {
    if (plan.Cameras().size() < 2) {
      result.notices.push_back({kStrExportOneCamera, {}});
      return request.layout == ExportLayout::kEveryCamera ? request.layout : ExportLayout::kFront;
    }
    const int gaps = request.layout == ExportLayout::kEveryCamera ? kStrExportChannelLeftOut
                                                                  : kStrExportChannelGaps;
    for (Camera camera : plan.Cameras())
      if (!plan.allCamera[static_cast<int>(camera)])
        result.notices.push_back(CameraNotice(gaps, camera));
  }
  return request.layout;
}

bool CheckRequest(const ExportRequest& request, ExportMessage& error) {
  if (request.outPath.empty()) {
    error = {kStrExportNoOutput, {}};
    return false;
  }
  // One file per camera keeps each camera's pictures as they are.
  if (request.layout == ExportLayout::kEveryCamera && request.overlay) {
    error = {kStrExportEachCopies, {}};
    return false;
  }
  // An unchanged copy has one camera's pictures and nothing drawn on them.
  const bool composed = UsesBothCameras(request.layout) || UsesEveryCamera(request.layout);
  if (request.copy && (composed || request.overlay)) {
    error = {kStrExportCopyOneCamera, {}};
    return false;
  }
  return true;
}

// One video file of the export and what goes into it.
struct VideoFile {
  std::string path;
  Camera camera = Camera::kFront;
  bool everyCamera = false;  // one of the files of kEveryCamera
  MuxOutput out;
};

std::vector<std::unique_ptr<VideoFile>> VideoFilesOf(const ExportRequest& request,
                                                     const ExportPlan& plan, ExportLayout layout) {
  std::vector<std::unique_ptr<VideoFile>> files;
  if (layout != ExportLayout::kEveryCamera) {
    files.push_back(std::make_unique<VideoFile>());
    files.back()->path = request.outPath;
    files.back()->camera = CameraOfLayout(layout);
    return files;
  }
  for (Camera camera : plan.Cameras()) {
    files.push_back(std::make_unique<VideoFile>());
    files.back()->path = CameraFilePath(request.outPath, camera);
    files.back()->camera = camera;
    files.back()->everyCamera = true;
  }
  return files;
}

// Writes one file; the progress of file `index` of `count` covers its share.
bool WriteVideo(const ExportRequest& request, const ExportPlan& plan, ExportLayout layout,
                VideoFile& file, std::size_t index, std::size_t count,
                const ExportProgress& progress, ExportResult& result) {
  if (!file.out.Create(file.path, result.error)) return false;
  const ExportProgress share = [&](double fraction) {
    return !progress ||
           progress((static_cast<double>(index) + fraction) / static_cast<double>(count));
  };
  ExportRun run{request, plan, share, result, file.out};
  const bool copy = request.copy || file.everyCamera;
  const bool written =
      copy ? WriteCopiedClip(run, file.camera, file.everyCamera) : WriteComposedClip(run, layout);
  return written && file.out.Finish(result.error);
}

}  // namespace

Camera CameraOfLayout(ExportLayout layout) {
  switch (layout) {
    case ExportLayout::kRear: return Camera::kRear;
    case ExportLayout::kInterior: return Camera::kInterior;
    case ExportLayout::kSide: return Camera::kSide;
    default: return Camera::kFront;
  }
}

std::string CameraFilePath(const std::string& outPath, Camera camera) {
  std::filesystem::path path(outPath);
  const std::string extension = path.has_extension() ? path.extension().string() : ".mp4";
  return path.replace_extension().string() + "-" + CameraWord(camera) + extension;
}

ExportResult ExportClip(const ExportRequest& request, const ExportProgress& progress) {
  ExportResult result;
  ExportPlan plan;
  if (!CheckRequest(request, result.error) || !MakeExportPlan(request, plan, result.error))
    return result;
  const ExportLayout layout = UsableLayout(request, plan, result);
  const Camera camera = CameraOfLayout(layout);
  if (camera != Camera::kFront && !plan.allCamera[static_cast<int>(camera)]) {
    result.error = MissingCamera(camera);
    return result;
  }
  std::vector<std::unique_ptr<VideoFile>> files = VideoFilesOf(request, plan, layout);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!WriteVideo(request, plan, layout, *files[i], i, files.size(), progress, result)) {
      if (result.cancelled) result.error = {};
      return result;
    }
  }
  const std::string gpxPath = GpxPathOf(request.outPath);
  const SpanTelemetry telemetry(plan);
  const int points =
      telemetry.WriteGpx(gpxPath, std::filesystem::path(request.outPath).stem().string());
  if (points < 0) {
    result.error = {kStrExportCannotWrite, {gpxPath}};
    return result;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i]->out.Commit(result.error)) continue;
    // Nothing of a failed export stays: the files already in place go too.
    for (std::size_t k = 0; k < i; ++k) std::remove(files[k]->path.c_str());
    if (points > 0) std::remove(gpxPath.c_str());
    return result;
  }
  if (points == 0) result.notices.push_back({kStrExportNoGpx, {}});
  result.ok = true;
  for (const auto& file : files) result.videoPaths.push_back(file->path);
  result.videoPath = result.videoPaths.front();
  result.gpxPath = points > 0 ? gpxPath : std::string();
  result.gpxPoints = points;
  if (result.skippedFrames > 0)
    result.notices.push_back({kStrExportFramesSkipped, {std::to_string(result.skippedFrames)}});
  return result;
}
std::string ExportMessage::Localized() const {
  std::vector<std::string> all = args;
  if (nameText) all.insert(all.begin(), LoadLocalizedString(nameText));
  return Filled(LoadLocalizedString(text), all);
}

std::string ExportMessage::English() const {
  std::vector<std::string> all = args;
  if (nameText) all.insert(all.begin(), LoadLocalizedString(nameText, kEnglish));
  return Filled(LoadLocalizedString(text, kEnglish), all);
}

bool ParseLocalClock(const std::string& text, CalendarTime& out) {
  int y, mo, d, h, mi, s;
  char tail;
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
                {"interior", ExportLayout::kInterior},
                {"side", ExportLayout::kSide},
                {"side-by-side", ExportLayout::kSideBySide},
                {"pip", ExportLayout::kPictureInPicture},
                {"grid", ExportLayout::kGrid},
                {"large-strip", ExportLayout::kLargeStrip},
                {"each", ExportLayout::kEveryCamera}};
  for (const auto& n : kNames) {
    if (text == n.name) {
      out = n.layout;
      return true;
    }
  }
  return false;
}

#include "export/ExportSource.h"

#include <filesystem>
#include <system_error>

#include "app/StringIds.h"
#include "catalog/CameraNaming.h"
#include "catalog/MediaCatalog.h"
#include "export/ExportPlan.h"
#include "telemetry/TelemetryUtil.h"

namespace {

namespace fs = std::filesystem;

// The folder whose reading finds every channel of a recording: a channel's
// own folder stands for the folder above it, as on a card; any other folder
// holds every channel itself. Never the file system's root.
fs::path CardRootOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  Camera camera = Camera::kFront;
  const bool cameraFolder = CameraOfFolder(folder.filename().string(), camera);
  if (!cameraFolder || folder.parent_path() == folder.root_path()) return folder;
  return folder.parent_path();
}

std::string WithSlash(const fs::path& folder) {
  std::string s = folder.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// One recording: its card is read, and only the drive that holds the
// recording counts (`only`). A name the reading does not take is loaded on
// its own, as the only drive.
bool LoadRecording(const std::string& path, MediaCatalog& catalog, int& only) {
  const fs::path file = fs::absolute(fs::path(path)).lexically_normal();
  if (catalog.Load(WithSlash(CardRootOf(file)), "") != 0) {
    only = catalog.DriveOf(catalog.FindEntry(file.string()));
    if (only >= 0) return true;
  }
  only = -1;
  return catalog.Load(WithSlash(file.parent_path()), file.filename().string()) != 0;
}

std::vector<ExportRecording> DriveOf(const MediaCatalog& catalog, int drive) {
  std::vector<ExportRecording> recordings;
  for (int entry : catalog.DriveRecordings(drive))
    recordings.push_back(ExportRecordingOf(catalog, entry));
  return recordings;
}

bool Holds(const std::vector<ExportRecording>& drive, CalendarTime start) {
  if (drive.empty() || drive.front().frontFacts.startTime == 0) return false;
  const ExportRecording& last = drive.back();
  const std::int64_t endMs = last.frontFacts.startTime * 1000 + last.frontFacts.durationMs;
  return drive.front().frontFacts.startTime <= start && start * 1000 < endMs;
}

// "\n  FROM to TO" for every drive considered, for the message.
std::string DriveList(const std::vector<std::vector<ExportRecording>>& drives) {
  std::string s;
  for (const auto& d : drives) {
    if (d.empty() || d.front().frontFacts.startTime == 0) continue;
    const RecordingFacts& last = d.back().frontFacts;
    s += "\n  " + FormatLocalDateTime(d.front().frontFacts.startTime) + " - " +
         FormatLocalDateTime((last.startTime * 1000 + last.durationMs + 999) / 1000);
  }
  return s;
}

// Every drive the path names (a recording: its own drive only); false and
// a message when there are no recordings.
bool ReadDrives(const std::string& path, std::vector<std::vector<ExportRecording>>& drives,
                ExportMessage& error) {
  MediaCatalog catalog;
  int only = -1;
  std::error_code ec;
  const bool loaded =
      fs::is_directory(path, ec) ? catalog.Load(path, "") != 0 : LoadRecording(path, catalog, only);
  if (!loaded || catalog.Empty()) {
    error = {kStrExportNoRecordingsIn, {path}};
    return false;
  }
  for (const MediaGroup& g : catalog.Groups()) {
    if (only < 0 || g.number == only) drives.push_back(DriveOf(catalog, g.number));
  }
  return true;
}

bool Overlaps(const std::vector<ExportRecording>& drive, CalendarTime from, CalendarTime to) {
  if (drive.empty() || drive.front().frontFacts.startTime == 0) return false;
  const RecordingFacts& last = drive.back().frontFacts;
  return drive.front().frontFacts.startTime < to &&
         from * 1000 < last.startTime * 1000 + last.durationMs;
}

}  // namespace

bool FindExportDrive(const std::string& path, CalendarTime start,
                     std::vector<ExportRecording>& drive, ExportMessage& error) {
  drive.clear();
  std::vector<std::vector<ExportRecording>> considered;
  if (!ReadDrives(path, considered, error)) return false;
  for (auto& d : considered) {
    if (!Holds(d, start)) continue;
    drive = std::move(d);
    return true;
  }
  error = {kStrExportNoDriveHolds, {FormatLocalDateTime(start), DriveList(considered)}};
  return false;
}

bool FindExportDrives(const std::string& path, CalendarTime from, CalendarTime to,
                      std::vector<std::vector<ExportRecording>>& drives, ExportMessage& error) {
  drives.clear();
  std::vector<std::vector<ExportRecording>> considered;
  if (!ReadDrives(path, considered, error)) return false;
  for (auto& d : considered) {
    if (Overlaps(d, from, to)) drives.push_back(d);
  }
  if (!drives.empty()) return true;
  error = {kStrExportNoDriveHolds, {FormatLocalDateTime(from), DriveList(considered)}};
  return false;
}

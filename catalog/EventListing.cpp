#include "catalog/EventListing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalog/DriveLayout.h"
#include "catalog/DriveMoments.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/ParserChoice.h"

std::vector<std::string> RecordingsUnder(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return {path};
  std::vector<std::string> found;
  MediaCatalog::WalkFolder(path, [&found](const MediaCatalog::ScanItem& item) {
    bool gMark = false, readOnly = false;
    const std::string folder = item.root + item.subPath;
    if (!item.isDirectory && MediaCatalog::CheckScanName(folder, item.name, gMark, readOnly))
      found.push_back(folder + item.name);
  });
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<ListedEvent> ListEvents(const std::string& path) {
  // The card as the catalogue groups it: a folder, or the folder of a file
  // with that file alone.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
  MediaCatalog catalog;
  const bool folder = std::filesystem::is_directory(absolute, ec);
  std::string root = folder ? absolute.string() : absolute.parent_path().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!catalog.Load(root, folder ? std::string() : absolute.filename().string())) return {};
  // Once per moment of a drive, drive by drive: the front and the rear of a
  // minute feel the same braking.
  std::vector<ListedEvent> listed;
  DriveTelemetry telemetry(catalog);
  for (const MediaGroup& g : catalog.Groups()) {
    const DriveLayout layout = MakeDriveLayout(g.number, telemetry);
    if (layout.Empty()) continue;
    const DriveTrack track = MakeDriveTrack(layout, telemetry);
    for (const DriveMoment& m : MakeDriveMoments(layout, track, telemetry)) {
      if (m.entry < 0 || m.entry >= catalog.EntryCount()) continue;
      const MediaEntry& e = catalog.Entries()[static_cast<std::size_t>(m.entry)];
      listed.push_back({catalog.PathOf(m.entry), e.facts.startTime, m.event});
    }
  }
  return listed;
}

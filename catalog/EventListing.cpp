#include "catalog/EventListing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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
  std::vector<ListedEvent> listed;
  for (const std::string& file : RecordingsUnder(path)) {
    const ParseResult parsed = CreateParser(ChooseParser(file))->ParseFile(file);
    if (!parsed.Ok()) continue;
    const auto events = ReadDrivingEvents(file, parsed.info);
    if (!events) continue;
    for (const DrivingEvent& e : *events) listed.push_back({file, parsed.info.startTime, e});
  }
  return listed;
}

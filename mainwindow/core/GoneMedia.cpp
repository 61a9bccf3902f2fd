#include "mainwindow/core/GoneMedia.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Whether `p` may still be there: only "no such file" counts as gone; a
// folder that cannot be read (no permission, a failing card) is not known
// to be gone.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) || ec;
}

}  // namespace

GoneMedia FindGoneMedia(const std::string& recordingPath) {
  if (recordingPath.empty()) return {};
  const fs::path file(recordingPath);
  if (Exists(file)) return {};
  fs::path gone = file.parent_path();
  if (gone.empty() || Exists(gone)) return {GoneMedia::kFile, recordingPath};
  while (gone.has_relative_path() && !gone.parent_path().empty() && !Exists(gone.parent_path()))
    gone = gone.parent_path();
  return {GoneMedia::kFolder, gone.string()};
}

#include "catalog/CameraNaming.h"

namespace {

constexpr char kFrontLetter = 'F';
constexpr char kRearLetter = 'R';

// The index of the last character of the folder's name in `path`, looked
// for among the separator at `slash` and at most three characters before
// it (a doubled separator is skipped); npos for none.
std::size_t FolderLetterIndex(std::string_view path, std::size_t slash) {
  for (std::size_t k = 0; k < 4 && k <= slash; ++k) {
    if (path[slash - k] != '/') return slash - k;
  }
  return std::string_view::npos;
}

}  // namespace

char CameraLetterOfFolder(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return '\0';
  const char last = folder.back();
  return last == kFrontLetter || last == kRearLetter ? last : '\0';
}

Camera CameraOfRecording(std::string_view folder, std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const char letter = dot != std::string_view::npos && dot > 0 ? name[dot - 1] : '\0';
  if (letter == kRearLetter) return Camera::kRear;
  if (letter == kFrontLetter) return Camera::kFront;
  return CameraLetterOfFolder(folder) == kRearLetter ? Camera::kRear : Camera::kFront;
}

std::vector<std::string> RearCandidatesOf(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // No extension, or the character before the dot is a separator: there is
  // no camera letter to swap.
  if (dot == std::string::npos || dot == 0) return {};
  if (slash != std::string::npos && (dot < slash || dot == slash + 1)) return {};
  std::vector<std::string> candidates;
  std::string s = path;
  s[dot - 1] = kRearLetter;
  if (s != path) candidates.push_back(s);
  if (slash == std::string::npos) return candidates;
  const std::size_t letter = FolderLetterIndex(s, slash);
  if (letter == std::string::npos) return candidates;
  s[letter] = kRearLetter;
  if (s != path && (candidates.empty() || s != candidates.back())) candidates.push_back(s);
  return candidates;
}

/*
 * Recognises the camera's naming pattern and derives a recording's lock marks from its name and
 * its file. HasGMark applies the full pattern before it looks at the fourth character, and
 * UnlockedName and LockMarksOf both build on it.
 */
#include "catalog/LockMarks.h"

#include "platform/FileSystem.h"

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsCameraName(const std::string& name) {
  // Names shorter than eight characters are rejected before any character is indexed.
  if (name.size() < 8) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = name[i];
    if (!IsAsciiDigit(c) && !IsAsciiLetter(c) && c != '_' && c != '-') return false;
  }
  for (std::size_t i = 4; i < 8; ++i)
    if (!IsAsciiDigit(name[i])) return false;
  return true;
}

// Indexing name[3] is in range because IsCameraName has already required at least eight
// characters.
bool HasGMark(const std::string& name) { return IsCameraName(name) && name[3] == 'G'; }

std::string UnlockedName(const std::string& name) {
  if (!HasGMark(name)) return name;
  std::string unlocked = name;
  unlocked[3] = '_';
  return unlocked;
}

std::uint32_t LockMarksOf(const std::string& folder, const std::string& name) {
  std::uint32_t marks = 0;
  if (HasGMark(name)) marks |= kEntryGMark;
  // The folder is joined to the name directly, so it must end in '/'.
  if (IsReadOnlyFile(folder + name)) marks |= kEntryReadOnly;
  return marks;
}

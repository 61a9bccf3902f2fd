/*
 * Keeps each drive key with its resume position, the most recent first, and converts the list to
 * and from one "key=ms|key=ms" string. Remember calls Forget first, so a key appears only once.
 */
#include "mainwindow/core/ResumeStore.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

std::string ResumeStore::KeyOf(const std::string& firstPath, std::int64_t startClock) {
  std::string key = std::filesystem::path(firstPath).filename().string();
  // The separators of the saved form never appear in a key.
  std::replace_if(
      key.begin(), key.end(), [](char c) { return c == '=' || c == '|'; }, '_');
  // For example, "a.mp4" started at clock 1700 gives "a.mp4@1700".
  return key + "@" + std::to_string(startClock);
}

void ResumeStore::Forget(const std::string& key) {
  std::erase_if(m_drives, [&](const auto& d) { return d.first == key; });
}

void ResumeStore::Remember(const std::string& key, std::int64_t driveMs, std::int64_t lengthMs) {
  Forget(key);
  // A position within kNearEdgeMs of either end is not stored, and the old entry stays forgotten.
  // With a 60 000 ms drive, only positions from 10 000 to 50 000 ms are kept; a drive shorter than
  // 20 s keeps nothing.
  if (driveMs < kNearEdgeMs || driveMs > lengthMs - kNearEdgeMs) return;
  m_drives.insert(m_drives.begin(), {key, driveMs});
  // Past kMaxDrives, the oldest entries drop off the end.
  if (m_drives.size() > kMaxDrives) m_drives.resize(kMaxDrives);
}

std::int64_t ResumeStore::ResumeAt(const std::string& key) const {
  for (const auto& [name, ms] : m_drives)
    if (name == key) return ms;
  return kNone;
}

std::string ResumeStore::Save() const {
  std::string text;
  for (const auto& [name, ms] : m_drives) {
    if (!text.empty()) text += '|';
    text += name + "=" + std::to_string(ms);
  }
  return text;
}

void ResumeStore::Load(const std::string& text) {
  m_drives.clear();
  std::size_t at = 0;
  while (at < text.size() && m_drives.size() < kMaxDrives) {
    std::size_t end = text.find('|', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = item.rfind('=');
    // The last '=' splits the key from the value. An item with no '=' or with an empty key is
    // skipped.
    if (eq == std::string::npos || eq == 0) continue;
    std::int64_t ms = 0;
    const char* first = item.data() + eq + 1;
    const char* last = item.data() + item.size();
    const auto [ptr, ec] = std::from_chars(first, last, ms);
    // Only a whole, non-negative number is accepted, so "12x" or "-5" skips the item. Loading
    // stops once kMaxDrives items are kept.
    if (ec != std::errc() || ptr != last || ms < 0) continue;
    m_drives.emplace_back(item.substr(0, eq), ms);
  }
}

// ResumeStore: where each drive was left, kept between runs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The playing position of the drives played last, so that opening a card
// or a drive again starts where it was left. A drive is known by its first
// recording's file name and its start, so the same drive is found again on
// a card mounted elsewhere. A drive left near its start or its end starts
// from the beginning next time. The most recent kMaxDrives are kept, in
// one settings value (Save / Load). Qt-free.
class ResumeStore {
 public:
  static constexpr std::int64_t kNone = -1;
  static constexpr std::int64_t kNearEdgeMs = 10'000;
  static constexpr std::size_t kMaxDrives = 100;

  static std::string KeyOf(const std::string& firstPath, std::int64_t startClock);
  // Playback of drive `key`, `lengthMs` long, stands at `driveMs`.
  void Remember(const std::string& key, std::int64_t driveMs, std::int64_t lengthMs);
  void Forget(const std::string& key);
  // Where drive `key` resumes; kNone: from its beginning.
  std::int64_t ResumeAt(const std::string& key) const;
  // "key=ms|key=ms...", the most recent first.
  std::string Save() const;
  void Load(const std::string& text);

 private:
  std::vector<std::pair<std::string, std::int64_t>> m_drives;  // the most recent first
};

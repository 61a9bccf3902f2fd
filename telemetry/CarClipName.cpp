/*
 * Recognises clip names of the form date_time-camera.mp4 by checking separators at fixed positions
 * and reading the number fields between them. The seconds field is optional; when it is missing,
 * the seconds count as 0 and the camera word starts earlier. The fields go through FieldsToMs, and
 * the result is a wall-clock time in milliseconds with the camera word as a view into the name.
 */
#include "telemetry/CarClipName.h"

#include <optional>

#include "telemetry/LayoutSupport.h"

namespace {

// `count` digits at `at`, or empty.
std::optional<int> Number(std::string_view s, std::size_t at, std::size_t count) {
  // Fields have at most four digits here, so v cannot overflow an int.
  if (at + count > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool IsCameraWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

bool EndsWithMp4(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // Only 'm' and 'p' are compared without regard to case; the dot and '4' must match exactly.
  return ext[0] == '.' && lower(ext[1]) == 'm' && lower(ext[2]) == 'p' && ext[3] == '4';
}

}  // namespace

bool ParseCarClipName(std::string_view name, CarClipName& out) {
  // YYYY-MM-DD_HH-MM then -SS or not: the separators sit at fixed places.
  constexpr std::size_t kMinutesEnd = 16;
  // 22 is the shortest possible name: 16 characters of date and time, '-', a one-letter word and
  // ".mp4".
  if (!EndsWithMp4(name) || name.size() < kMinutesEnd + 6) return false;
  if (name[4] != '-' || name[7] != '-' || name[10] != '_' || name[13] != '-' ||
      name[kMinutesEnd] != '-')
    return false;
  const auto year = Number(name, 0, 4), month = Number(name, 5, 2), day = Number(name, 8, 2);
  const auto hour = Number(name, 11, 2), minute = Number(name, 14, 2);
  std::optional<int> second = Number(name, kMinutesEnd + 1, 2);
  std::size_t wordAt = kMinutesEnd + 1;
  // Two digits followed by '-' mean the name has seconds, and the word starts after them.
  // Otherwise the word starts right after the minutes and the seconds are 0. A word can't begin
  // with digits, so the two cases never overlap.
  if (second && name.size() > kMinutesEnd + 3 && name[kMinutesEnd + 3] == '-') wordAt += 3;
  else second = 0;
  if (!year || !month || !day || !hour || !minute) return false;
  const std::string_view word = name.substr(wordAt, name.size() - 4 - wordAt);
  if (!IsCameraWord(word)) return false;
  // FieldsToMs returns nothing for fields that form no date or time, such as month 13.
  const auto ms = FieldsToMs(*year, *month, *day, *hour, *minute, *second);
  if (!ms) return false;
  out.wallMs = *ms;
  // A view into `name`, so the name must outlive `out`.
  out.camera = word;
  return true;
}

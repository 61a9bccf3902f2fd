/*
 * Keeps a drive's layout, playing position, sorted event times, clip marks and loop ends, and
 * converts between drive milliseconds and pixel columns for a strip of a given width. Widgets pass
 * the current width into each call, so no pixel state is stored. Every position it stores is
 * clamped to [0, LengthMs()], which is why a new layout resets position, marks and loop together.
 * The text helpers format durations and clock times for the strip's labels.
 */
#include "controls/DriveTimelineModel.h"

#include <algorithm>
#include <cstdio>

#include "catalog/CatalogRows.h"

void DriveTimelineModel::SetLayout(const DriveLayout& layout) {
  m_layout = layout;
  // The precise flag is kept across layouts; only positions tied to the old drive are dropped.
  m_position = 0;
  m_events.clear();
  m_in = m_out = kNoMark;
  m_loopA = m_loopB = kNoMark;
}

void DriveTimelineModel::SetEvents(std::vector<std::int64_t> driveMs) {
  // The event searches rely on this order: the forward scan returns the nearest later target and
  // the reverse scan the nearest earlier one. Duplicates are kept.
  std::sort(driveMs.begin(), driveMs.end());
  m_events = std::move(driveMs);
}

std::vector<int> DriveTimelineModel::EventColumns(int width) const {
  std::vector<int> columns;
  for (std::int64_t ms : m_events) columns.push_back(XOf(ms, width));
  return columns;
}

namespace {
// A jump lands on the lead point; "next" must move past the lead point it
// sits on, "previous" past one it left a moment ago.
constexpr std::int64_t kNextSlackMs = 500;
constexpr std::int64_t kPreviousSlackMs = 1500;
}  // namespace

std::int64_t DriveTimelineModel::NextEventTarget(std::int64_t fromMs) const {
  for (std::int64_t ms : m_events) {
    // Example: an event at 10000 ms targets 7000; from 6500 it is skipped (7000 is not past 7000),
    // from 6400 it is returned. An event at 2000 ms targets 0.
    const std::int64_t target = std::max<std::int64_t>(ms - kEventLeadMs, 0);
    if (target > fromMs + kNextSlackMs) return target;
  }
  return kNoMark;
}

std::int64_t DriveTimelineModel::PreviousEventTarget(std::int64_t fromMs) const {
  for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
    const std::int64_t target = std::max<std::int64_t>(*it - kEventLeadMs, 0);
    // Example: target 7000 from 8000 is skipped (7000 is not below 6500) and the scan moves to an
    // earlier event; from 8600 it is returned.
    if (target < fromMs - kPreviousSlackMs) return target;
  }
  return kNoMark;
}

void DriveTimelineModel::SetInMark(std::int64_t driveMs) {
  // An in mark equal to the out mark also clears the out mark, so a stored span is never empty.
  m_in = std::clamp<std::int64_t>(driveMs, 0, m_layout.LengthMs());
  if (m_out != kNoMark && m_out <= m_in) m_out = kNoMark;
}

void DriveTimelineModel::SetOutMark(std::int64_t driveMs) {
  m_out = std::clamp<std::int64_t>(driveMs, 0, m_layout.LengthMs());
  if (m_in != kNoMark && m_in >= m_out) m_in = kNoMark;
}

void DriveTimelineModel::SetPosition(std::int64_t driveMs) {
  m_position = std::clamp<std::int64_t>(driveMs, 0, m_layout.LengthMs());
}

int DriveTimelineModel::XOf(std::int64_t driveMs, int width) const {
  const std::int64_t length = m_layout.LengthMs();
  if (length <= 0 || width <= 1) return 0;
  const std::int64_t ms = std::clamp<std::int64_t>(driveMs, 0, length);
  // Maps [0, length] onto columns [0, width - 1], rounding down: length 60000 and width 601 put
  // 30000 ms at column 300.
  return static_cast<int>(ms * (width - 1) / length);
}

std::int64_t DriveTimelineModel::MsAt(int x, int width) const {
  const std::int64_t length = m_layout.LengthMs();
  if (length <= 0 || width <= 1) return 0;
  const int column = std::clamp(x, 0, width - 1);
  // The inverse of XOf: column 300 of 601 over 60000 ms gives 30000 ms. The round trip can drift
  // by a few milliseconds when the length is not a multiple of width - 1.
  return static_cast<std::int64_t>(column) * length / (width - 1);
}

std::vector<int> DriveTimelineModel::BoundaryColumns(int width) const {
  std::vector<int> columns;
  for (std::size_t i = 1; i < m_layout.pieces.size(); ++i)
    columns.push_back(XOf(m_layout.pieces[i].startMs, width));
  return columns;
}

std::string DriveTimelineModel::DurationText(std::int64_t ms) {
  const std::int64_t total = std::max<std::int64_t>(ms, 0) / 1000;
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[32];
  if (h > 0) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  else std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60), s);
  return text;
}

std::string DriveTimelineModel::ElapsedText() const {
  std::string elapsed = DurationText(m_position);
  if (m_precise) {
    const std::int64_t ms = std::max<std::int64_t>(m_position, 0) % 1000;
    // Adding 1000 supplies leading zeros: 7 ms becomes "1007", then ".007".
    elapsed += '.' + std::to_string(1000 + ms).substr(1);
  }
  return elapsed + " / " + DurationText(m_layout.LengthMs());
}

std::string DriveTimelineModel::ClockText(std::int64_t driveMs) const {
  const std::int64_t t = m_layout.ClockAt(driveMs);
  // A clock time of 0 is taken as unknown.
  if (t == 0) return {};
  return FormatLocalTime(t, "%H:%M:%S");
}

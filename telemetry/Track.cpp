/*
 * Queries and clean-up on a Track. The index lookups binary-search a time-ordered series for the
 * entry in force at an offset. KeepPlausibleTimes drops entries outside a recording's span and
 * clears implausible clocks. Other helpers derive a start clock, a clock at any offset or a
 * typical fix step from the fixes, and RouteRuns splits positions at lost fixes.
 */
#include "telemetry/Track.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Index of the last element whose offset is <= `offsetMs`; -1 when none.
template <typename T>
int LastAtOrBefore(const std::vector<T>& items, double offsetMs) {
  // Needs items sorted by offsetMs. For offsets {0, 1000, 2000}, a query of 1500 makes upper_bound
  // stop at index 2, giving 1. A query of -5 gives 0 - 1 = -1. Among equal offsets the last one
  // wins.
  const auto it = std::upper_bound(items.begin(), items.end(), offsetMs,
                                   [](double t, const T& item) { return t < item.offsetMs; });
  return static_cast<int>(it - items.begin()) - 1;
}

// 1990-01-01 and 2100-01-01, ms since 1970: no camera's clock lies outside.
constexpr std::int64_t kEarliestClockMs = 631152000000;
constexpr std::int64_t kLatestClockMs = 4102444800000;
// How far past a recording's end its telemetry may reach (a last GPS block
// written after the last picture), and how long a recording of unknown
// length may be taken to last.
constexpr double kEndMarginMs = 60000;
constexpr double kUnknownLengthMs = 24 * 3600 * 1000.0;

// An unknown clock counts as plausible, so only a known clock outside the range is cleared.
bool PlausibleClock(const TrackClock& c) {
  return !c.Known() || (c.ms >= kEarliestClockMs && c.ms < kLatestClockMs);
}

}  // namespace

std::string TrackNoteText(const TrackNote& note) {
  switch (note.kind) {
    case TrackNote::Kind::kUnknownSubtitleForm:
      return note.file + ": subtitles in a form not known; their positions were not read";
    case TrackNote::Kind::kTrackFileUnreadable:
      return note.file + ": not a track file that can be read (FIT, GPX, NMEA or a day log)";
    case TrackNote::Kind::kTrackFileOutside:
      return note.file + ": no position within the recording (is the time offset right?)";
  }
  return note.file;
}

// With a duration of 30000 the limit is 90000, so a fix at 95000 goes. A duration of 0, negative
// or non-finite allows 24 hours. Gyro samples follow the accelerometer's accelTimed flag.
void KeepPlausibleTimes(Track& track, double durationMs) {
  const double last =
      durationMs > 0 && std::isfinite(durationMs) ? durationMs + kEndMarginMs : kUnknownLengthMs;
  const auto outside = [last](double offsetMs) {
    return !std::isfinite(offsetMs) || offsetMs < 0 || offsetMs > last;
  };
  std::erase_if(track.fixes, [&](const TrackFix& f) { return outside(f.offsetMs); });
  // Samples without timing are numbered, not timed: only their numbers' sign is checked.
  const auto outsideSample = [&](const MotionSample& s) {
    return track.accelTimed ? outside(s.offsetMs) : !std::isfinite(s.offsetMs) || s.offsetMs < 0;
  };
  std::erase_if(track.accel, outsideSample);
  std::erase_if(track.gyro, outsideSample);
  for (TrackFix& f : track.fixes)
    if (!PlausibleClock(f.time)) f.time = {};
  if (!PlausibleClock(track.start)) track.start = {};
}

bool Track::HasValidFix() const {
  return std::any_of(fixes.begin(), fixes.end(), [](const TrackFix& f) { return f.Valid(); });
}

int Track::FixIndexAt(double offsetMs) const { return LastAtOrBefore(fixes, offsetMs); }

int Track::AccelIndexAt(double offsetMs) const {
  if (!accelTimed) return -1;
  return LastAtOrBefore(accel, offsetMs);
}

int Track::SignalIndexAt(double offsetMs) const { return LastAtOrBefore(carSignals, offsetMs); }

// Takes each series' last element as its latest, which relies on time order. Starting at 0 keeps
// the result at 0 when every offset is negative.
double Track::EndMs() const {
  double end = 0;
  if (!fixes.empty()) end = std::max(end, fixes.back().offsetMs);
  if (!accel.empty()) end = std::max(end, accel.back().offsetMs);
  if (!gyro.empty()) end = std::max(end, gyro.back().offsetMs);
  if (!carSignals.empty()) end = std::max(end, carSignals.back().offsetMs);
  return end;
}

const char* CarGearWord(CarGear gear) {
  switch (gear) {
    case CarGear::kPark: return "park";
    case CarGear::kDrive: return "drive";
    case CarGear::kReverse: return "reverse";
    case CarGear::kNeutral: return "neutral";
  }
  // Reached only for a value outside the enumerators.
  return "park";
}

const char* DriverAssistWord(DriverAssist assist) {
  switch (assist) {
    case DriverAssist::kNone: return "none";
    case DriverAssist::kSelfDriving: return "self-driving";
    case DriverAssist::kAutosteer: return "autosteer";
    case DriverAssist::kCruise: return "cruise";
  }
  return "none";
}

// Uses the first fix with a known time. The bound on the offset keeps llround within int64. A fix
// timed 10:00:05 at offset 5000 gives a start of 10:00:00.
TrackClock StartOfFixes(const std::vector<TrackFix>& fixes) {
  for (const TrackFix& f : fixes)
    if (f.time.Known() && std::isfinite(f.offsetMs) && std::fabs(f.offsetMs) < 1e15)
      return f.time.Plus(-std::llround(f.offsetMs));
  return {};
}

// Relies on time order: before is the last timed fix at or before the offset, and after is the
// first timed fix past it.
TrackClock FixesClockAt(const std::vector<TrackFix>& fixes, double offsetMs) {
  const TrackFix* before = nullptr;
  const TrackFix* after = nullptr;
  for (const TrackFix& f : fixes) {
    if (!f.time.Known()) continue;
    if (f.offsetMs <= offsetMs) {
      before = &f;
    } else {
      after = &f;
      break;
    }
  }
  // Interpolation needs two clocks of one kind with rising offsets. Before at offset 1000 with
  // time T and after at 2000 with T+1200 give T+600 at 1500. Otherwise the time is moved from the
  // nearer side by the offset distance.
  if (before && after && after->offsetMs > before->offsetMs &&
      after->time.kind == before->time.kind) {
    const double share = (offsetMs - before->offsetMs) / (after->offsetMs - before->offsetMs);
    return before->time.Plus(
        std::llround(share * static_cast<double>(after->time.ms - before->time.ms)));
  }
  if (before) return before->time.Plus(std::llround(offsetMs - before->offsetMs));
  if (after) return after->time.Plus(-std::llround(after->offsetMs - offsetMs));
  return {};
}

// Five fixes from 0 to 4000 give 1000. A non-positive or non-finite step, such as all fixes at one
// offset, also falls back to 1000.
double FixStepMs(const std::vector<TrackFix>& fixes) {
  if (fixes.size() < 2) return 1000.0;
  const double step =
      (fixes.back().offsetMs - fixes.front().offsetMs) / static_cast<double>(fixes.size() - 1);
  return std::isfinite(step) && step > 0 ? step : 1000.0;
}

// m_open carries over between calls, so consecutive ranges extend one run. Fixes outside [fromMs,
// toMs) are passed over without ending it, but an invalid fix inside the range does.
void RouteRuns::Add(const std::vector<TrackFix>& fixes, double fromMs, double toMs) {
  for (const TrackFix& f : fixes) {
    if (f.offsetMs < fromMs || f.offsetMs >= toMs) continue;
    if (!f.Valid() || !std::isfinite(f.position->latitude) ||
        !std::isfinite(f.position->longitude)) {
      m_open = false;
      continue;
    }
    if (!m_open) runs.emplace_back();
    runs.back().push_back(*f.position);
    m_open = true;
  }
}

#include "telemetry/Track.h"

#include <algorithm>
#include <cmath>

namespace {

// Index of the last element whose offset is <= `offsetMs`; -1 when none.
template <typename T>
int LastAtOrBefore(const std::vector<T>& items, double offsetMs) {
  const auto it = std::upper_bound(items.begin(), items.end(), offsetMs,
                                   [](double t, const T& item) { return t < item.offsetMs; });
  return static_cast<int>(it - items.begin()) - 1;
}

}  // namespace

bool Track::HasValidFix() const {
  return std::any_of(fixes.begin(), fixes.end(), [](const TrackFix& f) { return f.Valid(); });
}

int Track::FixIndexAt(double offsetMs) const { return LastAtOrBefore(fixes, offsetMs); }

int Track::AccelIndexAt(double offsetMs) const {
  if (!accelTimed) return -1;
  return LastAtOrBefore(accel, offsetMs);
}

int Track::SignalIndexAt(double offsetMs) const { return LastAtOrBefore(carSignals, offsetMs); }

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

TrackClock StartOfFixes(const std::vector<TrackFix>& fixes) {
  for (const TrackFix& f : fixes)
    if (f.time.Known()) return f.time.Plus(-std::llround(f.offsetMs));
  return {};
}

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

double FixStepMs(const std::vector<TrackFix>& fixes) {
  if (fixes.size() < 2) return 1000.0;
  const double step =
      (fixes.back().offsetMs - fixes.front().offsetMs) / static_cast<double>(fixes.size() - 1);
  return std::isfinite(step) && step > 0 ? step : 1000.0;
}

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

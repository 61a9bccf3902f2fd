#include "catalog/DrivingEvents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "telemetry/RecordingFacts.h"
#include "telemetry/TelemetryUtil.h"

namespace {

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

std::vector<Vec> SamplesInG(const std::vector<MotionSample>& samples) {
  std::vector<Vec> g;
  g.reserve(samples.size());
  for (const MotionSample& s : samples) g.push_back({s.x, s.y, s.z});
  return g;
}

// Each axis's median: the reading at rest, gravity included, whatever the
// mounting angle; events are short against a recording, so they do not
// move it.
Vec Baseline(const std::vector<Vec>& g) {
  Vec b{};
  std::vector<double> axis(g.size());
  for (int a = 0; a < 3; ++a) {
    for (std::size_t k = 0; k < g.size(); ++k) axis[k] = g[k][a];
    const auto mid = axis.begin() + static_cast<std::ptrdiff_t>(axis.size() / 2);
    std::nth_element(axis.begin(), mid, axis.end());
    b[a] = *mid;
  }
  return b;
}

// The unit vector of "up": along the baseline when it holds gravity; a
// sensor that reports none says nothing of the mounting, so its Z axis.
Vec Vertical(const Vec& baseline, double gravityMinG) {
  const double len = Length(baseline);
  if (len >= gravityMinG) return {baseline[0] / len, baseline[1] / len, baseline[2] / len};
  return {0, 0, 1};
}

Vec Horizontal(const Vec& d, const Vec& up) {
  const double v = Dot(d, up);
  return {d[0] - v * up[0], d[1] - v * up[1], d[2] - v * up[2]};
}

// A maximal stretch of samples [first, last] above a threshold and its peak:
// the middle of the samples that reach the largest value (a sensor's steps
// are coarse, so a peak is often a flat top of several samples).
struct Run {
  std::size_t first = 0, last = 0, peakFirst = 0, peakLast = 0;
  double peakValue = 0;
  std::size_t Peak() const { return (peakFirst + peakLast) / 2; }
};

// Runs of `value` at or above `threshold`.
std::vector<Run> RunsAbove(const std::vector<double>& value, double threshold) {
  std::vector<Run> runs;
  bool open = false;
  for (std::size_t k = 0; k < value.size(); ++k) {
    if (value[k] < threshold) {
      open = false;
      continue;
    }
    if (!open) runs.push_back({k, k, k, k, value[k]});
    open = true;
    Run& r = runs.back();
    r.last = k;
    if (value[k] > r.peakValue) {
      r.peakFirst = k;
      r.peakValue = value[k];
    }
    if (value[k] == r.peakValue) r.peakLast = k;
  }
  return runs;
}

// Length of the centred running median of the horizontal vectors (each
// component on its own). Sensor noise and spikes shorter than half the
// window vanish, and unlike an average the median does not stretch a short
// jolt into a long one.
std::vector<double> FilteredLength(const std::vector<Vec>& h, std::size_t half) {
  std::vector<double> out(h.size());
  std::vector<double> window;
  for (std::size_t k = 0; k < h.size(); ++k) {
    const std::size_t from = k > half ? k - half : 0;
    const std::size_t to = std::min(h.size(), k + half + 1);
    Vec m;
    for (int a = 0; a < 3; ++a) {
      window.clear();
      for (std::size_t i = from; i < to; ++i) window.push_back(h[i][a]);
      const auto mid = window.begin() + static_cast<std::ptrdiff_t>(window.size() / 2);
      std::nth_element(window.begin(), mid, window.end());
      m[a] = *mid;
    }
    out[k] = Length(m);
  }
  return out;
}

// Speed of the valid fix nearest to `ms`, if one lies within a second. A
// time past either end of the recording's fixes reads its first or last
// one: an event at the edge of a recording still gets a speed.
std::optional<double> SpeedAt(const std::vector<TrackFix>& fixes, double ms) {
  if (fixes.empty() || !std::isfinite(ms)) return std::nullopt;
  ms = std::clamp(ms, fixes.front().offsetMs, fixes.back().offsetMs);
  auto it = std::lower_bound(fixes.begin(), fixes.end(), ms - 1000.0,
                             [](const TrackFix& f, double t) { return f.offsetMs < t; });
  std::optional<double> best;
  double bestGap = 0;
  for (; it != fixes.end() && it->offsetMs <= ms + 1000.0; ++it) {
    const double gap = std::fabs(it->offsetMs - ms);
    if (!it->Valid() || !it->speedMps || (best && gap >= bestGap)) continue;
    best = *it->speedMps;
    bestGap = gap;
  }
  return best;
}

// Where the samples lie: each at its offset, a run lasting from its first
// sample to one sample step past its last.
struct Timing {
  const std::vector<MotionSample>& samples;
  double stepMs;
  double MsOf(std::size_t k) const {
    return k < samples.size() ? samples[k].offsetMs : samples.back().offsetMs + stepMs;
  }
  double Length(const Run& r) const { return MsOf(r.last) - MsOf(r.first) + stepMs; }
};

// A time in whole ms, held within what an int64 can take whatever the
// samples said (llround of a value beyond it is undefined).
std::int64_t WholeMs(double ms) {
  constexpr double kLimit = 9.0e15;  // about 285,000 years
  if (!std::isfinite(ms)) return 0;
  return std::llround(std::clamp(ms, -kLimit, kLimit));
}

DrivingEvent MakeEvent(DrivingEventKind kind, const Run& r, const Timing& t, const Track& track,
                       const DrivingEventRules& rules) {
  DrivingEvent e;
  e.kind = kind;
  e.timeMs = WholeMs(t.MsOf(r.Peak()));
  e.peakG = r.peakValue;
  e.speedBeforeMps = SpeedAt(track.fixes, t.MsOf(r.first) - rules.speedMarginMs);
  e.speedAfterMps = SpeedAt(track.fixes, t.MsOf(r.last + 1) + rules.speedMarginMs);
  return e;
}

DrivingEventKind HarshKind(const DrivingEvent& e, const DrivingEventRules& rules) {
  if (!e.speedBeforeMps || !e.speedAfterMps) return DrivingEventKind::kHarsh;
  const double change = *e.speedAfterMps - *e.speedBeforeMps;
  if (change <= -rules.speedChangeMps) return DrivingEventKind::kBraking;
  if (change >= rules.speedChangeMps) return DrivingEventKind::kAcceleration;
  return DrivingEventKind::kCornering;
}

// Events of one kind closer than mergeMs to the previous one of that kind
// become one: the strongest of the chain.
std::vector<DrivingEvent> Merge(std::vector<DrivingEvent> events, double mergeMs) {
  std::stable_sort(events.begin(), events.end(), [](const DrivingEvent& a, const DrivingEvent& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.timeMs < b.timeMs;
  });
  std::vector<DrivingEvent> out;
  std::int64_t previousMs = 0;
  for (const DrivingEvent& e : events) {
    const bool joins = !out.empty() && out.back().kind == e.kind &&
                       static_cast<double>(e.timeMs) - static_cast<double>(previousMs) < mergeMs;
    previousMs = e.timeMs;
    if (!joins) {
      out.push_back(e);
    } else if (e.peakG > out.back().peakG) {
      out.back() = e;
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const DrivingEvent& a, const DrivingEvent& b) {
    return a.timeMs < b.timeMs;
  });
  return out;
}

}  // namespace

const char* DrivingEventKindName(DrivingEventKind kind) {
  switch (kind) {
    case DrivingEventKind::kBraking: return "braking";
    case DrivingEventKind::kAcceleration: return "acceleration";
    case DrivingEventKind::kCornering: return "cornering";
    case DrivingEventKind::kHarsh: return "harsh";
    case DrivingEventKind::kImpact: return "impact";
    case DrivingEventKind::kSaved: return "saved";
    case DrivingEventKind::kSentry: return "sentry";
  }
  return "harsh";
}

std::vector<DrivingEvent> DetectDrivingEvents(const Track& track, const DrivingEventRules& rules) {
  if (!track.accelTimed || track.accel.empty()) return {};
  const double span = track.accel.back().offsetMs - track.accel.front().offsetMs;
  // One sample alone lasts as long as a sample at 10 per second would.
  const double step =
      track.accel.size() > 1 ? span / static_cast<double>(track.accel.size() - 1) : 100.0;
  if (!(step > 0) || !std::isfinite(step)) return {};
  const Timing timing{track.accel, step};
  const std::vector<Vec> g = SamplesInG(track.accel);

  const Vec baseline = Baseline(g);
  const Vec up = Vertical(baseline, rules.gravityMinG);
  std::vector<Vec> horizontal(g.size());
  std::vector<double> total(g.size());
  for (std::size_t k = 0; k < g.size(); ++k) {
    const Vec d{g[k][0] - baseline[0], g[k][1] - baseline[1], g[k][2] - baseline[2]};
    horizontal[k] = Horizontal(d, up);
    total[k] = Length(d);
  }
  // The window's half width in samples, capped: beyond a few dozen samples
  // a wider median removes no more noise, and a file that states an absurd
  // rate must not make the filter quadratic.
  constexpr double kMaxHalfWindow = 50;
  const double halfWindow = std::round(rules.filterMs / 2 / timing.stepMs);
  const auto half = static_cast<std::size_t>(std::clamp(halfWindow, 0.0, kMaxHalfWindow));

  // A small tolerance so that a run of exactly the rule's length (4 samples
  // at 10 per second for 0.4 s) is not lost to rounding.
  constexpr double kSlackMs = 1e-6;
  std::vector<DrivingEvent> events;
  for (const Run& r : RunsAbove(FilteredLength(horizontal, half), rules.harshG)) {
    if (timing.Length(r) + kSlackMs < rules.harshHoldMs) continue;
    DrivingEvent e = MakeEvent(DrivingEventKind::kHarsh, r, timing, track, rules);
    e.kind = HarshKind(e, rules);
    events.push_back(e);
  }
  for (const Run& r : RunsAbove(total, rules.impactG)) {
    if (timing.Length(r) > rules.impactMaxMs + kSlackMs) continue;
    events.push_back(MakeEvent(DrivingEventKind::kImpact, r, timing, track, rules));
  }
  return Merge(std::move(events), rules.mergeMs);
}

std::optional<std::vector<DrivingEvent>> ReadDrivingEvents(const std::string& path,
                                                           const RecordingFacts& facts,
                                                           const DrivingEventRules& rules) {
  const Track track = ReadTelemetry(path, facts);
  if (!track.Ok()) return std::nullopt;
  return DetectDrivingEvents(track, rules);
}

std::string DrivingEventSummary(const DrivingEvent& event) {
  std::string s = "peak " + FormatFixedC(std::isfinite(event.peakG) ? event.peakG : 0.0, 2) + " G";
  if (event.speedBeforeMps && event.speedAfterMps)
    s += ", " + std::to_string(std::lround(*event.speedBeforeMps * 3.6)) + " \u2192 " +
         std::to_string(std::lround(*event.speedAfterMps * 3.6)) + " km/h";
  return s;
}

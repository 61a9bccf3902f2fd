/*
 * Synthesises G-sensor series with planted driving events and adjusts GPS speeds to match them.
 * Pulse shapes each event's acceleration and PulseShare, its normalised integral, shapes the speed
 * change, so the two agree sample by sample. A seeded Noise generator makes every series
 * repeatable, and ParsePlantedEvents turns command-line text into the events both paths use.
 */
#include "tools/recgen/PlantedEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "telemetry/CameraRecords.h"

namespace recgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Vec = std::array<double, 3>;

// 0 at both ends of [0, 1], 1 in the middle.
double Pulse(double u) {
  // Peaks at 1 at u = 0.5; outside (0, 1) an event adds nothing.
  if (u <= 0 || u >= 1) return 0;
  const double s = std::sin(kPi * u);
  return s * s;
}

// The share of Pulse's integral reached at u.
double PulseShare(double u) {
  if (u <= 0) return 0;
  if (u >= 1) return 1;
  // The integral of sin²(πu) is u/2 − sin(2πu)/(4π); divided by its total of 1/2 this gives 0.5 at
  // u = 0.5 and 1 at u = 1.
  return u - std::sin(2 * kPi * u) / (2 * kPi);
}

class Noise {
 public:
  // The seed goes through a multiplicative hash, so nearby seeds start far apart.
  explicit Noise(unsigned seed) : m_state(seed * 2654435761u + 1) {}
  double Next(double amplitude) {  // uniform in [-amplitude, amplitude)
    m_state = m_state * 1664525u + 1013904223u;
    // The top 24 bits of the unsigned, wrapping 32-bit state, scaled to [0, 1) and then to the
    // amplitude.
    return (static_cast<double>(m_state >> 8) / 16777216.0 - 0.5) * 2 * amplitude;
  }

 private:
  std::uint32_t m_state;
};

void AddEvent(Vec& g, const PlantedEvent& e, double t) {
  // A zero or negative duration gives u = −1, so the event adds nothing.
  const double u = e.durationSeconds > 0 ? (t - e.atSeconds) / e.durationSeconds : -1;
  if (e.kind == PlantedEvent::kImpact) {
    // An impact is flat: its full strength for every t in [at, at + duration).
    if (u >= 0 && u < 1) g[0] -= e.strengthG;
    return;
  }
  const double p = e.strengthG * Pulse(u);
  switch (e.kind) {
    case PlantedEvent::kBrake: g[0] -= p; break;
    case PlantedEvent::kAccelerate: g[0] += p; break;
    case PlantedEvent::kTurnLeft: g[1] += p; break;
    case PlantedEvent::kTurnRight: g[1] -= p; break;
    case PlantedEvent::kImpact: break;
  }
}

Vec Turn(const Vec& g, double pitchDeg, double rollDeg) {
  const double p = pitchDeg * kPi / 180, r = rollDeg * kPi / 180;
  // About Y (pitch), then about X (roll).
  const Vec a{g[0] * std::cos(p) + g[2] * std::sin(p), g[1],
              -g[0] * std::sin(p) + g[2] * std::cos(p)};
  return {a[0], a[1] * std::cos(r) - a[2] * std::sin(r), a[1] * std::sin(r) + a[2] * std::cos(r)};
}

}  // namespace

std::vector<MotionSample> MakePlantedSeries(const PlantedSensor& s) {
  std::vector<MotionSample> out;
  if (s.seconds <= 0 || s.rate <= 0) return out;
  // 60 s at 10 per second gives 600 samples, each time stored in milliseconds.
  const auto n = static_cast<std::size_t>(std::lround(s.seconds * s.rate));
  out.reserve(n);
  // Two generators, so the road noise stays the same sequence whatever noiseG is.
  Noise road(s.seed), extra(s.seed + 7919);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / s.rate;
    Vec g{road.Next(0.03), road.Next(0.03), 1.0 + road.Next(0.03)};
    for (const PlantedEvent& e : s.events) AddEvent(g, e, t);
    for (double& v : g) v += extra.Next(s.noiseG);
    const Vec turned = Turn(g, s.pitchDeg, s.rollDeg);
    out.push_back({t * 1000.0, turned[0], turned[1], turned[2]});
  }
  return out;
}

std::vector<MotionSample> StoredSamples(const std::vector<MotionSample>& g, int rangeG) {
  std::vector<MotionSample> out;
  out.reserve(g.size());
  // A rangeG of 0 or less means ±8 G.
  for (const MotionSample& s : g) out.push_back(StoredCameraSample(s, rangeG > 0 ? rangeG : 8));
  return out;
}

void ApplyEventSpeeds(std::vector<TrackFix>& route, int rate,
                      const std::vector<PlantedEvent>& events) {
  if (rate <= 0) return;
  std::vector<double> speed(route.size());
  // Missing speeds start at 0.
  for (std::size_t i = 0; i < route.size(); ++i) speed[i] = route[i].speedMps.value_or(0);
  for (const PlantedEvent& e : events) {
    if (e.kind != PlantedEvent::kBrake && e.kind != PlantedEvent::kAccelerate) continue;
    // A sin² pulse's area is half its duration: 0.5 G over 2 s changes speed by about 4.9 m/s,
    // none of it before the event and all of it after.
    const double change = e.strengthG * kStandardGravity * e.durationSeconds / 2;
    const double sign = e.kind == PlantedEvent::kBrake ? -1 : 1;
    for (std::size_t i = 0; i < route.size(); ++i) {
      const double u = (static_cast<double>(i) / rate - e.atSeconds) / e.durationSeconds;
      speed[i] += sign * change * PulseShare(u);
    }
  }
  for (std::size_t i = 0; i < route.size(); ++i) {
    // Speeds are clamped at 0, then stored as the camera would keep them.
    route[i].speedMps = std::max(0.0, speed[i]);
    route[i] = StoredCameraFix(route[i]);
  }
}

bool ParsePlantedEvents(const std::string& text, std::vector<PlantedEvent>& out,
                        std::string* error) {
  static const std::map<std::string, PlantedEvent::Kind> kinds = {
      {"brake", PlantedEvent::kBrake},
      {"accel", PlantedEvent::kAccelerate},
      {"left", PlantedEvent::kTurnLeft},
      {"right", PlantedEvent::kTurnRight},
      {"impact", PlantedEvent::kImpact}};
  out.clear();
  // Both "none" and the empty string give an empty list and true.
  if (text == "none") return true;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(from, comma - from);
    // A trailing comma just ends the loop, but an empty item between two commas fails.
    from = comma + 1;
    const std::size_t at = item.find('@');
    const auto kind = kinds.find(item.substr(0, at));
    PlantedEvent e;
    if (at != std::string::npos && kind != kinds.end()) {
      e.kind = kind->second;
      if (e.kind == PlantedEvent::kImpact) {
        // Impact defaults are set before sscanf, so explicit fields still override them.
        e.strengthG = 2.5;
        e.durationSeconds = 0.2;
      }
      const int fields = std::sscanf(item.c_str() + at + 1, "%lf:%lf:%lf", &e.atSeconds,
                                     &e.strengthG, &e.durationSeconds);
      // Needs at least the start time and a positive duration; "brake@3:0.4" keeps the 2 s
      // default.
      if (fields >= 1 && e.durationSeconds > 0) {
        out.push_back(e);
        continue;
      }
    }
    if (error) *error = "bad event '" + item + "' (KIND@SECONDS[:G[:DURATION]])";
    return false;
  }
  return true;
}

}  // namespace recgen

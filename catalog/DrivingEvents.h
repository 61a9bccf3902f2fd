#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/RecordingFacts.h"
#include "telemetry/Track.h"

// Driving events found in a recording's G-sensor samples and GPS speed:
// harsh braking, acceleration and cornering, and short impacts. The player's
// markers, its next/previous-event keys and `vantrel-cli events` all take
// them from DetectDrivingEvents.

// kSaved and kSentry are events a car recorded itself (CarEvents.h): a clip
// the driver saved, and one its guard mode saved while parked.
enum class DrivingEventKind {
  kBraking,
  kAcceleration,
  kCornering,
  kHarsh,
  kImpact,
  kSaved,
  kSentry
};
inline constexpr int kDrivingEventKinds = 7;

// "braking", "acceleration", "cornering", "harsh", "impact", "saved",
// "sentry".
const char* DrivingEventKindName(DrivingEventKind kind);

struct DrivingEvent {
  DrivingEventKind kind = DrivingEventKind::kHarsh;
  std::int64_t timeMs = 0;  // the event's peak, from the recording's first sample
  double peakG = 0;         // largest deviation (harsh: horizontal; impact: total)
  // GPS speed (m/s) 1 s before the event starts and 1 s after it ends;
  // empty when no valid fix with a speed lies within a second of that time.
  std::optional<double> speedBeforeMps;
  std::optional<double> speedAfterMps;
  // An event the car recorded: its reason as the car writes it
  // ("user_interaction_honk"), the car's index of the camera that saw it,
  // the city and the car's estimate of where it was. Empty otherwise.
  std::string reason = {};
  std::optional<int> camera = {};
  std::string city = {};
  std::optional<GeoPosition> position = {};
};

// The thresholds, one table. Deviations are taken from each axis's median
// over the recording, so a camera mounted at any angle reads 0 at rest; the
// median vector is gravity, and "horizontal" is the part of a deviation
// across it.
struct DrivingEventRules {
  double harshG = 0.35;                    // horizontal deviation of a harsh event ...
  double harshHoldMs = 400;                // ... held at least this long
  double filterMs = 200;                   // running median before the harsh test (noise, spikes)
  double speedMarginMs = 1000;             // speed read this long before / after the event
  double speedChangeMps = 5 * kMpsPerKmh;  // falling: braking; rising: acceleration; else cornering
  double impactG = 1.0;                    // total deviation of an impact ...
  double impactMaxMs = 300;                // ... lasting at most this long
  double mergeMs = 3000;     // events of one kind closer than this are one, at the peak
  double gravityMinG = 0.5;  // a median shorter than this says nothing of the mounting
};

// Events of one recording, in time order, from its accelerometer samples
// (g) and its fixes (m/s), each at its offset. A track without timed
// samples gives none. Without a valid fix near an event, harsh events are
// kHarsh and carry no speeds.
std::vector<DrivingEvent> DetectDrivingEvents(const Track& track,
                                              const DrivingEventRules& rules = {});

// The events of the recording at `path` whose parse gave `facts`, read with
// ReadTelemetry; empty when its telemetry cannot be read.
std::optional<std::vector<DrivingEvent>> ReadDrivingEvents(const std::string& path,
                                                           const RecordingFacts& facts,
                                                           const DrivingEventRules& rules = {});

// "peak 0.52 G, 48 → 21 km/h" (the speeds only when both are known): how
// exported routes describe an event.
std::string DrivingEventSummary(const DrivingEvent& event);

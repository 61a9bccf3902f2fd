#pragma once

// Driving events planted into a G-sensor series, with GPS speeds that agree
// with them, for the event detection tests and `vantrel-gen --events`.
// The sensor frame is X forward, Y left, Z up, +1 G on Z at rest; a tilted
// mounting turns the whole series, gravity included.

#include <array>
#include <string>
#include <vector>

#include "telemetry/Track.h"

namespace recgen {

struct PlantedEvent {
  enum Kind { kBrake, kAccelerate, kTurnLeft, kTurnRight, kImpact };
  Kind kind = kBrake;
  double atSeconds = 0;        // start of the event
  double durationSeconds = 2;  // pulses: sin^2 over this time; impact: a flat knock
  double strengthG = 0.5;      // peak (brake and impact push towards -X)
  double MiddleSeconds() const { return atSeconds + durationSeconds / 2; }
};

struct PlantedSensor {
  double seconds = 60;
  int rate = 10;  // samples per second
  std::vector<PlantedEvent> events;
  double noiseG = 0;    // extra uniform noise of this amplitude on every axis
  double pitchDeg = 0;  // mounting: nose-down turn about Y ...
  double rollDeg = 0;   // ... then about X
  unsigned seed = 1;
};

// seconds x rate readings in g, sample i at i / rate s: road noise of
// +-0.03 G, the events, the extra noise, then the mounting's turn.
std::vector<MotionSample> MakePlantedSeries(const PlantedSensor& sensor);
// The readings as the camera's three-byte records of a ±rangeG sensor hold
// them (the data track's finer form keeps them as they are).
std::vector<MotionSample> StoredSamples(const std::vector<MotionSample>& g, int rangeG);

// Makes the fixes' speeds (rate per second, fix i at i / rate s) fall across
// each planted braking and rise across each acceleration by what the pulse
// integrates to: strength x g x duration / 2; kept as the camera stores
// them (whole km/h).
void ApplyEventSpeeds(std::vector<TrackFix>& route, int rate,
                      const std::vector<PlantedEvent>& events);

// "KIND@SECONDS[:G[:DURATION]]" items separated by commas, KIND one of
// brake, accel, left, right, impact (impact: 2.5 G for 0.2 s by default;
// others 0.5 G for 2 s); "none" is the empty list. False with a reason on a
// bad item.
bool ParsePlantedEvents(const std::string& text, std::vector<PlantedEvent>& out,
                        std::string* error);

}  // namespace recgen

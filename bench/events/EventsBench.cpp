// DetectDrivingEvents over one recording held in memory: 1 and 60 minutes
// of samples at 10 and 100 per second, with a braking, a turn and an
// impact every minute.
#include <benchmark/benchmark.h>

#include "catalog/DrivingEvents.h"
#include "tools/recgen/PlantedEvents.h"
#include "tools/recgen/RecordingGenerator.h"

namespace {

// Plants three events in every minute, at its seconds 10, 30 and 50, so the 1-minute series holds
// 3 events and the 60-minute series holds 180.
Track Series(int minutes, int rate) {
  recgen::PlantedSensor sensor;
  sensor.seconds = minutes * 60.0;
  sensor.rate = rate;
  for (int m = 0; m < minutes; ++m) {
    sensor.events.push_back({recgen::PlantedEvent::kBrake, m * 60.0 + 10, 2, 0.5});
    sensor.events.push_back({recgen::PlantedEvent::kTurnLeft, m * 60.0 + 30, 2, 0.5});
    sensor.events.push_back({recgen::PlantedEvent::kImpact, m * 60.0 + 50, 0.2, 2.5});
  }
  Track track;
  track.accel = recgen::StoredSamples(recgen::MakePlantedSeries(sensor), 8);
  recgen::RouteProfile route;
  // The route gets one fix per second of the series whatever the sensor rate, so both 60-minute
  // cases carry 3600 fixes; ApplyEventSpeeds then shapes their speeds around the same planted
  // events.
  route.count = minutes * 60;
  track.fixes = recgen::MakeRoute(route);
  recgen::ApplyEventSpeeds(track.fixes, 1, sensor.events);
  return track;
}

void BM_DetectDrivingEvents(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  // Built once, before the timed loop, so only DetectDrivingEvents is measured, not the generation
  // of samples and fixes.
  const Track track = Series(minutes, rate);
  std::size_t found = 0;
  for (auto _ : state) {
    const auto events = DetectDrivingEvents(track);
    found = events.size();
    // Keeps the result observable so the optimiser cannot drop the detection as unused work.
    benchmark::DoNotOptimize(events.data());
  }
  state.counters["samples"] = static_cast<double>(track.accel.size());
  state.counters["events"] = static_cast<double>(found);
  // Items are accelerometer samples, so the reported rate is samples per second; the 60-minute,
  // 100-per-second case processes 360000 per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(track.accel.size()));
}
BENCHMARK(BM_DetectDrivingEvents)
    ->Args({1, 10})
    ->Args({1, 100})
    ->Args({60, 10})
    ->Args({60, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

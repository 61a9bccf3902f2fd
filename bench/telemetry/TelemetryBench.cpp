// Reading one recording for the screen and following its time events: the
// drive of a single recording read into its layout and track and handed to
// the presenter, whose views only record what they are given, for 1, 10
// and 60 minutes of fixes at 1 and 10 fixes a second; and ShowAt for one
// time event.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "catalog/DriveLayout.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/DriveTrack.h"
#include "catalog/MediaCatalog.h"
#include "mainwindow/core/DrivePresenter.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

// The views, counting what reaches them.
struct RecordingViews : IDriveMapView, IInstrumentView, IMotionChartView, ITimelineView {
  std::size_t points = 0;
  std::size_t routePoints = 0;
  std::size_t fixes = 0;
  std::size_t samples = 0;
  void ShowTrack(const DriveTrack& track) override { routePoints = track.points.size(); }
  void ShowPoint(int index) override {
    ++points;
    benchmark::DoNotOptimize(index);
  }
  void ShowFix(const TrackFix* fix) override {
    ++fixes;
    benchmark::DoNotOptimize(fix);
  }
  void ShowSamples(const std::vector<MotionSample>& s, std::vector<double>) override {
    samples = s.size();
  }
  void SetCursor(std::int64_t ms) override { benchmark::DoNotOptimize(ms); }
  void ShowDrive(const DriveLayout& layout, const std::vector<std::int64_t>&) override {
    benchmark::DoNotOptimize(layout.pieces.data());
  }
  void SetPosition(std::int64_t driveMs) override { benchmark::DoNotOptimize(driveMs); }
  DriveViews All() { return {this, this, this, this}; }
};

// A MOV recording with `minutes` of fixes at `rate` a second and G-sensor
// samples at 10 a second; made once and kept in the build tree.
fs::path Recording(int minutes, int rate) {
  const fs::path dir = VANTREL_BENCH_DATA;
  char name[40];
  std::snprintf(name, sizeof name, "MOV_%02d%02dF.MOV", minutes, rate);
  const fs::path path = dir / name;
  if (fs::exists(path)) return path;
  fs::create_directories(dir);
  recgen::RecordingRecipe recipe;
  recipe.container = recgen::Container::kMov;
  recipe.durationMs = static_cast<std::uint32_t>(minutes) * 60000;
  recipe.gpsRate = static_cast<std::uint8_t>(rate);
  recgen::RouteProfile route;
  route.count = minutes * 60 * rate;
  route.rate = rate;
  route.turnDegPerSecond = 0.2;
  recipe.route = recgen::MakeRoute(route);
  recipe.gsensor = recgen::MakeGSensorSeries(minutes * 60.0, 10, 8);
  std::string error;
  if (!recgen::WriteRecording(recipe, path, nullptr, &error)) {
    std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), error.c_str());
    return {};
  }
  return path;
}

struct LoadedDrive {
  RecordingViews views;
  DrivePresenter presenter;
  MediaCatalog catalog;

  bool Open(const fs::path& file) {
    presenter.SetViews(views.All());
    return !file.empty() &&
           catalog.Load(file.parent_path().string() + "/", file.filename().string()) == 1 &&
           catalog.EntryCount() == 1;
  }
  // The drive read and shown, as a drive's start does it.
  void Show() {
    DriveTelemetry telemetry(catalog);
    DriveLayout layout = MakeDriveLayout(0, telemetry);
    DriveTrack track = MakeDriveTrack(layout, telemetry);
    presenter.ShowDrive(std::move(layout), std::move(track));
  }
};

void ShowDriveBench(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  LoadedDrive d;
  if (!d.Open(Recording(minutes, rate))) {
    state.SkipWithError("no recording");
    return;
  }
  for (auto _ : state) d.Show();
  state.counters["fixes"] = static_cast<double>(d.views.routePoints);
  d.presenter.ShowAt(0);
  state.counters["gsensor_samples"] = static_cast<double>(d.views.samples);
}

// One time event: the point and fix there go to the map and the
// instruments, the chart cursor and the timeline move. Times step by 250
// ms, as the library's time events come, so most events land on a new fix.
void ShowAtBench(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  LoadedDrive d;
  if (!d.Open(Recording(minutes, rate))) {
    state.SkipWithError("no recording");
    return;
  }
  d.Show();
  const std::int64_t end = static_cast<std::int64_t>(minutes) * 60000;
  std::int64_t t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.presenter.ShowAt(t));
    t += 250;
    if (t >= end) t = 0;
  }
  state.counters["marker_moves"] =
      benchmark::Counter(static_cast<double>(d.views.points), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(ShowDriveBench)
    ->ArgNames({"minutes", "fixes_per_s"})
    ->ArgsProduct({{1, 10, 60}, {1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShowAtBench)
    ->ArgNames({"minutes", "fixes_per_s"})
    ->ArgsProduct({{1, 60}, {1, 10}})
    ->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();

// bench_report [WIDTHxHEIGHT]: makes a two-camera drive of two one-minute
// recordings once (1920x1080 by default), then times reports of the 30 s
// span around 08:30:50 (20 s before, 10 s after, across the boundary), with
// and without the clip, and prints the wall time of each step. Run with
// TZ=UTC.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "report/IncidentReport.h"
#include "tools/recgen/RecordingGenerator.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

// The steps as the report's progress passes their ends.
struct Step {
  const char* name;
  double endsAt;  // fraction of the whole
};
constexpr Step kSteps[] = {
    {"tracks + SHA-256", 0.30}, {"stills", 0.40}, {"clip", 0.90}, {"PDF + manifest", 1.01}};

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int width = 1920, height = 1080;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) return 2;
  const fs::path data = VANTREL_BENCH_DATA;
  const fs::path card = data / ("card-" + std::to_string(width) + "x" + std::to_string(height));
  if (!fs::exists(card)) {
    recgen::CardRecipe recipe;
    recipe.count = 2;
    recipe.secondsPerFile = 60;
    recipe.realVideo = true;
    recipe.width = static_cast<std::uint16_t>(width);
    recipe.height = static_cast<std::uint16_t>(height);
    recipe.rear = true;
    recipe.containers = {recgen::Container::kMov};
    std::string error;
    if (!recgen::WriteCard(recipe, card, nullptr, &error)) {
      std::fprintf(stderr, "bench_report: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("| %dx%d, two cameras, 30 s | wall s | CPU s |", width, height);
  for (const Step& s : kSteps) std::printf(" %s s |", s.name);
  std::printf("\n|---|---:|---:|---:|---:|---:|---:|\n");
  for (bool clip : {true, false}) {
    ReportRequest r;
    r.source = card.string();
    r.atMs = (1715934600LL + 50) * 1000;  // 2024-05-17 08:30:50 UTC
    r.outDir = (data / (clip ? "out-clip" : "out")).string();
    r.clip = clip;
    r.tileUrl.clear();  // the report's own work; tiles would time the network
    QElapsedTimer timer;
    double ends[std::size(kSteps)] = {};
    std::size_t step = 0;
    const std::clock_t cpuStart = std::clock();
    timer.start();
    const ReportResult result = MakeIncidentReport(r, [&](double f) {
      while (step < std::size(kSteps) && f >= kSteps[step].endsAt - 1e-9)
        ends[step++] = static_cast<double>(timer.nsecsElapsed()) / 1e9;
      return true;
    });
    const double total = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (!result.ok) {
      std::fprintf(stderr, "bench_report: %s\n", result.error.English().c_str());
      return 1;
    }
    for (; step < std::size(kSteps); ++step) ends[step] = total;
    std::printf("| %s | %.2f | %.2f |", clip ? "with clip" : "without clip", total, cpu);
    double previous = 0;
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
      std::printf(" %.2f |", ends[i] - previous);
      previous = ends[i];
    }
    std::printf("\n");
  }
  return 0;
}

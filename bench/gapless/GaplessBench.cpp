// Plays a drive of short recordings with a picture number burned into every
// picture (vantrel-gen card --frame-counter) and reads the numbers the
// screen shows from the X server, to measure how long each picture stands,
// at the recordings' boundaries and elsewhere, how far the channels drift
// apart, what the playing costs and where seeks land. Run under Xvfb
// (bench_gapless.sh).
//
//   bench_gapless CARD_DIR [--engine today|frames|group|callbacks|chain|swap]
//                 [--fps 30] [--seeks] [--watch-us 2000]
// GAPLESS_TRACE=1 also prints the pictures around each boundary.
#include <sys/resource.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/gapless/Engines.h"
#include "bench/gapless/GaplessFigures.h"
#include "bench/gapless/ScreenWatch.h"
#include "bench/gui/BenchTiming.h"

namespace fs = std::filesystem;
using namespace gapless;

namespace {

struct Options {
  std::string card;
  std::string engine = "frames";
  int fps = 30;
  bool seeks = false;
  int watchUs = 2000;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--engine" && more) o.engine = argv[++i];
    else if (a == "--fps" && more) o.fps = std::atoi(argv[++i]);
    else if (a == "--watch-us" && more) o.watchUs = std::atoi(argv[++i]);
    else if (a == "--seeks") o.seeks = true;
    else if (o.card.empty()) o.card = a;
    else return false;
  }
  return !o.card.empty() && o.fps > 0;
}

// Every channel's recordings by the letter before the extension.
DrivePaths FindDrive(const fs::path& card) {
  std::map<char, std::vector<std::string>> byLetter;
  for (const auto& e : fs::recursive_directory_iterator(card)) {
    const std::string stem = e.path().stem().string();
    if (!e.is_regular_file() || stem.size() < 2 || stem[stem.size() - 2] != '_') continue;
    byLetter[stem.back()].push_back(e.path().string());
  }
  DrivePaths drive;
  for (char letter : {'F', 'R', 'I', 'S'}) {
    auto it = byLetter.find(letter);
    if (it == byLetter.end()) continue;
    std::sort(it->second.begin(), it->second.end());
    drive.push_back(it->second);
  }
  return drive;
}

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double ResidentMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// Slots side by side (two cameras) or in a grid, each 16:9.
std::vector<QWidget*> MakePlaces(QWidget& stage, std::size_t channels) {
  const int columns = channels <= 2 ? static_cast<int>(channels) : 2;
  const int width = channels <= 2 ? 800 : 640, height = width * 9 / 16;
  std::vector<QWidget*> places;
  for (std::size_t c = 0; c < channels; ++c) {
    auto* place = new QWidget(&stage);
    place->setGeometry(static_cast<int>(c) % columns * width,
                       static_cast<int>(c) / columns * height, width, height);
    places.push_back(place);
  }
  stage.setGeometry(0, 0, columns * width,
                    (static_cast<int>(channels) + columns - 1) / columns * height);
  return places;
}

Area AreaOf(QWidget* place) {
  const QPoint at = place->mapToGlobal(QPoint(0, 0));
  return {at.x(), at.y(), place->width(), place->height()};
}

}  // namespace

int main(int argc, char** argv) {
  setenv("VANTREL_VLC_ARGS", "--aout=dummy", 0);
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bench_gapless CARD_DIR [--engine today|chain|callbacks|swap] "
                 "[--fps 30] [--seeks] [--watch-us 2000]\n");
    return 2;
  }
  QApplication app(argc, argv);
  const DrivePaths drive = FindDrive(o.card);
  auto engine = MakeEngine(o.engine, o.fps);
  if (drive.empty() || !engine) {
    std::fprintf(stderr, "no recordings or no such engine\n");
    return 2;
  }
  QWidget stage;
  stage.setWindowFlag(Qt::FramelessWindowHint);
  const std::vector<QWidget*> places = MakePlaces(stage, drive.size());
  stage.show();
  if (!QTest::qWaitForWindowExposed(&stage)) return 1;
  std::vector<Area> areas;
  for (QWidget* s : places) areas.push_back(AreaOf(s));
  ScreenWatch watch(areas, o.watchUs);
  if (!watch.Start()) {
    std::fprintf(stderr, "no X shared-memory grab\n");
    return 1;
  }
  Samples samples;
  auto sample = [&] { samples.cpu.push_back({MsSince(watch.Origin()), ProcessCpuMs()}); };
  if (!engine->Start(drive, places)) return 1;
  const std::size_t recordings = drive.front().size();
  const FrameGrid grid = GridOf(o.card, drive, o.fps);
  // Until the last picture of the drive has shown, or the time is up.
  const double limitMs = static_cast<double>(recordings) * grid.recordingMs + 15000;
  bench::WaitFor(
      [&] {
        if (samples.cpu.empty() || MsSince(watch.Origin()) - samples.cpu.back().first >= 200)
          sample();
        if (samples.residentMiB < 0 && MsSince(watch.Origin()) > grid.recordingMs * 1.5)
          samples.residentMiB = ResidentMiB();
        return LastPictureShown(watch.Readings(), grid) || MsSince(watch.Origin()) > limitMs;
      },
      static_cast<int>(limitMs) + 1000, 2000);
  bench::WaitFor([] { return false; }, 300);
  if (o.seeks) samples.seeks = RunSeeks(*engine, watch, grid);
  engine->Stop();
  watch.Stop();
  samples.watchCpuMs = watch.OwnCpuMs();
  samples.watchRounds = watch.Rounds();
  PrintFigures(o.engine, drive, grid, watch.Readings(), samples);
  return 0;
}

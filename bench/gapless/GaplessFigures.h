// What the gapless benchmark works out from the numbers read off the screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/gapless/Engines.h"
#include "bench/gapless/ScreenWatch.h"

namespace gapless {

double MsSince(Clock::time_point t0);

// Where the pictures of the drive's recordings fall: every recording of a
// channel holds `frames` pictures, numbered on from the recording before.
struct FrameGrid {
  int fps = 30;
  int frames = 0;
  double recordingMs = 0;
  int recordings = 0;
  int Last() const { return frames * recordings - 1; }
};
FrameGrid GridOf(const std::string& card, const DrivePaths& drive, int fps);

// Where one seek landed on each channel.
struct SeekResult {
  double targetMs = 0;
  int expected = 0;
  std::vector<int> landed;        // first new picture per channel (-1 none)
  std::vector<double> latencyMs;  // from the seek until it showed
};

struct Samples {
  std::vector<std::pair<double, double>> cpu;  // (ms, process CPU ms)
  double residentMiB = -1;
  double watchCpuMs = 0;
  int watchRounds = 0;
  std::vector<SeekResult> seeks;
  double seeksFromMs = -1;  // readings after this belong to the seeks
};

bool LastPictureShown(const std::vector<Reading>& readings, const FrameGrid& grid);
std::vector<SeekResult> RunSeeks(Engine& engine, ScreenWatch& watch, const FrameGrid& grid);
void PrintFigures(const std::string& engine, const DrivePaths& drive, const FrameGrid& grid,
                  const std::vector<Reading>& readings, const Samples& samples);

}  // namespace gapless

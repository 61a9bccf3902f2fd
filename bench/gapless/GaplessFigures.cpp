/*
 * Turns the numbers read off the screen into the benchmark's figures. Each channel's readings are
 * first reduced to appearances, which are the picture numbers with the time each first showed. The
 * gaps between appearances are then split into holds at recording boundaries and holds elsewhere,
 * and the channels are compared round by round for drift. The first channel's boundary times
 * decide which CPU samples count as quiet. RunSeeks drives the engine itself, so it must run after
 * playing has finished and before PrintFigures reads the collected samples.
 */
#include "bench/gapless/GaplessFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/gui/BenchTiming.h"
#include "player/ChainTimeline.h"

namespace gapless {

namespace {

// A picture and when it first showed.
struct Appearance {
  int number = -1;
  double ms = 0;
};

// Readings that repeat a number collapse into one appearance, timed at the first grab that saw it,
// so a picture held over many grab rounds counts once. Readings with no number or later than
// untilMs are dropped. A number that comes back after another one is appended again.
std::vector<Appearance> Appearances(const std::vector<Reading>& readings, int channel,
                                    double untilMs) {
  std::vector<Appearance> out;
  for (const Reading& r : readings) {
    if (r.channel != channel || r.number < 0 || r.ms > untilMs) continue;
    if (out.empty() || out.back().number != r.number) out.push_back({r.number, r.ms});
  }
  return out;
}

struct Holds {
  std::vector<double> boundary, elsewhere;
  int skipped = 0, skippedAtBoundary = 0, backwards = 0;
  std::vector<double> boundaryMs;  // when each boundary's first picture showed
};

// The first pictures include the start; they are left out.
constexpr std::size_t kSettlePictures = 5;

// A hold is the time from one appearance to the next. A step is a boundary when the two numbers
// fall in different recordings; with frames=150, 149→150 gives 0 vs 1. Pictures never seen add to
// skipped, so 10→13 adds 2. A backward step is counted but yields no hold.
Holds HoldsOf(const std::vector<Appearance>& a, const FrameGrid& grid) {
  Holds h;
  // A list no longer than kSettlePictures + 1 gives an empty Holds.
  for (std::size_t i = kSettlePictures; i + 1 < a.size(); ++i) {
    const int from = a[i].number, to = a[i + 1].number;
    const double hold = a[i + 1].ms - a[i].ms;
    if (to < from) {
      ++h.backwards;
      continue;
    }
    const bool boundary = from / grid.frames != to / grid.frames;
    (boundary ? h.boundary : h.elsewhere).push_back(hold);
    if (boundary) h.boundaryMs.push_back(a[i + 1].ms);
    h.skipped += to - from - 1;
    if (boundary) h.skippedAtBoundary += to - from - 1;
  }
  return h;
}

void PrintHolds(int channel, const Holds& h) {
  std::printf("channel %d boundary_hold_ms max=%.0f:", channel + 1,
              h.boundary.empty() ? -1.0 : *std::max_element(h.boundary.begin(), h.boundary.end()));
  for (double v : h.boundary) std::printf(" %.0f", v);
  std::printf("\nchannel %d other_hold_ms p50=%.0f p90=%.0f p99=%.0f max=%.0f pictures=%zu\n",
              channel + 1, bench::Percentile(h.elsewhere, 0.5), bench::Percentile(h.elsewhere, 0.9),
              bench::Percentile(h.elsewhere, 0.99), bench::Percentile(h.elsewhere, 1.0),
              h.elsewhere.size());
  std::printf("channel %d skipped=%d (at boundaries %d) backwards=%d\n", channel + 1, h.skipped,
              h.skippedAtBoundary, h.backwards);
}

// |channel c - channel 1| in pictures, from each round of grabs.
std::vector<double> DriftOf(const std::vector<Reading>& readings, std::size_t channels, int c,
                            double untilMs) {
  std::vector<double> drift;
  // Treats the readings as rounds of one reading per channel, laid out in channel order. A round
  // counts only when both channels read a number, and the walk stops at the first round past
  // untilMs.
  for (std::size_t i = 0; i + channels <= readings.size(); i += channels) {
    const Reading& first = readings[i];
    const Reading& other = readings[i + static_cast<std::size_t>(c)];
    if (first.ms > untilMs) break;
    if (first.number >= 0 && other.number >= 0)
      drift.push_back(std::abs(other.number - first.number));
  }
  return drift;
}

// Process CPU (less the watch's own) over the samples at least 600 ms away
// from every boundary, after the start.
double QuietCpuShare(const Samples& s, const std::vector<double>& boundaries, double watchShare) {
  // Adds up CPU and wall time over consecutive sample pairs, skipping any pair before 2000 ms and
  // any pair whose span overlaps a boundary ±600 ms. For example, 100 ms of CPU over 1000 ms of
  // wall with watchShare 0.02 gives 10 − 2 = 8 percent. The result is -1 when no pair qualifies.
  double cpu = 0, wall = 0;
  for (std::size_t i = 1; i < s.cpu.size(); ++i) {
    const double t0 = s.cpu[i - 1].first, t1 = s.cpu[i].first;
    if (t0 < 2000) continue;
    const bool near = std::any_of(boundaries.begin(), boundaries.end(),
                                  [&](double b) { return t1 > b - 600 && t0 < b + 600; });
    if (near) continue;
    cpu += s.cpu[i].second - s.cpu[i - 1].second;
    wall += t1 - t0;
  }
  return wall > 0 ? 100.0 * cpu / wall - 100.0 * watchShare : -1;
}

}  // namespace

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Probes only the first recording of the first channel and applies its length to all of them. For
// example, 5000 ms at 30 fps gives 150 frames. An empty probe leaves frames and recordings at 0.
FrameGrid GridOf(const std::string&, const DrivePaths& drive, int fps) {
  FrameGrid g;
  g.fps = fps;
  const ChainTimeline t = ProbeChain({drive.front().front()});
  if (t.Empty()) return g;
  g.recordingMs = static_cast<double>(t.Piece(0).lengthUs) / 1000.0;
  g.frames = static_cast<int>(std::lround(g.recordingMs * fps / 1000.0));
  g.recordings = static_cast<int>(drive.front().size());
  return g;
}

bool LastPictureShown(const std::vector<Reading>& readings, const FrameGrid& grid) {
  return std::any_of(readings.rbegin(), readings.rend(),
                     [&](const Reading& r) { return r.number == grid.Last(); });
}

// Readings this soon after a seek may still show a picture sent before it, so they are ignored.
constexpr double kInFlightMs = 30;

std::vector<SeekResult> RunSeeks(Engine& engine, ScreenWatch& watch, const FrameGrid& grid) {
  std::vector<SeekResult> results;
  // Just after and just before boundaries, each from elsewhere.
  std::vector<double> targets;
  // Uses at most three boundaries, taking two targets at each. With recordingMs 5000, b=1 gives
  // 5200 and 4700, expected pictures 156 and 141.
  for (int b = 1; b < grid.recordings && targets.size() < 6; ++b) {
    targets.push_back(b * grid.recordingMs + 200);
    targets.push_back(b * grid.recordingMs - 300);
  }
  for (double target : targets) {
    SeekResult r;
    r.targetMs = target;
    r.expected = static_cast<int>(std::floor(target * grid.fps / 1000.0));
    const double at = MsSince(watch.Origin());
    engine.Seek(static_cast<std::int64_t>(target));
    // A fixed wait, so each seek's readings are all in before the next seek starts.
    bench::WaitFor([] { return false; }, 1500);
    const std::vector<Reading> all = watch.Readings();
    int channelCount = 0;
    // The channel count is taken from the highest channel index seen.
    for (const Reading& rd : all) channelCount = std::max(channelCount, rd.channel + 1);
    for (int c = 0; c < channelCount; ++c) {
      int before = -1, landed = -1;
      double when = -1;
      for (const Reading& rd : all) {
        if (rd.channel != c || rd.number < 0) continue;
        if (rd.ms < at) {
          before = rd.number;
          continue;
        }
        // A picture already on its way to the screen when the seek began.
        if (rd.ms < at + kInFlightMs) continue;
        // Landed is the first number that differs from the one showing before the seek. It stays
        // -1 when the picture never changed.
        if (rd.number != before) {
          landed = rd.number;
          when = rd.ms - at;
          break;
        }
      }
      r.landed.push_back(landed);
      r.latencyMs.push_back(when);
    }
    results.push_back(r);
  }
  return results;
}

void PrintFigures(const std::string& engine, const DrivePaths& drive, const FrameGrid& grid,
                  const std::vector<Reading>& readings, const Samples& samples) {
  // When seeks ran, the figures stop at the last CPU sample, which was taken while playing, so
  // readings from the seeks stay out of holds and drift.
  const double untilMs = samples.seeks.empty() ? 1e18
                         : samples.cpu.empty() ? 1e18
                                               : samples.cpu.back().first;
  std::printf("engine=%s channels=%zu recordings=%d pictures_per_recording=%d fps=%d\n",
              engine.c_str(), drive.size(), grid.recordings, grid.frames, grid.fps);
  double loadavg[3] = {0, 0, 0};
  if (getloadavg(loadavg, 3) > 0) std::printf("load_average=%.1f\n", loadavg[0]);
  std::vector<double> boundaries;
  for (std::size_t c = 0; c < drive.size(); ++c) {
    const std::vector<Appearance> seen = Appearances(readings, static_cast<int>(c), untilMs);
    if (std::getenv("GAPLESS_TRACE")) {
      // The pictures around each boundary, for a closer look.
      for (std::size_t i = 1; i < seen.size(); ++i) {
        // Prints the four appearances before each change of recording and up to four from it on.
        if (seen[i - 1].number / grid.frames == seen[i].number / grid.frames) continue;
        std::printf("channel %zu around boundary:", c + 1);
        for (std::size_t k = i > 4 ? i - 4 : 0; k < std::min(seen.size(), i + 4); ++k)
          std::printf(" %d@%.0f", seen[k].number, seen[k].ms);
        std::printf("\n");
      }
    }
    const Holds h = HoldsOf(seen, grid);
    // Only channel 1's boundaries gate the quiet CPU share.
    if (c == 0) boundaries = h.boundaryMs;
    PrintHolds(static_cast<int>(c), h);
  }
  for (std::size_t c = 1; c < drive.size(); ++c) {
    const std::vector<double> d = DriftOf(readings, drive.size(), static_cast<int>(c), untilMs);
    std::printf("channel %zu drift_pictures p50=%.0f p90=%.0f max=%.0f samples=%zu\n", c + 1,
                bench::Percentile(d, 0.5), bench::Percentile(d, 0.9), bench::Percentile(d, 1.0),
                d.size());
  }
  const double total = samples.cpu.empty() ? 0 : samples.cpu.back().first;
  // The watch's CPU as a fraction of one core over the sampled span.
  const double watchShare = total > 0 ? samples.watchCpuMs / total : 0;
  std::printf(
      "cpu_percent_between_boundaries=%.0f (the watch's own %.0f%% taken off) "
      "resident_mib=%.0f grab_rounds=%d\n",
      QuietCpuShare(samples, boundaries, watchShare), 100.0 * watchShare, samples.residentMiB,
      samples.watchRounds);
  for (const SeekResult& s : samples.seeks) {
    std::printf("seek to %.0f ms (picture %d):", s.targetMs, s.expected);
    for (std::size_t c = 0; c < s.landed.size(); ++c)
      std::printf(" ch%zu %+d in %.0f ms", c + 1, s.landed[c] < 0 ? -999 : s.landed[c] - s.expected,
                  s.latencyMs[c]);
    std::printf("\n");
  }
}

}  // namespace gapless

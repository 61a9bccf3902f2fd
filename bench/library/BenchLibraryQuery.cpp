// vantrel-bench-library-query DB LAT,LON [RUNS]: times the library's two
// everyday questions on a library already filled (bench_library.sh fills
// it): the drives within 200 m of a place, and the statistics by day.
// Prints key=value lines: the median and the slowest of RUNS runs in ms,
// and how many drives / days they found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "library/Library.h"

namespace {

struct Timing {
  double medianMs = 0, maxMs = 0;
  std::size_t found = 0;
};

Timing Time(int runs, const std::function<std::size_t()>& query) {
  std::vector<double> ms;
  Timing t;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    t.found = query();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  t.medianMs = ms[ms.size() / 2];
  t.maxMs = ms.back();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vantrel-bench-library-query DB LAT,LON [RUNS]\n");
    return 2;
  }
  double lat = 0, lon = 0;
  if (std::sscanf(argv[2], "%lf,%lf", &lat, &lon) != 2) return 2;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
  try {
    std::unique_ptr<Library> library = OpenLibrary(argv[1]);
    LibraryQuery near;
    near.nearLat = lat, near.nearLon = lon, near.radiusM = 200;
    const Timing n = Time(runs, [&] { return library->Find(near).size(); });
    const Timing s = Time(runs, [&] { return library->Stats(StatsPeriod::kDay).size(); });
    std::printf("backend=%s\nnear_ms=%.2f\nnear_max_ms=%.2f\nnear_drives=%zu\n",
                library->Backend().Kind().c_str(), n.medianMs, n.maxMs, n.found);
    std::printf("stats_day_ms=%.2f\nstats_day_max_ms=%.2f\nstats_days=%zu\n", s.medianMs, s.maxMs,
                s.found);
  } catch (const LibraryError& e) {
    std::fprintf(stderr, "vantrel-bench-library-query: %s\n", e.what());
    return 1;
  }
  return 0;
}

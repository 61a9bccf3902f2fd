// Hostile bytes as a FIT file: decoded message by message, then as the
// track a recording takes from it. Positions stay on the globe, times and
// values finite, and no read leaves the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/FitReader.h"

namespace {

void CheckFixes(const std::vector<TrackFix>& fixes) {
  for (const TrackFix& f : fixes) {
    FuzzCheck(!f.position || (std::fabs(f.position->latitude) <= 90 &&
                              std::fabs(f.position->longitude) <= 180),
              "position off the globe");
    FuzzCheck(!f.altitudeM || std::isfinite(*f.altitudeM), "altitude not finite");
    FuzzCheck(!f.speedMps || (std::isfinite(*f.speedMps) && *f.speedMps >= 0), "bad speed");
    FuzzCheck(!f.headingDeg || (*f.headingDeg >= 0 && *f.headingDeg < 360), "bad heading");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FitData fit;
  if (!DecodeFit({data, size}, fit)) return 0;
  CheckFixes(fit.records);
  CheckFixes(fit.gpsMetadata);
  SpanningLog log;
  DecodeFitLog(std::string_view(reinterpret_cast<const char*>(data), size), log);
  log.Index();
  if (log.Empty()) return 0;
  Track t;
  t.fixes = log.Within(log.atMs.front(), log.atMs.front() + 3600000);
  CheckTrack(t);
  return 0;
}

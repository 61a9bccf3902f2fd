// Hostile text as a camera's GPS log of a day: decoded, indexed by time and
// cut into recordings' spans as a scan does. Every fix handed to a
// recording lies inside its span, in time order, on the globe.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/DailyLogSidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SpanningLog log;
  DecodeDailyLog(std::string_view(reinterpret_cast<const char*>(data), size), log);
  log.Index();
  FuzzCheck(log.fixes.size() == log.atMs.size(), "every fix indexed");
  if (log.Empty()) return 0;
  const std::int64_t first = log.atMs.front(), last = log.atMs.back();
  for (const std::int64_t from : {first, first + (last - first) / 2, last}) {
    Track t;
    t.fixes = log.Within(from, from + 60000);
    CheckTrack(t);
    for (const TrackFix& f : t.fixes)
      FuzzCheck(f.offsetMs >= 0 && f.offsetMs < 60000, "a fix outside the recording's span");
  }
  return 0;
}

// Hostile text through the NMEA and GPX sidecar parsers: every fix they
// make is placeable and lies on the time line in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/GpxSidecar.h"
#include "telemetry/NmeaSidecar.h"

namespace {

void CheckFixes(const std::vector<TrackFix>& fixes) {
  double last = -1;
  for (const TrackFix& f : fixes) {
    FuzzCheck(!f.position || (std::fabs(f.position->latitude) <= 90 &&
                              std::fabs(f.position->longitude) <= 180),
              "position out of range");
    FuzzCheck(std::isfinite(f.offsetMs) && f.offsetMs >= last, "fixes out of time order");
    last = f.offsetMs;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NmeaData nmea;
  ParseNmea(text, nmea);
  CheckFixes(nmea.fixes);
  LooksLikeNmea(text);
  GpxData gpx;
  ParseGpx(text, gpx);
  CheckFixes(gpx.fixes);
  LooksLikeGpx(text);
  return 0;
}

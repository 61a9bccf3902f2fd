/*
 * Finishes a source's fixes once they are in the model's units. Missing headings are derived from
 * the bearing to a later position, timed fixes outside a recording's span are dropped, and fixes
 * are laid on the recording's time line from their own clocks. Each step works in place and keeps
 * the fixes' order.
 */
#include "telemetry/SourceTrack.h"

#include <algorithm>
#include <cmath>

#include "telemetry/TelemetryUtil.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// Initial bearing from a to b in degrees [0, 360).
double Bearing(const GeoPosition& a, const GeoPosition& b) {
  const double phi1 = Radians(a.latitude), phi2 = Radians(b.latitude);
  const double dl = Radians(b.longitude - a.longitude);
  const double y = std::sin(dl) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dl);
  const double deg = std::atan2(y, x) * 180.0 / kPi;
  // atan2 gives (-180, 180], so negative results are shifted. From (0, 0) to (0, 1): y = sin 1°, x
  // = 0, and the bearing is 90, due east.
  return deg < 0 ? deg + 360.0 : deg;
}

}  // namespace

bool Placeable(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
         std::fabs(longitude) <= 180;
}

void FillHeadings(std::vector<TrackFix>& fixes) {
  std::optional<double> last;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    TrackFix& f = fixes[i];
    if (f.headingDeg) {
      last = f.headingDeg;
      continue;
    }
    if (!f.position) continue;
    // Positions a few centimetres apart give a bearing of noise.
    for (std::size_t j = i + 1; j < fixes.size() && j - i <= 65; ++j) {
      if (!fixes[j].position) continue;
      const double dLat = fixes[j].position->latitude - f.position->latitude;
      const double dLon = fixes[j].position->longitude - f.position->longitude;
      if (std::fabs(dLat) + std::fabs(dLon) > 1e-6) {
        last = Bearing(*f.position, *fixes[j].position);
        break;
      }
    }
    f.headingDeg = last;
  }
}

void ClipToRecording(std::vector<TrackFix>& fixes, const MediaInfo& info) {
  if (info.startTime <= 0 || info.durationMs == 0) return;
  // The recording's start is its wall clock read in the machine's zone, so
  // it compares directly with the fixes' UTC seconds.
  const CalendarTime first = info.startTime;
  // The span is rounded up to whole seconds: 60500 ms gives the window [start, start + 61).
  const CalendarTime last = first + (info.durationMs + 999) / 1000;
  std::vector<TrackFix> kept;
  for (const TrackFix& f : fixes) {
    const CalendarTime t = CalendarOf(f.time);
    if (!f.time.Known() || (t >= first && t < last)) kept.push_back(f);
  }
  fixes.swap(kept);
}

void PlaceByTime(std::vector<TrackFix>& fixes) {
  // Starting at -1000 puts a leading untimed fix at 0. For example, untimed, untimed, then timed
  // at T and at T + 500 give offsets 0, 1000, 2000 and 2500.
  double last = -1000;
  bool anchored = false;
  std::int64_t anchorMs = 0;
  double anchorOffset = 0;
  for (TrackFix& f : fixes) {
    double at = last + 1000;
    if (f.time.Known()) {
      if (!anchored) {
        anchored = true;
        anchorMs = f.time.ms;
        anchorOffset = at;
      }
      // A time behind the previous fix's is clamped to the previous offset, so offsets never
      // decrease.
      at = std::max(last, anchorOffset + static_cast<double>(f.time.ms - anchorMs));
    }
    f.offsetMs = at;
    last = at;
  }
}

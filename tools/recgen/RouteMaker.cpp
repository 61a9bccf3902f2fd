// Synthetic routes, G-sensor series and the local date-time arithmetic they need.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "telemetry/CameraRecords.h"
#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Metres per degree of latitude. The code also uses it for longitude after scaling by the cosine
// of the latitude, and applies one figure to the whole globe.
constexpr double kMetresPerDegree = 111320.0;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March so that the leap day is the last day of the shifted year. January and
  // February therefore belong to the year before, which is why y drops by one when m is 1 or 2.
  y -= m <= 2;
  // Splits time into 400-year eras of 146097 days each. The y - 399 form makes the division round
  // down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, with March as 0. (153 * month + 2) / 5 adds up month lengths in
  // the repeating 31, 30, 31, 30, 31 pattern.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y becomes 1969, era is 4, yoe is 369, doy is 306 and doe is 135080. Then 4 *
  // 146097 + 135080 = 719468, so the result is day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: it finds the era, the year of the era and the day of the March-based
// year. Day 0 comes back as 1970, 1, 1 through doe 135080, yoe 369, doy 306 and mp 10.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The correction terms remove the leap days so that dividing by 365 gives the year of the era.
  // This holds even on the last day of an era (doe 146096).
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // (m <= 2) moves January and February into the calendar year after the March-based one.
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

double Radians(double deg) { return deg * kPi / 180.0; }

// The fix as the camera stores it, `index` fixes into a series of `rate`
// per second.
TrackFix MakeFix(double lat, double lon, double speedKmh, double headingDeg, std::int32_t altitude,
                 const DateTime& t, int index, int rate) {
  TrackFix f;
  // Offset from the first fix. At rate 10, index 25 gives 2500 ms.
  f.offsetMs = index * 1000.0 / rate;
  f.position = GeoPosition{lat, lon};
  f.altitudeM = altitude;
  // A negative speed is clamped to zero before conversion.
  f.speedMps = std::max(0.0, speedKmh) * kMpsPerKmh;
  f.headingDeg = headingDeg;
  f.state = FixState::kValid;
  f.time = t.ToClock();
  return StoredCameraFix(f);
}

// Local flat-earth metres between two points; fine over a city.
void LegVector(const Waypoint& a, const Waypoint& b, double& north, double& east) {
  // East distance is scaled by the cosine of the start point's latitude because degrees of
  // longitude narrow away from the equator. At 60 degrees, one degree east is half of one degree
  // north.
  north = (b.latitude - a.latitude) * kMetresPerDegree;
  east = (b.longitude - a.longitude) * kMetresPerDegree * std::cos(Radians(a.latitude));
}

}  // namespace

// Converts to seconds and back, so overflow of seconds, minutes, hours, days and months carries
// correctly.
DateTime DateTime::Plus(std::int64_t seconds) const {
  return FromUtcSeconds(ToUtcSeconds() + seconds);
}

std::string DateTime::ToText() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

std::int64_t DateTime::ToUtcSeconds() const {
  // Treats the fields as UTC; no zone offset is applied.
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
         hour * 3600 + minute * 60 + second;
}

DateTime DateTime::FromUtcSeconds(std::int64_t s) {
  std::int64_t days = s / 86400;
  std::int64_t rest = s % 86400;
  // Division truncates toward zero, so a negative remainder borrows one day. For s = -1 this gives
  // days -1 and rest 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::vector<TrackFix> MakeRoute(const RouteProfile& p) {
  std::vector<TrackFix> route;
  // A non-positive count gives an empty route, and a rate below 1 is treated as 1.
  if (p.count <= 0) return route;
  const int rate = std::max(1, p.rate);
  route.reserve(static_cast<std::size_t>(p.count));
  double lat = p.latitude, lon = p.longitude;
  // At 36 km/h and rate 10, the step is 1 m per fix.
  const double step = p.speedKmh / 3.6 / rate;  // metres per fix
  for (int i = 0; i < p.count; ++i) {
    // Heading changes linearly with time, so a constant turn rate traces an arc.
    const double heading = p.headingDeg + p.turnDegPerSecond * i / rate;
    // Time uses integer division, so all fixes within one second share that whole second and
    // differ only in offsetMs. The position moves after each fix is stored, so fix 0 sits exactly
    // at the profile's start point.
    route.push_back(
        MakeFix(lat, lon, p.speedKmh, heading, p.altitude, p.start.Plus(i / rate), i, rate));
    lat += step * std::cos(Radians(heading)) / kMetresPerDegree;
    lon += step * std::sin(Radians(heading)) / (kMetresPerDegree * std::cos(Radians(lat)));
  }
  return route;
}

std::vector<TrackFix> MakeRouteAlong(const std::vector<Waypoint>& w, const DateTime& start,
                                     int rate, std::int32_t altitude,
                                     std::vector<std::size_t>* legOfFix) {
  std::vector<TrackFix> route;
  // legOfFix, when given, ends up with one leg index per fix. The closing fix gets the index of
  // the last waypoint.
  if (legOfFix) legOfFix->clear();
  auto note = [&](std::size_t leg) {
    if (legOfFix) legOfFix->push_back(leg);
  };
  // No waypoints gives no fixes. A single waypoint falls straight into the closing branch and
  // yields one stopped fix there.
  if (w.empty()) return route;
  rate = std::max(1, rate);
  std::size_t leg = 0;
  double along = 0;  // metres driven on the current leg
  double lastHeading = 0;
  // Each pass emits one fix and advances speed / 3.6 / rate metres. The loop only exits through
  // one of the two returns.
  for (int i = 0;; ++i) {
    const DateTime t = start.Plus(i / rate);
    if (leg + 1 >= w.size()) {
      route.push_back(
          MakeFix(w.back().latitude, w.back().longitude, 0, lastHeading, altitude, t, i, rate));
      note(w.size() - 1);
      return route;
    }
    double north, east;
    LegVector(w[leg], w[leg + 1], north, east);
    const double length = std::hypot(north, east);
    // Fraction of the current leg already covered. A zero-length leg counts as done (f = 1).
    const double f = length > 0 ? along / length : 1.0;
    // Speed changes smoothly from one waypoint's speed to the next one's.
    const double speed =
        std::max(3.0, w[leg].speedKmh + (w[leg + 1].speedKmh - w[leg].speedKmh) * std::min(1.0, f));
    // Heading is measured clockwise from north: due east gives 90 and due west gives -90.
    const double heading = std::atan2(east, north) * 180.0 / kPi;
    lastHeading = heading;
    const double lat = w[leg].latitude + (w[leg + 1].latitude - w[leg].latitude) * f;
    const double lon = w[leg].longitude + (w[leg + 1].longitude - w[leg].longitude) * f;
    route.push_back(MakeFix(lat, lon, speed, heading, altitude, t, i, rate));
    note(leg);
    along += speed / 3.6 / rate;
    // Consumes every leg the distance covers, so one step can skip short or zero-length legs. The
    // leftover metres carry into the next leg.
    while (leg + 1 < w.size()) {
      LegVector(w[leg], w[leg + 1], north, east);
      const double len = std::hypot(north, east);
      if (along < len) break;
      along -= len;
      ++leg;
    }
    // Once past the last waypoint, one more fix follows: stopped at the end point, one index
    // later, keeping the last leg's heading.
    if (leg + 1 >= w.size()) {
      route.push_back(MakeFix(w.back().latitude, w.back().longitude, 0, lastHeading, altitude,
                              start.Plus((i + 1) / rate), i + 1, rate));
      note(w.size() - 1);
      return route;
    }
  }
}

void MarkInvalid(std::vector<TrackFix>& route, std::size_t first, std::size_t count) {
  // Stops at the route's end. Marked fixes keep their position and time but get no fix state and
  // zero speed.
  for (std::size_t i = first; i < route.size() && i < first + count; ++i) {
    route[i].state = FixState::kNone;
    route[i].speedMps = 0.0;
  }
}

namespace {

// A smooth pulse over [0, 1]: 0 at both ends, 1 in the middle.
double Pulse(double u) {
  // Zero outside (0, 1). sin squared gives 0.5 at u = 0.25 and 1 at u = 0.5.
  if (u <= 0 || u >= 1) return 0;
  const double s = std::sin(kPi * u);
  return s * s;
}

}  // namespace

std::vector<MotionSample> MakeGSensorSeries(double seconds, int rate, int rangeG,
                                            const std::vector<GSensorEvent>& events,
                                            unsigned seed) {
  std::vector<MotionSample> out;
  // Non-positive length or rate gives an empty series, and a non-positive range falls back to 8.
  if (seconds <= 0 || rate <= 0) return out;
  if (rangeG <= 0) rangeG = 8;
  // The sample count is rounded: 2.5 s at 10 per second gives 25 samples.
  const std::size_t n = static_cast<std::size_t>(std::lround(seconds * rate));
  out.reserve(n);
  // The generator state comes only from the seed, so the same seed repeats the same noise.
  std::uint32_t lcg = seed * 2654435761u + 1;
  auto noise = [&lcg]() {
    lcg = lcg * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give a value in [0, 1), which is then centred on zero.
    return (static_cast<double>(lcg >> 8) / 16777216.0 - 0.5) * 0.06;  // +-0.03 G
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // At rest the series reads 1 g on z, plus independent noise on each axis.
    double x = noise(), y = noise(), z = 1.0 + noise();
    for (const GSensorEvent& e : events) {
      // u runs from 0 to 1 across the event. A zero or negative duration gives u = -1, so the
      // event adds nothing.
      const double u = e.durationSeconds > 0 ? (t - e.atSeconds) / e.durationSeconds : -1;
      const double p = Pulse(u);
      switch (e.kind) {
        case GSensorEvent::kBrake: x -= e.strengthG * p; break;
        case GSensorEvent::kAccelerate: x += e.strengthG * p; break;
        case GSensorEvent::kTurnLeft: y += e.strengthG * p; break;
        case GSensorEvent::kTurnRight: y -= e.strengthG * p; break;
        case GSensorEvent::kBump:
          // A bump rings three full sine cycles on z, fading linearly to zero at the event's end.
          if (u > 0 && u < 1) z += e.strengthG * std::sin(2 * kPi * 3 * u) * (1 - u);
          break;
      }
    }
    // Sample time in ms. The raw axes and the range go through StoredCameraSample.
    out.push_back(StoredCameraSample({t * 1000.0, x, y, z}, rangeG));
  }
  return out;
}

}  // namespace recgen

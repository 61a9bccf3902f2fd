/*
 * Geometry for place and box searches over one drive's route segments. NearestOnSegment finds a
 * segment's closest point in a flat projection around the place, BoxAround turns a radius into a
 * box in degrees, and SegmentCrossesBox clips a segment to a box with Cohen-Sutherland outcodes.
 * PassesNear and PassesThrough sort a drive's candidate segments by seq and merge consecutive
 * matches into runs, with one LibraryMoment for each run. Each moment gets a drive position and
 * coordinates, and near passes also get a distance. The recording and its offset are left for the
 * caller to fill in.
 */
#include "library/LibraryGeo.h"

#include <algorithm>
#include <cmath>

#include "catalog/DriveMoments.h"

namespace {

// Length of one degree of latitude on a sphere the size of the Earth. For example, 200 m gives 200
// × 1.01 / 111320 ≈ 0.00181° in BoxAround.
constexpr double kMetresPerDegree = 111320.0;

// The time is interpolated linearly along the segment. Fraction 0.25 from ms1 1000 to ms2 5000
// gives 1000 + round(0.25 × 4000) = 2000.
std::int64_t MsAt(const RouteSegment& s, double fraction) {
  return s.ms1 +
         static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(s.ms2 - s.ms1)));
}

// The run logic below relies on seq order: seq values that differ by one belong to segments
// sharing a vertex.
void SortAlongDrive(std::vector<RouteSegment>& segments) {
  std::sort(segments.begin(), segments.end(),
            [](const RouteSegment& a, const RouteSegment& b) { return a.seq < b.seq; });
}

// Cohen-Sutherland outcode of a position against the box.
int Outcode(double lat, double lon, const GeoBox& b) {
  // Bit 1 means south of minLat, 2 north of maxLat, 4 west of minLon and 8 east of maxLon. A code
  // of 0 means inside, with the edges counting as inside.
  return (lat < b.minLat ? 1 : 0) | (lat > b.maxLat ? 2 : 0) | (lon < b.minLon ? 4 : 0) |
         (lon > b.maxLon ? 8 : 0);
}

}  // namespace

SegmentNearest NearestOnSegment(double latitude, double longitude, const RouteSegment& s) {
  // The place becomes the origin, and longitude differences are scaled by cos(latitude) so both
  // axes measure about the same ground length.
  const double cosLat = std::cos(latitude * M_PI / 180.0);
  const double ax = (s.lon1 - longitude) * cosLat, ay = s.lat1 - latitude;
  const double bx = (s.lon2 - longitude) * cosLat, by = s.lat2 - latitude;
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  // t projects the origin onto the line through a and b, and a zero-length segment takes its
  // start. Clamping keeps the point on the segment: a place beyond the end gives t > 1, which
  // becomes 1.
  double t = length2 > 0 ? -(ax * dx + ay * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  SegmentNearest n;
  n.fraction = t;
  n.latitude = s.lat1 + t * (s.lat2 - s.lat1);
  n.longitude = s.lon1 + t * (s.lon2 - s.lon1);
  // The point is interpolated in degrees, but metres is the sphere distance, not the projected
  // one.
  n.metres = GreatCircleMetres(latitude, longitude, n.latitude, n.longitude);
  return n;
}

GeoBox BoxAround(double latitude, double longitude, double radiusM) {
  // 1 % more than the sphere needs, for the ellipsoid's longer degrees.
  const double dLat = radiusM * 1.01 / kMetresPerDegree;
  // The floor keeps the division finite at the poles, where dLon is then capped at 180. At 60°
  // latitude, cos is 0.5 and dLon is twice dLat.
  const double cosLat = std::max(std::cos(latitude * M_PI / 180.0), 1e-6);
  const double dLon = std::min(180.0, dLat / cosLat);
  return {latitude - dLat, longitude - dLon, latitude + dLat, longitude + dLon};
}

bool SegmentCrossesBox(const RouteSegment& s, const GeoBox& box) {
  // The clipping works on local copies; the segment itself is left unchanged.
  double lat1 = s.lat1, lon1 = s.lon1, lat2 = s.lat2, lon2 = s.lon2;
  int c1 = Outcode(lat1, lon1, box), c2 = Outcode(lat2, lon2, box);
  for (int step = 0; step < 8; ++step) {
    // If both ends are inside, some point lies in the box. If both ends share an outside bit, the
    // whole segment lies beyond that edge.
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    const int out = c1 ? c1 : c2;
    double lat = 0, lon = 0;
    // The chosen bit is not set on the other end, so the ends differ in that coordinate and the
    // divisor is never zero.
    if (out & 1) lat = box.minLat, lon = lon1 + (lon2 - lon1) * (lat - lat1) / (lat2 - lat1);
    else if (out & 2) lat = box.maxLat, lon = lon1 + (lon2 - lon1) * (lat - lat1) / (lat2 - lat1);
    else if (out & 4) lon = box.minLon, lat = lat1 + (lat2 - lat1) * (lon - lon1) / (lon2 - lon1);
    else lon = box.maxLon, lat = lat1 + (lat2 - lat1) * (lon - lon1) / (lon2 - lon1);
    // Only the end that was outside moves onto the edge line, and its code is then recomputed.
    if (out == c1) lat1 = lat, lon1 = lon, c1 = Outcode(lat1, lon1, box);
    else lat2 = lat, lon2 = lon, c2 = Outcode(lat2, lon2, box);
  }
  return (c1 | c2) == 0;
}

std::vector<LibraryMoment> PassesNear(std::vector<RouteSegment> segments, double latitude,
                                      double longitude, double radiusM) {
  SortAlongDrive(segments);
  std::vector<LibraryMoment> passes;
  // With -2, no seq of 0 or more can count as the successor of a previous segment.
  int lastSeq = -2;
  for (const RouteSegment& s : segments) {
    const SegmentNearest n = NearestOnSegment(latitude, longitude, s);
    if (n.metres > radiusM) continue;
    // The run goes on only if the route stayed within reach through the
    // vertex the two segments share (an out-and-back turning beyond the
    // place leaves it and comes back: two passes).
    const bool joins = s.seq == lastSeq + 1 && !passes.empty() &&
                       GreatCircleMetres(latitude, longitude, s.lat1, s.lon1) <= radiusM;
    lastSeq = s.seq;
    // Within a run, a later segment replaces the moment only if it is strictly closer. For
    // example, seq 3, 4 and 5 at 150, 80 and 120 m give one pass at 80 m.
    if (joins && n.metres >= passes.back().distanceM.value_or(0)) continue;
    LibraryMoment m;
    m.kind = "near";
    m.driveMs = MsAt(s, n.fraction);
    m.latitude = n.latitude;
    m.longitude = n.longitude;
    m.distanceM = n.metres;
    if (joins) passes.back() = m;
    else passes.push_back(m);
  }
  return passes;
}

std::vector<LibraryMoment> PassesThrough(std::vector<RouteSegment> segments, const GeoBox& box) {
  SortAlongDrive(segments);
  std::vector<LibraryMoment> passes;
  int lastSeq = -2;
  for (const RouteSegment& s : segments) {
    if (!SegmentCrossesBox(s, box)) continue;
    const bool startInside = Outcode(s.lat1, s.lon1, box) == 0;
    // A segment that starts outside the box begins a new pass even when the one before it matched,
    // so leaving and re-entering counts twice.
    const bool joins = s.seq == lastSeq + 1 && startInside;
    lastSeq = s.seq;
    if (joins) continue;
    LibraryMoment m;
    m.kind = "near";
    // The moment is placed at a vertex, not at the clipped crossing: the start when it lies
    // inside, otherwise the segment's end.
    m.driveMs = startInside ? s.ms1 : s.ms2;
    m.latitude = startInside ? s.lat1 : s.lat2;
    m.longitude = startInside ? s.lon1 : s.lon2;
    passes.push_back(m);
  }
  return passes;
}

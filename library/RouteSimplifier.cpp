/*
 * Splits a route into runs at each point marked gapBefore and thins each run with Douglas-Peucker,
 * appending the kept points to one output in route order. SimplifyRun projects a run onto a flat
 * plane around its first point. MarkKept then picks the points to keep, using a stack of spans,
 * and OffLine measures each candidate's distance to the chord of its span.
 */
#include "library/RouteSimplifier.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr double kMetresPerDegree = 111320.0;  // along a meridian, mean sphere

struct Flat {
  double x = 0, y = 0;  // metres east and north of the run's first vertex
};

// Metres from p to the segment a-b.
double OffLine(const Flat& p, const Flat& a, const Flat& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // t is where p projects onto a-b, clamped to the segment; a zero-length segment measures from a.
  // Example: a (0,0), b (10,0), p (15,3) gives t 1.5, clamped to 1, so the distance is hypot(5,3),
  // about 5.83 m.
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Marks the vertices of [first, last] to keep; an explicit stack, so a
// long run cannot overflow the call stack.
void MarkKept(const std::vector<Flat>& flat, std::size_t first, std::size_t last, double tolerance,
              std::vector<bool>& keep) {
  std::vector<std::pair<std::size_t, std::size_t>> spans{{first, last}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    // Starting below zero drops a span with no inner point, since worst stays -1; with ties, the
    // first farthest point wins because the comparison is strict.
    double worst = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const double d = OffLine(flat[i], flat[a], flat[b]);
      if (d > worst) worst = d, at = i;
    }
    if (worst <= tolerance) continue;
    keep[at] = true;
    spans.push_back({a, at});
    spans.push_back({at, b});
  }
}

void SimplifyRun(const std::vector<RoutePoint>& route, std::size_t first, std::size_t end,
                 double tolerance, std::vector<RoutePoint>& out) {
  const RoutePoint& origin = route[first];
  // One cosine, taken at the first point's latitude, shrinks east-west degrees for the whole run.
  const double cosLat = std::cos(origin.latitude * M_PI / 180.0);
  std::vector<Flat> flat;
  flat.reserve(end - first);
  for (std::size_t i = first; i < end; ++i)
    flat.push_back({(route[i].longitude - origin.longitude) * kMetresPerDegree * cosLat,
                    (route[i].latitude - origin.latitude) * kMetresPerDegree});
  std::vector<bool> keep(flat.size(), false);
  // A run of one point has the same front and back, so it yields that point once; only runs of
  // three or more have inner points to test.
  keep.front() = keep.back() = true;
  if (flat.size() > 2) MarkKept(flat, 0, flat.size() - 1, tolerance, keep);
  for (std::size_t i = 0; i < flat.size(); ++i)
    if (keep[i]) out.push_back(route[first + i]);
}

}  // namespace

std::vector<RoutePoint> SimplifyRoute(const std::vector<RoutePoint>& route, double toleranceM) {
  std::vector<RoutePoint> out;
  std::size_t first = 0;
  // i runs one past the end so the last run is flushed, and an empty route gives an empty result.
  // route[0].gapBefore is never read. Each run keeps its first point together with its gapBefore,
  // so gaps survive in the output.
  for (std::size_t i = 1; i <= route.size(); ++i) {
    if (i < route.size() && !route[i].gapBefore) continue;
    if (first < i) SimplifyRun(route, first, i, toleranceM, out);
    first = i;
  }
  return out;
}

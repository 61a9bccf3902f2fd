#pragma once

#include <vector>

#include "library/LibraryTypes.h"

// Where a place lies on a segment of a route.
struct SegmentNearest {
  double fraction = 0;  // 0 at the segment's start, 1 at its end
  double latitude = 0, longitude = 0;
  double metres = 0;  // great-circle distance from the place
};

// The nearest point of `segment` to a place: found in a flat projection
// around the place, measured on the sphere.
SegmentNearest NearestOnSegment(double latitude, double longitude, const RouteSegment& segment);

// A box in degrees that holds every place within `radiusM` of a position
// (wider in longitude towards the poles).
GeoBox BoxAround(double latitude, double longitude, double radiusM);

// The segment has a point inside the box.
bool SegmentCrossesBox(const RouteSegment& segment, const GeoBox& box);

// The passes of one drive by a place: runs of consecutive segments within
// `radiusM`, one moment per run at its nearest point. `segments` are the
// drive's candidates in any order.
std::vector<LibraryMoment> PassesNear(std::vector<RouteSegment> segments, double latitude,
                                      double longitude, double radiusM);

// The same for a box: one moment per run of segments crossing it, where
// the run enters.
std::vector<LibraryMoment> PassesThrough(std::vector<RouteSegment> segments, const GeoBox& box);

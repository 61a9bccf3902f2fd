#pragma once

#include <vector>

#include "library/LibraryTypes.h"

// Douglas-Peucker on a drive's route: keeps the vertices that lie more
// than `toleranceM` metres off the line through the ones kept around them,
// so a route for drawing and searching shrinks to its bends. Each run
// between gaps is simplified on its own and keeps both its ends, so no gap
// is bridged; distances are taken in a local flat projection, which is
// exact enough at a few metres.
std::vector<RoutePoint> SimplifyRoute(const std::vector<RoutePoint>& route,
                                      double toleranceM = 5.0);

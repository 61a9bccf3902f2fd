#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalog/KmlWriter.h"
#include "telemetry/Track.h"

// One track point of a GPX document, in the model's units; what a source
// does not give is left out of the document.
struct GpxPoint {
  double latitude = 0;   // decimal degrees
  double longitude = 0;  // decimal degrees
  std::optional<double> elevationM;
  std::optional<std::int64_t> utcMs;  // written as UTC
  std::optional<double> speedMps;
  std::optional<double> courseDeg;
};

// A waypoint of a GPX document: a place of note on the route.
struct GpxWaypoint {
  double latitude = 0;   // decimal degrees
  double longitude = 0;  // decimal degrees
  std::optional<double> elevationM;
  std::optional<std::int64_t> utcMs;  // written as UTC
  std::string name;
  std::string description;
  std::string type;
};

// The track point of a fix: false for a fix that is not valid (no good
// state or no position). Its time is the fix's own, in UTC (a camera's
// wall clock read in the machine's zone).
bool GpxPointOfFix(const TrackFix& fix, GpxPoint& point);

// Writes one route as a GPX 1.1 document: waypoints, then one track, one
// segment, a point per fix with elevation, time, and speed (m/s) and
// course in the Garmin track point extension. Positions have 7 decimals,
// elevations 0.1 m, speeds 1 mm/s, courses 0.1 degree and times the
// milliseconds where they are not whole seconds: what the sources give.
// Same file handling and results as CKmlWriter.
class GpxWriter {
 public:
  int Open(const std::string& path);
  int WriteHeader(const std::string& name, const std::string& description);
  // GPX puts waypoints before the track: 0 once a point, a segment break
  // or the footer has been written.
  int WriteWaypoint(const GpxWaypoint& waypoint);
  int WritePoint(const GpxPoint& point);
  // Ends the track segment and starts another (a span without a fix).
  int WriteSegmentBreak();
  int WriteFooter();

 private:
  void StartTrack();

  ReplacingFile m_file;
  bool m_trackStarted = false;
};

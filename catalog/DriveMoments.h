#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/DriveLayout.h"
#include "catalog/DriveTrack.h"
#include "catalog/DrivingEvents.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/Track.h"

class DriveTelemetry;

// A driving event of a drive, once per moment: the front and the rear
// camera of one minute both feel a braking, and a list of a drive's events
// shows it once. Found by the first-channel recording's sensor; a rear's
// event joins it when it is of the same kind and within the merge window,
// else it is a moment of its own (a front without a G-sensor).
struct DriveMoment {
  DrivingEvent event;        // the strongest reading of the moment; timeMs into `entry`
  int piece = -1;            // the layout's piece the moment lies in
  int entry = -1;            // the first-channel recording of that piece
  std::int64_t driveMs = 0;  // the peak on the drive's line
  TrackClock clock;          // the peak's time (kNone when the recording has none)
  int point = -1;            // the drive track's point nearest to it; -1 none
  // The recordings that hold the moment: the piece's recording and the
  // other camera's recording of the same minute.
  std::vector<int> recordings;
};

// The clock at the start of catalogue entry `entry` whose track is
// `track`: the track's own start where it knows one (UTC where the source
// says it), else the container's start as the camera's wall clock.
TrackClock RecordingStartClock(const RecordingFacts& facts, const Track& track);

// The moments of `layout` (a drive of `telemetry`'s catalogue) whose route
// is `track`, in drive order.
std::vector<DriveMoment> MakeDriveMoments(const DriveLayout& layout, const DriveTrack& track,
                                          DriveTelemetry& telemetry);

// What a drive adds up to, for a summary line.
struct DriveFigures {
  TrackClock start;             // kNone when no recording names its start
  std::int64_t durationMs = 0;  // the layout's length
  double distanceM = 0;         // along the joined fixes (a gap adds nothing)
  // Both from one source: the fixes' speed field where they give one (the
  // mean over the time the route was joined), else the positions (the top
  // stretch's speed; distance over the joined time), so mean <= max.
  std::optional<double> maxSpeedMps;
  std::optional<double> meanSpeedMps;
  std::array<int, kDrivingEventKinds> eventCounts{};  // per DrivingEventKind
};

DriveFigures SummarizeDrive(const DriveLayout& layout, const DriveTrack& track,
                            const std::vector<DriveMoment>& moments, const TrackClock& start);

// Metres between two positions on the WGS-84 mean sphere.
double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2);

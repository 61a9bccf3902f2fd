#pragma once

#include <cstdint>
#include <vector>

#include "catalog/DriveLayout.h"
#include "catalog/DrivingEvents.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// One valid fix of a drive, placed on the drive's time line.
struct DriveTrackPoint {
  double latitude = 0;       // decimal degrees, WGS-84 (the fix's position)
  double longitude = 0;      // decimal degrees, WGS-84
  std::int64_t driveMs = 0;  // from this moment on the fix is the one shown
  int piece = 0;             // index into the drive layout's pieces
  CalendarTime clock = 0;    // calendar time there (seconds); 0 when unknown
  bool gapBefore = false;    // no line joins it to the point before
  TrackFix fix;              // as read (speed, heading, altitude, time)
};

// A fix marked valid whose position failed the range check: it is not on
// the map, but its speed and heading are shown while it is its recording's
// latest fix, as the camera's own player does.
struct DriveUnplacedFix {
  std::int64_t fromMs = 0;  // drive ms from which it is the fix shown
  std::int64_t toMs = 0;    // drive ms at which the next fix (or its recording's end) takes over
  TrackFix fix;             // as read: no position
};

// A driving event of a drive, placed at the fix of its own recording
// nearest to the event's time; an event of a recording without a valid
// fix has no point (it is on the timeline and the chart, not on the map).
struct DriveTrackEvent {
  DrivingEvent event;
  int point = -1;            // index into the track's points: where it happened; -1 none
  std::int64_t driveMs = 0;  // the event's peak on the drive's line
  CalendarTime clock = 0;    // calendar time of the peak (seconds); 0 when unknown
};

// The route of a whole drive: every valid fix of its first-channel
// recordings in time order. Spans without a fix (invalid records, a pause
// between two recordings) are marked as gaps so nothing draws a straight
// line across them. The drive's driving events come with it, in time
// order, and each recording's accelerometer samples (in g, on that
// recording's own time line) for the chart.
struct DriveTrack {
  std::vector<DriveTrackPoint> points;
  std::vector<DriveUnplacedFix> unplaced;  // in time order
  std::vector<DriveTrackEvent> events;
  // Per piece of the layout; empty for a recording without timed samples.
  std::vector<std::vector<MotionSample>> accel;
  // The car's own signals per piece (on that recording's time line); empty
  // for a recording without them.
  std::vector<std::vector<CarSignalSample>> carSignals;
  // The piece whose last point reaches its recording's end: the next
  // recording's first point may join it; -1 none.
  int openPiece = -1;

  bool Empty() const { return points.empty(); }
  // The point where `event` happened; null when it has none.
  const DriveTrackPoint* PointOf(const DriveTrackEvent& event) const {
    return event.point >= 0 && event.point < static_cast<int>(points.size())
               ? &points[static_cast<std::size_t>(event.point)]
               : nullptr;
  }
  // The point shown at `driveMs`: the last one whose time has come; -1
  // before the first one.
  int PointAt(std::int64_t driveMs) const;
  // The unplaced fix shown at `driveMs`; null where none is.
  const DriveUnplacedFix* UnplacedAt(std::int64_t driveMs) const;
  // Appends the fixes of recording `piece` of `layout`: a fix is shown from
  // its offset (to the next whole ms) into the recording, as playback
  // shows it; one at or past the recording's end is left out.
  void AppendRecording(const DriveLayout& layout, int piece, const std::vector<TrackFix>& fixes);
  // Places the events of recording `piece` (as DetectDrivingEvents gives
  // them) at that recording's points, which must have been appended; in a
  // recording without a valid fix they have no point.
  void AddEvents(const DriveLayout& layout, int piece, const std::vector<DrivingEvent>& events);
  // The accelerometer samples of recording `piece` (untimed ones are not
  // kept: nothing places them on the chart) and the car's signals.
  void SetMotion(int piece, const Track& track);
  // The samples of piece `piece`; empty for a bad index.
  const std::vector<MotionSample>& MotionOf(int piece) const;
  // The car's signals of piece `piece`; empty for a bad index.
  const std::vector<CarSignalSample>& SignalsOf(int piece) const;

 private:
  // Keeps fixes[k], marked valid without a position, as an unplaced fix.
  void AppendUnplaced(const DrivePiece& p, const std::vector<TrackFix>& fixes, std::size_t k);
};

class MediaCatalog;
class DriveTelemetry;

// Reads the fixes and samples and finds the driving events of every
// recording of `layout` (a layout of `catalog`), each recording read once.
DriveTrack MakeDriveTrack(const MediaCatalog& catalog, const DriveLayout& layout);
// The same with the tracks taken from `telemetry` (of the layout's
// catalogue), which the drive's layout and events share.
DriveTrack MakeDriveTrack(const DriveLayout& layout, DriveTelemetry& telemetry);

// SnapshotFacts: what a snapshot file says about the moment it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "telemetry/Track.h"

class DrivePresenter;

// The moment and the fix of a snapshot, in real units; each part empty
// where the recording does not tell it.
struct SnapshotFacts {
  TrackClock time;  // the moment the picture shows
  std::optional<GeoPosition> position;
  std::optional<double> altitudeM;
  std::optional<double> speedMps;
  std::optional<double> headingDeg;
  std::string make;
  std::string model;
};

// The facts at `driveMs` of the drive the presenter shows: the fix shown
// there (none outside a fix), and its clock carried on to that moment (the
// recording's clock where no fix has one).
SnapshotFacts FactsAt(const DrivePresenter& presenter, std::int64_t driveMs);

// The moment as an image's local date and time "YYYY:MM:DD hh:mm:ss" and
// its offset from UTC "+hh:mm": a UTC clock in the camera's zone where the
// recording gives it, else in the machine's zone; a camera's wall clock as
// it reads, without an offset. False when the time is unknown.
bool LocalDateTime(const TrackClock& time, std::string& dateTime, std::string& offset);

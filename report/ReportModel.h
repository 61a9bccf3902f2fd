#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/DrivingEvents.h"
#include "export/ClipExport.h"
#include "telemetry/Track.h"

// What an incident report says, apart from how its pages look: the span
// around a moment, the moment's fix and event, a row per second of the
// span, the events in it and the recordings involved with their hashes.
// Times are the recordings' clock in milliseconds (local time as the
// player shows it, CalendarTime x 1000).

// One second of the span: the fix shown then, if any.
struct ReportSecond {
  std::int64_t clockMs = 0;
  bool recorded = false;          // a recording covers this second
  std::optional<TrackFix> fix;    // the valid fix shown then; empty without one
  std::optional<MotionSample> g;  // the accelerometer then (g)
};

struct ReportEvent {
  std::int64_t clockMs = 0;
  DrivingEvent event;
};

// One original recording the report rests on.
struct ReportRecording {
  std::string path;  // absolute
  std::uint64_t size = 0;
  std::int64_t startMs = 0;
  std::int64_t durationMs = 0;
  bool rear = false;
  std::string sha256;  // lower-case hex; empty when it could not be read
};

struct ReportModel {
  std::int64_t momentMs = 0;
  std::int64_t fromMs = 0;  // span [fromMs, toMs)
  std::int64_t toMs = 0;
  std::optional<TrackFix> momentFix;       // the valid fix at the moment
  std::optional<ReportEvent> momentEvent;  // the event asked for, or the one nearest the moment
  std::vector<ReportSecond> seconds;
  // The span's fixes and accelerometer samples on one time line: their
  // offsets are ms from fromMs, whatever recording they came from.
  std::vector<TrackFix> spanFixes;
  std::vector<MotionSample> spanAccel;
  RouteRuns route;  // broken where the fix was lost and between recordings
  std::optional<GeoPosition> momentPosition;
  // The car's own signals at the moment, where its recording carries them.
  std::optional<CarSignalSample> momentSignals;
  std::vector<ReportEvent> events;  // inside the span
  std::vector<ReportRecording> recordings;
  int drivesCrossed = 0;          // drives the span overlaps
  bool spanHasGaps = false;       // some second of the span has no recording
  std::int64_t createdUtcMs = 0;  // when the report was made
};

// The drives that overlap the span (in time order) and the moment: what a
// model is made from. `momentDrive` indexes `drives`.
struct ReportSource {
  std::vector<std::vector<ExportRecording>> drives;
  int momentDrive = 0;
  std::int64_t momentMs = 0;
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;
  std::optional<DrivingEvent> event;  // the event asked for, at its own time
};

// Reads the tracks of the span's recordings and fills everything but the
// hashes and the creation time (the report's maker adds those). The fix at
// the moment is the one shown then, and only when it is valid: a moment
// without a fix has none rather than zeros.
ReportModel BuildReportModel(const ReportSource& source);

// Decimal degrees as degrees, minutes and seconds: 48°51'30.1"N.
std::string FormatDms(double degrees, bool latitude);

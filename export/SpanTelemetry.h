#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportPlan.h"
#include "export/OverlayRenderer.h"
#include "telemetry/Track.h"

// The telemetry of an exported span: per piece the track of the recording
// that carries it (the minute's lead), for the overlay and the GPX.
class SpanTelemetry {
 public:
  explicit SpanTelemetry(const ExportPlan& plan);

  // The overlay line at `offsetMs` into piece `piece`'s recording: clock
  // time, speed, heading and G values; the parts without data left out.
  std::string OverlayLine(std::size_t piece, std::int64_t offsetMs, bool mph) const;
  // What the overlay shows at `offsetMs` into piece `piece`'s recording.
  OverlayMoment MomentAt(std::size_t piece, std::int64_t offsetMs) const;
  // The camera's clock at `offsetMs`, "YYYY-MM-DD hh:mm:ss": the fixes'
  // own time interpolated between the fixes around it, so it changes
  // second with the picture; the recording's start plus the offset when no
  // fix carries a time.
  std::string ClockAt(std::size_t piece, std::int64_t offsetMs) const;
  // The valid positions inside the span, as runs broken where the fix was lost.
  RouteRuns Route() const;
  // Some recording of the span carries the car's own signals.
  bool HasCarSignals() const;

  // Writes the fixes inside the span as a GPX track at `path`. Returns the
  // number of points written (0 writes nothing), -1 when the file could not
  // be written.
  int WriteGpx(const std::string& path, const std::string& name) const;

 private:
  const ExportPlan& m_plan;
  std::vector<Track> m_tracks;
};

// The overlay line from its parts: `fix` and `g` (the accelerometer in g)
// may be null; a fix without a good state shows no speed or heading.
// "2024-05-17 08:30:05  52 KM/H  NE 045  G X+0.10 Y-0.02 Z+0.98".
std::string FormatOverlayLine(CalendarTime clock, const TrackFix* fix, const MotionSample* g,
                              bool mph);

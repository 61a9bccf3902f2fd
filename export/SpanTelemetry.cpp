/*
 * Reads the telemetry of each piece's lead recording once, at construction, into `m_tracks`, which
 * is indexed like `plan.pieces`. It answers per-piece, per-offset queries for the overlay line,
 * the overlay moment and the route, and writes a GPX file. Clock times come from the fixes' own
 * time when known, else from the recording's start plus the offset. The plan is held by reference,
 * so it must outlive this object. The GPX combines fixes inside each piece's in/out window with
 * the detected driving events as waypoints.
 */
#include "export/SpanTelemetry.h"

#include <cmath>
#include <cstdio>

#include "catalog/DrivingEvents.h"
#include "catalog/GpxWriter.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/TelemetryUtil.h"

namespace {

const char* CompassPoint(long degrees) {
  static const char* const kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  // The degrees are first brought into 0..359, negatives included, then rounded to the nearest 45°
  // sector: 100 gives (200 + 45) / 90 = 2, "E"; 350 gives 745 / 90 = 8, which wraps to "N"; 23
  // gives "NE" but 22 gives "N".
  return kPoints[((degrees % 360 + 360) % 360 * 2 + 45) / 90 % 8];
}

// The fix recorded at `offsetMs` into its recording, or null.
const TrackFix* FixAt(const Track& t, std::int64_t offsetMs) {
  // Negative offsets, before the recording's start, give null without a lookup.
  if (offsetMs < 0) return nullptr;
  const int i = t.FixIndexAt(static_cast<double>(offsetMs));
  return i >= 0 ? &t.fixes[static_cast<std::size_t>(i)] : nullptr;
}

// The accelerometer sample at `offsetMs`; null without timed samples there.
const MotionSample* MotionAt(const Track& t, std::int64_t offsetMs) {
  if (offsetMs < 0) return nullptr;
  const int i = t.AccelIndexAt(static_cast<double>(offsetMs));
  return i >= 0 ? &t.accel[static_cast<std::size_t>(i)] : nullptr;
}

// The driving events of piece `p` inside the span, each as a waypoint at
// the valid fix nearest its time; the fix's own time moved by the event's
// distance from it, else the recording's clock.
void AddEventWaypoints(const ExportPiece& p, const Track& t, std::vector<GpxWaypoint>& out) {
  if (!t.Ok()) return;
  for (const DrivingEvent& e : DetectDrivingEvents(t)) {
    // Only events inside the piece's [inMs, outMs) window become waypoints.
    if (e.timeMs < p.inMs || e.timeMs >= p.outMs) continue;
    const double atMs = static_cast<double>(e.timeMs);
    const TrackFix* nearest = nullptr;
    for (const TrackFix& f : t.fixes) {
      if (!f.Valid()) continue;
      // On equal distances the earlier fix is kept, because ties are skipped.
      if (nearest && std::fabs(f.offsetMs - atMs) >= std::fabs(nearest->offsetMs - atMs)) continue;
      nearest = &f;
    }
    GpxPoint point;
    if (!nearest || !GpxPointOfFix(*nearest, point)) continue;
    GpxWaypoint w;
    w.latitude = point.latitude;
    w.longitude = point.longitude;
    w.elevationM = point.elevationM;
    // A fix with UTC 1000000 ms at offset 4000, and an event at 4600, gives 1000600. Without a fix
    // time, the recording's start in seconds is scaled to milliseconds and the event time added.
    w.utcMs = point.utcMs ? *point.utcMs + std::llround(atMs - nearest->offsetMs)
                          : (p.startTime * 1000 + e.timeMs);
    w.name = DrivingEventKindName(e.kind);
    w.description = DrivingEventSummary(e);
    w.type = "event";
    out.push_back(w);
  }
}

}  // namespace

std::string FormatOverlayLine(CalendarTime clock, const TrackFix* fix, const MotionSample* g,
                              bool mph) {
  std::string line = FormatLocalDateTime(clock);
  char part[96];
  // Heading is nested inside the speed test, so a fix without a usable speed shows no heading
  // either.
  if (fix && fix->state != FixState::kNone && fix->speedMps && std::isfinite(*fix->speedMps)) {
    // For example, 14.5 m/s × 3.6 = 52.2, shown as "52 KM/H".
    const double speed = mph ? *fix->speedMps / kMpsPerMph : *fix->speedMps * 3.6;
    std::snprintf(part, sizeof part, "  %ld %s", std::lround(speed), mph ? "MPH" : "KM/H");
    line += part;
    if (fix->headingDeg && std::isfinite(*fix->headingDeg)) {
      // Rounding can reach 360, which `% 360` turns back into 0; `%03ld` pads to three digits, as
      // in "045".
      const long heading = std::lround(*fix->headingDeg) % 360;
      std::snprintf(part, sizeof part, "  %s %03ld", CompassPoint(heading), heading);
      line += part;
    }
  }
  if (g) {
    std::snprintf(part, sizeof part, "  G X%+.2f Y%+.2f Z%+.2f", g->x, g->y, g->z);
    line += part;
  }
  return line;
}

SpanTelemetry::SpanTelemetry(const ExportPlan& plan) : m_plan(plan) {
  for (const ExportPiece& p : plan.pieces) {
    const std::string& path = p.LeadPath();
    m_tracks.push_back(ReadTelemetry(path, p.frontFacts));
  }
}

std::string SpanTelemetry::OverlayLine(std::size_t piece, std::int64_t offsetMs, bool mph) const {
  const ExportPiece& p = m_plan.pieces[piece];
  const Track& t = m_tracks[piece];
  // Integer division drops partial seconds: an offset of 5999 ms adds 5 s.
  CalendarTime clock = p.startTime + offsetMs / 1000;
  const TrackClock fixClock = FixesClockAt(t.fixes, static_cast<double>(offsetMs));
  // A known, non-zero clock from the fixes replaces the start-based one.
  if (fixClock.Known() && CalendarOf(fixClock) != 0) clock = CalendarOf(fixClock);
  return FormatOverlayLine(clock, FixAt(t, offsetMs), MotionAt(t, offsetMs), mph);
}

std::string SpanTelemetry::ClockAt(std::size_t piece, std::int64_t offsetMs) const {
  const TrackClock fixClock = FixesClockAt(m_tracks[piece].fixes, static_cast<double>(offsetMs));
  const std::string text = FormatTrackClock(fixClock, "%Y-%m-%d %H:%M:%S");
  if (!text.empty()) return text;
  const CalendarTime start = m_plan.pieces[piece].startTime;
  // With no fix time and no positive start time, the clock is empty.
  return start > 0 ? FormatLocalDateTime(start + offsetMs / 1000) : std::string();
}

OverlayMoment SpanTelemetry::MomentAt(std::size_t piece, std::int64_t offsetMs) const {
  const Track& t = m_tracks[piece];
  // A negative index means no car signal sample at this offset, so the moment's pointer is null.
  const int signal = t.SignalIndexAt(static_cast<double>(offsetMs));
  return {ClockAt(piece, offsetMs), FixAt(t, offsetMs), MotionAt(t, offsetMs),
          signal >= 0 ? &t.carSignals[static_cast<std::size_t>(signal)] : nullptr};
}

bool SpanTelemetry::HasCarSignals() const {
  for (const Track& t : m_tracks)
    if (!t.carSignals.empty()) return true;
  return false;
}

RouteRuns SpanTelemetry::Route() const {
  RouteRuns route;
  for (std::size_t i = 0; i < m_plan.pieces.size(); ++i) {
    const ExportPiece& p = m_plan.pieces[i];
    // Each piece adds only the fixes inside its own in/out window.
    route.Add(m_tracks[i].fixes, static_cast<double>(p.inMs), static_cast<double>(p.outMs));
  }
  return route;
}

int SpanTelemetry::WriteGpx(const std::string& path, const std::string& name) const {
  std::vector<GpxPoint> points;
  std::vector<GpxWaypoint> events;
  for (std::size_t i = 0; i < m_plan.pieces.size(); ++i) {
    const ExportPiece& p = m_plan.pieces[i];
    const Track& t = m_tracks[i];
    AddEventWaypoints(p, t, events);
    for (const TrackFix& f : t.fixes) {
      const auto offsetMs = static_cast<std::int64_t>(std::llround(f.offsetMs));
      // The fix offset is rounded to whole milliseconds before the window test.
      if (offsetMs < p.inMs || offsetMs >= p.outMs) continue;
      GpxPoint point;
      if (!GpxPointOfFix(f, point)) continue;
      // Fixes without their own UTC get the recording's start plus their offset.
      if (!point.utcMs) point.utcMs = p.startTime * 1000 + offsetMs;
      points.push_back(point);
    }
  }
  // With no track points nothing is written, even if events were found.
  if (points.empty()) return 0;
  GpxWriter writer;
  if (!writer.Open(path)) return -1;
  const ExportPiece& first = m_plan.pieces.front();
  // The description is the span's local start time followed by its length in whole seconds.
  writer.WriteHeader(name, FormatLocalDateTime(first.startTime + first.inMs / 1000) + " +" +
                               std::to_string(m_plan.lengthMs / 1000) + " s");
  for (const GpxWaypoint& event : events) writer.WriteWaypoint(event);
  for (const GpxPoint& point : points) writer.WritePoint(point);
  // The count covers track points only, not event waypoints.
  return writer.WriteFooter() ? static_cast<int>(points.size()) : -1;
}

#include "catalog/DriveMoments.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "catalog/DriveTelemetry.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/TelemetryUtil.h"

TrackClock RecordingStartClock(const RecordingFacts& facts, const Track& track) {
  if (track.start.Known()) return track.start;
  if (facts.startTime == 0) return {};
  // The container's start is the camera's wall clock read in this machine's
  // zone; its fields are the wall clock again.
  const std::time_t t = static_cast<std::time_t>(facts.startTime);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  const CalendarTime wall =
      UtcFromFields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return wall < 0 ? TrackClock{} : TrackClock::Local(wall * 1000);
}

namespace {

DriveMoment MomentOf(const DriveTrackEvent& placed, int piece, int entry, const TrackClock& start) {
  DriveMoment m;
  m.event = placed.event;
  m.piece = piece;
  m.entry = entry;
  m.driveMs = placed.driveMs;
  m.point = placed.point;
  m.clock = start.Plus(placed.event.timeMs);
  return m;
}

// The track point of `piece` nearest to `driveMs`; -1 when it has none.
int NearestPoint(const DriveTrack& track, int piece, std::int64_t driveMs) {
  int best = -1;
  for (std::size_t i = 0; i < track.points.size(); ++i) {
    const DriveTrackPoint& p = track.points[i];
    if (p.piece != piece) continue;
    if (best < 0 || std::llabs(p.driveMs - driveMs) <
                        std::llabs(track.points[static_cast<std::size_t>(best)].driveMs - driveMs))
      best = static_cast<int>(i);
  }
  return best;
}

// Adds the other camera's events of a piece: one of the same kind within
// the merge window is the same moment (the stronger reading kept).
void MergeCompanion(std::vector<DriveMoment>& moments, std::size_t pieceFirst,
                    const std::vector<DrivingEvent>& rear, const DriveTrack& track,
                    const DrivePiece& piece, int pieceIndex, const TrackClock& start) {
  const double window = DrivingEventRules{}.mergeMs;
  for (const DrivingEvent& e : rear) {
    const std::int64_t driveMs =
        piece.startMs + std::clamp<std::int64_t>(e.timeMs, 0, piece.durationMs);
    auto same =
        std::find_if(moments.begin() + static_cast<std::ptrdiff_t>(pieceFirst), moments.end(),
                     [&](const DriveMoment& m) {
                       return m.event.kind == e.kind &&
                              static_cast<double>(std::llabs(m.driveMs - driveMs)) <= window;
                     });
    if (same != moments.end()) {
      if (e.peakG > same->event.peakG) same->event.peakG = e.peakG;
      continue;
    }
    DriveMoment m;
    m.event = e;
    m.piece = pieceIndex;
    m.entry = piece.entry;
    m.driveMs = driveMs;
    m.point = NearestPoint(track, pieceIndex, driveMs);
    m.clock = start.Plus(e.timeMs);
    moments.push_back(m);
  }
}

}  // namespace

std::vector<DriveMoment> MakeDriveMoments(const DriveLayout& layout, const DriveTrack& track,
                                          DriveTelemetry& telemetry) {
  const MediaCatalog& catalog = telemetry.Catalog();
  std::vector<DriveMoment> moments;
  // MakeDriveTrack placed each piece's own events in piece order.
  std::size_t placed = 0;
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    const DrivePiece& piece = layout.pieces[i];
    const int index = static_cast<int>(i);
    if (piece.entry < 0 || piece.entry >= catalog.EntryCount()) continue;
    const MediaEntry& e = catalog.Entries()[static_cast<std::size_t>(piece.entry)];
    const TrackClock start = RecordingStartClock(e.facts, telemetry.Of(piece.entry));
    const std::size_t first = moments.size();
    const std::size_t own = telemetry.EventsOfMinute(piece.entry).size();
    for (std::size_t k = 0; k < own && placed < track.events.size(); ++k, ++placed)
      moments.push_back(MomentOf(track.events[placed], index, piece.entry, start));
    std::vector<int> recordings{piece.entry};
    const int rear = catalog.CompanionOf(piece.entry);
    if (rear >= 0) {
      recordings.push_back(rear);
      MergeCompanion(moments, first, telemetry.EventsOf(rear), track, piece, index, start);
    }
    for (std::size_t k = first; k < moments.size(); ++k) moments[k].recordings = recordings;
    std::stable_sort(
        moments.begin() + static_cast<std::ptrdiff_t>(first), moments.end(),
        [](const DriveMoment& a, const DriveMoment& b) { return a.driveMs < b.driveMs; });
  }
  return moments;
}

double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kEarthRadiusM = 6371008.8;  // mean radius
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double dLat = (lat2 - lat1) * kRad;
  const double dLon = (lon2 - lon1) * kRad;
  const double a =
      std::sin(dLat / 2) * std::sin(dLat / 2) +
      std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

namespace {

// Mean and top speed from one source, so that the mean never exceeds the
// top: the speed field where the points give one (the mean weighted by how
// long each speed was shown), else the positions (each joined stretch's
// distance over its time; the mean is the whole distance over the whole
// time, which no stretch's speed can be below everywhere).
void Speeds(const DriveTrack& track, DriveFigures& f) {
  bool field = false;
  for (const DriveTrackPoint& p : track.points)
    field = field || (p.fix.speedMps && std::isfinite(*p.fix.speedMps));
  double weighted = 0, distance = 0, timeMs = 0;
  for (std::size_t i = 0; i < track.points.size(); ++i) {
    const DriveTrackPoint& p = track.points[i];
    if (field && p.fix.speedMps && std::isfinite(*p.fix.speedMps))
      f.maxSpeedMps = std::max(f.maxSpeedMps.value_or(0.0), *p.fix.speedMps);
    if (i == 0 || p.gapBefore) continue;
    const DriveTrackPoint& q = track.points[i - 1];
    const double ms = static_cast<double>(p.driveMs - q.driveMs);
    if (!(ms > 0)) continue;
    if (field) {
      if (!q.fix.speedMps || !std::isfinite(*q.fix.speedMps)) continue;
      weighted += *q.fix.speedMps * ms;
    } else {
      const double metres = GreatCircleMetres(q.latitude, q.longitude, p.latitude, p.longitude);
      f.maxSpeedMps = std::max(f.maxSpeedMps.value_or(0.0), metres / (ms / 1000.0));
      distance += metres;
    }
    timeMs += ms;
  }
  if (timeMs > 0) f.meanSpeedMps = field ? weighted / timeMs : distance / (timeMs / 1000.0);
  // A weighted mean of values can pass their top by a rounding step only.
  if (f.meanSpeedMps && f.maxSpeedMps) f.meanSpeedMps = std::min(*f.meanSpeedMps, *f.maxSpeedMps);
}

}  // namespace

DriveFigures SummarizeDrive(const DriveLayout& layout, const DriveTrack& track,
                            const std::vector<DriveMoment>& moments, const TrackClock& start) {
  DriveFigures f;
  f.start = start;
  f.durationMs = layout.LengthMs();
  for (std::size_t i = 1; i < track.points.size(); ++i) {
    const DriveTrackPoint& p = track.points[i];
    const DriveTrackPoint& q = track.points[i - 1];
    if (!p.gapBefore)
      f.distanceM += GreatCircleMetres(q.latitude, q.longitude, p.latitude, p.longitude);
  }
  Speeds(track, f);
  for (const DriveMoment& m : moments) ++f.eventCounts[static_cast<std::size_t>(m.event.kind)];
  return f;
}

#include "catalog/DriveTrack.h"

#include <algorithm>
#include <cmath>

#include "catalog/DriveTelemetry.h"
#include "catalog/MediaCatalog.h"

namespace {

// A pause longer than this between two recordings breaks the line.
constexpr std::int64_t kMaxJoinSeconds = 5;

}  // namespace

void DriveTrack::AppendUnplaced(const DrivePiece& p, const std::vector<TrackFix>& fixes,
                                std::size_t k) {
  // Shown until the next fix comes, the last one for one fix step, never
  // past its recording's end.
  const double fromMs = std::max(fixes[k].offsetMs, 0.0);
  double toMs = k + 1 < fixes.size() ? fixes[k + 1].offsetMs : fromMs + FixStepMs(fixes);
  if (p.durationMs > 0) toMs = std::min(toMs, static_cast<double>(p.durationMs));
  if (!std::isfinite(toMs) || toMs <= fromMs) return;  // also one at or past the end
  unplaced.push_back({p.startMs + static_cast<std::int64_t>(std::ceil(fromMs)),
                      p.startMs + static_cast<std::int64_t>(std::ceil(toMs)), fixes[k]});
}

int DriveTrack::PointAt(std::int64_t driveMs) const {
  const auto after =
      std::upper_bound(points.begin(), points.end(), driveMs,
                       [](std::int64_t ms, const DriveTrackPoint& p) { return ms < p.driveMs; });
  return static_cast<int>(after - points.begin()) - 1;
}

const DriveUnplacedFix* DriveTrack::UnplacedAt(std::int64_t driveMs) const {
  const auto after =
      std::upper_bound(unplaced.begin(), unplaced.end(), driveMs,
                       [](std::int64_t ms, const DriveUnplacedFix& u) { return ms < u.fromMs; });
  if (after == unplaced.begin()) return nullptr;
  const DriveUnplacedFix& u = *(after - 1);
  return driveMs < u.toMs ? &u : nullptr;
}

void DriveTrack::AppendRecording(const DriveLayout& layout, int piece,
                                 const std::vector<TrackFix>& fixes) {
  if (piece < 0 || piece >= static_cast<int>(layout.pieces.size())) return;
  const DrivePiece& p = layout.pieces[static_cast<std::size_t>(piece)];
  // The first fix of a recording joins the previous recording's last one
  // only when that reached its recording's end and the recordings follow
  // on in time.
  bool joinsPrevious = false;
  if (piece > 0 && openPiece == piece - 1 && !points.empty() && points.back().piece == piece - 1) {
    const DrivePiece& before = layout.pieces[static_cast<std::size_t>(piece - 1)];
    joinsPrevious = p.startTime == 0 || before.startTime == 0 ||
                    p.startTime - (before.startTime + before.durationMs / 1000) <= kMaxJoinSeconds;
  }
  openPiece = -1;
  std::size_t previous = static_cast<std::size_t>(-1);  // index of the last valid fix
  for (std::size_t k = 0; k < fixes.size(); ++k) {
    const TrackFix& fix = fixes[k];
    if (!std::isfinite(fix.offsetMs)) continue;
    if (!fix.Valid()) {
      if (fix.state != FixState::kNone) AppendUnplaced(p, fixes, k);
      continue;
    }
    const std::int64_t offsetMs = static_cast<std::int64_t>(std::ceil(std::max(fix.offsetMs, 0.0)));
    if (offsetMs >= p.durationMs && p.durationMs > 0) break;  // the recording has ended by then
    DriveTrackPoint point;
    point.latitude = fix.position->latitude;
    point.longitude = fix.position->longitude;
    point.driveMs = p.startMs + offsetMs;
    point.piece = piece;
    point.clock = layout.ClockAt(point.driveMs);
    point.fix = fix;
    if (previous == static_cast<std::size_t>(-1))
      point.gapBefore = points.empty() || !(joinsPrevious && k == 0);
    else point.gapBefore = k != previous + 1;
    previous = k;
    points.push_back(point);
  }
  // A last point within one fix step of the end: the line may go on.
  const std::int64_t lastShownMs =
      p.startMs + p.durationMs - static_cast<std::int64_t>(FixStepMs(fixes));
  if (previous != static_cast<std::size_t>(-1) && points.back().driveMs >= lastShownMs - 1)
    openPiece = piece;
}

void DriveTrack::AddEvents(const DriveLayout& layout, int piece,
                           const std::vector<DrivingEvent>& found) {
  if (piece < 0 || piece >= static_cast<int>(layout.pieces.size())) return;
  const DrivePiece& p = layout.pieces[static_cast<std::size_t>(piece)];
  // The recording's points lie together, in time order.
  const auto first = std::find_if(points.begin(), points.end(),
                                  [piece](const DriveTrackPoint& t) { return t.piece == piece; });
  const auto last = std::find_if(first, points.end(),
                                 [piece](const DriveTrackPoint& t) { return t.piece != piece; });
  for (const DrivingEvent& e : found) {
    DriveTrackEvent placed;
    placed.event = e;
    const std::int64_t offsetMs = std::clamp<std::int64_t>(e.timeMs, 0, p.durationMs);
    placed.driveMs = p.startMs + offsetMs;
    // To the nearest second: a peak at 10.9 s is at second 11.
    placed.clock = p.startTime == 0 ? 0 : p.startTime + (offsetMs + 500) / 1000;
    events.push_back(placed);
    if (first == last) continue;  // no point of its recording to sit at
    // The nearest point: the first at or after the event, or the one before.
    auto at =
        std::lower_bound(first, last, placed.driveMs,
                         [](const DriveTrackPoint& t, std::int64_t ms) { return t.driveMs < ms; });
    if (at == last ||
        (at != first && placed.driveMs - (at - 1)->driveMs <= at->driveMs - placed.driveMs))
      --at;
    events.back().point = static_cast<int>(at - points.begin());
  }
}

void DriveTrack::SetMotion(int piece, const Track& track) {
  if (piece < 0) return;
  if (accel.size() <= static_cast<std::size_t>(piece))
    accel.resize(static_cast<std::size_t>(piece) + 1);
  accel[static_cast<std::size_t>(piece)] =
      track.accelTimed ? track.accel : std::vector<MotionSample>{};
  if (track.carSignals.empty()) return;
  if (carSignals.size() <= static_cast<std::size_t>(piece))
    carSignals.resize(static_cast<std::size_t>(piece) + 1);
  carSignals[static_cast<std::size_t>(piece)] = track.carSignals;
}

const std::vector<CarSignalSample>& DriveTrack::SignalsOf(int piece) const {
  static const std::vector<CarSignalSample> kNone;
  if (piece < 0 || piece >= static_cast<int>(carSignals.size())) return kNone;
  return carSignals[static_cast<std::size_t>(piece)];
}

const std::vector<MotionSample>& DriveTrack::MotionOf(int piece) const {
  static const std::vector<MotionSample> kNone;
  if (piece < 0 || piece >= static_cast<int>(accel.size())) return kNone;
  return accel[static_cast<std::size_t>(piece)];
}

DriveTrack MakeDriveTrack(const MediaCatalog& catalog, const DriveLayout& layout) {
  DriveTelemetry telemetry(catalog);
  return MakeDriveTrack(layout, telemetry);
}

DriveTrack MakeDriveTrack(const DriveLayout& layout, DriveTelemetry& telemetry) {
  const MediaCatalog& catalog = telemetry.Catalog();
  DriveTrack track;
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    const int entry = layout.pieces[i].entry;
    if (entry < 0 || entry >= catalog.EntryCount()) continue;
    const Track& recording = telemetry.OfMinute(entry);
    track.AppendRecording(layout, static_cast<int>(i), recording.fixes);
    track.AddEvents(layout, static_cast<int>(i), telemetry.EventsOfMinute(entry));
    track.SetMotion(static_cast<int>(i), recording);
  }
  return track;
}

#include "mainwindow/core/PictureMoment.h"

#include <algorithm>
#include <string>
#include <vector>

#include "telemetry/TelemetryUtil.h"

namespace {

// The last sample whose time has come at `offsetMs`; null before the first.
const MotionSample* SampleAt(const std::vector<MotionSample>& samples, double offsetMs) {
  const auto after =
      std::upper_bound(samples.begin(), samples.end(), offsetMs,
                       [](double at, const MotionSample& s) { return at < s.offsetMs; });
  return after == samples.begin() ? nullptr : &*(after - 1);
}

// The clock of the picture at `driveMs` of piece `piece`: the fixes' own
// time there, as the export's overlay tells it; else the time line's.
std::string ClockText(const DrivePresenter& presenter, int piece, std::int64_t driveMs) {
  const DrivePiece& p = presenter.Layout().pieces[static_cast<std::size_t>(piece)];
  std::vector<TrackFix> fixes;
  for (const DriveTrackPoint& point : presenter.Track().points)
    if (point.piece == piece) fixes.push_back(point.fix);
  // Past the drive's end the last moment stays, as on the time line.
  const std::int64_t offsetMs = std::clamp<std::int64_t>(driveMs - p.startMs, 0, p.durationMs);
  const std::string own =
      FormatTrackClock(FixesClockAt(fixes, static_cast<double>(offsetMs)), "%Y-%m-%d %H:%M:%S");
  if (!own.empty()) return own;
  const std::int64_t clock = presenter.Layout().ClockAt(driveMs);
  return clock != 0 ? FormatLocalDateTime(clock) : std::string();
}

}  // namespace

OverlayMoment PictureMomentAt(const DrivePresenter& presenter, std::int64_t driveMs) {
  OverlayMoment moment;
  const DriveLayout& layout = presenter.Layout();
  const int piece = layout.PieceAt(driveMs);
  if (piece < 0) return moment;
  moment.clock = ClockText(presenter, piece, driveMs);
  if (const DriveTrackPoint* point = presenter.FixShownAt(driveMs)) moment.fix = &point->fix;
  const DrivePiece& p = layout.pieces[static_cast<std::size_t>(piece)];
  moment.g = SampleAt(presenter.Track().MotionOf(piece), static_cast<double>(driveMs - p.startMs));
  return moment;
}

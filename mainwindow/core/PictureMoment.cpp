#include "mainwindow/core/PictureMoment.h"

#include <algorithm>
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

}  // namespace

OverlayMoment PictureMomentAt(const DrivePresenter& presenter, std::int64_t driveMs) {
  OverlayMoment moment;
  const DriveLayout& layout = presenter.Layout();
  const int piece = layout.PieceAt(driveMs);
  if (piece < 0) return moment;
  const std::int64_t clock = layout.ClockAt(driveMs);
  if (clock != 0) moment.clock = FormatLocalDateTime(clock);
  if (const DriveTrackPoint* point = presenter.FixShownAt(driveMs)) moment.fix = &point->fix;
  const DrivePiece& p = layout.pieces[static_cast<std::size_t>(piece)];
  moment.g = SampleAt(presenter.Track().MotionOf(piece), static_cast<double>(driveMs - p.startMs));
  return moment;
}

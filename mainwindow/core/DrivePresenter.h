#pragma once

#include <cstdint>
#include <vector>

#include "catalog/DriveLayout.h"
#include "catalog/DriveTrack.h"

// The views that show a drive, as the presenter sees them. The window
// adapts its widgets (the map's CMapDrive, the compass, speed and GPS
// indicator, the G-sensor chart, the drive timeline); tests use fakes.

class IDriveMapView {
 public:
  virtual ~IDriveMapView() = default;
  // The drive's route and driving events (an empty track clears them).
  virtual void ShowTrack(const DriveTrack& track) = 0;
  // Point `index` of the route is the one shown; -1 before the first.
  virtual void ShowPoint(int index) = 0;
  // The drive shown has recordings but no position at all: said instead
  // of an empty map.
  virtual void ShowNoGps(bool noGps) = 0;
};

class IInstrumentView {
 public:
  virtual ~IInstrumentView() = default;
  // The fix shown by the speed display, the compass and the GPS indicator;
  // null: no fix, all three back to their "no fix" faces.
  virtual void ShowFix(const TrackFix* fix) = 0;
};

class IMotionChartView {
 public:
  virtual ~IMotionChartView() = default;
  // The accelerometer samples of the recording playing (g, on its own time
  // line) and its driving events (ms into it).
  virtual void ShowSamples(const std::vector<MotionSample>& samples,
                           std::vector<double> eventMs) = 0;
  // The cursor at `ms` into that recording.
  virtual void SetCursor(std::int64_t ms) = 0;
};

// The car's own signals beside the instruments (gear, driver assistance,
// brake, turn signals, steering), where the drive's recordings carry them.
class ICarSignalsView {
 public:
  virtual ~ICarSignalsView() = default;
  // The signals at the playing moment; null: none there (a recording
  // without them, before its first sample, no drive).
  virtual void ShowSignals(const CarSignalSample* carSignals) = 0;
};

class ITimelineView {
 public:
  virtual ~ITimelineView() = default;
  // The drive's recordings, spans without a fix and driving events (drive ms).
  virtual void ShowDrive(const DriveLayout& layout, const std::vector<std::int64_t>& eventMs) = 0;
  virtual void SetPosition(std::int64_t driveMs) = 0;
};

// Each may be null: that view is not there.
struct DriveViews {
  IDriveMapView* map = nullptr;
  IInstrumentView* instruments = nullptr;
  IMotionChartView* chart = nullptr;
  ITimelineView* timeline = nullptr;
  ICarSignalsView* carSignals = nullptr;
};

// The one road from a drive to the screen: the catalogue's drive (its
// layout and track) and the playing position on the drive's line become
// what the map, the instruments, the chart and the timeline show. Each view
// is told only what changed: the map and the instruments when the point or
// the fix shown changes, the chart when the recording changes (its cursor
// on every position). Qt-free; the window thread only.
class DrivePresenter {
 public:
  explicit DrivePresenter(DriveViews views = {}) : m_views(views) {}
  void SetViews(DriveViews views) { m_views = views; }

  // A new drive (its layout with the spans without a fix, and its track):
  // the map gets its route and events, the timeline the drive. Nothing
  // plays in it until ShowAt.
  void ShowDrive(DriveLayout layout, DriveTrack track);
  // No drive: every view back to empty.
  void Clear();
  // What plays at `driveMs`: the map's point, the instruments' fix, the
  // chart's recording and cursor, the timeline's position. True when a
  // valid fix is shown there.
  bool ShowAt(std::int64_t driveMs);
  // The instruments (and the car's signals) back to "no fix" (after Stop);
  // the next ShowAt shows what is there again.
  void ClearInstruments();
  // The car's signals at `driveMs`; null where the recording playing has
  // none.
  const CarSignalSample* SignalsAt(std::int64_t driveMs) const;

  // The fix shown at `driveMs`: the route's last point whose time has
  // come, when it belongs to the recording playing there and the time
  // lies outside the spans without a fix; null otherwise.
  const DriveTrackPoint* FixShownAt(std::int64_t driveMs) const;
  // The fix the instruments show at `driveMs`: the fix shown, else a fix
  // marked valid whose position failed the range check (its speed and
  // heading without a place on the map); null otherwise.
  const TrackFix* InstrumentFixAt(std::int64_t driveMs) const;
  const DriveLayout& Layout() const { return m_layout; }
  const DriveTrack& Track() const { return m_track; }
  const std::vector<std::int64_t>& EventPositions() const { return m_eventMs; }
  // Some recording of the drive carries the car's own signals.
  bool HasCarSignals() const {
    for (const auto& piece : m_track.carSignals)
      if (!piece.empty()) return true;
    return false;
  }

 private:
  void ShowPiece(int piece);

  DriveViews m_views;
  DriveLayout m_layout;
  DriveTrack m_track;
  std::vector<std::int64_t> m_eventMs;         // the events' drive positions
  static constexpr int kUnset = -2;            // nothing told to the view yet
  int m_piece = kUnset;                        // the recording the chart shows
  int m_point = kUnset;                        // the point the map shows
  const TrackFix* m_fix = nullptr;             // the fix the instruments show; null no fix
  bool m_fixTold = false;                      // m_fix has been told to the instruments
  const CarSignalSample* m_signals = nullptr;  // what the car's signals view shows
  bool m_signalsTold = false;
};

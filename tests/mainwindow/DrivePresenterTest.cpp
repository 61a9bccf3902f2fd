// The one road from a drive to the screen: what the presenter tells the
// map, the instruments, the chart and the timeline for a playing position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalog/DriveLayout.h"
#include "catalog/DriveTrack.h"
#include "mainwindow/core/DrivePresenter.h"
#include "mainwindow/core/PictureMoment.h"
#include "telemetry/CameraRecords.h"

namespace {

// Every view in one object; each call leaves a line in `log`.
struct FakeViews : IDriveMapView, IInstrumentView, IMotionChartView, ITimelineView {
  std::vector<std::string> log;
  std::vector<double> eventMarks;
  std::size_t samples = 0;
  std::int64_t cursor = -1, position = -1;

  void ShowTrack(const DriveTrack& t) override {
    log.push_back("track " + std::to_string(t.points.size()));
  }
  void ShowPoint(int i) override { log.push_back("point " + std::to_string(i)); }
  void ShowNoGps(bool on) override { noGps = on; }
  bool noGps = false;
  void ShowFix(const TrackFix* f) override {
    log.push_back(f ? "fix " + std::to_string(std::lround(f->SpeedKmh())) + " km/h" : "no fix");
  }
  void ShowSamples(const std::vector<MotionSample>& s, std::vector<double> marks) override {
    samples = s.size();
    eventMarks = std::move(marks);
    log.push_back("samples " + std::to_string(s.size()));
  }
  void SetCursor(std::int64_t ms) override { cursor = ms; }
  void ShowDrive(const DriveLayout& l, const std::vector<std::int64_t>&) override {
    log.push_back("drive " + std::to_string(l.pieces.size()));
  }
  void SetPosition(std::int64_t ms) override { position = ms; }
  DriveViews All() { return {this, this, this, this}; }
};

// `count` fixes, `perSecond` a second, fix k at k km/h; fixes listed in
// `invalid` have no good state.
std::vector<TrackFix> Fixes(int count, int perSecond, std::vector<int> invalid = {}) {
  std::vector<TrackFix> out;
  for (int k = 0; k < count; ++k) {
    TrackFix f;
    f.offsetMs = k * 1000.0 / perSecond;
    f.position = GeoPosition{22.5 + k * 1e-4, 114.0};
    f.speedMps = k * kMpsPerKmh;
    f.headingDeg = 90;
    f.state = FixState::kValid;
    for (int i : invalid)
      if (i == k) f.state = FixState::kNone;
    out.push_back(f);
  }
  return out;
}

// A drive of one-minute recordings with those fixes, as the catalogue
// makes it: spans without a fix marked, the route, events and samples.
struct Drive {
  DriveLayout layout;
  DriveTrack track;
  void Add(const std::vector<TrackFix>& fixes, std::vector<DrivingEvent> events = {},
           std::size_t samples = 0) {
    const int piece = static_cast<int>(layout.pieces.size());
    layout.Append(piece, 60000, false, 1715934600 + piece * 60);
    MarkNoFixSpans(layout, piece, fixes);
    track.AppendRecording(layout, piece, fixes);
    track.AddEvents(layout, piece, events);
    Track t;
    for (std::size_t k = 0; k < samples; ++k)
      t.accel.push_back({static_cast<double>(k) * 100.0, 0, 0, 1});
    track.SetMotion(piece, t);
  }
};

}  // namespace

TEST(DrivePresenter, TellsEachViewWhatChangedAtAPosition) {
  Drive drive;
  drive.Add(Fixes(60, 1, {30}), {}, 600);
  drive.Add(Fixes(600, 10, {130}), {DrivingEvent{DrivingEventKind::kBraking, 12000, 0, {}, {}}},
            100);
  FakeViews views;
  DrivePresenter presenter(views.All());
  presenter.ShowDrive(drive.layout, drive.track);
  EXPECT_EQ(views.log, (std::vector<std::string>{"track 658", "drive 2"}));

  struct Step {
    std::int64_t driveMs;
    bool fix;                       // ShowAt's answer: a valid fix is shown there
    std::vector<std::string> told;  // what the views were told, in order
    std::int64_t cursor;            // the chart's cursor: ms into the recording
  };
  const Step steps[] = {
      {12999, true, {"samples 600", "point 12", "fix 12 km/h"}, 12999},  // 1 fix a second: fix 12
      {12500, true, {}, 12500},                       // the same fix: only the cursor moves
      {30500, false, {"point 29", "no fix"}, 30500},  // fix 30 is not valid
      {31000, true, {"point 30", "fix 31 km/h"}, 31000},
      {72999, true, {"samples 100", "point 188", "fix 129 km/h"}, 12999},  // 10 a second: fix 129
      {73000, false, {"no fix"}, 13000},                                   // fix 130 is not valid
      {119999, true, {"point 657", "fix 599 km/h"}, 59999},                // the drive's last fix
      {-1000, false, {"samples 600", "point -1", "no fix"}, -1000},        // before the start
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.driveMs);
    views.log.clear();
    EXPECT_EQ(presenter.ShowAt(s.driveMs), s.fix);
    EXPECT_EQ(views.log, s.told);
    EXPECT_EQ(views.cursor, s.cursor);
    EXPECT_EQ(views.position, s.driveMs);
  }
  // The chart marks the events of the recording playing, in its own ms.
  presenter.ShowAt(61000);
  EXPECT_EQ(views.eventMarks, (std::vector<double>{12000}));
}

// A fix marked valid whose stored position lies off the globe (beyond 90
// degrees of latitude or 180 of longitude) has no place on the map, but the
// instruments still show its speed and heading until the next fix comes.
TEST(DrivePresenter, AValidFixOutOfRangeKeepsItsSpeedOffTheMap) {
  std::vector<TrackFix> fixes = Fixes(10, 1);
  for (int k : {3, 4, 9}) {
    GpsFix stored;
    // 999 degrees 99 minutes; 95 degrees north; 190 degrees east
    stored.latitude = k == 4 ? 99999 : (k == 3 ? 9500 : 2232.1);
    stored.longitude = k == 9 ? 19000 : 11355.9;
    stored.speed = static_cast<std::uint16_t>(k);
    stored.heading = 45;
    stored.status = k == 4 ? 0 : 1;  // fix 4 is not marked valid
    fixes[static_cast<std::size_t>(k)] = CameraFixToTrack(stored, k * 1000.0);
  }
  Drive drive;
  drive.Add(fixes);
  FakeViews views;
  DrivePresenter presenter(views.All());
  presenter.ShowDrive(drive.layout, drive.track);
  EXPECT_EQ(views.log.front(), "track 7");  // only the fixes with a place

  const struct {
    std::int64_t driveMs;
    bool onMap;        // ShowAt's answer: a fix with a place is shown
    const char* told;  // what the instruments show
  } steps[] = {
      {2500, true, "fix 2 km/h"}, {3500, false, "fix 3 km/h"}, {4500, false, "no fix"},
      {5500, true, "fix 5 km/h"}, {9500, false, "fix 9 km/h"}, {10500, false, "no fix"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.driveMs);
    views.log.clear();
    EXPECT_EQ(presenter.ShowAt(s.driveMs), s.onMap);
    ASSERT_FALSE(views.log.empty());
    EXPECT_EQ(views.log.back(), s.told);
  }
  EXPECT_EQ(presenter.InstrumentFixAt(3500)->headingDeg, 90.0);
}

TEST(DrivePresenter, ANewDriveAndStopShowTheFixAgain) {
  Drive first, second;
  first.Add(Fixes(20, 1));
  second.Add(Fixes(6, 1));
  FakeViews views;
  DrivePresenter presenter(views.All());
  presenter.ShowDrive(first.layout, first.track);
  presenter.ShowAt(5000);
  // The same point of another drive is that drive's fix: told again.
  presenter.ShowDrive(second.layout, second.track);
  views.log.clear();
  presenter.ShowAt(5000);
  EXPECT_EQ(views.log, (std::vector<std::string>{"samples 0", "point 5", "fix 5 km/h"}));
  // After Stop the instruments show no fix until the next position.
  views.log.clear();
  presenter.ClearInstruments();
  presenter.ShowAt(5000);
  EXPECT_EQ(views.log, (std::vector<std::string>{"no fix", "fix 5 km/h"}));
  // A drive without any fix shows none; the chart's cursor still moves.
  Drive blind;
  blind.Add({}, {}, 10);
  presenter.ShowDrive(blind.layout, blind.track);
  EXPECT_TRUE(views.noGps);  // said over the map instead of an empty one
  EXPECT_FALSE(presenter.ShowAt(500));
  EXPECT_EQ(views.cursor, 500);
  EXPECT_EQ(views.log.back(), "no fix");
  // No drive at all: every view back to empty.
  views.log.clear();
  presenter.Clear();
  EXPECT_EQ(views.log, (std::vector<std::string>{"track 0", "drive 0", "samples 0", "no fix"}));
  EXPECT_FALSE(views.noGps);
}

// The data drawn over the picture shows what the instruments and the
// timeline show at that moment: the clock, the fix shown and the latest
// accelerometer sample of the recording playing.
TEST(DrivePresenter, PictureMomentFollowsTheInstrumentsAndTheTimeline) {
  Drive drive;
  drive.Add(Fixes(60, 1, {30}), {}, 600);
  drive.Add(Fixes(60, 1), {}, 0);
  // The third recording's fixes tell their own clock, 0.8 s past its start:
  // the picture shows theirs, as the export's overlay does.
  std::vector<TrackFix> timed = Fixes(60, 1);
  for (TrackFix& f : timed)
    f.time = TrackClock::Local((1715934600 + 120) * 1000LL + 800 + std::llround(f.offsetMs));
  drive.Add(timed, {}, 0);
  DrivePresenter presenter;
  presenter.ShowDrive(drive.layout, drive.track);
  struct Step {
    std::int64_t driveMs;
    const char* clockEnd;  // the clock's "mm:ss"
    double kmh;            // the fix's speed, -1 none
    double sampleMs;       // the sample's time, -1 none
  };
  const Step steps[] = {
      {12999, "30:12", 12, 12900},  // 1715934600 is 08:30:00 UTC
      {30500, "30:30", -1, 30500},  // fix 30 is not valid: none shown
      {61000, "31:01", 1, -1},      // the second recording has no samples
      {-1, "30:00", -1, -1},        // before the first fix and sample
      {120100, "32:00", 0, -1},     // the fixes' clock: 08:32:00.9
      {120300, "32:01", 0, -1},     // 08:32:01.1, the time line still at 32:00
      {190000, "33:00", 59, -1},    // past the end: the last moment stays
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.driveMs);
    const OverlayMoment m = PictureMomentAt(presenter, s.driveMs);
    ASSERT_GE(m.clock.size(), 5u);
    EXPECT_EQ(m.clock.substr(m.clock.size() - 5), s.clockEnd) << m.clock;
    EXPECT_EQ(m.fix ? m.fix->SpeedKmh() : -1, s.kmh);
    EXPECT_EQ(m.g ? m.g->offsetMs : -1, s.sampleMs);
  }
}

namespace {

// The car's signals follow the playing moment: a recording with them shows
// the last sample whose time has come, one without them (or before its
// first sample) none, and the view hears only of a change.
TEST(DrivePresenter, CarSignalsFollowThePlayingMoment) {
  struct SignalsView : ICarSignalsView {
    std::vector<std::string> log;
    void ShowSignals(const CarSignalSample* s) override {
      log.push_back(!s ? "none" : s->brake.value_or(false) ? "brake" : "drive");
    }
  } view;
  DriveLayout layout;
  DriveTrack track;
  for (int piece = 0; piece < 2; ++piece) {
    layout.Append(piece, 60000, false, 1715934600 + piece * 60);
    Track t;
    if (piece == 0) {
      for (int k = 1; k <= 3; ++k) {
        CarSignalSample s;
        s.offsetMs = k * 1000.0;
        s.gear = CarGear::kDrive;
        s.brake = k == 3;
        t.carSignals.push_back(s);
      }
    }
    track.SetMotion(piece, t);
  }
  DrivePresenter presenter({nullptr, nullptr, nullptr, nullptr, &view});
  presenter.ShowDrive(layout, track);
  EXPECT_TRUE(presenter.HasCarSignals());
  const struct {
    std::int64_t driveMs;
    const char* told;  // nullptr: nothing new
  } steps[] = {{500, "none"},    {1500, "drive"}, {2500, "drive"}, {3000, "brake"},
               {59000, nullptr}, {60500, "none"}, {1200, "drive"}};
  for (const auto& step : steps) {
    view.log.clear();
    presenter.ShowAt(step.driveMs);
    const std::vector<std::string> expected =
        step.told ? std::vector<std::string>{step.told} : std::vector<std::string>{};
    if (step.driveMs == 2500) {
      EXPECT_TRUE(view.log.empty() || view.log == expected) << step.driveMs;
      continue;
    }
    EXPECT_EQ(view.log, expected) << step.driveMs;
  }
}

}  // namespace

/*
 * Checks the window's playback helpers without a window. The helpers are FrameStepper, ZoomModel,
 * PictureZoom over fake players, LocalDateTime under a fixed zone, PlaybackController frame
 * stepping over fakes, AbLoop and ResumeStore. Most tests run a table of cases, each on a fresh
 * object, and stream the case name into any failure. ZoneGuard sets TZ for one test and restores
 * it afterwards. FrameStepTest wires one controller to two fake channels that write into a shared
 * CallLog, so a test can check that both channels received the same seek.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "PlaybackFakes.h"
#include "mainwindow/core/AbLoop.h"
#include "mainwindow/core/FrameStepper.h"
#include "mainwindow/core/PictureZoom.h"
#include "mainwindow/core/ResumeStore.h"
#include "mainwindow/core/SnapshotFacts.h"
#include "mainwindow/core/ZoomModel.h"

namespace {

// A run of keys moves by exactly one frame interval each (±1 ms), from the
// held position, and stays inside the recording.
TEST(FrameStepperTest, StepsMoveOneIntervalAndStayInside) {
  struct Case {
    const char* name;
    // intervalUs is in microseconds; keys are +1 or -1, and expected holds the position in ms
    // after each key.
    std::int64_t fromMs, intervalUs, lengthMs;
    std::vector<int> keys;
    std::vector<std::int64_t> expected;
  };
  // The steps accumulate the exact interval and round only the result. At 30 fps from 1000 this
  // gives 1033.333, 1066.666 and 1099.999, which round to 1033, 1067 and 1100. Positions clamp to
  // 0 and to length minus 1: from 59,990 two steps stay at 59,999, and one back gives 59,959.
  const Case cases[] = {
      {"30 fps forward", 1000, 33'333, 60'000, {1, 1, 1}, {1033, 1067, 1100}},
      {"29.97 fps there and back", 5000, 33'367, 60'000, {1, 1, -1, -1}, {5033, 5067, 5033, 5000}},
      {"25 fps back past the start", 30, 40'000, 60'000, {-1, -1, 1}, {0, 0, 40}},
      {"forward past the end", 59'990, 40'000, 60'000, {1, 1, -1}, {59'999, 59'999, 59'959}},
      {"unknown rate is 30 fps", 0, 0, 60'000, {1, 1, 1}, {33, 67, 100}},
  };
  for (const Case& c : cases) {
    FrameStepper stepper;
    std::vector<std::int64_t> got;
    // The position handed in is ignored while a step is held.
    for (int key : c.keys)
      got.push_back(stepper.Step("a.mp4", c.fromMs, key, c.intervalUs, c.lengthMs));
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // A different recording restarts from the position handed in (2000 + 40). After Forget, a step
  // starts again from the new position (3000 - 40 = 2960).
  FrameStepper stepper;
  stepper.Step("a.mp4", 1000, 1, 40'000, 60'000);
  EXPECT_EQ(stepper.Step("b.mp4", 2000, 1, 40'000, 60'000), 2040)
      << "another recording starts anew";
  stepper.Forget();
  EXPECT_EQ(stepper.Step("b.mp4", 3000, -1, 40'000, 60'000), 2960) << "after a seek";
}

TEST(ZoomModelTest, ZoomKeepsThePointerPointAndStaysInsideThePicture) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 3>> zooms;  // factor, px, py
    std::array<double, 2> pan;
    LayoutRect expected;  // of a 1920 x 1080 picture
    std::string crop;
  };
  // A factor multiplies the scale, which is clamped to 1–8. With 4x then 4x the scale is 8, so the
  // view is 240 x 135, centred at (840, 472.5), rounded to 473. With 2x then 0.25 the scale falls
  // to 1 and the crop is empty. The crop string is WxH+X+Y of the visible rectangle.
  const Case cases[] = {
      {"none", {}, {0, 0}, {0, 0, 1920, 1080}, ""},
      {"2x at the centre", {{2, 0.5, 0.5}}, {0, 0}, {480, 270, 1440, 810}, "960x540+480+270"},
      {"2x at the top-left corner", {{2, 0, 0}}, {0, 0}, {0, 0, 960, 540}, "960x540+0+0"},
      {"4x at the bottom-right", {{4, 1, 1}}, {0, 0}, {1440, 810, 1920, 1080}, "480x270+1440+810"},
      {"never past 8x",
       {{4, 0.5, 0.5}, {4, 0.5, 0.5}},
       {0, 0},
       {840, 473, 1080, 608},
       "240x135+840+473"},
      {"out below 1x is the whole picture",
       {{2, 0.3, 0.3}, {0.25, 0.5, 0.5}},
       {0, 0},
       {0, 0, 1920, 1080},
       ""},
      {"drag right shows more of the left",
       {{2, 0.5, 0.5}},
       {0.25, 0},
       {240, 270, 1200, 810},
       "960x540+240+270"},
      {"drag never leaves the picture",
       {{2, 0.5, 0.5}},
       {-5, 5},
       {960, 0, 1920, 540},
       "960x540+960+0"},
  };
  for (const Case& c : cases) {
    ZoomModel zoom;
    for (const auto& z : c.zooms) zoom.ZoomAt(z[0], z[1], z[2]);
    zoom.Pan(c.pan[0], c.pan[1]);
    // A pan of 0.25 at 2x moves the view's left edge from 480 to 240. A pan of (-5, 5) clamps
    // against the right and top edges.
    EXPECT_EQ(zoom.Visible(1920, 1080), c.expected) << c.name;
    EXPECT_EQ(zoom.CropGeometry(1920, 1080), c.crop) << c.name;
  }
  // The picture's point under the pointer stays under it.
  ZoomModel zoom;
  zoom.ZoomAt(1.25, 0.2, 0.7);
  zoom.ZoomAt(1.25, 0.2, 0.7);
  // X() is the view's left edge as a fraction of the picture, so the point under a pointer at 0.2
  // lies at X + 0.2 / Scale. After two 1.25x zooms it must still be 0.2.
  EXPECT_NEAR(zoom.X() + 0.2 / zoom.Scale(), 0.2, 1e-9);
  EXPECT_NEAR(zoom.Y() + 0.7 / zoom.Scale(), 0.7, 1e-9);
}

// Players whose picture sizes come and go.
struct FakeCrops : IPictureCrop {
  // A channel without an entry reports no video size.
  std::map<int, std::pair<unsigned, unsigned>> sizes;
  std::map<int, std::string> crops;
  // Counts SetCrop calls, to show that an unchanged crop is not sent again.
  int sets = 0;
  bool VideoSize(int channel, unsigned& width, unsigned& height) override {
    const auto it = sizes.find(channel);
    if (it == sizes.end()) return false;
    std::tie(width, height) = it->second;
    return true;
  }
  std::string Crop(int channel) override { return crops[channel]; }
  void SetCrop(int channel, const std::string& geometry) override {
    crops[channel] = geometry;
    ++sets;
  }
};

// Each channel keeps its own zoom; a zoom made before the picture's size is
// known is cropped once it is, the player is told only of a change, and a
// reset gives the whole picture back.
TEST(PictureZoomTest, EachChannelIsCroppedOnceItsSizeIsKnown) {
  FakeCrops players;
  PictureZoom zoom(players);
  // Zooms channel 2 by 2x at the picture's centre.
  zoom.ZoomAt(2, 2, 0.5, 0.5);
  EXPECT_TRUE(zoom.Of(2).Zoomed());
  EXPECT_FALSE(zoom.Of(1).Zoomed());
  EXPECT_EQ(players.sets, 0);  // no size yet
  players.sizes[2] = {1920, 1080};
  // Follow crops the channel now that its size is known; the second Follow leaves sets at 1.
  zoom.Follow();
  EXPECT_EQ(players.crops[2], "960x540+480+270");
  zoom.Follow();
  EXPECT_EQ(players.sets, 1);
  zoom.Pan(1, 0.1, 0.1);  // not zoomed: stays whole
  EXPECT_FALSE(zoom.Of(1).Zoomed());
  // Reset reports true only when there was a zoom to undo, and it hands the player an empty crop.
  EXPECT_TRUE(zoom.Reset(2));
  EXPECT_EQ(players.crops[2], "");
  EXPECT_FALSE(zoom.Reset(2));
  EXPECT_FALSE(zoom.Of(99).Zoomed());  // out of range: the nearest channel
}

// The machine's zone for one test, then back to what it was.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // The old value is kept only when TZ was set, so the destructor can tell unsetting apart from
    // restoring.
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ for later local-time conversions.
    tzset();
  }
  ~ZoneGuard() {
    if (m_old) setenv("TZ", m_old->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_old;
};

TEST(SnapshotFactsTest, LocalTimeCarriesTheOffsetWhereKnown) {
  // Paris in July is UTC+2, which gives the +02:00 of the machine-zone case.
  const ZoneGuard paris("Europe/Paris");
  struct Case {
    const char* name;
    TrackClock time;
    std::string dateTime, offset;
  };
  // 2024-07-01 10:20:30.250 UTC
  const std::int64_t ms = 1'719'829'230'250;
  // Utc with -300 minutes shows the camera's own zone: 10:20 UTC becomes 05:20 and -05:00. A Local
  // time is printed as it stands, with no offset. A default TrackClock gives false and empty
  // strings.
  const Case cases[] = {
      {"the camera's zone", TrackClock::Utc(ms, -300), "2024:07:01 05:20:30", "-05:00"},
      {"the machine's zone", TrackClock::Utc(ms), "2024:07:01 12:20:30", "+02:00"},
      {"a wall clock", TrackClock::Local(ms), "2024:07:01 10:20:30", ""},
      {"unknown", TrackClock{}, "", ""},
  };
  for (const Case& c : cases) {
    std::string dateTime, offset;
    EXPECT_EQ(LocalDateTime(c.time, dateTime, offset), !c.dateTime.empty()) << c.name;
    EXPECT_EQ(dateTime, c.dateTime) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
}

class FrameStepTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so pc comes last and every reference it takes is
  // already constructed.
  FrameStepTest()
      : ch1("ch1", log),
        ch2("ch2", log),
        cat(log),
        view(log),
        pc(ch1, {&ch2}, cat, view, timers, {pendingSeek, busy}) {
    // One recording, one group starting at entry 0, and a companion path for entry 0.
    cat.paths = {"/card/F/A_0001F.MP4"};
    cat.groupFirst = {0};
    cat.companions = {{0, "/card/F/A_0001F.MP4.R"}};
  }
  CallLog log;
  FakeChannel ch1, ch2;
  FakeCatalog cat;
  FakeView view;
  std::atomic<std::int64_t> pendingSeek{PlaybackShared::kNoSeek};
  std::atomic<int> busy{0};
  FakeTimers timers;
  PlaybackController pc;
};

// Playback pauses on the first key; every key then moves both channels
// and the reported position by one frame interval.
TEST_F(FrameStepTest, KeysPauseThenMoveBothChannelsOneFrame) {
  pc.StartEntry(StartTrigger::kCountdown, 0);
  ch1.length = ch2.length = 60'000;
  ch1.time = 10'000;
  // 33,367 µs for any path, which is 29.97 fps.
  pc.SetFrameInterval([](const std::string&) { return std::int64_t{33'367}; });
  ASSERT_TRUE(ch1.playing);
  pc.StepFrame(1);
  EXPECT_FALSE(ch1.IsPlaying());
  EXPECT_FALSE(ch2.IsPlaying());
  std::int64_t before = pc.PositionMs();
  for (int key : {1, 1, -1, -1, -1}) {
    pc.StepFrame(key);
    const std::int64_t now = pc.PositionMs();
    // Each key moves the position by one interval, within 1 ms.
    EXPECT_NEAR(static_cast<double>(now - before), key * 33.367, 1.0);
    // Both channels must have logged a SetTime to exactly the new position.
    for (const char* channel : {"ch1", "ch2"})
      EXPECT_NE(std::find(log.begin(), log.end(),
                          std::string(channel) + ".SetTime(" + std::to_string(now) + ")"),
                log.end());
    before = now;
  }
  // Playing again, the channel's own time counts.
  pc.PlayPause();
  // Once playing again, PositionMs follows the channel's reported time instead of the stepped one.
  ch1.time = 20'000;
  EXPECT_NEAR(static_cast<double>(pc.PositionMs()), 20'000, 1000);
}

}  // namespace

namespace {

TEST(AbLoopTest, OneKeySetsAThenBThenClears) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> presses;
    std::int64_t a, b;
    std::vector<std::pair<std::int64_t, std::int64_t>> wraps;  // position, target
  };
  // A second press earlier than A replaces A instead of setting B. WrapTarget returns A only at or
  // past B; a position before A or before B gives kNone. The third press clears both marks, and
  // the fourth sets a new A.
  const Case cases[] = {
      {"nothing", {}, AbLoop::kNone, AbLoop::kNone, {{5000, AbLoop::kNone}}},
      {"A only never loops", {2000}, 2000, AbLoop::kNone, {{9000, AbLoop::kNone}}},
      {"A then B",
       {2000, 6000},
       2000,
       6000,
       {{5999, AbLoop::kNone}, {6000, 2000}, {7000, 2000}, {1000, AbLoop::kNone}}},
      {"B before A moves A", {6000, 2000}, 2000, AbLoop::kNone, {{9000, AbLoop::kNone}}},
      {"the third press clears",
       {2000, 6000, 7000},
       AbLoop::kNone,
       AbLoop::kNone,
       {{6000, AbLoop::kNone}}},
      {"and a fourth starts anew", {2000, 6000, 7000, 3000}, 3000, AbLoop::kNone, {}},
  };
  for (const Case& c : cases) {
    AbLoop loop;
    for (std::int64_t ms : c.presses) loop.Press(ms);
    EXPECT_EQ(loop.A(), c.a) << c.name;
    EXPECT_EQ(loop.B(), c.b) << c.name;
    for (const auto& [at, target] : c.wraps) EXPECT_EQ(loop.WrapTarget(at), target) << c.name << at;
  }
}

TEST(ResumeStoreTest, DrivesResumeWhereLeftAcrossASaveAndALoad) {
  ResumeStore store;
  // The key ignores the folder, so the same name and time match on a card mounted elsewhere.
  const std::string a = ResumeStore::KeyOf("/media/card/DCIM/MOV_0001F.MOV", 1715934600);
  const std::string b = ResumeStore::KeyOf("/other/place/MOV_0001F.MOV", 1715934600);
  EXPECT_EQ(a, b) << "the same drive on a card mounted elsewhere";
  const std::string odd = ResumeStore::KeyOf("/card/a=b|c.mp4", 5);
  store.Remember(a, 125'000, 600'000);
  store.Remember(odd, 30'000, 600'000);
  // 4 s into 600 s and 5 s before the end are both too close to an edge to resume.
  store.Remember("near-start", 4'000, 600'000);
  store.Remember("near-end", 595'000, 600'000);
  ResumeStore loaded;
  // Malformed entries appended after the saved text are ignored, while the saved entries still
  // load.
  loaded.Load(store.Save() + "|broken|=5|x=-3|y=12z");
  struct Case {
    std::string key;
    std::int64_t at;
  };
  for (const Case& c : {Case{a, 125'000}, Case{odd, 30'000}, Case{"near-start", ResumeStore::kNone},
                        Case{"near-end", ResumeStore::kNone}, Case{"x", ResumeStore::kNone},
                        Case{"y", ResumeStore::kNone}})
    EXPECT_EQ(loaded.ResumeAt(c.key), c.at) << c.key;
  // Only the most recent drives are kept.
  for (std::size_t i = 0; i < ResumeStore::kMaxDrives + 5; ++i)
    loaded.Remember("d" + std::to_string(i), 20'000, 600'000);
  EXPECT_EQ(loaded.ResumeAt(a), ResumeStore::kNone);
  EXPECT_EQ(loaded.ResumeAt("d" + std::to_string(ResumeStore::kMaxDrives + 4)), 20'000);
}

}  // namespace

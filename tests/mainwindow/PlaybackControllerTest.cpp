#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "PlaybackFakes.h"

namespace {

class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest()
      : ch1("ch1", log),
        ch2("ch2", log),
        cat(log),
        view(log),
        pc(ch1, {&ch2}, cat, view, timers, {pendingSeek, busy}) {
    cat.paths = {"/card/F/A_0001F.MP4", "/card/F/A_0002F.MP4", "/card/F/A_0003F.MP4"};
    cat.groupFirst = {0, 2};
    cat.companions = {{0, "/card/F/A_0001F.MP4.R"}, {2, "/card/F/A_0003F.MP4.R"}};
  }

  bool Logged(const std::string& s) const {
    return std::find(log.begin(), log.end(), s) != log.end();
  }
  // A start from the lists as the window runs it: the settle timer fires.
  int Start(StartTrigger trigger, int index) {
    const int started = pc.StartEntry(trigger, index);
    if (timers.settle.active) timers.settle.Fire();
    return started;
  }
  long Count(const std::string& s) const { return std::count(log.begin(), log.end(), s); }

  CallLog log;
  FakeChannel ch1, ch2;
  FakeCatalog cat;
  FakeView view;
  std::atomic<std::int64_t> pendingSeek{PlaybackShared::kNoSeek};
  std::atomic<int> busy{0};
  FakeTimers timers;
  PlaybackController pc;
};

TEST_F(PlaybackTest, FileActivationRunsTheWholeStartInOrder) {
  ASSERT_EQ(pc.StartEntry(StartTrigger::kFile, 1), 1);
  // The channels settle on a timer, not by waiting on the window thread.
  EXPECT_EQ(log, (CallLog{"ch1.Stop", "ch2.Stop", "cat.Select(1)"}));
  EXPECT_EQ(timers.settle.intervalMs, 200);
  timers.settle.Fire();
  EXPECT_FALSE(timers.settle.active);
  const CallLog expected = {"ch1.Stop", "ch2.Stop", "cat.Select(1)", "view.SetPanelVariant(1,0)",
                            "cat.Select(1)", "ch1.Open(/card/F/A_0002F.MP4)", "view.Fit",
                            "ch1.Play",
                            // no companion for this entry: channel 2 drops its media
                            "ch2.Close"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(pc.IsBusy());
  EXPECT_EQ(timers.busy.active, true);
  EXPECT_TRUE(view.surfaceShown[1]);
  EXPECT_EQ(pc.CurrentPath(), "/card/F/A_0002F.MP4");
}

TEST_F(PlaybackTest, GroupActivationInitialisesTheMapAndStartsTheCompanion) {
  ASSERT_EQ(Start(StartTrigger::kGroup, 1), 1);
  EXPECT_TRUE(Logged("cat.SelectGroupFirst(1)"));
  EXPECT_TRUE(Logged("view.InitMap"));
  EXPECT_TRUE(Logged("ch1.Open(/card/F/A_0003F.MP4)"));
  EXPECT_TRUE(Logged("ch2.BindSurface"));
  EXPECT_TRUE(Logged("ch2.Open(/card/F/A_0003F.MP4.R)"));
  EXPECT_TRUE(ch2.playing);
  EXPECT_TRUE(view.surfaceShown[2]);
}

TEST_F(PlaybackTest, StartsAreRefusedForNoRowBadRowsAndWhileBusy) {
  EXPECT_EQ(pc.StartEntry(StartTrigger::kFile, -1), 0);
  EXPECT_EQ(pc.StartEntry(StartTrigger::kGroup, -1), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pc.StartEntry(StartTrigger::kGroup, 7), 0);
  EXPECT_FALSE(pc.IsBusy());
  EXPECT_FALSE(Logged("ch1.Play"));

  pc.BeginBusy();
  log.clear();
  EXPECT_EQ(pc.StartEntry(StartTrigger::kFile, 0), 0);
  EXPECT_TRUE(log.empty());
  timers.busy.Fire();  // the 100 s timeout frees it
  EXPECT_FALSE(pc.IsBusy());
  EXPECT_EQ(timers.busy.active, false);
  EXPECT_EQ(pc.StartEntry(StartTrigger::kFile, 0), 1);
}

TEST_F(PlaybackTest, CompanionNeedsASurfaceAndAFile) {
  view.surface2Exists = false;
  pc.StartSecondChannel("/card/F/A_0001F.MP4");
  EXPECT_EQ(log, CallLog{"ch2.Close"});
  view.surface2Exists = true;
  log.clear();
  pc.StartSecondChannel("/card/F/A_0002F.MP4");
  EXPECT_EQ(log, CallLog{"ch2.Close"});
  EXPECT_TRUE(view.logo[2]);
}

TEST_F(PlaybackTest, CountdownStartsItsEntryOnceOnTheFifthTick) {
  pc.ArmCountdown(0);
  for (int i = 0; i < 4; ++i) timers.countdown.Fire();
  EXPECT_FALSE(Logged("ch1.Play"));
  timers.countdown.Fire();
  EXPECT_TRUE(Logged("ch1.Open(/card/F/A_0001F.MP4)"));
  EXPECT_TRUE(Logged("view.InitMap"));
  EXPECT_FALSE(timers.settle.active);  // no stop-and-settle for a countdown start
  for (int i = 0; i < 10; ++i) timers.countdown.Fire();
  EXPECT_EQ(Count("ch1.Play"), 1);
}

TEST_F(PlaybackTest, SeekTargetsComeFromTheLengthAndTheStartIsReachable) {
  ch1.length = 599999;
  cat.durationMs = 600000;
  Start(StartTrigger::kFile, 0);
  view.drivePos = -1;
  pc.RequestSeek(500, true);
  EXPECT_EQ(pc.PendingSeek(), 299500);
  // What plays at the target is shown at once.
  EXPECT_EQ(view.drivePos, 299500);

  // The very start is a seek like any other.
  pc.RequestSeek(0, false);
  EXPECT_EQ(pc.PendingSeek(), 0);
  view.drivePos = -1;
  // The rear still opening (no length yet) takes the seek once it can.
  ch2.length = -1;
  timers.seek.Fire();
  EXPECT_TRUE(Logged("ch1.SetTime(0)"));
  EXPECT_FALSE(Logged("ch2.SetTime(0)"));
  ch2.length = 599999;
  timers.sync.Fire();
  EXPECT_TRUE(Logged("ch2.SetTime(0)"));
  EXPECT_EQ(view.drivePos, 0);  // the drive's driven part follows the seek
  EXPECT_EQ(pc.PendingSeek(), PlaybackShared::kNoSeek);
  log.clear();
  timers.seek.Fire();
  EXPECT_TRUE(log.empty());

  // Nothing to seek in while the length is unknown.
  ch1.length = -1;
  pc.RequestSeek(300, true);
  EXPECT_EQ(pc.PendingSeek(), PlaybackShared::kNoSeek);
}

TEST_F(PlaybackTest, ArrowSeeksStepFromThePendingTargetAndStayInTheFile) {
  ch1.length = 20000;
  ch1.time = 3000;
  pc.SeekRelative(-5000);
  EXPECT_EQ(pc.PendingSeek(), 0);
  pc.SeekRelative(5000);
  pc.SeekRelative(5000);
  EXPECT_EQ(pc.PendingSeek(), 10000);
  EXPECT_EQ(view.seek, 500);
  // Sent to the player, which reports its old time for a moment: the next
  // key counts from where the seek went.
  timers.seek.Fire();
  ch1.time = 3000;
  pc.SeekRelative(5000);
  EXPECT_EQ(pc.PendingSeek(), 15000);
  // Paused, however long the player takes to report the new time.
  ch1.playing = false;
  timers.seek.Fire();
  pc.SetWallClock([] { return std::int64_t{1} << 40; });
  pc.SeekRelative(-5000);
  EXPECT_EQ(pc.PendingSeek(), 10000);
  pc.SeekRelative(5000);
  for (int i = 0; i < 5; ++i) pc.SeekRelative(5000);
  EXPECT_EQ(pc.PendingSeek(), 19999);
}

TEST_F(PlaybackTest, PlayPauseAndStopCancelAPendingSeek) {
  ch1.length = 60000;
  pc.RequestSeek(100, false);
  pc.PlayPause();
  EXPECT_EQ(pc.PendingSeek(), PlaybackShared::kNoSeek);
  pc.RequestSeek(100, false);
  pc.Stop();
  EXPECT_EQ(pc.PendingSeek(), PlaybackShared::kNoSeek);
}

TEST_F(PlaybackTest, RatesStayWithinTheTableAndTheRateShowsOnlyOffNormal) {
  cat.current = 0;
  for (int i = 0; i < 12; ++i) pc.Faster();
  EXPECT_EQ(pc.RateIndex(), 17);
  EXPECT_FLOAT_EQ(ch1.rate, 4.0f);
  EXPECT_FLOAT_EQ(ch2.rate, 4.0f);
  EXPECT_EQ(view.rateLabel, "4.0 X");
  EXPECT_TRUE(view.rateShown);
  for (int i = 0; i < 20; ++i) pc.Slower();
  EXPECT_EQ(pc.RateIndex(), 0);
  EXPECT_EQ(view.rateLabel, "0.3 X");
  for (int i = 0; i < 7; ++i) pc.Faster();
  EXPECT_EQ(view.rateLabel, "1.0 X");
  EXPECT_FALSE(view.rateShown);
  pc.Faster();
  EXPECT_TRUE(view.rateShown);
  pc.Stop();
  EXPECT_EQ(pc.RateIndex(), kNormalRateIndex);
  EXPECT_FLOAT_EQ(ch1.rate, 1.0f);
  EXPECT_FALSE(view.rateShown);
}

TEST_F(PlaybackTest, EndOfADriveWithoutAutoPlayWaitsPausedOnItsFirstPicture) {
  cat.drives = {0, 0, 1};
  pc.SetAutoPlayNext(false);
  Start(StartTrigger::kFile, 0);
  pc.OnPlayerEnd();  // inside the drive: goes on by itself
  EXPECT_EQ(cat.current, 1);
  EXPECT_FALSE(pc.FirstPicturePending(1));
  pc.OnPlayerEnd();  // the drive's end: back to its start, not into drive 1
  EXPECT_EQ(cat.current, 0);
  EXPECT_EQ(ch1.media, "/card/F/A_0001F.MP4");
  EXPECT_EQ(ch2.media, "/card/F/A_0001F.MP4.R");
  EXPECT_EQ(view.seek, 0);
  EXPECT_EQ(view.drivePos, 0);
  EXPECT_TRUE(pc.FirstPicturePending(1));
  EXPECT_TRUE(pc.FirstPicturePending(2));
  // However slowly the file opens, it is paused once it shows a picture.
  pc.OnPlayerTime(40);
  pc.OnPlayerTime(80);
  pc.OnSecondPlaying();
  EXPECT_EQ(Count("ch1.Pause"), 1);
  EXPECT_TRUE(ch1.paused);
  EXPECT_TRUE(ch2.paused);
}

TEST_F(PlaybackTest, AFileThatEndsBeforeItsFirstPictureIsNotRestartedAgain) {
  cat.drives = {0, 1, 2};
  pc.SetAutoPlayNext(false);
  Start(StartTrigger::kFile, 0);
  pc.OnPlayerEnd();
  pc.OnPlayerEnd();                 // ended again without a picture: left alone
  EXPECT_EQ(Count("ch1.Stop"), 2);  // the start's own stop and one restart
  ch2.playing = false;              // channel 2 reached its end
  pc.OnSecondEnd();                 // the restart's own end before a picture: left alone
  ch2.playing = false;
  pc.OnSecondEnd();
  ch2.playing = false;
  pc.OnSecondEnd();                 // and again: left alone
  EXPECT_EQ(Count("ch2.Play"), 3);  // the start, the drive's restart, one more
}

TEST_F(PlaybackTest, EndWithAutoPlayStartsTheNextEntryWithoutStoppingChannelTwo) {
  Start(StartTrigger::kFile, 0);
  pc.EndBusy();
  log.clear();
  pc.OnPlayerEnd();
  EXPECT_TRUE(Logged("ch1.Open(/card/F/A_0002F.MP4)"));
  EXPECT_FALSE(Logged("ch2.Stop"));
  EXPECT_FALSE(timers.settle.active);
  EXPECT_FALSE(Logged("view.InitMap"));
  EXPECT_FALSE(pc.IsBusy());
  EXPECT_EQ(cat.current, 1);
}

TEST_F(PlaybackTest, EndOfTheLastEntryReturnsToTheFirstAndWaits) {
  Start(StartTrigger::kFile, 2);
  log.clear();
  pc.OnPlayerEnd();
  EXPECT_EQ(log, (CallLog{"ch1.Stop", "cat.Select(0)", "ch1.Open(/card/F/A_0001F.MP4)", "view.Fit",
                          "ch1.Play", "ch2.BindSurface", "ch2.Open(/card/F/A_0001F.MP4.R)",
                          "ch2.SetRate", "ch2.Play"}));
  EXPECT_EQ(cat.current, 0);
  EXPECT_EQ(view.seek, 0);
  pc.OnPlayerTime(0);
  EXPECT_TRUE(ch1.paused);
}

TEST_F(PlaybackTest, SecondChannelEndGoesBackToItsFirstPicture) {
  Start(StartTrigger::kFile, 0);
  log.clear();
  pc.OnSecondEnd();  // still playing: an end left behind by an earlier recording
  EXPECT_TRUE(log.empty());
  ch2.playing = false;
  pc.OnSecondEnd();
  EXPECT_EQ(log, (CallLog{"ch2.Stop", "ch2.Play"}));
  pc.OnSecondPlaying();
  pc.OnSecondPlaying();
  EXPECT_EQ(Count("ch2.Pause"), 1);
}

TEST_F(PlaybackTest, StopPutsTheLogosBackAndTheCurveToRest) {
  Start(StartTrigger::kGroup, 0);
  pc.Stop();
  EXPECT_EQ(view.face, 0);
  EXPECT_TRUE(view.logo[1]);
  EXPECT_TRUE(view.logo[2]);
  EXPECT_FALSE(view.surfaceShown[1]);
  EXPECT_FALSE(view.surfaceShown[2]);
  EXPECT_EQ(view.seek, 0);
  EXPECT_TRUE(view.gsensorInactive);
  EXPECT_TRUE(view.instrumentsCleared);
}

TEST_F(PlaybackTest, PlayPauseActsOnBothChannels) {
  cat.paths.clear();
  pc.PlayPause();
  EXPECT_EQ(view.face, 0);
  EXPECT_TRUE(log.empty());

  cat.paths = {"/a/F.MP4"};
  ch1.media = "/a/F.MP4";
  pc.PlayPause();
  EXPECT_TRUE(ch1.playing);
  EXPECT_FALSE(ch2.playing);  // holds no media
  EXPECT_TRUE(view.surfaceShown[1]);
  pc.PlayPause();
  EXPECT_TRUE(ch1.paused);

  pc.OnPlayerState(PlayerState::kPlaying);
  EXPECT_EQ(view.face, 1);
  pc.OnPlayerState(PlayerState::kPaused);
  EXPECT_EQ(view.face, 0);
  pc.OnPlayerState(PlayerState::kError);
  EXPECT_EQ(view.face, 0);
}

// What the stopped channels post while a start from the lists settles
// belongs to the recording they left; the user's transport waits for the
// new one, and Stop abandons the start.
TEST_F(PlaybackTest, ASettlingStartIgnoresStaleEventsAndStopAbandonsIt) {
  Start(StartTrigger::kFile, 0);
  pc.EndBusy();
  ASSERT_EQ(pc.StartEntry(StartTrigger::kFile, 2), 1);
  log.clear();
  pc.OnPlayerEnd();
  pc.OnSecondEnd();
  pc.OnPlayerTime(5000);
  pc.PlayPause();
  pc.NextRecording();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(cat.current, 2);
  timers.settle.Fire();
  EXPECT_EQ(ch1.media, "/card/F/A_0003F.MP4");

  pc.EndBusy();
  ASSERT_EQ(pc.StartEntry(StartTrigger::kFile, 1), 1);
  pc.Stop();
  EXPECT_FALSE(timers.settle.active);
  EXPECT_FALSE(pc.IsBusy());
  timers.settle.Fire();  // a tick already queued opens nothing
  EXPECT_EQ(ch1.media, "/card/F/A_0003F.MP4");
}

// Dialogs, snapshots and full screen hold both channels and give back what
// they had: a stopped or paused pair is not started by it.
TEST_F(PlaybackTest, HoldAndResumeRestoreWhatBothChannelsWereDoing) {
  Start(StartTrigger::kFile, 0);
  const struct { bool playing, paused; } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    ch1.playing = ch2.playing = c.playing;
    ch1.paused = ch2.paused = c.paused;
    const bool was = pc.HoldForDialog();
    EXPECT_EQ(was, c.playing);
    EXPECT_FALSE(ch1.playing || ch2.playing);
    pc.ResumeAfterHold(was);
    EXPECT_EQ(ch1.playing, c.playing);
    EXPECT_EQ(ch2.playing, c.playing);
  }
}

// After a delete the channels let go of recordings that are gone, and only
// of those; pictures come from a channel that holds something.
TEST_F(PlaybackTest, GoneRecordingsAreReleasedAndPicturesNeedMedia) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vantrel-release-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string front = (dir / "A_0001F.MP4").string();
  const std::string rear = (dir / "A_0001R.MP4").string();
  cat.paths = {front};
  cat.companions = {{0, rear}};
  const struct {
    bool frontThere, rearThere, released;
  } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
  for (const auto& c : cases) {
    for (const auto& [path, there] : {std::pair{front, c.frontThere}, {rear, c.rearThere}}) {
      if (there) std::ofstream(path) << "x";
      else std::filesystem::remove(path);
    }
    Start(StartTrigger::kFile, 0);
    pc.EndBusy();
    EXPECT_TRUE(pc.ShowsRearPicture());
    EXPECT_EQ(pc.ReleaseMissingRecordings(), c.released) << c.frontThere << c.rearThere;
    EXPECT_EQ(ch1.media.empty(), c.released);
    EXPECT_EQ(ch2.media.empty(), c.released);
    EXPECT_EQ(view.logo[1] && view.logo[2], c.released);
    EXPECT_EQ(pc.ShowsRearPicture(), !c.released);
    EXPECT_EQ(pc.TakePicture(1, "/tmp/p.png"), !c.released);
    EXPECT_EQ(pc.TakePicture(2, "/tmp/p.png"), !c.released);
  }
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- helpers

class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("vantrel-companion-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "F");
    std::filesystem::create_directories(root / "R");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string Touch(const std::string& rel) {
    const auto p = root / rel;
    std::ofstream(p) << "x";
    return p.string();
  }
  std::filesystem::path root;
};

TEST_F(CompanionTest, SameFolderFirstThenTheSecondCameraFolder) {
  const std::string first = Touch("F/20230101_120000F.MP4");
  EXPECT_EQ(FindCompanionFile(first), "");
  const std::string other = Touch("R/20230101_120000R.MP4");
  EXPECT_EQ(FindCompanionFile(first), other);
  const std::string sibling = Touch("F/20230101_120000R.MP4");
  EXPECT_EQ(FindCompanionFile(first), sibling);
}

TEST_F(CompanionTest, NeverTheFileItselfNorOutsideThePath) {
  const std::string second = Touch("R/20230101_120000R.MP4");
  EXPECT_EQ(FindCompanionFile(second), "");
  EXPECT_EQ(FindCompanionFile("F.mp4"), "");
  EXPECT_EQ(FindCompanionFile("/F.mp4"), "");
  EXPECT_EQ(FindCompanionFile("/a/.mp4"), "");
  EXPECT_EQ(FindCompanionFile("/a.b/noext"), "");
  EXPECT_EQ(FindCompanionFile(""), "");
}

TEST(FitPicture, WidePictureInATallPanelIsCentredVertically) {
  const LayoutRect panel{10, 50, 410, 350};
  const LayoutRect fit = FitPictureRect(panel, 1920, 1080);
  EXPECT_EQ(fit.Width(), 400);
  EXPECT_EQ(fit.Height(), 225);
  EXPECT_EQ(fit.top - panel.top, 37);
  EXPECT_EQ(fit.left, 10);

  const LayoutRect narrow = FitPictureRect({0, 0, 400, 300}, 480, 640);
  EXPECT_EQ(narrow, (LayoutRect{87, 0, 312, 300}));
  EXPECT_EQ(FitPictureRect(panel, 400, 300), panel);
  // Unknown picture size: nothing moves.
  EXPECT_EQ(FitPictureRect(panel, 0, 0), panel);
  EXPECT_EQ(FitPictureRect(panel, 1920, 0), panel);
  // The second panel takes the first one's sizes.
  EXPECT_EQ(FitLikeReference(panel, {410, 50, 790, 350}, 1920, 1080),
            (LayoutRect{410, 87, 790, 312}));
}

}  // namespace

// Channel event handlers and the binding without a usable library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <thread>
#include <vector>

#include "MessageLog.h"
#include "player/CVlcPlayer.h"
#include "player/PlayerEventTarget.h"
#include "player/VlcEventTypes.h"

namespace {

// Same leading layout as the library's event record.
struct FakeEvent {
  // The type comes first, where VlcEventTypeOf reads it.
  int type;
  void* object;
  // Carries the value that the time and length events deliver, for example 500 for a time of 500.
  std::int64_t payload;
};

// Reinterprets the fake as the library's record; the handlers read only the leading fields that
// the two share.
const libvlc_event_t* AsEvent(const FakeEvent& e) {
  return reinterpret_cast<const libvlc_event_t*>(&e);
}

class PlayerEventsTest : public ::testing::Test {
 protected:
  // Handlers post to log, which records each message with its parameter and whether it arrived on
  // its own thread.
  void SetUp() override { target.window = &log; }

  // Posted messages are only delivered when the event loop runs, so each test calls this before it
  // checks log.
  void Deliver() { QCoreApplication::processEvents(); }

  MessageLog log;
  PlayerEventTarget target;
};

TEST(VlcEventTypeTest, ReadsTheTypeFromTheRecordsFirstField) {
  FakeEvent e{kVlcTimeChanged, nullptr, 42};
  EXPECT_EQ(VlcEventTypeOf(AsEvent(e)), 267);
  // A null record gives -1 instead of being read through.
  EXPECT_EQ(VlcEventTypeOf(nullptr), -1);
}

TEST_F(PlayerEventsTest, ChannelOneEventsBecomeMessagesInOrder) {
  // Of all the types sent, only these four post anything on channel one, one message each and in
  // this order.
  for (int type : {kVlcPlaying, kVlcPaused, kVlcEndReached, kVlcEncounteredError}) {
    FakeEvent e{type, nullptr, 0};
    OnPlayerEvent(AsEvent(e), &target);
  }
  // These events, including the unknown type 999, post nothing, so the log ends with exactly the
  // four entries from the loop above.
  for (int type : {kVlcMediaChanged, kVlcBuffering, kVlcPositionChanged, kVlcSeekableChanged,
                   kVlcMediaStateChanged, static_cast<VlcEventType>(999)}) {
    FakeEvent e{type, nullptr, 0};
    OnPlayerEvent(AsEvent(e), &target);
  }
  OnPlayerEvent(nullptr, nullptr);  // no owner: ignored
  Deliver();
  ASSERT_EQ(log.entries.size(), 4u);
  EXPECT_EQ(log.entries[0].message, WM_PLAYER_STATE);
  // Playing posts state 3 and paused posts state 4, in the order the loop sent them.
  EXPECT_EQ(log.entries[0].wParam, 3);
  EXPECT_EQ(log.entries[1].message, WM_PLAYER_STATE);
  EXPECT_EQ(log.entries[1].wParam, 4);
  EXPECT_EQ(log.entries[2].message, WM_PLAYER_END);
  EXPECT_EQ(log.entries[2].wParam, 1);
  EXPECT_EQ(log.entries[3].message, WM_PLAYER_ERROR);
  EXPECT_EQ(log.entries[3].wParam, 1);
}

TEST_F(PlayerEventsTest, SecondChannelReportsItsTimeAndItsEnd) {
  // The companion index is what both second-channel messages carry as wParam.
  target.companion = 3;  // channel 4
  // Of these seven types, the second channel posts only a time message and an end message; states
  // and errors are dropped.
  for (int type : {kVlcOpening, kVlcPlaying, kVlcPaused, kVlcStopped, kVlcEncounteredError,
                   kVlcTimeChanged, kVlcEndReached}) {
    FakeEvent e{type, nullptr, 0};
    OnSecondPlayerEvent(AsEvent(e), &target);
  }
  Deliver();
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].message, WM_SECOND_TIME);
  EXPECT_EQ(log.entries[0].wParam, 3);
  EXPECT_EQ(log.entries[1].message, WM_SECOND_END);
  EXPECT_EQ(log.entries[1].wParam, 3);
}

TEST_F(PlayerEventsTest, OpeningAndEndCancelAPendingSeek) {
  // Opening and end each clear a pending seek.
  for (int type : {kVlcOpening, kVlcEndReached}) {
    target.RequestSeek(1234);
    HandlePlayerEvent(target, type);
    EXPECT_FALSE(target.SeekPending()) << type;
  }
  // Every other type leaves the requested 1234 pending so that it can still be taken later.
  for (int type : {kVlcPlaying, kVlcPaused, kVlcStopped, kVlcEncounteredError, kVlcTimeChanged}) {
    target.RequestSeek(1234);
    HandlePlayerEvent(target, type);
    EXPECT_EQ(target.pendingSeekMs.load(), 1234) << type;
  }
}

// Time 0 is a real target, distinct from kNoPendingSeek: it stays pending until taken, and taking
// it clears it.
TEST_F(PlayerEventsTest, SeekToTheVeryStartIsARealSeek) {
  EXPECT_FALSE(target.SeekPending());
  EXPECT_EQ(target.TakePendingSeek(), PlayerEventTarget::kNoPendingSeek);
  target.RequestSeek(0);
  EXPECT_TRUE(target.SeekPending());
  EXPECT_EQ(target.TakePendingSeek(), 0);
  EXPECT_FALSE(target.SeekPending());
}

// A file that fails to open sends error/stopped but never a time event; the
// busy flag must come down anyway.
TEST_F(PlayerEventsTest, BusyFlagIsClearedByEndErrorAndStopped) {
  // End, error and stopped each clear busy, so a file that never plays does not leave it set.
  for (int type : {kVlcEndReached, kVlcEncounteredError, kVlcStopped}) {
    target.busy = 1;
    HandlePlayerEvent(target, type);
    EXPECT_EQ(target.busy.load(), 0) << type;
  }
  // Opening, playing, paused and buffering leave busy as it was.
  for (int type : {kVlcOpening, kVlcPlaying, kVlcPaused, kVlcBuffering}) {
    target.busy = 1;
    HandlePlayerEvent(target, type);
    EXPECT_EQ(target.busy.load(), 1) << type;
  }
}

// Time and length come with the events (the handlers never call the
// library back); a new file forgets the last one's length.
TEST_F(PlayerEventsTest, TimeAndLengthComeFromTheEvents) {
  // Lengths are sampled after each event: -1 before LengthChanged, 4000 through the next time
  // event, then -1 again once Opening forgets it.
  const FakeEvent events[] = {{kVlcTimeChanged, nullptr, 500},
                              {kVlcLengthChanged, nullptr, 4000},
                              {kVlcTimeChanged, nullptr, 1000},
                              {kVlcOpening, nullptr, 0},
                              {kVlcTimeChanged, nullptr, 1000}};
  std::vector<std::int64_t> lengths;
  for (const FakeEvent& e : events) {
    OnPlayerEvent(AsEvent(e), &target);
    lengths.push_back(target.lengthMs.load());
  }
  Deliver();
  // All three time events post their payload, including the one that comes after Opening.
  EXPECT_EQ(log.Params(WM_PLAYER_TIME), (std::vector<std::intptr_t>{500, 1000, 1000}));
  EXPECT_EQ(lengths, (std::vector<std::int64_t>{-1, 4000, 4000, -1, -1}));
}

TEST_F(PlayerEventsTest, TimeEventWhileASeekIsPendingIsDroppedEntirely) {
  // With a seek pending, a time event posts nothing and leaves busy at 1.
  target.busy = 1;
  target.RequestSeek(0);
  HandlePlayerEvent(target, kVlcTimeChanged);
  Deliver();
  EXPECT_FALSE(log.Has(WM_PLAYER_TIME));
  EXPECT_EQ(target.busy.load(), 1);

  // Once the seek is cancelled, the same event posts a time and clears busy.
  target.CancelPendingSeek();
  HandlePlayerEvent(target, kVlcTimeChanged);
  Deliver();
  EXPECT_TRUE(log.Has(WM_PLAYER_TIME));
  EXPECT_EQ(target.busy.load(), 0);
}

// The library calls back on its own threads: widgets are only reached
// through the receiver's event queue, on the receiver's thread.
TEST_F(PlayerEventsTest, CallbacksFromALibraryThreadRunOnTheWindowThread) {
  // Handlers called on another thread only queue their messages; log stays empty until the main
  // thread processes events.
  std::thread library([&] {
    HandlePlayerEvent(target, kVlcOpening);
    HandlePlayerEvent(target, kVlcTimeChanged);
    HandlePlayerEvent(target, kVlcStopped);
    HandlePlayerEvent(target, kVlcEndReached);
  });
  library.join();
  EXPECT_TRUE(log.entries.empty());

  Deliver();
  ASSERT_EQ(log.entries.size(), 4u);
  // Every entry was delivered on the log's own thread.
  for (const auto& e : log.entries) EXPECT_TRUE(e.onOwnThread);
  EXPECT_EQ(log.entries[0].message, WM_PLAYER_STATE);
  EXPECT_EQ(log.entries[0].wParam, static_cast<std::intptr_t>(PlayerState::kOpening));
  EXPECT_EQ(log.entries[1].message, WM_PLAYER_TIME);
  EXPECT_EQ(log.entries[2].message, WM_PLAYER_STATE);
  EXPECT_EQ(log.entries[2].wParam, static_cast<std::intptr_t>(PlayerState::kStopped));
  EXPECT_EQ(log.entries[3].message, WM_PLAYER_END);
}

TEST(SeekSliderPositionTest, TruncatesToThousandthsOfTheLength) {
  // The position is time * 1000 / length, truncated: 999 of 3000 gives 333 and 599999 of 600000
  // gives 999.
  EXPECT_EQ(SeekSliderPosition(1500, 3000), 500);
  EXPECT_EQ(SeekSliderPosition(999, 3000), 333);
  EXPECT_EQ(SeekSliderPosition(3000, 3000), 1000);
  EXPECT_EQ(SeekSliderPosition(599999, 600000), 999);
  // Values past the 32-bit range still give 800; a length of 0 or -1, or a negative time, gives 0.
  EXPECT_EQ(SeekSliderPosition(4000000000LL, 5000000000LL), 800);
  EXPECT_EQ(SeekSliderPosition(1500, 0), 0);
  EXPECT_EQ(SeekSliderPosition(1500, -1), 0);
  EXPECT_EQ(SeekSliderPosition(-1, 3000), 0);
}

TEST(VlcBindingTest, LibraryNameAndExtraArgumentsComeFromTheEnvironment) {
  // The variables are read when the binding is constructed, so unsetting them straight afterwards
  // does not change fromEnv.
  setenv("VANTREL_LIBVLC", "libvlc-test-name.so", 1);
  setenv("VANTREL_VLC_ARGS", " --aout=dummy  --verbose=0 ", 1);
  VlcBinding fromEnv;
  unsetenv("VANTREL_LIBVLC");
  unsetenv("VANTREL_VLC_ARGS");
  EXPECT_EQ(fromEnv.LibraryName(), "libvlc-test-name.so");
  // The six fixed arguments come first, then the extra ones, split on spaces with the leading,
  // trailing and doubled spaces dropped.
  const std::vector<std::string> expected = {"-I",
                                             "dummy",
                                             "--ignore-config",
                                             "--no-video-title",
                                             "--no-osd",
                                             "--no-snapshot-preview",
                                             "--aout=dummy",
                                             "--verbose=0"};
  EXPECT_EQ(fromEnv.Arguments(), expected);

  VlcBinding plain;
  EXPECT_EQ(plain.LibraryName(), VlcBinding::kDefaultLibraryName);
  // Without the variable only the six fixed arguments remain.
  EXPECT_EQ(plain.Arguments().size(), 6u);
  VlcBinding named("x.so");
  EXPECT_EQ(named.LibraryName(), "x.so");
}

TEST(VlcBindingTest, MissingLibraryMakesEveryOperationNeutralWithoutALibraryCall) {
  // A library that cannot load: every call on both channels must return its neutral value.
  VlcBinding binding("libvantrel-no-such-library.so.0");
  {
    CVlcPlayer channel1(binding);
    CVlcPlayer channel2(binding);
    EXPECT_FALSE(binding.IsAvailable());
    EXPECT_FALSE(channel1.IsAvailable());
    EXPECT_EQ(channel1.Handle(), nullptr);
    for (CVlcPlayer* ch : {&channel1, &channel2}) {
      PlayerEventTarget target;
      ch->SetWindow(1234);
      ch->AttachEvents(&OnPlayerEvent, &target);
      ch->Prepare("/tmp/none.mp4");
      ch->Open("/tmp/none.mp4");
      ch->Play();
      EXPECT_EQ(ch->IsPlaying(), 0);
      EXPECT_EQ(ch->IsPaused(), 0);
      ch->Pause();
      ch->Stop();
      ch->SetTime(1000);
      ch->SetMute(1);
      ch->SetVolume(50);
      EXPECT_EQ(ch->Close(), 0);
      EXPECT_EQ(ch->GetLength(), -1);
      EXPECT_EQ(ch->GetTime(), -1);
      EXPECT_EQ(ch->SetRate(2.0f), -1);
      EXPECT_EQ(ch->TakeSnapshot("/tmp/none.png", 0), -1);
      EXPECT_EQ(ch->SetMarquee(0, 0, "2.0 X", 48, 255, 0xFF00FF00u, -1, 1), 0);
      EXPECT_EQ(ch->IsPlaying(), 0);
      EXPECT_EQ(ch->IsPaused(), 0);
      EXPECT_FALSE(ch->HasMedia());
    }
    EXPECT_EQ(binding.LoadModule(), nullptr);
    EXPECT_EQ(binding.GetInstance(), nullptr);
  }
  // No lookup, instance creation or release was counted, so nothing reached the library.
  EXPECT_EQ(binding.LookupCount(), 0);
  EXPECT_EQ(binding.NewCount(), 0);
  EXPECT_EQ(binding.ReleaseCount(), 0);
  EXPECT_FALSE(binding.IsAvailable());
}

// A library that loads but lacks the entry points is no usable library.
TEST(VlcBindingTest, LibraryWithoutTheEntryPointsIsUnavailable) {
  // This library loads but has none of the player's entry points.
  VlcBinding binding("libm.so.6");
  {
    CVlcPlayer channel(binding);
    EXPECT_FALSE(channel.IsAvailable());
    EXPECT_EQ(channel.GetTime(), -1);
  }
  EXPECT_EQ(binding.NewCount(), 0);
  // The module was loaded and then unloaded once, without an instance ever being created.
  EXPECT_EQ(binding.ReleaseCount(), 1);  // the module is unloaded
}

}  // namespace

int main(int argc, char** argv) {
  // processEvents needs an application object, so it is built before any test runs.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

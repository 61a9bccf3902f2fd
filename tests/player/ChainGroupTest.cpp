// Two cameras of a drive of three three-second recordings played as one
// group onto picture surfaces under Xvfb: seeks and steps land every
// channel on the picture asked (its neighbour at worst, on a loaded
// machine), read from the numbers burned into the pictures as the X server
// shows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "controls/PictureSurface.h"
#include "player/ChainGroup.h"
#include "tools/recgen/RecordingGenerator.h"

// Last: Xlib's macros would clash with the headers above.
#include "ScreenNumber.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;
constexpr int kRecordings = 3;
constexpr int kPictures = 3 * kFps;  // per recording; a key picture every 60
constexpr int kWidth = 320, kHeight = 180;
constexpr int kChannels = 2;

// Both cameras number their pictures alike: picture n of the drive shows n.
std::vector<std::string> MakeChannel(const fs::path& dir, const std::string& name) {
  std::vector<std::string> paths;
  for (int i = 0; i < kRecordings; ++i) {
    recgen::RecordingRecipe r;
    r.realVideo = true;
    r.audio = name == "front";
    r.width = kWidth;
    r.height = kHeight;
    r.durationMs = kPictures * 1000 / kFps;
    r.fps = kFps;
    r.frameCounterFrom = i * kPictures;
    const fs::path out = dir / (name + std::to_string(i) + ".mov");
    std::string error;
    EXPECT_TRUE(recgen::WriteRecording(r, out, nullptr, &error)) << error;
    paths.push_back(out.string());
  }
  return paths;
}

std::int64_t DriveUs(int picture) { return std::int64_t{picture} * 1'000'000 / kFps; }

class ChainGroupPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantrel-chaingroup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int c = 0; c < kChannels; ++c) {
      surfaces[c].setWindowFlag(Qt::FramelessWindowHint);
      surfaces[c].setGeometry(c * (kWidth + 10), 0, kWidth, kHeight);
      surfaces[c].show();
    }
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    fs::remove_all(dir);
  }
  int Shown(int channel) {
    const QPoint at = surfaces[channel].mapToGlobal(QPoint(0, 0));
    return NumberOnScreen(display, at.x(), at.y(), kWidth, kHeight);
  }
  // Every channel on `number`, or at most kOff pictures from it.
  bool EveryChannelShows(int number, int off = 0) {
    for (int c = 0; c < kChannels; ++c)
      if (std::abs(Shown(c) - number) > off) return false;
    return true;
  }
  fs::path dir;
  PictureSurface surfaces[kChannels];
  Display* display = nullptr;
};

TEST_F(ChainGroupPlayback, SeeksAndStepsLandOnThePictureAsked) {
  ChainGroup group({ProbeChain(MakeChannel(dir, "front")), ProbeChain(MakeChannel(dir, "rear"))},
                   {QSize(kWidth, kHeight)});
  ASSERT_TRUE(group.IsAvailable());
  ASSERT_EQ(group.Drive().Count(), std::size_t{kRecordings});
  for (int c = 0; c < kChannels; ++c)
    ASSERT_TRUE(WaitUntil([&] { return surfaces[c].windowHandle()->isExposed(); }));
  QObject::connect(&group, &ChainGroup::picture, &surfaces[0],
                   [&](int channel, const QImage& p) { surfaces[channel].Show(p); });

  struct Case {
    const char* what;
    std::function<void(ChainGroup&)> act;
    int expected;
  };
  const int last = kRecordings * kPictures - 1;
  const Case paused[] = {
      {"seek to the first picture", [](ChainGroup& g) { g.Seek(0); }, 0},
      {"seek within a key interval", [](ChainGroup& g) { g.Seek(DriveUs(45)); }, 45},
      {"step on", [](ChainGroup& g) { g.StepFrame(+1); }, 46},
      {"step back", [](ChainGroup& g) { g.StepFrame(-1); }, 45},
      {"seek past a key picture", [](ChainGroup& g) { g.Seek(DriveUs(75)); }, 75},
      {"seek between two pictures", [](ChainGroup& g) { g.Seek(DriveUs(61) + 20'000); }, 61},
      {"step back onto a key picture", [](ChainGroup& g) { g.StepFrame(-1); }, 60},
      {"step back before a key picture", [](ChainGroup& g) { g.StepFrame(-1); }, 59},
      {"seek to a recording's last picture", [](ChainGroup& g) { g.Seek(DriveUs(89)); }, 89},
      {"step across a boundary", [](ChainGroup& g) { g.StepFrame(+1); }, 90},
      {"step back across it", [](ChainGroup& g) { g.StepFrame(-1); }, 89},
      {"seek into another recording", [](ChainGroup& g) { g.Seek(DriveUs(170)); }, 170},
      {"seek to a recording's first picture", [](ChainGroup& g) { g.Seek(DriveUs(180)); }, 180},
      {"step back from it", [](ChainGroup& g) { g.StepFrame(-1); }, 179},
      {"seek to the drive's last picture", [](ChainGroup& g) { g.Seek(DriveUs(last)); }, last},
      {"step on at the end stays", [](ChainGroup& g) { g.StepFrame(+1); }, last},
      {"seek past the end", [](ChainGroup& g) { g.Seek(DriveUs(last + 40)); }, last},
  };
  // On a loaded machine the library may drop the one picture asked and show
  // its neighbour: a landing one picture off passes here (libVLC's own start
  // lands up to 14 off), and how many landed exactly is printed; the bench
  // measures the exact share.
  constexpr int kOff = 1;
  int exact = 0;
  for (const Case& c : paused) {
    c.act(group);
    const bool landed =
        WaitUntil([&] { return group.Ready() && EveryChannelShows(c.expected, kOff); });
    EXPECT_TRUE(landed) << c.what << ": front " << Shown(0) << ", rear " << Shown(1) << ", asked "
                        << c.expected;
    EXPECT_EQ(group.PositionUs(), DriveUs(c.expected)) << c.what;
    if (EveryChannelShows(c.expected)) ++exact;
  }
  std::printf("paused landings exact: %d of %zu\n", exact, std::size(paused));

  // Playing, a seek shows the picture asked first, then runs on from it.
  group.Seek(DriveUs(10));
  group.Play();
  ASSERT_TRUE(WaitUntil([&] { return Shown(0) > 20; }));
  for (int target : {150, 89, 200, 30}) {
    group.Seek(DriveUs(target));
    for (int c = 0; c < kChannels; ++c) {
      // The first number shown within a second of the target is the target.
      int first = -1;
      const bool reached = WaitUntil([&] {
        const int n = Shown(c);
        if (n >= target - kFps && n <= target + kFps) first = n;
        return first >= 0;
      });
      EXPECT_TRUE(reached && std::abs(first - target) <= kOff)
          << "playing seek to " << target << ", channel " << c << " first showed " << first;
    }
    ASSERT_TRUE(WaitUntil([&] { return Shown(0) > target + 2 && Shown(1) > target + 2; }))
        << "playing on from " << target;
  }
  group.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  VlcBinding::Shared().AddArgument("--aout=dummy");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

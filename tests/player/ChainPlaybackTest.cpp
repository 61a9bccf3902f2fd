// A drive of four one-second recordings played as one chain onto a picture
// surface under Xvfb: the picture numbers burned into the recordings, read
// from the X server's screen, run in order across every boundary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <filesystem>
#include <string>
#include <vector>

#include "MessageLog.h"
#include "controls/PictureSurface.h"
#include "player/RecordingChain.h"
#include "tools/recgen/RecordingGenerator.h"

// Last: Xlib's macros would clash with the headers above.
#include "ScreenNumber.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;
constexpr int kRecordings = 4;
constexpr int kWidth = 320, kHeight = 180;

std::vector<std::string> MakeDrive(const fs::path& dir) {
  std::vector<std::string> paths;
  for (int i = 0; i < kRecordings; ++i) {
    recgen::RecordingRecipe r;
    r.realVideo = true;
    r.width = kWidth;
    r.height = kHeight;
    r.durationMs = 1000;
    r.fps = kFps;
    r.frameCounterFrom = i * kFps;
    const fs::path out = dir / ("rec" + std::to_string(i) + ".mov");
    std::string error;
    EXPECT_TRUE(recgen::WriteRecording(r, out, nullptr, &error)) << error;
    paths.push_back(out.string());
  }
  return paths;
}

int NumberOnScreen(Display* display, int x, int y) {
  return NumberOnScreen(display, x, y, kWidth, kHeight);
}

class ChainPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantrel-chainplay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    surface.setWindowFlag(Qt::FramelessWindowHint);
    surface.setGeometry(0, 0, kWidth, kHeight);
    surface.show();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    fs::remove_all(dir);
  }
  fs::path dir;
  PictureSurface surface;
  Display* display = nullptr;
};

TEST_F(ChainPlayback, PictureNumbersRunInOrderAcrossEveryBoundary) {
  const std::vector<std::string> drive = MakeDrive(dir);
  RecordingChain chain(ProbeChain(drive), QSize(kWidth, kHeight));
  ASSERT_EQ(chain.Timeline().Count(), drive.size());
  ASSERT_TRUE(chain.IsAvailable());
  ASSERT_TRUE(
      WaitUntil([&] { return surface.windowHandle() && surface.windowHandle()->isExposed(); }));
  QObject::connect(&chain, &RecordingChain::picture, &surface, &PictureSurface::Show);
  const QPoint at = surface.mapToGlobal(QPoint(0, 0));

  // Cued, the chain shows its first picture and waits.
  chain.Cue(0);
  ASSERT_TRUE(WaitUntil([&] { return chain.Cued(); }));
  ASSERT_TRUE(WaitUntil([&] { return NumberOnScreen(display, at.x(), at.y()) == 0; }));
  chain.Play();

  const int last = kRecordings * kFps - 1;
  std::vector<int> shown;
  const bool reachedEnd = WaitUntil(
      [&] {
        const int n = NumberOnScreen(display, at.x(), at.y());
        if (n >= 0 && (shown.empty() || shown.back() != n)) shown.push_back(n);
        return n == last;
      },
      30000);
  chain.Stop();
  ASSERT_TRUE(reachedEnd) << "last number read: " << (shown.empty() ? -1 : shown.back());
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_GT(shown[i], shown[i - 1]) << "picture " << shown[i] << " after " << shown[i - 1];
  // Each boundary is crossed from one of the last pictures of a recording to
  // one of the first of the next (a loaded machine may drop a few).
  for (int b = kFps; b <= last; b += kFps) {
    const auto after = std::upper_bound(shown.begin(), shown.end(), b - 1);
    ASSERT_NE(after, shown.begin()) << "boundary " << b;
    ASSERT_NE(after, shown.end()) << "boundary " << b;
    EXPECT_GE(*(after - 1), b - 8) << "boundary " << b;
    EXPECT_LE(*after, b + 7) << "boundary " << b;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  VlcBinding::Shared().AddArgument("--aout=dummy");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

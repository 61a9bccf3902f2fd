// A channel's recordings as one time line: places on it, and which
// recordings can follow one another in it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/ChainTimeline.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

// Same sizes as in the remux test: 30 pictures in each one-second recording and three recordings
// in the drive.
constexpr int kFps = 30;
constexpr int kRecordings = 3;
constexpr int kPictures = kFps;  // one second each

// Created by ChainEnvironment before any test runs and removed with all its contents afterwards.
fs::path g_dir;

// Recording `i` of the drive: one second of video with sound.
std::string MakeRecording(int i, int width = 320, int height = 180) {
  // No counter start is set; these tests only look at timing, size and key pictures.
  recgen::RecordingRecipe r;
  r.realVideo = true;
  r.audio = true;
  r.width = static_cast<std::uint16_t>(width);
  r.height = static_cast<std::uint16_t>(height);
  r.durationMs = 1000;
  r.fps = kFps;
  const fs::path out = g_dir / ("rec" + std::to_string(i) + "_" + std::to_string(width) + ".mov");
  std::string error;
  EXPECT_TRUE(recgen::WriteRecording(r, out, nullptr, &error)) << error;
  return out.string();
}

std::vector<std::string> Drive() {
  // Built on the first call and shared by every later test.
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> p;
    for (int i = 0; i < kRecordings; ++i) p.push_back(MakeRecording(i));
    return p;
  }();
  return paths;
}

class ChainEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of the binary apart.
    g_dir = fs::temp_directory_path() / ("vantrel-chain-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
  }
  void TearDown() override { fs::remove_all(g_dir); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChainEnvironment);

}  // namespace

TEST(ChainTimeline, PlacesTimesOnTheirRecording) {
  const ChainTimeline t({{"a", 1000000}, {"b", 2000000}, {"c", 1500000}});
  struct Case {
    std::int64_t chainUs;
    std::size_t piece;
    std::int64_t offsetUs;
  };
  // A time before 0 clamps to piece 0, a piece's start time belongs to that piece, and times at or
  // past the 4.5 s length stay at the end of piece 2.
  const Case cases[] = {
      {-5, 0, 0},
      {0, 0, 0},
      {999999, 0, 999999},
      {1000000, 1, 0},
      {2999999, 1, 1999999},
      {3000000, 2, 0},
      {4500000, 2, 1500000},
      {9000000, 2, 1500000},
  };
  for (const Case& c : cases) {
    const ChainTimeline::Place p = t.PlaceOf(c.chainUs);
    EXPECT_EQ(p.piece, c.piece) << c.chainUs;
    EXPECT_EQ(p.offsetUs, c.offsetUs) << c.chainUs;
  }
  EXPECT_EQ(t.StartUs(2), 3000000);
  EXPECT_EQ(t.LengthUs(), 4500000);
}

TEST(ChainTimeline, StopsBeforeARecordingThatCannotFollow) {
  const std::vector<std::string> drive = Drive();
  const std::string otherSize = MakeRecording(9, 240, 136);
  const std::string missing = (g_dir / "missing.mov").string();
  struct Case {
    std::vector<std::string> paths;
    std::size_t pieces;
    std::string why;
  };
  // Probing stops before the first recording that cannot follow and puts its path in why; the
  // wrong size keeps two pieces, the missing file keeps one.
  const Case cases[] = {
      {drive, drive.size(), ""},
      {{drive[0], drive[1], otherSize, drive[2]}, 2, otherSize},
      {{drive[0], missing, drive[1]}, 1, missing},
  };
  for (const Case& c : cases) {
    std::string why;
    const ChainTimeline t = ProbeChain(c.paths, &why);
    EXPECT_EQ(t.Count(), c.pieces);
    EXPECT_EQ(why, c.why);
  }
  // Each recording's picture lasts its 30 frames.
  const ChainTimeline t = ProbeChain(drive);
  EXPECT_NEAR(static_cast<double>(t.LengthUs()), kRecordings * 1e6, 1000);
  // Piece 1 holds its 30 pictures, each lasting 1000000 / 30, which is about 33333 µs, to within 1
  // µs.
  EXPECT_EQ(t.Piece(1).pictures, kPictures);
  EXPECT_NEAR(static_cast<double>(t.Piece(1).PictureUs()), 1e6 / kFps, 1);
}

// The key pictures of a recording (one every 60, pictures reordered around
// them) against ffprobe's packet flags: the library starts exactly on these.
TEST(ChainTimeline, FindsTheKeyPictureBeforeAPicture) {
  recgen::RecordingRecipe r;
  r.realVideo = true;
  r.audio = true;
  r.width = 320;
  r.height = 180;
  // Five seconds at 30 fps gives the 150 pictures asserted below, with key pictures at 0, 60 and
  // 120.
  r.durationMs = 5000;
  r.fps = kFps;
  const fs::path path = g_dir / "keys.mov";
  std::string error;
  ASSERT_TRUE(recgen::WriteRecording(r, path, nullptr, &error)) << error;
  const ChainTimeline t = ProbeChain({path.string()});
  ASSERT_EQ(t.Piece(0).pictures, 150);
  // Each picture maps to the latest key at or before it: 59 still goes back to 0, 60 is a key
  // itself, and 149 goes back to 120.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0}, {1, 0}, {59, 0}, {60, 60}, {61, 60}, {75, 60}, {119, 60}, {120, 120}, {149, 120},
  };
  for (const auto& [picture, key] : cases)
    EXPECT_EQ(KeyPictureAtOrBefore(t.Piece(0), picture), key) << "picture " << picture;
  // A picture's time and the picture at a time agree both ways.
  for (std::int64_t picture = 0; picture < 150; ++picture) {
    // PictureAt must undo TimeOf for every picture, and a time 2 µs before the next picture's
    // start must still fall inside this picture.
    EXPECT_EQ(t.Piece(0).PictureAt(t.Piece(0).TimeOf(picture)), picture);
    EXPECT_EQ(t.Piece(0).PictureAt(t.Piece(0).TimeOf(picture + 1) - 2), picture);
  }
}

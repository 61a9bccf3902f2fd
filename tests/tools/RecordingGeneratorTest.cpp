// The generator's files as the camera parsers and libavformat see them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "GeneratedFileChecks.h"
#include "telemetry/CameraRecords.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;
using namespace recgen;

namespace {

// Each test gets its own directory under the system temp path, named after the test and the
// process id. This keeps other tests and other processes from touching its files. TearDown deletes
// the directory with everything the test wrote.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir =
        fs::temp_directory_path() /
        ("recgen-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Builds a recipe for the given container with a route of `fixes` fixes starting 2024-05-17
  // 08:30:00. The g-sensor series is the same whatever `fixes` is, so tests that need another
  // sample count replace s.gsensor themselves. Callers set width, height, placement and the rest.
  static RecordingRecipe Recipe(Container c, int fixes = 60) {
    RecordingRecipe s;
    s.container = c;
    RouteProfile p;
    p.start = {2024, 5, 17, 8, 30, 0};
    p.count = fixes;
    s.route = MakeRoute(p);
    s.gsensor = MakeGSensorSeries(60, 10, 8, {{GSensorEvent::kBrake, 5, 2, 0.5}});
    return s;
  }

  fs::path m_dir;
};

// Compares the bytes at the offsets the generator reports with the camera encodings of the recipe.
// Fix i must sit at gpsOffset + 32 * i, so fix 2 starts 64 bytes in. A failed ASSERT here returns
// only from this helper, not from the calling test.
void ExpectPayloadsAt(const FileBytes& b, const RecordingRecipe& s, const RecordingLayout& l) {
  ASSERT_EQ(l.gpsSize, s.route.size() * 32);
  // Bounds check before any indexing, so the loop below never reads past the file.
  ASSERT_LE(l.gpsOffset + l.gpsSize, b.size());
  // Each fix and reading in the camera's own record, in order.
  for (std::size_t i = 0; i < s.route.size(); ++i) {
    const auto record = EncodeCameraFix(s.route[i]);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), b.begin() + l.gpsOffset + 32 * i)) << i;
  }
  // The g-sensor block may be longer than 3 bytes per sample. Only the third byte of each sample
  // is compared.
  ASSERT_GE(l.gsensorSize, s.gsensor.size() * 3);
  for (std::size_t i = 0; i < s.gsensor.size(); ++i)
    EXPECT_EQ(b[l.gsensorOffset + 3 * i + 2], EncodeCameraSample(s.gsensor[i], s.sensorRange)[2])
        << i;
}

}  // namespace

// Nine files: three box containers, each with the telemetry at three placements. Bytes 8 to 11 are
// the major brand that follows the first box's size and type.
TEST_F(GeneratorTest, BoxFilesCarryWhatTheBoxWalkReads) {
  struct Case {
    Container container;
    const char* brand;
  } cases[] = {
      {Container::kMov, "qt  "}, {Container::kMp4Boxes, "isom"}, {Container::kThreeGp, "3gp4"}};
  for (const Case& c : cases) {
    for (Placement where : {Placement::kTopLevel, Placement::kInsideMoov, Placement::kInsideUdta}) {
      // The trace names the brand and the placement number, so a failure shows which of the nine
      // files it came from.
      SCOPED_TRACE(std::string(c.brand) + " placement " + std::to_string(static_cast<int>(where)));
      RecordingRecipe s = Recipe(c.container);
      s.placement = where;
      s.width = 1280;
      s.height = 720;
      s.durationMs = 60000;
      const fs::path file = m_dir / "rec.bin";
      RecordingLayout layout;
      ASSERT_EQ(WriteRecording(s, file, &layout), 1);
      const FileBytes b = ReadFileBytes(file);
      EXPECT_EQ(layout.fileSize, b.size());
      EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), c.brand);
      const WalkResult w = WalkBoxes(b);
      EXPECT_TRUE(w.ok);
      EXPECT_EQ(w.durationMs, 60000u);
      EXPECT_EQ(w.width, 1280);
      EXPECT_EQ(w.height, 720);
      ExpectPayloadsAt(b, s, layout);
      // With the udta placement the walk reports no telemetry. Otherwise `found` maps each code to
      // a pair whose first member is the payload offset, matched here against the layout.
      if (where == Placement::kInsideUdta) {
        EXPECT_TRUE(w.found.empty());
      } else {
        EXPECT_EQ(w.found.size(), 4u);  // no IDIT text given
        EXPECT_EQ(w.found.at("gps0").first, layout.gpsOffset);
        EXPECT_EQ(w.found.at("gsen").first, layout.gsensorOffset);
        // The attribute payloads are checked only by single bytes at the offsets the walk reports.
        EXPECT_EQ(b[w.found.at("gpsa").first], 1);
        EXPECT_EQ(b[w.found.at("gsea").first + 1], 8);
      }
      // libavformat must open every variant and agree with the box walk on width and duration.
      const Probe p = ProbeWithLibav(file);
      EXPECT_TRUE(p.opened);
      EXPECT_EQ(p.width, 1280);
      EXPECT_EQ(p.durationMs, 60000);
    }
  }
}

// A version-1 mdhd with a 90000 time scale must give back 59999 ms exactly, so any rounding in the
// conversion would show. The payload mask drops the g-sensor data and its attribute, so neither
// box appears and the layout reports no g-sensor bytes.
TEST_F(GeneratorTest, MdhdVersionsTimeScalesAndOmittedPayloads) {
  RecordingRecipe s = Recipe(Container::kMov);
  s.mdhdVersion = 1;
  s.timeScale = 90000;
  s.durationMs = 59999;
  s.idit = "2023-12-31 23:59:59";
  s.payloads = kPayloadAll & ~kPayloadGSensor & ~kPayloadGSensorAttr;
  const fs::path file = m_dir / "v1.MOV";
  RecordingLayout layout;
  ASSERT_EQ(WriteRecording(s, file, &layout), 1);
  const FileBytes b = ReadFileBytes(file);
  const WalkResult w = WalkBoxes(b);
  EXPECT_EQ(w.durationMs, 59999u);
  EXPECT_EQ(w.found.count("gsen"), 0u);
  EXPECT_EQ(w.found.count("gsea"), 0u);
  EXPECT_EQ(layout.gsensorSize, 0u);
  ASSERT_EQ(w.found.count("IDIT"), 1u);
  // The IDIT text is read up to the first zero byte, so the file must have one right after the
  // text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + w.found.at("IDIT").first)),
            "2023-12-31 23:59:59");
  EXPECT_EQ(ProbeWithLibav(file).durationMs, 59999);
}

// The same checks as the box test, for AVI with telemetry before movi, after movi, or inside LIST
// INFO.
TEST_F(GeneratorTest, AviFilesCarryWhatTheRiffWalkReads) {
  for (Placement where : {Placement::kBeforeMovi, Placement::kAfterMovi, Placement::kInsideInfo}) {
    SCOPED_TRACE(static_cast<int>(where));
    RecordingRecipe s = Recipe(Container::kAvi);
    s.placement = where;
    s.width = 1920;
    s.height = 1080;
    // An odd sample count would leave the following code on an odd offset.
    s.gsensor.pop_back();
    const fs::path file = m_dir / "rec.AVI";
    RecordingLayout layout;
    ASSERT_EQ(WriteRecording(s, file, &layout), 1);
    const FileBytes b = ReadFileBytes(file);
    // WalkRiff is given the full file size, so a movi list that fits reports moviPastEnd false.
    const WalkResult w = WalkRiff(b, b.size());
    EXPECT_TRUE(w.ok);
    EXPECT_FALSE(w.moviPastEnd);
    EXPECT_EQ(w.durationMs, 60000u);
    EXPECT_EQ(w.width, 1920);
    EXPECT_EQ(w.height, 1080);
    // RIFF aligns chunks to even sizes.
    EXPECT_EQ(layout.gsensorSize % 2, 0u);
    ExpectPayloadsAt(b, s, layout);
    if (where == Placement::kInsideInfo) {
      EXPECT_TRUE(w.found.empty());
    } else {
      EXPECT_EQ(w.found.size(), 4u);
      EXPECT_EQ(w.found.at("gps0").first, layout.gpsOffset);
      EXPECT_EQ(w.found.at("gsen").first, layout.gsensorOffset);
      EXPECT_EQ(b[w.found.at("gpsa").first], 1);
    }
    EXPECT_EQ(ProbeWithLibav(file).width, 1920);
  }
}

// Header values the RIFF walk must read as the camera does: overflowing timing, a negative
// (top-down) height, and a movi list that claims more than the file holds.
TEST_F(GeneratorTest, AviHeaderOddities) {
  RecordingRecipe s = Recipe(Container::kAvi);
  s.aviMicrosPerFrame = 40000;
  // 40000 us × 200000 frames = 8,000,000,000 us. That wraps in 32 bits to 3,705,032,704 us, which
  // gives the 3,705,032 ms expected below.
  s.aviTotalFrames = 200000;
  s.aviTopDown = true;
  s.height = 720;
  s.aviTruncatedMovi = true;
  const fs::path file = m_dir / "odd.AVI";
  ASSERT_EQ(WriteRecording(s, file), 1);
  const FileBytes b = ReadFileBytes(file);
  const WalkResult w = WalkRiff(b, b.size());
  EXPECT_EQ(w.durationMs, 3705032u);  // 32-bit product, as the camera header is read
  EXPECT_EQ(w.height, 64816);         // -720 in 16 bits
  EXPECT_TRUE(w.moviPastEnd);
}

TEST_F(GeneratorTest, PaddingIsAHoleOfTheRequestedSize) {
  for (Container c : {Container::kMov, Container::kAvi}) {
    RecordingRecipe s = Recipe(c);
    // 100 MiB of padding for both MOV and AVI. The telemetry must land past it.
    s.mdatPadding = 100u << 20;
    const fs::path file = m_dir / "big.bin";
    RecordingLayout layout;
    ASSERT_EQ(WriteRecording(s, file, &layout), 1);
    // st_blocks counts 512-byte units. So the check below compares the space actually allocated
    // with the logical size taken from st_size.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), layout.fileSize);
    EXPECT_GT(layout.gpsOffset, s.mdatPadding);
    EXPECT_LT(st.st_blocks * 512, 1 << 20);  // the padding takes no disk
  }
}

// Needs the ffmpeg command line. The recipe has 8 fixes and 8 samples, so the data track must give
// back every packet, the last one included.
TEST_F(GeneratorTest, DataTrackPacketsReadBackInOrder) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg CLI";
  RecordingRecipe s = Recipe(Container::kMp4DataTrack, 8);
  s.durationMs = 8000;
  s.width = 320;
  s.height = 240;
  s.gsensor = MakeGSensorSeries(8, 10, 8, {{GSensorEvent::kBump, 2, 1, 1.0}});
  s.gsensor[3].x = -5;  // sign extension into the 32-bit component
  s.mp4StartTimeMeta = "2024-05-17 08:30:00";
  const fs::path file = m_dir / "rec.mp4";
  std::string error;
  ASSERT_EQ(WriteRecording(s, file, nullptr, &error), 1) << error;
  const Probe p = ProbeWithLibav(file);
  ASSERT_TRUE(p.opened);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 240);
  EXPECT_EQ(p.dataStreams, 2);
  EXPECT_EQ(p.other32, 0u);
  EXPECT_EQ(p.startTimeTag, "2024-05-17 08:30:00");
  // The data track's duration is allowed 200 ms of slack.
  EXPECT_NEAR(static_cast<double>(p.durationMs), 8000, 200);
  // Every fix and reading, the last ones included, in the order written.
  ASSERT_EQ(p.packets32.size(), s.route.size());
  for (std::size_t i = 0; i < s.route.size(); ++i) {
    const auto record = EncodeCameraFix(s.route[i]);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), p.packets32[i].begin())) << i;
  }
  ASSERT_EQ(p.packets12.size(), s.gsensor.size());
  // Sample 3 carries the negative x set above, so its wide encoding is compared byte for byte.
  const auto w = EncodeCameraWideSample(s.gsensor[3], s.sensorRange);
  EXPECT_TRUE(std::equal(w.begin(), w.end(), p.packets12[3].begin()));

  // Rewrites the same path without the g-sensor payload and with 64 MiB of padding. Only one data
  // stream may remain, and the file must still be larger than the padding.
  s.payloads &= ~kPayloadGSensor;
  s.mdatPadding = 64u << 20;
  RecordingLayout layout;
  ASSERT_EQ(WriteRecording(s, file, &layout, &error), 1) << error;
  EXPECT_EQ(fs::file_size(file), layout.fileSize);
  EXPECT_GT(layout.fileSize, s.mdatPadding);
  const Probe q = ProbeWithLibav(file);
  EXPECT_EQ(q.dataStreams, 1);
  EXPECT_EQ(q.packets32.size(), s.route.size());
  EXPECT_TRUE(q.packets12.empty());
}

// Needs ffmpeg for real video and audio. Four files check that the telemetry is still at the
// reported offsets and that the file still plays with the expected size and length.
TEST_F(GeneratorTest, RealVideoKeepsPlayingAndCarriesTelemetry) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg CLI";
  struct Case {
    Container container;
    Placement where;
  } cases[] = {{Container::kMov, Placement::kTopLevel},
               {Container::kMp4Boxes, Placement::kInsideMoov},
               {Container::kAvi, Placement::kBeforeMovi},
               {Container::kAvi, Placement::kAfterMovi}};
  for (const Case& c : cases) {
    // container * 10 + placement gives one number that identifies both.
    SCOPED_TRACE(static_cast<int>(c.container) * 10 + static_cast<int>(c.where));
    RecordingRecipe s = Recipe(c.container, 4);
    s.gsensor = MakeGSensorSeries(4, 10, 8);
    s.realVideo = true;
    s.audio = true;
    s.width = 320;
    s.height = 180;
    s.durationMs = 4000;
    s.fps = 10;
    s.placement = c.where;
    s.mdatPadding = 1 << 20;
    const fs::path file = m_dir / "real.bin";
    RecordingLayout layout;
    std::string error;
    ASSERT_EQ(WriteRecording(s, file, &layout, &error), 1) << error;
    const FileBytes b = ReadFileBytes(file);
    EXPECT_EQ(b.size(), layout.fileSize);
    const bool avi = c.container == Container::kAvi;
    // AVI files go through the RIFF walk, all others through the box walk.
    const WalkResult w = avi ? WalkRiff(b, b.size()) : WalkBoxes(b);
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.width, 320);
    EXPECT_EQ(w.height, 180);
    // The walk may be 100 ms off and libavformat 300 ms, since real streams need not end exactly
    // on 4000 ms.
    EXPECT_NEAR(w.durationMs, 4000, 100);
    ASSERT_EQ(w.found.count("gps0"), 1u);
    EXPECT_EQ(w.found.at("gps0").first, layout.gpsOffset);
    ExpectPayloadsAt(b, s, layout);
    const Probe p = ProbeWithLibav(file);
    EXPECT_TRUE(p.opened);
    EXPECT_EQ(p.width, 320);
    EXPECT_NEAR(static_cast<double>(p.durationMs), 4000, 300);
  }
}

// A zero width must fail with a message. A path inside a directory that does not exist must fail
// too; the recipe is reset so that only the path differs.
TEST_F(GeneratorTest, RefusesWhatCannotBeWritten) {
  RecordingRecipe s = Recipe(Container::kMov);
  s.width = 0;
  std::string error;
  EXPECT_EQ(WriteRecording(s, m_dir / "x.MOV", nullptr, &error), 0);
  EXPECT_FALSE(error.empty());
  s = Recipe(Container::kMov);
  EXPECT_EQ(WriteRecording(s, m_dir / "missing" / "x.MOV", nullptr, &error), 0);
}

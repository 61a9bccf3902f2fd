// A scan reads a recording's headers only; loading reads its telemetry.
// Both must tell the same facts, on every kind of recording we make.
#include <gtest/gtest.h>

#include <fstream>

#include "ParserTestSupport.h"
#include "telemetry/CameraRecords.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/ZelMP4Parser.h"

using namespace testing_support;

namespace {

// Counters taken from /proc/self/io: calls holds syscr (read system calls) and bytes holds rchar
// (bytes read), both for the whole process so far.
struct IoCount {
  unsigned long long calls = 0, bytes = 0;
};

// Reads whitespace-separated key and number pairs until extraction fails. A key that never appears
// leaves its counter at 0, so where the file cannot be opened both counters stay 0 and any
// difference of two calls is 0.
IoCount ProcessIo() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  IoCount c;
  while (io >> key >> value) {
    if (key == "syscr:") c.calls = value;
    if (key == "rchar:") c.bytes = value;
  }
  return c;
}

// One fix a second for `seconds` seconds, the G-sensor series built for the same count, and a
// duration to match: 60 seconds gives 60000 ms.
recgen::RecordingRecipe Recipe(recgen::Container container, int seconds = 60) {
  recgen::RecordingRecipe s;
  s.container = container;
  s.route = TestRoute(seconds);
  s.gsensor = recgen::MakeGSensorSeries(seconds, 10, 8);
  s.width = 320;
  s.height = 240;
  s.durationMs = static_cast<std::uint32_t>(seconds * 1000);
  return s;
}

// Compares header facts only, not the decoded lists, because a scan leaves those lists empty.
void ExpectSameFacts(const MediaInfo& a, const MediaInfo& b, const std::string& what) {
  EXPECT_EQ(a.gpsOffset, b.gpsOffset) << what;
  EXPECT_EQ(a.gpsSize, b.gpsSize) << what;
  EXPECT_EQ(a.gsensorOffset, b.gsensorOffset) << what;
  EXPECT_EQ(a.gsensorSize, b.gsensorSize) << what;
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.startTime, b.startTime) << what;
  EXPECT_EQ(a.length, b.length) << what;
  EXPECT_EQ(a.durationMs, b.durationMs) << what;
  EXPECT_EQ(a.fileSize, b.fileSize) << what;
  EXPECT_EQ(a.gpsAttr, b.gpsAttr) << what;
  EXPECT_EQ(a.gsensorAttr, b.gsensorAttr) << what;
}

// Sizes are asserted first so the indexed loops never run past the shorter track; of each sample
// only x and z are compared.
void ExpectSameSeries(const Track& a, const Track& b, const std::string& what) {
  ASSERT_EQ(a.fixes.size(), b.fixes.size()) << what;
  for (std::size_t i = 0; i < a.fixes.size(); ++i)
    EXPECT_TRUE(SameFix(a.fixes[i], b.fixes[i])) << what << i;
  ASSERT_EQ(a.accel.size(), b.accel.size()) << what;
  for (std::size_t i = 0; i < a.accel.size(); ++i) {
    EXPECT_EQ(a.accel[i].x, b.accel[i].x) << what << i;
    EXPECT_EQ(a.accel[i].z, b.accel[i].z) << what << i;
  }
}

// The track as a parse that read every packet gives it: its lists decoded
// as the camera's records, one fix a second, samples at 8 G.
Track FromLists(const MediaInfo& full) {
  // Each fix's offset is its index times 1000 ms, so the third fix (index 2) gets 2000 ms.
  Track t;
  for (const GpsFix& f : full.gpsFixes)
    t.fixes.push_back(CameraFixToTrack(f, static_cast<double>(t.fixes.size()) * 1000.0));
  for (const GSensorWideSample& s : full.gsensorSamples)
    t.accel.push_back(CameraWideSampleToTrack(s, 8, 0));
  return t;
}

}  // namespace

TEST(ScanDepth, ScanAndLoadAgreeOnEveryKind) {
  TempDir dir("depth");
  using recgen::Container;
  auto lateFix = Recipe(Container::kMp4DataTrack, 20);
  // The first three fixes lose their time, so a scan must look past them to reach the first timed
  // fix.
  for (int i = 0; i < 3; ++i) lateFix.route[i].time = {};
  // No fix carries a time, so the start can only come from the MP4 start-time metadata string.
  auto untimed = Recipe(Container::kMp4DataTrack, 10);
  for (auto& f : untimed.route) f.time = {};
  untimed.mp4StartTimeMeta = "2024-06-01 12:00:05";
  auto fixesOnly = Recipe(Container::kMp4DataTrack, 10);
  fixesOnly.payloads = recgen::kPayloadGps;
  auto real = Recipe(Container::kMp4DataTrack, 6);
  real.realVideo = true;
  real.audio = true;
  // The fragmented copy needs ffmpeg on the path; a non-zero exit stops the test before any file
  // is checked.
  const auto plain = WriteRec(dir / "P.mp4", Recipe(Container::kMp4DataTrack));
  const auto fragmented = dir / "FRAG.mp4";
  int status = -1;
  RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + plain.string() +
                 "' -map 0 -c copy -movflags frag_keyframe+empty_moov '" + fragmented.string() +
                 "'",
             &status);
  ASSERT_EQ(status, 0);
  const std::filesystem::path files[] = {
      plain,
      WriteRec(dir / "LATE.mp4", lateFix),
      WriteRec(dir / "UNTIMED.mp4", untimed),
      WriteRec(dir / "FIXES.mp4", fixesOnly),
      WriteRec(dir / "REAL.mp4", real),
      fragmented,
      WriteRec(dir / "BOX.MOV", Recipe(Container::kMov)),
      WriteRec(dir / "BOX.MP4", Recipe(Container::kMp4Boxes)),
      WriteRec(dir / "BOX.3GP", Recipe(Container::kThreeGp)),
      WriteRec(dir / "RIFF.AVI", Recipe(Container::kAvi)),
  };
  for (const auto& path : files) {
    const std::string what = path.filename().string();
    // Only names the chooser gives to the MP4 parser get a second, series-depth parse; every other
    // kind is parsed again by its own parser.
    const bool dataTrack = ChooseParser(path) == ParserKind::kMp4;
    // The I/O counters bracket the scan alone, so the later parses and reads do not count against
    // its limits.
    const IoCount before = ProcessIo();
    const ParseResult scan = CreateParser(ChooseParser(path))->ParseFile(path);
    const IoCount after = ProcessIo();
    ASSERT_TRUE(scan.Ok()) << what;
    const ParseResult full = dataTrack
                                 ? CZelMP4Parser(CZelMP4Parser::Depth::kSeries).ParseFile(path)
                                 : CreateParser(ChooseParser(path))->ParseFile(path);
    ASSERT_TRUE(full.Ok()) << what;
    ExpectSameFacts(scan.info, full.info, what);
    // The scan's counts must equal the list sizes that the series-depth parse fills.
    EXPECT_EQ(scan.info.trackFixCount, full.info.gpsFixes.size()) << what;
    EXPECT_EQ(scan.info.trackSampleCount, full.info.gsensorSamples.size()) << what;
    const Track loaded = ReadTelemetry(path, scan.info);
    ASSERT_TRUE(loaded.Ok()) << what;
    EXPECT_FALSE(loaded.Empty()) << what;
    if (dataTrack) ExpectSameSeries(loaded, FromLists(full.info), what);
    else ExpectSameSeries(loaded, ReadTelemetry(path, full.info), what);
    // Headers and the first timed fix; a fragmented file is read through.
    if (!dataTrack || path == fragmented) continue;
    EXPECT_TRUE(scan.info.gpsFixes.empty() && scan.info.gsensorSamples.empty()) << what;
    // Without any timed fix every GPS packet is looked at, one read each.
    const unsigned long long fixReads =
        path.filename() == "UNTIMED.mp4" ? scan.info.trackFixCount : 0;
    EXPECT_LE(after.calls - before.calls, 8u + fixReads) << what;
    // At most 64 KiB read, however long the recording is.
    EXPECT_LE(after.bytes - before.bytes, 64u * 1024) << what;
  }
}

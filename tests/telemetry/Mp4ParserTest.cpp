// The data-track reader for ".mp4" recordings.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ParserTestSupport.h"
#include "telemetry/CameraRecords.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/ZelMP4Parser.h"

using namespace testing_support;

namespace {

// What reading every packet of the file with libavformat's own I/O gives,
// decoded as the camera's records: one fix a second, samples at 8 G.
struct Reference {
  // Each fix is timed by its index, one second apart: the third fix decoded gets offset 2000 ms.
  std::vector<TrackFix> fixes;
  std::vector<MotionSample> samples;
  int width = 0, height = 0;
  std::int64_t durationMs = 0;
};

// Builds the expected values without the parser under test. If the file cannot be opened, the
// Reference stays empty with width 0.
Reference ReadEveryPacket(const std::filesystem::path& path) {
  Reference ref;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return ref;
  // Its result is ignored; it fills the stream parameters that the loop below reads.
  avformat_find_stream_info(ctx, nullptr);
  // The loop stops at the first video stream with a nonzero width, because a set width ends the
  // condition.
  for (unsigned i = 0; i < ctx->nb_streams && ref.width == 0; ++i)
    if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ref.width = ctx->streams[i]->codecpar->width;
      ref.height = ctx->streams[i]->codecpar->height;
    }
  // ctx->duration is in AV_TIME_BASE units (microseconds), so 20 000 000 becomes 20000 ms.
  ref.durationMs = ctx->duration / 1000;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(ctx, pkt) >= 0) {
    const AVMediaType t = ctx->streams[pkt->stream_index]->codecpar->codec_type;
    // Packets are classed by size and stream type. A 32-byte packet outside audio and video is a
    // fix; a 12-byte packet on a data stream is a wide g-sensor sample. Any other packet is
    // dropped.
    if (pkt->size == 32 && t != AVMEDIA_TYPE_AUDIO && t != AVMEDIA_TYPE_VIDEO)
      ref.fixes.push_back(CameraFixToTrack(GpsFix::Decode(pkt->data),
                                           static_cast<double>(ref.fixes.size()) * 1000.0));
    else if (pkt->size == 12 && t == AVMEDIA_TYPE_DATA)
      ref.samples.push_back(CameraWideSampleToTrack(GSensorWideSample::Decode(pkt->data), 8, 0));
    // Each packet is unreferenced before av_read_frame fills it again.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return ref;
}

// One fix a second from TestRoute. durationMs is seconds times 1000, so the default 60 gives
// 60000.
recgen::RecordingRecipe DataTrackRecipe(int seconds = 60) {
  recgen::RecordingRecipe s;
  s.container = recgen::Container::kMp4DataTrack;
  s.route = TestRoute(seconds);
  s.gsensor = recgen::MakeGSensorSeries(seconds, 10, 8);
  s.width = 320;
  s.height = 240;
  s.durationMs = static_cast<std::uint32_t>(seconds * 1000);
  return s;
}

bool SameSample(const MotionSample& a, const MotionSample& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

TEST(Mp4Parser, ReadsTheDataTrackAndTheFileFacts) {
  TempDir dir("mp4");
  auto recipe = DataTrackRecipe();
  recipe.gsensorWide = recipe.gsensor;
  // Sample 7 later lies at 700 ms, so the samples are 100 ms apart.
  recipe.gsensorWide[7].x = 12.0;  // a knock beyond the three-byte form's 8 G
  const auto path = WriteRec(dir / "VID_0001F.mp4", recipe);
  const ParseOutcome p = ParseFile(path);
  ASSERT_EQ(p.result, 0);
  const Track track = ReadTelemetry(path, p.info);
  // Every route fix has to come back, and each is compared field by field with SameFix.
  ASSERT_EQ(track.fixes.size(), recipe.route.size());
  for (std::size_t i = 0; i < recipe.route.size(); ++i)
    EXPECT_TRUE(SameFix(track.fixes[i], recipe.route[i])) << i;
  ASSERT_EQ(track.accel.size(), recipe.gsensor.size());
  EXPECT_TRUE(SameSample(track.accel.back(), recipe.gsensor.back()));
  EXPECT_EQ(track.accel[7].x, 12.0);
  EXPECT_DOUBLE_EQ(track.accel[7].offsetMs, 700);  // spread over the minute
  EXPECT_EQ(track.layout, "zel-datatrack");
  EXPECT_EQ(p.info.width, 320);
  EXPECT_EQ(p.info.height, 240);
  EXPECT_NEAR(p.info.durationMs, 60000.0, 1000.0);
  EXPECT_EQ(p.info.fileSize, std::filesystem::file_size(path));
  // The data-track layout leaves the offset, attribute and length fields zero.
  EXPECT_EQ(p.info.gpsOffset, 0u);
  EXPECT_EQ(p.info.gpsAttr, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(p.info.gsensorAttr, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(p.info.length, 0);
  // No start-time entry: the first timed fix gives it.
  EXPECT_EQ(p.info.startTime, Local(2024, 5, 17, 8, 30, 0));
  // Reading again with the same info gives the same fix count.
  EXPECT_EQ(ReadTelemetry(path, p.info).fixes.size(), recipe.route.size());
}

// The recording's own clock (the first timed fix, local time) comes before
// the container's entries: the local start entry, then the creation time,
// which is UTC.
TEST(Mp4Parser, StartTimeFromTheFirstTimedFixThenTheContainer) {
  TempDir dir("mp4");
  // Copies every stream unchanged with ffmpeg and adds a UTC creation_time of 06:30:14Z. It
  // returns the new path, with a failed ffmpeg exit recorded as a test failure.
  auto withCreationTime = [&](const std::filesystem::path& from, const char* name) {
    const auto to = dir / name;
    int status = -1;
    RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + from.string() +
                   "' -map 0 -c copy -metadata creation_time=2024-05-17T06:30:14Z '" + to.string() +
                   "'",
               &status);
    EXPECT_EQ(status, 0);
    return to;
  };
  auto timed = DataTrackRecipe(10);
  timed.mp4StartTimeMeta = "2024-06-01 12:00:05";
  auto lateFix = DataTrackRecipe(10);
  // The first three fixes lose their times, so the fourth fix at 08:30:03, 3 s in, has to give the
  // start. The expected 08:30:00 is that time minus its offset.
  for (int i = 0; i < 3; ++i) lateFix.route[i].time = {};
  auto untimed = DataTrackRecipe(10);
  for (auto& f : untimed.route) f.time = {};
  auto untimedWithEntry = untimed;
  untimedWithEntry.mp4StartTimeMeta = "2024-06-01 12:00:05";

  // Written once because both the "creation time is UTC" case and the "nothing" case read it.
  const auto untimedFile = WriteRec(dir / "U.mp4", untimed);
  const struct {
    const char* what;
    std::filesystem::path file;
    CalendarTime start;
  } cases[] = {
      {"fix before start entry", WriteRec(dir / "A.mp4", timed), Local(2024, 5, 17, 8, 30, 0)},
      {"fix before creation time",
       withCreationTime(WriteRec(dir / "T.mp4", DataTrackRecipe(10)), "TC.mp4"),
       Local(2024, 5, 17, 8, 30, 0)},
      {"fourth fix, 3 s in", WriteRec(dir / "B.mp4", lateFix), Local(2024, 5, 17, 8, 30, 0)},
      {"start entry", WriteRec(dir / "E.mp4", untimedWithEntry), Local(2024, 6, 1, 12, 0, 5)},
      {"creation time is UTC", withCreationTime(untimedFile, "UC.mp4"), 1715927414},
      {"nothing", untimedFile, 0},
  };
  // Where the start comes from must not change the fixes: each case still yields all 10.
  for (const auto& c : cases) {
    const ParseOutcome p = ParseFile(c.file);
    ASSERT_EQ(p.result, 0) << c.what;
    EXPECT_EQ(p.info.startTime, c.start) << c.what;
    EXPECT_EQ(ReadTelemetry(c.file, p.info).fixes.size(), 10u) << c.what;
  }
}

TEST(Mp4Parser, SkipsAudioAndVideoYetMatchesReadingEveryPacket) {
  TempDir dir("mp4");
  auto recipe = DataTrackRecipe(20);
  recipe.realVideo = true;
  recipe.audio = true;
  recipe.width = 640;
  recipe.height = 360;
  recipe.fps = 15;
  recipe.videoKbps = 2000;
  const auto path = WriteRec(dir / "A.mp4", recipe);
  const std::uint64_t size = std::filesystem::file_size(path);
  // The file must be large, mostly video, so that reading under a quarter of it shows the video
  // was skipped.
  ASSERT_GT(size, 500000u);

  // rchar counts every byte the process reads from any file. Only the parse and the telemetry read
  // fall between the two samples.
  const unsigned long long before = ProcessReadBytes();
  const ParseOutcome p = ParseFile(path);
  ASSERT_EQ(p.result, 0);
  const Track track = ReadTelemetry(path, p.info);
  const unsigned long long read = ProcessReadBytes() - before;
  // Headers, the data samples and what stream probing needs; not the video.
  EXPECT_LT(read, size / 4) << "read " << read << " of " << size;
  RecordProperty("bytes_read", std::to_string(read));

  // Run after the measurement so that its full read of every packet is not counted.
  const Reference ref = ReadEveryPacket(path);
  ASSERT_EQ(track.fixes.size(), ref.fixes.size());
  ASSERT_EQ(track.accel.size(), ref.samples.size());
  EXPECT_EQ(ref.fixes.size(), recipe.route.size());
  for (std::size_t i = 0; i < ref.fixes.size(); ++i)
    EXPECT_TRUE(SameFix(track.fixes[i], ref.fixes[i]));
  for (std::size_t i = 0; i < ref.samples.size(); ++i)
    EXPECT_TRUE(SameSample(track.accel[i], ref.samples[i]));
  EXPECT_EQ(p.info.width, ref.width);
  EXPECT_EQ(p.info.height, ref.height);
  EXPECT_EQ(p.info.durationMs, ref.durationMs);
}

// 8 x 4 pixels of one-byte grey make 32-byte frames, the size of a fix. The reader must reject
// them by stream type, not by size.
TEST(Mp4Parser, VideoPacketsOfFixSizeAreNotFixes) {
  TempDir dir("mp4");
  // 8 x 4 grey raw video: every video packet is 32 bytes.
  const auto path = dir / "RAW.mp4";
  int status = -1;
  RunCommand(
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=gray:s=8x4:r=5 -t 2 "
      "-c:v rawvideo -pix_fmt gray -f mov '" +
          path.string() + "'",
      &status);
  ASSERT_EQ(status, 0);
  const ParseOutcome p = ParseFile(path);
  ASSERT_EQ(p.result, 0);
  EXPECT_TRUE(ReadTelemetry(path, p.info).fixes.empty());
  EXPECT_EQ(p.info.width, 8);
}

TEST(Mp4Parser, FixesWithoutSamples) {
  TempDir dir("mp4");
  auto recipe = DataTrackRecipe(10);
  // Only GPS payloads are written, so no g-sensor samples exist.
  recipe.payloads = recgen::kPayloadGps;
  const auto path = WriteRec(dir / "A.mp4", recipe);
  const ParseOutcome p = ParseFile(path);
  ASSERT_EQ(p.result, 0);
  const Track track = ReadTelemetry(path, p.info);
  EXPECT_EQ(track.fixes.size(), 10u);
  EXPECT_TRUE(track.accel.empty());
}

// Missing, junk and empty files all return -1, and the info target keeps its preset width of 9 and
// its empty fix list.
TEST(Mp4Parser, RefusesWhatLibavformatCannotOpen) {
  TempDir dir("mp4");
  MediaInfo info;
  info.width = 9;
  CZelMP4Parser parser;
  parser.SetInfoTarget(&info);
  EXPECT_EQ(parser.Parse(dir / "missing.mp4"), -1);
  EXPECT_EQ(parser.Parse(WriteFile(dir / "junk.mp4", recgen::Bytes(5000, 0x5A))), -1);
  EXPECT_EQ(parser.Parse(WriteFile(dir / "empty.mp4", recgen::Bytes{})), -1);
  EXPECT_EQ(info.width, 9);
  EXPECT_TRUE(info.gpsFixes.empty());
}

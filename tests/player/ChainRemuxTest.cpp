// A channel's recordings remuxed into one continuous stream: the time line,
// the stream's pictures decoded back (their burned-in numbers), its sound,
// a start inside the chain, and the pipe between the remux and the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "player/BytePipe.h"
#include "player/ChainRemux.h"
#include "player/ChainTimeline.h"
#include "tools/recgen/FrameCounter.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;
constexpr int kRecordings = 3;
constexpr int kPictures = kFps;  // one second each

fs::path g_dir;

// Recording `i` of the drive: one second, its pictures numbered on from the
// one before, with sound.
std::string MakeRecording(int i, int width = 320, int height = 180) {
  // The recipe asks for real encoded video with sound, so the remux has actual codec data and
  // audio packets to carry across each join.
  recgen::RecordingRecipe r;
  r.realVideo = true;
  r.audio = true;
  r.width = static_cast<std::uint16_t>(width);
  r.height = static_cast<std::uint16_t>(height);
  r.durationMs = 1000;
  r.fps = kFps;
  // Numbers continue from the recording before: recording 2 starts at 2 * 30 = 60, so the three
  // recordings burn in 0 to 89 with no gap or repeat.
  r.frameCounterFrom = i * kPictures;
  // The width is part of the name, so a recording of another size with the same index does not
  // overwrite one of the drive's files.
  const fs::path out = g_dir / ("rec" + std::to_string(i) + "_" + std::to_string(width) + ".mov");
  std::string error;
  // A failed write only records a test failure; the path is still returned, so later checks fail
  // on the file itself.
  EXPECT_TRUE(recgen::WriteRecording(r, out, nullptr, &error)) << error;
  return out.string();
}

std::vector<std::string> Drive() {
  // Built on the first call and shared by every later test in the process; each caller gets its
  // own copy of the path list.
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> p;
    for (int i = 0; i < kRecordings; ++i) p.push_back(MakeRecording(i));
    return p;
  }();
  return paths;
}

// What a remuxed stream holds, read back with libavformat and libavcodec.
struct StreamFacts {
  // One entry per decoded picture; the decoder hands frames out in showing order, so this list
  // needs no sorting.
  std::vector<int> numbers;              // burned-in numbers, in showing order
  // Filled in packet order, which is decode order when pictures are reordered, and sorted at the
  // end of ReadStream.
  std::vector<std::int64_t> videoPtsUs;  // showing order
  // Audio packet decode times in microseconds, kept in read order so the tests can check that they
  // rise.
  std::vector<std::int64_t> audioDtsUs;
  // Set only once the container has opened; a default StreamFacts therefore marks a file that
  // could not be read.
  bool opened = false;
};

// Drains every frame the decoder has ready and converts each one to 32-bit BGR0 pixels for
// DecodeFrameCounter; it is called after each video packet and once more after the flush.
void DecodeNumbers(AVCodecContext* codec, AVFrame* frame, StreamFacts& facts) {
  while (avcodec_receive_frame(codec, frame) >= 0) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(frame->width) * frame->height);
    // A new scaler for each frame, at the same size and with point sampling: only the pixel format
    // changes, so the counter's pixels are not blended with their neighbours.
    SwsContext* sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(pixels.data())};
    // Four bytes per pixel and no row padding, matching the vector's one uint32 per pixel.
    const int strides[1] = {frame->width * 4};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    facts.numbers.push_back(recgen::DecodeFrameCounter(
        {pixels.data(), frame->width, 0, 0, frame->width, frame->height}));
  }
}

// Reads the whole file once: video packets are both timed and decoded, while audio packets are
// only timed.
StreamFacts ReadStream(const fs::path& file) {
  StreamFacts facts;
  AVFormatContext* in = nullptr;
  // An unopenable file returns facts with opened still false, and the tests assert on that first.
  if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return facts;
  // Probing fills in the streams' codec parameters before the decoder is chosen from them.
  avformat_find_stream_info(in, nullptr);
  facts.opened = true;
  // The best video and audio streams are picked here; packets of any other stream are skipped in
  // the loop below.
  const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* decoder = avcodec_find_decoder(in->streams[video]->codecpar->codec_id);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, in->streams[video]->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  while (av_read_frame(in, packet) >= 0) {
    // Each stream has its own time base, and rescaling to 1/1000000 gives microseconds; for
    // example pts 90000 in a 1/90000 base becomes 1000000.
    const AVRational tb = in->streams[packet->stream_index]->time_base;
    if (packet->stream_index == video) {
      // Video keeps pts, its showing time, while audio keeps dts, so only the video list needs the
      // sort below.
      facts.videoPtsUs.push_back(av_rescale_q(packet->pts, tb, {1, 1000000}));
      avcodec_send_packet(codec, packet);
      DecodeNumbers(codec, frame, facts);
    } else if (packet->stream_index == audio) {
      facts.audioDtsUs.push_back(av_rescale_q(packet->dts, tb, {1, 1000000}));
    }
    // The same packet is reused by the next read, so its data is released first.
    av_packet_unref(packet);
  }
  // A null packet starts draining, so the frames the decoder held back for reordering also come
  // out; without it the last pictures would be missing from numbers.
  avcodec_send_packet(codec, nullptr);
  DecodeNumbers(codec, frame, facts);
  // Sorted so that the step check between neighbours measures showing order rather than decode
  // order.
  std::sort(facts.videoPtsUs.begin(), facts.videoPtsUs.end());
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&in);
  return facts;
}

// Remuxes `timeline` from `fromUs` into a file and reads it back.
StreamFacts RemuxAndRead(const ChainTimeline& timeline, std::int64_t fromUs,
                         std::int64_t* streamStartUs = nullptr) {
  // The start time is part of the file name, so each start gets its own output file.
  const fs::path out = g_dir / ("chain-" + std::to_string(fromUs) + ".ts");
  FILE* file = std::fopen(out.c_str(), "wb");
  // The sink writes every chunk straight into the file and returns false on a short write.
  ChainRemux remux(timeline, [file](const std::uint8_t* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
  });
  std::string error;
  // The error text is only meaningful when Run returns false, and it is then printed with the
  // failed expectation.
  const bool ran = remux.Run(fromUs, &error);
  // The file is closed before it is read back, so every buffered byte is on disk.
  std::fclose(file);
  EXPECT_TRUE(ran) << error;
  // Read after Run has finished, when the remux has settled where the stream begins.
  if (streamStartUs) *streamStartUs = remux.StreamStartUs();
  return ReadStream(out);
}

// Creates a directory under the temp path named with the process id, so concurrent runs of the
// binary never share files, and removes it with all its contents at the end.
class ChainEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_dir = fs::temp_directory_path() / ("vantrel-chain-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
  }
  void TearDown() override { fs::remove_all(g_dir); }
};
// Registering during static initialisation makes gtest run SetUp before the first test; gtest
// takes ownership of the environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChainEnvironment);

}  // namespace

TEST(ChainTimeline, PlacesTimesOnTheirRecording) {
  // Pieces of 1 s, 2 s and 1.5 s start at 0, 1000000 and 3000000 on the chain.
  const ChainTimeline t({{"a", 1000000}, {"b", 2000000}, {"c", 1500000}});
  struct Case {
    std::int64_t chainUs;
    std::size_t piece;
    std::int64_t offsetUs;
  };
  // A time before 0 clamps to the start of piece 0, a time exactly at a piece's start belongs to
  // that later piece, and any time at or past the 4.5 s length lands at the end of the last piece
  // with offset 1500000.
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
  // Piece 2 starts after 1000000 + 2000000 = 3000000, and the length is the sum of all three,
  // 4500000.
  EXPECT_EQ(t.StartUs(2), 3000000);
  EXPECT_EQ(t.LengthUs(), 4500000);
}

TEST(ChainTimeline, StopsBeforeARecordingThatCannotFollow) {
  const std::vector<std::string> drive = Drive();
  // Index 9 and size 240x136 give a separate file whose picture size differs from the drive's
  // 320x180.
  const std::string otherSize = MakeRecording(9, 240, 136);
  const std::string missing = (g_dir / "missing.mov").string();
  struct Case {
    std::vector<std::string> paths;
    std::size_t pieces;
    std::string why;
  };
  // Probing stops at the first recording that cannot follow and names its path in why: the other
  // size leaves two pieces, the missing file leaves one, and a full chain leaves why empty.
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
  EXPECT_NEAR(static_cast<double>(ProbeChain(drive).LengthUs()), kRecordings * 1e6, 1000);
}

TEST(ChainRemux, PicturesRunOnAcrossBoundariesAndSoundNeverOverlaps) {
  const StreamFacts s = RemuxAndRead(ProbeChain(Drive()), 0);
  ASSERT_TRUE(s.opened);
  // The expected numbers run 0 to 89 with no break at the joins at 30 and 60.
  std::vector<int> expected(kRecordings * kPictures);
  for (int i = 0; i < static_cast<int>(expected.size()); ++i)
    expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(s.numbers, expected);
  ASSERT_EQ(s.videoPtsUs.size(), expected.size());
  // At 30 fps a picture lasts about 33333 µs; the 32000 to 35000 window allows rounding in the
  // container's time base but catches a dropped or repeated picture at a join, which would give
  // about 66667 or 0.
  for (std::size_t i = 1; i < s.videoPtsUs.size(); ++i) {
    const std::int64_t step = s.videoPtsUs[i] - s.videoPtsUs[i - 1];
    EXPECT_GE(step, 32000) << "picture " << i;
    EXPECT_LE(step, 35000) << "picture " << i;
  }
  ASSERT_FALSE(s.audioDtsUs.empty());
  // Sorted with no two equal neighbours means the audio times strictly rise, so one recording's
  // sound never overlaps the next.
  EXPECT_TRUE(std::is_sorted(s.audioDtsUs.begin(), s.audioDtsUs.end()));
  EXPECT_EQ(std::adjacent_find(s.audioDtsUs.begin(), s.audioDtsUs.end()), s.audioDtsUs.end());
  // The sound ends with the pictures, give or take one sound frame.
  EXPECT_NEAR(static_cast<double>(s.audioDtsUs.back()), kRecordings * 1e6, 50000);
}

TEST(ChainRemux, StartsAtTheKeyPictureBeforeTheStartAsked) {
  // The generator puts a key picture every two seconds: the first of each
  // one-second recording is one.
  std::int64_t startUs = -1;
  // 1.5 s lies inside recording 1; with a key picture at the start of each recording, the stream
  // starts at 1 s, which is picture 30.
  const StreamFacts s = RemuxAndRead(ProbeChain(Drive()), 1500000, &startUs);
  ASSERT_FALSE(s.numbers.empty());
  // The first picture shown is the first picture of recording 1, number 30.
  EXPECT_EQ(s.numbers.front(), kPictures);
  // From there it runs on to the end of the chain, whose last number is 89.
  EXPECT_EQ(s.numbers.back(), kRecordings * kPictures - 1);
  // The reported start and the first video pts both sit at 1 s, so the stream keeps the chain's
  // time line instead of starting again at 0.
  EXPECT_NEAR(static_cast<double>(startUs), 1e6, 1000);
  EXPECT_NEAR(static_cast<double>(s.videoPtsUs.front()), 1e6, 1000);
}

TEST(BytePipe, EndsOnFinishAndFreesAWriterOnClose) {
  // Holds 4 bytes while 6 are written, so the writer must wait for the reader to drain some before
  // it can finish.
  BytePipe pipe(4);
  const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  std::thread writer([&] {
    EXPECT_TRUE(pipe.Write(bytes, 6));
    pipe.Finish();
  });
  std::vector<std::uint8_t> read;
  std::uint8_t buffer[3];
  // Read returns 0 once the pipe is finished and empty, which ends the loop; with a 3-byte buffer
  // it takes at least two reads.
  for (std::size_t n; (n = pipe.Read(buffer, sizeof buffer)) > 0;)
    read.insert(read.end(), buffer, buffer + n);
  writer.join();
  EXPECT_EQ(read, std::vector<std::uint8_t>(bytes, bytes + 6));

  // Holds 2 bytes and nobody reads, so the writer blocks after buffering 2 of its 6 bytes.
  BytePipe full(2);
  bool written = true;
  std::thread blocked([&] { written = full.Write(bytes, 6); });
  while (full.Buffered() < 2) std::this_thread::yield();
  // Close must release the blocked writer, whose Write then returns false.
  full.Close();
  blocked.join();
  EXPECT_FALSE(written);
  // After Close a Read gives 0 even though 2 bytes were buffered.
  EXPECT_EQ(full.Read(buffer, 3), 0u);
}

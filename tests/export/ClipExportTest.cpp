// Clip export end to end: real recordings from the generator, the real
// FFmpeg libraries, the result read back with ffprobe.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/StringIds.h"
#include "export/ClipExport.h"
#include "export/ExportSource.h"
#include "export/FrameReader.h"
#include "telemetry/TelemetryUtil.h"
extern "C" {
#include <libavutil/log.h>
}
#include "export/SpanTelemetry.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

struct Probe {
  std::string codec;
  std::string tag;  // the sample description's four characters
  int width = 0, height = 0;
  double duration = 0;
};

Probe ProbeVideo(const std::string &file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=codec_name,codec_tag_string,width,height"
      ":format=duration -of default=noprint_wrappers=1 '" +
      file + "'";
  Probe p;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return p;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string s(line);
    const std::string value = s.substr(s.find('=') + 1);
    if (s.rfind("codec_name=", 0) == 0) p.codec = value.substr(0, value.find('\n'));
    if (s.rfind("codec_tag_string=", 0) == 0) p.tag = value.substr(0, value.find('\n'));
    if (s.rfind("width=", 0) == 0) p.width = std::stoi(value);
    if (s.rfind("height=", 0) == 0) p.height = std::stoi(value);
    if (s.rfind("duration=", 0) == 0) p.duration = std::stod(value);
  }
  pclose(pipe);
  return p;
}

// True when ffmpeg decodes every picture of the file without an error.
bool DecodesCleanly(const std::string &file) {
  FILE *pipe = popen(("ffmpeg -v error -nostdin -i '" + file + "' -f null - 2>&1").c_str(), "r");
  if (!pipe) return false;
  char buf[256];
  std::string errors;
  while (std::fgets(buf, sizeof buf, pipe)) errors += buf;
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && errors.empty();
}

int CountText(const std::string &file, const std::string &needle) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

int FileCount(const fs::path &dir) {
  int n = 0;
  for (const auto &e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

class ClipExportTest : public ::testing::Test {
 protected:
  // Three recordings of 4 s from 08:30:00, each with a rear companion; a
  // second card has the fronts only.
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_ERROR);
    s_root = fs::temp_directory_path() / ("vantrel-export-" + std::to_string(getpid()));
    fs::remove_all(s_root);
    recgen::CardRecipe card;
    card.count = 3;
    card.secondsPerFile = 4;
    card.realVideo = true;
    card.width = 320;
    card.height = 180;
    card.containers = {recgen::Container::kMov, recgen::Container::kMp4Boxes,
                       recgen::Container::kMov};
    card.rear = true;
    std::string error;
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "two", nullptr, &error)) << error;
    // Three cameras named by mode and channel letters, the second minute
    // without its interior recording.
    card.channels = 3;
    card.naming = recgen::ChannelNaming::kModeLetters;
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "three", nullptr, &error)) << error;
    std::string folder, name;
    ASSERT_TRUE(recgen::ChannelRecordingName(card.naming, card.containers[1], 2, card.start.Plus(4),
                                             false, 2, folder, name));
    ASSERT_TRUE(fs::remove(s_root / "three/DCIM/Movie" / name));
    card.channels = 1;
    card.naming = recgen::ChannelNaming::kLetterFolders;
    card.rear = false;
    card.count = 1;
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "front", nullptr, &error)) << error;
    // Two minutes of a 4K-style camera: H.265 in MOV and MP4.
    card.count = 2;
    card.hevc = true;
    card.containers = {recgen::Container::kMov, recgen::Container::kMp4Boxes};
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "hevc", nullptr, &error)) << error;
  }
  static void TearDownTestSuite() { fs::remove_all(s_root); }

  void SetUp() override {
    m_out = s_root /
            ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(m_out);
  }

  // A request for the card's drive, as the command line resolves it.
  ExportRequest Request(const std::string &card, const char *start, const char *end) {
    ExportRequest r;
    CalendarTime driveStart = 0;
    EXPECT_TRUE(ParseLocalClock("2024-05-17 08:30:00", driveStart));
    ExportMessage error;
    EXPECT_TRUE(FindExportDrive((s_root / card).string(), driveStart, r.drive, error))
        << error.English();
    EXPECT_TRUE(ParseLocalClock(start, r.start));
    EXPECT_TRUE(ParseLocalClock(end, r.end));
    r.outPath = (m_out / "clip.mp4").string();
    r.preset = "ultrafast";
    return r;
  }

  static fs::path s_root;
  fs::path m_out;
};

fs::path ClipExportTest::s_root;

// A span from 08:30:02 to 08:30:10 crosses both recording boundaries. The
// clip and its track get the mode the umask gives a new file.
TEST_F(ClipExportTest, SpanAcrossBoundariesInEveryMode) {
  const mode_t oldMask = ::umask(022);
  struct Case {
    const char *name;
    ExportLayout layout;
    bool copy, overlay;
    int width, height;
  } cases[] = {
      {"side by side with overlay", ExportLayout::kSideBySide, false, true, 640, 180},
      {"picture in picture", ExportLayout::kPictureInPicture, false, false, 320, 180},
      {"front copied", ExportLayout::kFront, true, false, 320, 180},
      {"rear copied", ExportLayout::kRear, true, false, 320, 180},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest r = Request("two", "2024-05-17 08:30:02", "2024-05-17 08:30:10");
    r.layout = c.layout;
    r.copy = c.copy;
    r.overlay = c.overlay;
    double lastFraction = 0;
    const ExportResult result = ExportClip(r, [&](double f) {
      EXPECT_GE(f, lastFraction);
      lastFraction = f;
      return true;
    });
    ASSERT_TRUE(result.ok) << result.error.English();
    EXPECT_GT(lastFraction, 0.9);
    const Probe p = ProbeVideo(r.outPath);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // Copies start at the key frame at or before the start (at most 2 s
    // before it here); composed clips start at the start.
    if (c.copy) {
      EXPECT_GE(p.duration, 7.9);
      EXPECT_LE(p.duration, 10.1);
    } else {
      EXPECT_NEAR(p.duration, 8.0, 0.15);
    }
    EXPECT_EQ(CountText(m_out / "clip.gpx", "<trkpt"), 8);  // one fix a second
    EXPECT_EQ(FileCount(m_out), 2);                         // no temporary file left
    for (const fs::path &file : {m_out / "clip.mp4", m_out / "clip.gpx"}) {
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0644u) << file;
    }
  }
  ::umask(oldMask);
}

// Every camera of a three-camera span whose interior misses a minute: in a
// grid and as one large picture with a strip, its place black there; one
// file per camera, the interior's without that minute; the interior alone
// refused in words that name it.
TEST_F(ClipExportTest, EveryCameraOfAThreeCameraSpan) {
  const struct {
    const char *name;
    ExportLayout layout;
    std::vector<std::string> videos;
    int width, height;
    int message;  // the notice, or the error when no video is expected
  } cases[] = {
      {"grid", ExportLayout::kGrid, {"clip.mp4"}, 640, 360, kStrExportChannelGaps},
      {"large with a strip",
       ExportLayout::kLargeStrip,
       {"clip.mp4"},
       320,
       270,
       kStrExportChannelGaps},
      {"one file each",
       ExportLayout::kEveryCamera,
       {"clip-front.mp4", "clip-rear.mp4", "clip-interior.mp4"},
       320,
       180,
       kStrExportChannelLeftOut},
      {"the interior alone", ExportLayout::kInterior, {}, 0, 0, kStrExportNoChannel},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &e : fs::directory_iterator(m_out)) fs::remove(e.path());
    ExportRequest r = Request("three", "2024-05-17 08:30:02", "2024-05-17 08:30:10");
    r.layout = c.layout;
    const ExportResult result = ExportClip(r);
    const ExportMessage &said = c.videos.empty() ? result.error : result.notices.front();
    ASSERT_EQ(result.ok, !c.videos.empty()) << result.error.English();
    EXPECT_EQ(said.text, c.message);
    EXPECT_EQ(said.English().rfind("Interior:", 0), 0u) << said.English();
    EXPECT_EQ(FileCount(m_out), c.videos.empty() ? 0 : static_cast<int>(c.videos.size()) + 1);
    for (const std::string &video : c.videos) {
      const Probe p = ProbeVideo((m_out / video).string());
      EXPECT_EQ(p.width, c.width) << video;
      EXPECT_EQ(p.height, c.height) << video;
      // Copies start at the key frame at or before the start; the interior
      // file holds only its first minute's part.
      EXPECT_GE(p.duration, video == "clip-interior.mp4" ? 1.9 : 7.9) << video;
    }
  }
}

// H.265 recordings: a copy keeps the coding in MP4 as `hvc1`; a composed
// clip decodes them. Both play through without a decoding error.
TEST_F(ClipExportTest, H265CopiedAsHvc1AndComposedFromIt) {
  for (const bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "copy" : "composed");
    ExportRequest r = Request("hevc", "2024-05-17 08:30:01", "2024-05-17 08:30:07");
    r.copy = copy;
    const ExportResult result = ExportClip(r);
    ASSERT_TRUE(result.ok) << result.error.English();
    const Probe p = ProbeVideo(r.outPath);
    EXPECT_EQ(p.codec, copy ? "hevc" : "h264");
    if (copy) {
      EXPECT_EQ(p.tag, "hvc1");
    }
    EXPECT_EQ(p.width, 320);
    EXPECT_GE(p.duration, 5.9);
    EXPECT_TRUE(DecodesCleanly(r.outPath));
  }
}

TEST_F(ClipExportTest, TwoCameraLayoutWithoutRearFallsBackToFront) {
  ExportRequest r = Request("front", "2024-05-17 08:30:01", "2024-05-17 08:30:03");
  r.layout = ExportLayout::kSideBySide;
  const ExportResult result = ExportClip(r);
  ASSERT_TRUE(result.ok) << result.error.English();
  ASSERT_EQ(result.notices.size(), 1u);
  EXPECT_EQ(result.notices[0].text, kStrExportFrontOnly);
  EXPECT_EQ(ProbeVideo(r.outPath).width, 320);
}

// Each refusal says what is wrong in words for people, in every language,
// without the command line's flags.
TEST_F(ClipExportTest, BadRequestsFailWithAMessageAndWriteNothing) {
  struct Case {
    const char *name;
    const char *start;
    const char *end;
    ExportLayout layout;
    bool copy;
    int message;
  } cases[] = {
      {"end before start", "2024-05-17 08:30:05", "2024-05-17 08:30:02", ExportLayout::kFront,
       false, kStrExportStartAfterEnd},
      {"empty span", "2024-05-17 08:30:05", "2024-05-17 08:30:05", ExportLayout::kFront, false,
       kStrExportStartAfterEnd},
      {"start before the drive", "2024-05-17 08:29:00", "2024-05-17 08:30:02", ExportLayout::kFront,
       false, kStrExportOutsideDrive},
      {"end after the drive", "2024-05-17 08:30:02", "2024-05-17 08:31:00", ExportLayout::kFront,
       false, kStrExportOutsideDrive},
      {"two cameras copied", "2024-05-17 08:30:02", "2024-05-17 08:30:04",
       ExportLayout::kPictureInPicture, true, kStrExportCopyOneCamera},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest r = Request("two", c.start, c.end);
    r.layout = c.layout;
    r.copy = c.copy;
    const ExportResult result = ExportClip(r);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.text, c.message);
    const std::string english = result.error.English();
    EXPECT_EQ(english.find("--"), std::string::npos) << english;
    EXPECT_EQ(english.find('%'), std::string::npos) << english;
    EXPECT_EQ(FileCount(m_out), 0);
  }
}

TEST_F(ClipExportTest, CancelLeavesNothingBehind) {
  for (const bool copy : {false, true}) {
    ExportRequest r = Request("two", "2024-05-17 08:30:01", "2024-05-17 08:30:11");
    r.copy = copy;
    const ExportResult result = ExportClip(r, [](double f) { return f < 0.5; });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(FileCount(m_out), 0);
  }
}

// One recording named on the command line: its rear, in the sibling camera
// folder or beside it, is found, and the clip runs on into the next
// recording of its drive. A recording without a rear still says so and
// exports the front.
TEST_F(ClipExportTest, OneRecordingOnTheCommandLineFindsItsRear) {
  const fs::path flat = s_root / "flat";
  fs::create_directories(flat);
  for (const char *file : {"F/MP4_0002F.MP4", "R/MP4_0002R.MP4"})
    fs::copy_file(s_root / "two/DCIM/Movie" / file, flat / fs::path(file).filename(),
                  fs::copy_options::overwrite_existing);
  struct Case {
    const char *name;
    fs::path file;
    const char *start;
    const char *end;
    int width;
    double seconds;
    bool notice;
  } cases[] = {
      {"front with a rear", s_root / "two/DCIM/Movie/F/MP4_0002F.MP4", "2024-05-17 08:30:05",
       "2024-05-17 08:30:10", 640, 5.0, false},
      {"both cameras in one folder", flat / "MP4_0002F.MP4", "2024-05-17 08:30:05",
       "2024-05-17 08:30:07", 640, 2.0, false},
      {"front alone", s_root / "front/DCIM/Movie/F/MOV_0001F.MOV", "2024-05-17 08:30:01",
       "2024-05-17 08:30:03", 320, 2.0, true},
      {"clock times", s_root / "two/DCIM/Movie/F/MP4_0002F.MP4", "08:30:05", "08:30:08", 640, 3.0,
       false},
      {"from the drive's start", s_root / "two/DCIM/Movie/F/MP4_0002F.MP4", "+5", "+0:07", 640, 2.0,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = (m_out / "clip.mp4").string();
    const std::string command = std::string("'" VANTREL_BINARY_DIR "/cli/vantrel-cli' export '") +
                                c.file.string() + "' --start '" + c.start + "' --end '" + c.end +
                                "' --layout side-by-side --preset ultrafast --out '" + out +
                                "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) output += line;
    ASSERT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output.find("no rear camera") != std::string::npos, c.notice) << output;
    const Probe p = ProbeVideo(out);
    EXPECT_EQ(p.width, c.width);
    EXPECT_NEAR(p.duration, c.seconds, 0.15);
  }
}

// The command line under a file size limit, as on a full disk: a non-zero
// exit, a message, and neither the clip nor its temporary file left.
TEST_F(ClipExportTest, FullDiskFailsCleanly) {
  const std::string cli = VANTREL_BINARY_DIR "/cli/vantrel-cli";
  const std::string card = (s_root / "two").string();
  const std::string out = (m_out / "clip.mp4").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    execl(cli.c_str(), cli.c_str(), "export", card.c_str(), "--start", "2024-05-17 08:30:00",
          "--end", "2024-05-17 08:30:11", "--layout", "side-by-side", "--preset", "ultrafast",
          "--out", out.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(FileCount(m_out), 0);
}

// Every decoded picture carries the time it shows at, whatever the
// container: an AVI stores only decoding times, and its pictures held back
// for B-frames were taken for later ones (the overlay's clock and the
// report's stills ran ahead of the picture). The same video in an AVI and
// a MOV gives the same picture at the same time, from the start and after
// a seek.
TEST(FrameTimes, ThePictureAtATimeIsTheSameInEveryContainer) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel-frames-" + std::to_string(getpid()));
  fs::create_directories(dir);
  recgen::RecordingRecipe recipe;
  recipe.realVideo = true;
  recipe.width = 160;
  recipe.height = 120;
  recipe.fps = 10;
  recipe.durationMs = 4000;
  std::string error;
  for (recgen::Container c : {recgen::Container::kAvi, recgen::Container::kMov}) {
    recipe.container = c;
    const fs::path out = dir / (c == recgen::Container::kAvi ? "V_0001F.AVI" : "V_0001F.MOV");
    ASSERT_EQ(recgen::WriteRecording(recipe, out, nullptr, &error), 1) << error;
  }
  // (offset, luma) of the first pictures from `fromMs` on.
  const auto pictures = [](const fs::path &file, std::int64_t fromMs) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    FrameReader reader;
    ExportMessage message;
    EXPECT_TRUE(reader.Open(file.string(), fromMs, message)) << message.English();
    AvFramePtr frame = MakeFrame();
    std::int64_t offsetUs = 0;
    while (out.size() < 12 && reader.Next(frame.get(), offsetUs)) {
      std::string luma;
      for (int y = 0; y < frame->height; ++y)
        luma.append(reinterpret_cast<const char *>(frame->data[0] + y * frame->linesize[0]),
                    static_cast<std::size_t>(frame->width));
      out.emplace_back(offsetUs, std::move(luma));
      av_frame_unref(frame.get());
    }
    return out;
  };
  for (std::int64_t fromMs : {0, 2000}) {
    SCOPED_TRACE(fromMs);
    const auto avi = pictures(dir / "V_0001F.AVI", fromMs);
    const auto mov = pictures(dir / "V_0001F.MOV", fromMs);
    ASSERT_EQ(avi.size(), 12u);
    ASSERT_EQ(mov.size(), 12u);
    // The two encodes differ a little; the MOV's picture nearest the AVI's
    // is the one of the same time.
    const auto distance = [](const std::string &a, const std::string &b) {
      long sum = 0;
      for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum +=
            std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
      return sum;
    };
    for (std::size_t k = 0; k < avi.size(); ++k) {
      EXPECT_EQ(avi[k].first, mov[k].first) << k;
      EXPECT_EQ(avi[k].first % 100000, 0) << k;  // on the frame grid of 10 a second
      std::size_t nearest = 0;
      for (std::size_t j = 1; j < mov.size(); ++j)
        if (distance(avi[k].second, mov[j].second) < distance(avi[k].second, mov[nearest].second))
          nearest = j;
      EXPECT_EQ(nearest, k);
    }
  }
  fs::remove_all(dir);
}

TEST(OverlayLine, ShowsWhatIsKnown) {
  TrackFix fix;
  fix.state = FixState::kValid;
  fix.speedMps = 100 * kMpsPerKmh;
  fix.headingDeg = 90;
  const MotionSample g{0, 0.25, -0.5, 1.0};
  CalendarTime t = 0;  // the overlay shows local time, in any zone
  ASSERT_TRUE(LocalDateTimeToCalendar(2024, 5, 17, 8, 30, 5, t));
  EXPECT_EQ(FormatOverlayLine(t, &fix, &g, false),
            "2024-05-17 08:30:05  100 KM/H  E 090  G X+0.25 Y-0.50 Z+1.00");
  EXPECT_EQ(FormatOverlayLine(t, &fix, nullptr, true), "2024-05-17 08:30:05  62 MPH  E 090");
  fix.state = FixState::kNone;  // no fix: no speed or heading
  EXPECT_EQ(FormatOverlayLine(t, &fix, nullptr, false), "2024-05-17 08:30:05");
}

// The renderer's premultiplied colour over a YUV picture: an opaque pixel
// replaces the picture, a clear one leaves it, half black halves the
// brightness; outside the listed rectangles nothing changes.
TEST(OverlayBlend, PremultipliedColoursOverLimitedRangeYuv) {
  struct Case {
    const char *name;
    std::uint8_t b, g, r, a;  // premultiplied
    int y, cb, cr;            // expected over a picture of Y 200, Cb 100, Cr 150
  } cases[] = {
      {"opaque white", 255, 255, 255, 255, 235, 128, 128},
      {"opaque black", 0, 0, 0, 255, 16, 128, 128},
      {"opaque red", 0, 0, 255, 255, 81, 90, 240},
      {"clear", 0, 0, 0, 0, 200, 100, 150},
      {"half black", 0, 0, 0, 128, 108, 114, 139},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bgra(4 * 4 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
      bgra[i] = c.b, bgra[i + 1] = c.g, bgra[i + 2] = c.r, bgra[i + 3] = c.a;
    }
    std::vector<std::uint8_t> luma(16, 200), cb(4, 100), cr(4, 150);
    std::uint8_t *planes[3] = {luma.data(), cb.data(), cr.data()};
    const int strides[3] = {4, 2, 2};
    OverlayImage image{bgra.data(), 16, {{0, 0, 2, 2}}};
    BlendOverlay(image, planes, strides, 4, 4);
    EXPECT_NEAR(luma[0], c.y, 1);
    EXPECT_NEAR(luma[5], c.y, 1);
    EXPECT_NEAR(cb[0], c.cb, 1);
    EXPECT_NEAR(cr[0], c.cr, 1);
    EXPECT_EQ(luma[2], 200);  // outside the rectangle
    EXPECT_EQ(cb[1], 100);
  }
}

}  // namespace

// Recordings of every container, cut off at random points with their index
// lost, repair into files that decode the pictures and sound the original
// held before the cut, frame for frame, with the same fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "repair/RecordingRepair.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CutOffProbe.h"
#include "telemetry/MovieBoxes.h"
#include "telemetry/ParserTestSupport.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/SampleTable.h"
#include "tools/recgen/OtherCameras.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

constexpr int kCuts = 20;

recgen::Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return recgen::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Le32(const recgen::Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// What the original holds, from its own index: where its media data lies,
// where each picture ends and where each sample carrying fixes ends.
struct Held {
  std::uint64_t mediaBegin = 0, mediaEnd = 0;
  std::uint64_t sizeField = 0;  // mdat size (boxes) or movi list size (AVI)
  std::vector<std::uint64_t> pictureEnds;
  std::vector<std::uint64_t> fixSampleEnds;  // empty: the fixes lie before the media data
  std::size_t fixesPerSample = 1;

  std::size_t Before(const std::vector<std::uint64_t>& ends, std::uint64_t cut) const {
    return static_cast<std::size_t>(
        std::count_if(ends.begin(), ends.end(), [&](std::uint64_t e) { return e <= cut; }));
  }
};

Held HeldByMovie(const fs::path& path) {
  Held h;
  FileHandle file(path);
  ByteReader r(file);
  std::vector<std::uint8_t> moov;
  EXPECT_EQ(ReadMovieBox(r, moov), ParseStatus::kOk);
  for (const BoxSpan& trak : ChildBoxes(moov, 0, moov.size())) {
    BoxSpan hdlr, stbl;
    SampleTable table;
    if (!FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("hdlr")}, hdlr) ||
        !FindPath(moov, trak, {MakeFourCC("mdia"), MakeFourCC("minf"), MakeFourCC("stbl")}, stbl) ||
        ReadSampleTable(moov, stbl, table) != ParseStatus::kOk)
      continue;
    const std::uint32_t handler = ByteReader(std::span(moov).subspan(hdlr.payload + 8, 4)).FourCC();
    std::vector<std::uint64_t> ends;
    for (const SampleChunk& c : table.chunks) {
      std::uint64_t at = c.offset;
      for (std::uint32_t k = 0; k < c.sampleCount; ++k)
        ends.push_back(at += table.SizeOf(c.firstSample + k));
    }
    if (handler == MakeFourCC("vide")) h.pictureEnds = ends;
    // GPS packets (32 bytes) or GPMF payloads (larger); not the G packets.
    if (handler == MakeFourCC("meta") && table.SizeOf(0) != GSensorWideSample::kFileSize)
      h.fixSampleEnds = ends;
  }
  std::uint64_t at = 0;
  while (r.Seek(at) && r.Remaining() >= 8) {
    const std::uint32_t size = r.U32Be();
    if (r.FourCC() == MakeFourCC("mdat")) {
      h.sizeField = at;
      h.mediaBegin = at + 8;
      h.mediaEnd = at + size;
    }
    at += size;
  }
  return h;
}

Held HeldByAvi(const fs::path& path) {
  Held h;
  const recgen::Bytes b = ReadAll(path);
  for (std::size_t at = 12; at + 12 <= b.size();
       at += 8 + Le32(b, at + 4) + (Le32(b, at + 4) & 1)) {
    if (std::string(b.begin() + at + 8, b.begin() + at + 12) != "movi") continue;
    h.sizeField = at + 4;
    h.mediaBegin = at + 12;
    h.mediaEnd = at + 8 + Le32(b, at + 4);
    for (std::size_t c = h.mediaBegin; c + 8 <= h.mediaEnd;
         c += 8 + Le32(b, c + 4) + (Le32(b, c + 4) & 1))
      if (b[c + 2] == 'd' && b[c + 3] == 'c') h.pictureEnds.push_back(c + 8 + Le32(b, c + 4));
  }
  return h;
}

// A copy cut off at `cut` whose index was never written: an MP4/MOV loses
// its movie box (and, for odd seeds, the camera had not written the mdat
// size yet); an AVI loses idx1 and the counts of its headers (and, for odd
// seeds, its movi size).
void WriteCutOff(const fs::path& original, const Held& held, bool avi, std::uint64_t cut,
                 bool sizeUnset, const fs::path& out) {
  recgen::Bytes b = ReadAll(original);
  b.resize(cut);
  if (!avi) {
    if (sizeUnset) std::fill_n(b.begin() + held.sizeField, 4, 0);
  } else {
    if (sizeUnset) std::fill_n(b.begin() + held.sizeField, 4, 0);
    const std::string text(b.begin(), b.begin() + held.mediaBegin);
    const std::size_t avih = text.find("avih");
    std::fill_n(b.begin() + avih + 8 + 16, 4, 0);
    for (std::size_t strh = text.find("strh"); strh != std::string::npos;
         strh = text.find("strh", strh + 4))
      std::fill_n(b.begin() + strh + 8 + 32, 4, 0);
  }
  WriteFile(out, b);
}

// framemd5 of the picture (0) and the sound (1): hash by time stamp.
using FrameHashes = std::map<std::int64_t, std::string>;
std::array<FrameHashes, 2> Frames(const fs::path& path) {
  const std::string out = RunCommand("ffmpeg -nostdin -v error -i '" + path.string() +
                                     "' -map 0:v -map 0:a? -f framemd5 - 2>/dev/null");
  std::array<FrameHashes, 2> frames;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
    const int stream = f.size() == 6 ? std::stoi(f[0]) : -1;
    if (stream == 0 || stream == 1) frames[stream][std::stoll(f[2])] = f[5];
  }
  return frames;
}

std::vector<TrackFix> Fixes(const fs::path& path) {
  const ParseOutcome p = ParseFile(path);
  return p.result == 0 ? ReadTelemetry(path, p.info).fixes : std::vector<TrackFix>{};
}

recgen::RecordingRecipe VideoRecipe(recgen::Container container, recgen::Placement placement,
                                    int minute) {
  recgen::RecordingRecipe r;
  r.container = container;
  r.placement = placement;
  r.realVideo = true;
  r.audio = true;
  r.width = 320;
  r.height = 240;
  r.durationMs = 10000;
  recgen::RouteProfile route;
  route.start = {2024, 5, 17, 8, minute, 0};
  route.count = 10;
  route.turnDegPerSecond = 5;
  r.route = recgen::MakeRoute(route);
  r.gsensor = recgen::MakeGSensorSeries(10, 10, 8);
  return r;
}

bool RunFfmpeg(const std::string& args) {
  int status = -1;
  RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " 2>&1", &status);
  return status == 0;
}

const std::string kVideoInput = "-f lavfi -i testsrc=size=320x240:rate=15:duration=10 ";

bool WriteHevc(const fs::path& out, int seed) {
  return RunFfmpeg(
      kVideoInput +
      "-f lavfi -i anoisesrc=color=brown:amplitude=0.02:sample_rate=22050:duration=10:seed=" +
      std::to_string(seed) + " -c:v libx265 -preset ultrafast -x265-params log-level=error " +
      "-pix_fmt yuv420p -b:v 300k -tag:v hvc1 -c:a aac -b:a 24k -ac 1 -f mp4 '" + out.string() +
      "'");
}

// H.264 with a GPMF track of one payload (5 positions) a second.
bool WriteGpmf(const fs::path& out, int minute) {
  recgen::GpmfRecipe gpmf;
  recgen::RouteProfile route;
  route.start = {2024, 5, 17, 8, minute, 0};
  route.count = 50;
  route.rate = 5;
  gpmf.fixes = recgen::MakeRoute(route);
  const std::vector<recgen::Bytes> payloads = recgen::MakeGpmfPayloads(gpmf);
  recgen::Bytes all;
  for (const auto& p : payloads) all.insert(all.end(), p.begin(), p.end());
  const fs::path raw = out.string() + ".gpmf", movie = out.string() + ".mov";
  WriteFile(raw, all);
  const bool made =
      RunFfmpeg(kVideoInput + "-f data -raw_packet_size " + std::to_string(payloads[0].size()) +
                " -i '" + raw.string() +
                "' -map 0:v -map 1 -c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 300k " +
                "-g 30 -c:d copy -tag:d gpmd -bsf:d setts=ts=N/TB:duration=1/TB -f mov '" +
                movie.string() + "'") &&
      RunFfmpeg("-i '" + movie.string() + "' -map 0 -c copy -f mp4 '" + out.string() + "'");
  fs::remove(raw);
  fs::remove(movie);
  return made;
}

struct ContainerCase {
  const char* name;
  const char* fileName;
  bool avi;
  std::size_t fixesPerSample;  // of a sample of a track carrying fixes
  // Writes a recording starting at 08:`minute`; false when it cannot.
  std::function<bool(const fs::path&, int minute)> make;
};

class CutRepair : public ::testing::TestWithParam<ContainerCase> {};

}  // namespace

TEST_P(CutRepair, HoldsWhatTheOriginalHeldBeforeTheCut) {
  const ContainerCase& c = GetParam();
  TempDir dir(std::string("cut-") + c.name);
  const fs::path original = dir / c.fileName;
  const fs::path tmpl = dir / (std::string("T") + c.fileName);
  ASSERT_TRUE(c.make(original, 30));
  if (!c.avi) {
    ASSERT_TRUE(c.make(tmpl, 29));
  }
  Held held = c.avi ? HeldByAvi(original) : HeldByMovie(original);
  held.fixesPerSample = c.fixesPerSample;
  ASSERT_FALSE(held.pictureEnds.empty());
  const auto [pictures, sound] = Frames(original);
  std::set<std::string> originalHashes;
  for (const auto& [pts, hash] : pictures) originalHashes.insert(hash);
  const std::vector<TrackFix> fixes = Fixes(original);

  std::size_t allHeld = 0, allSame = 0;
  std::mt19937_64 random(0x5EED0000u + static_cast<unsigned>(held.pictureEnds.size()));
  std::uniform_int_distribution<std::uint64_t> where(held.mediaBegin + 64, held.mediaEnd);
  for (int n = 0; n < kCuts; ++n) {
    const std::uint64_t cut = where(random);
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(held.mediaEnd));
    const fs::path damaged = dir / ("C" + std::to_string(n) + "_" + c.fileName);
    WriteCutOff(original, held, c.avi, cut, n % 2 == 1, damaged);
    RepairRequest request{damaged.string(), c.avi ? "" : tmpl.string(), ""};
    const RepairResult result = RepairRecording(request);
    const std::size_t heldPictures = held.Before(held.pictureEnds, cut);
    if (heldPictures == 0) {
      EXPECT_FALSE(result.ok);
      continue;
    }
    ASSERT_TRUE(result.ok) << result.error;

    // Every picture and sound frame is the original's at the same time,
    // and at least 99 % of the pictures held before the cut are there. An
    // AVI has no showing times: a picture whose followers in showing order
    // were cut off is shown in their place, so it is found by its hash.
    const auto [repaired, repairedSound] = Frames(result.output);
    std::size_t same = 0;
    for (const auto& [pts, hash] : repaired)
      same += c.avi ? originalHashes.count(hash) : pictures.count(pts) && pictures.at(pts) == hash;
    EXPECT_EQ(same, repaired.size());
    EXPECT_GE(same * 100, heldPictures * 99) << same << " of " << heldPictures;
    allHeld += heldPictures;
    allSame += same;
    for (const auto& [pts, hash] : repairedSound)
      EXPECT_EQ(sound.count(pts) ? sound.at(pts) : "", hash) << pts;

    const std::vector<TrackFix> got = Fixes(result.output);
    const std::size_t heldFixes = held.fixSampleEnds.empty()
                                      ? fixes.size()
                                      : held.Before(held.fixSampleEnds, cut) * held.fixesPerSample;
    EXPECT_GE(got.size(), std::min(heldFixes, fixes.size()));
    for (std::size_t i = 0; i < got.size() && i < fixes.size(); ++i) {
      // A heading derived from the way to the next fix cannot be the same
      // for the last fix before the cut: its next fix is gone.
      TrackFix want = fixes[i];
      if (i + 1 == got.size()) want.headingDeg = got[i].headingDeg;
      EXPECT_TRUE(SameFix(got[i], want)) << i;
    }
    fs::remove(damaged);
    fs::remove(result.output);
  }
  std::printf("%s: %zu of the %zu pictures held before %d cuts decode as the original's\n", c.name,
              allSame, allHeld, kCuts);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, CutRepair,
    ::testing::Values(
        ContainerCase{"avi", "AVI_0001F.AVI", true, 1,
                      [](const fs::path& p, int minute) {
                        return recgen::WriteRecording(
                                   VideoRecipe(recgen::Container::kAvi,
                                               recgen::Placement::kBeforeMovi, minute),
                                   p) == 1;
                      }},
        ContainerCase{"mov", "MOV_0001F.MOV", false, 1,
                      [](const fs::path& p, int minute) {
                        return recgen::WriteRecording(
                                   VideoRecipe(recgen::Container::kMov,
                                               recgen::Placement::kBeforeMdat, minute),
                                   p) == 1;
                      }},
        ContainerCase{"datatrack", "MP4_0001F.mp4", false, 1,
                      [](const fs::path& p, int minute) {
                        return recgen::WriteRecording(
                                   VideoRecipe(recgen::Container::kMp4DataTrack,
                                               recgen::Placement::kTopLevel, minute),
                                   p) == 1;
                      }},
        ContainerCase{"hevc", "HEV_0001F.MP4", false, 1,
                      [](const fs::path& p, int minute) { return WriteHevc(p, minute); }},
        ContainerCase{"gpmf", "GPM_0001F.MP4", false, 5,
                      [](const fs::path& p, int minute) { return WriteGpmf(p, minute); }}),
    [](const auto& info) { return std::string(info.param.name); });

// An AVI whose movi list is whole but is followed by something other than
// its index: the media data ends where the list says, not where the chunk
// after it would put it.
TEST(CutOffProbe, AviMediaEndsWithItsMoviList) {
  const auto le32 = [](recgen::Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto text = [](recgen::Bytes& b, const char* s) { b.insert(b.end(), s, s + 4); };
  recgen::Bytes b;
  text(b, "RIFF");
  le32(b, 0);
  text(b, "AVI ");
  text(b, "LIST");
  le32(b, 4 + 8 + 16);
  text(b, "movi");
  text(b, "00dc");
  le32(b, 16);
  b.resize(b.size() + 16);
  text(b, "JUNK");
  le32(b, 4);
  b.resize(b.size() + 4);
  ByteReader r(b.data(), b.size());
  CutOffFacts cut;
  ASSERT_TRUE(ProbeAviCutOff(r, cut));
  EXPECT_EQ(cut.mediaOffset, 24u);
  EXPECT_EQ(cut.mediaEnd, 48u);
}

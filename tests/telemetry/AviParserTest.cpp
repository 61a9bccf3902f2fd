// The RIFF walk over AVI recordings.
#include <gtest/gtest.h>

#include <random>

#include "ParserTestSupport.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/ZelAviParser.h"

using namespace testing_support;
using recgen::Bytes;
using recgen::Chunk;
using recgen::Concat;
using recgen::List;

namespace {

// Builds the shared AVI recipe: a 60-fix test route, a matching g-sensor series and a 1280 x 720
// picture. The argument places the telemetry chunks relative to the movi list. Tests change single
// fields of the returned recipe before writing it.
recgen::RecordingRecipe AviRecipe(recgen::Placement placement = recgen::Placement::kAfterMovi) {
  recgen::RecordingRecipe s;
  s.container = recgen::Container::kAvi;
  s.placement = placement;
  s.route = TestRoute(60);
  s.gsensor = recgen::MakeGSensorSeries(60, 10, 8);
  s.width = 1280;
  s.height = 720;
  return s;
}

// Encodes a value little-endian, low byte first, the byte order of RIFF sizes and AVI header
// fields: 0x12345678 becomes 78 56 34 12.
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// Wraps contents in a RIFF form of type "AVI ". The size field counts the four-byte form type as
// well as the contents, so 100 bytes of contents give a size of 104 and a file of 112 bytes.
Bytes Riff(const Bytes& contents) {
  return Concat({Bytes{'R', 'I', 'F', 'F'}, Le32(static_cast<std::uint32_t>(4 + contents.size())),
                 Bytes{'A', 'V', 'I', ' '}, contents});
}

// Main header payload: microseconds per frame first, three zero fields, then the total frame count
// at byte 16. The payload is then padded or cut to size, so a size of 16 drops the frame count.
Bytes Avih(std::uint32_t micros, std::uint32_t frames, std::size_t size = 56) {
  Bytes b = Concat({Le32(micros), Le32(0), Le32(0), Le32(0), Le32(frames)});
  b.resize(size, 0);
  return Chunk("avih", b);
}

// One video stream list: a strh of type "vids" padded to 56 bytes, and a strf whose first three
// fields are header size 40, width and height. A strfSize under 12 cuts into the height; 10 keeps
// only two of its four bytes.
Bytes VideoStrl(std::int32_t width, std::int32_t height, std::size_t strfSize = 40) {
  Bytes strh = {'v', 'i', 'd', 's'};
  strh.resize(56, 0);
  Bytes strf = Concat({Le32(40), Le32(static_cast<std::uint32_t>(width)),
                       Le32(static_cast<std::uint32_t>(height))});
  strf.resize(strfSize, 0);
  return List("strl", Concat({Chunk("strh", strh), Chunk("strf", strf)}));
}

// A movi list of 64 zero bytes, so hand-built files have a movi for the walk to step over.
Bytes Movi() { return List("movi", Bytes(64, 0)); }

}  // namespace

// Runs the file-driven test once per telemetry placement, before and after the movi list.
class AviParserFiles : public ::testing::TestWithParam<recgen::Placement> {};

TEST_P(AviParserFiles, FindsFactsAndTelemetryOfGeneratedRecordings) {
  TempDir dir("avi");
  auto recipe = AviRecipe(GetParam());
  recipe.gpsRate = 1;
  recipe.gsensorRate = 20;
  recipe.sensorRange = 2;
  // 3 << 20 is 3,145,728 bytes of padding, which moves the telemetry offsets far from the start of
  // the file before they are compared.
  recipe.mdatPadding = 3 << 20;
  // Receives the offsets and sizes the writer used, which the parser's findings must equal.
  recgen::RecordingLayout layout;
  const auto path = WriteRec(dir / "FILE0001.AVI", recipe, &layout);

  const ParseOutcome p = ParseFile(path);
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.info.durationMs, 60000u);
  EXPECT_EQ(p.info.length, 60);
  EXPECT_EQ(p.info.width, 1280);
  EXPECT_EQ(p.info.height, 720);
  EXPECT_EQ(p.info.fileSize, layout.fileSize);
  EXPECT_EQ(p.info.gpsOffset, layout.gpsOffset);
  EXPECT_EQ(p.info.gpsSize, layout.gpsSize);
  EXPECT_EQ(p.info.gsensorOffset, layout.gsensorOffset);
  EXPECT_EQ(p.info.gsensorSize, layout.gsensorSize);
  // The recipe's g-sensor rate 20 and range 2 come back as the two attribute bytes.
  EXPECT_EQ(p.info.gsensorAttr[0], 20);
  EXPECT_EQ(p.info.gsensorAttr[1], 2);
  EXPECT_EQ(p.info.startTime, Local(2024, 5, 17, 8, 30, 0));

  // ReadTelemetry reads back through the offsets the parser found; each of the 60 fixes must match
  // the route in order.
  const auto fixes = ReadTelemetry(path, p.info).fixes;
  ASSERT_EQ(fixes.size(), 60u);
  for (std::size_t i = 0; i < fixes.size(); ++i)
    EXPECT_TRUE(SameFix(fixes[i], recipe.route[i])) << i;
  // Three bytes per g-sensor sample, so the sample count is the chunk size divided by 3.
  EXPECT_EQ(ReadTelemetry(path, p.info).accel.size(), layout.gsensorSize / 3);
}

INSTANTIATE_TEST_SUITE_P(Placements, AviParserFiles,
                         ::testing::Values(recgen::Placement::kBeforeMovi,
                                           recgen::Placement::kAfterMovi));

// With the telemetry chunks inside an INFO list the parse still succeeds, but the walk does not
// look inside that list, so offsets, sizes and the start time stay zero.
TEST(AviParser, ChunksInsideAnInfoListAreNotFound) {
  TempDir dir("avi");
  const ParseOutcome p =
      ParseFile(WriteRec(dir / "FILE0001.AVI", AviRecipe(recgen::Placement::kInsideInfo)));
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.info.gpsOffset, 0u);
  EXPECT_EQ(p.info.gsensorSize, 0u);
  EXPECT_EQ(p.info.startTime, 0);
}

TEST(AviParser, DurationAndLengthFromTheMainHeader) {
  TempDir dir("avi");
  // Traced: 33333 µs times 1800 frames is 59,999,400 µs, truncated to 59999 ms and 59 s. 40000
  // times 200000 is 8,000,000,000 µs, beyond the 4,294,967,296 that 32 bits hold, and must still
  // give 8,000,000 ms and 8000 s.
  struct Case {
    std::uint32_t micros, frames, ms;
    TimeSpan length;
  } cases[] = {
      {33333, 1800, 59999, 59},
      // 8e9 microseconds: the product needs more than 32 bits.
      {40000, 200000, 8000000, 8000},
  };
  for (const Case& c : cases) {
    auto recipe = AviRecipe();
    recipe.aviMicrosPerFrame = c.micros;
    recipe.aviTotalFrames = c.frames;
    const ParseOutcome p = ParseFile(WriteRec(dir / "A.AVI", recipe));
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.info.durationMs, c.ms);
    EXPECT_EQ(p.info.length, c.length);
  }
}

TEST(AviParser, TopDownPictureHasItsPositiveHeight) {
  TempDir dir("avi");
  auto recipe = AviRecipe();
  // The picture is written top-down; the reported height must still be the positive 720.
  recipe.aviTopDown = true;
  const ParseOutcome p = ParseFile(WriteRec(dir / "A.AVI", recipe));
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.info.height, 720);
}

TEST(AviParser, TruncatedMoviListGivesNoFacts) {
  TempDir dir("avi");
  // The parser is driven directly with a preset target, durationMs 5, so the test can see that a
  // failed parse writes nothing: the duration keeps 5 and gpsOffset stays 0.
  auto recipe = AviRecipe(recgen::Placement::kBeforeMovi);
  recipe.aviTruncatedMovi = true;
  MediaInfo info;
  info.durationMs = 5;
  CZelAviParser parser;
  parser.SetInfoTarget(&info);
  EXPECT_EQ(parser.Parse(WriteRec(dir / "A.AVI", recipe)), -1);
  EXPECT_EQ(info.durationMs, 5u);
  EXPECT_EQ(info.gpsOffset, 0u);
}

TEST(AviParser, ShortHeadersFailTheParse) {
  TempDir dir("avi");
  const Bytes strl = VideoStrl(640, 480);
  const Bytes shortStrh = List("strl", Chunk("strh", Bytes{'v', 'i'}));
  // Four broken files: avih cut to 16 bytes so the frame count is missing, a strf of 10 bytes so
  // the height is cut, a strh of two bytes, and a header list with no stream list. Each must give
  // -1.
  const Bytes files[] = {
      Riff(Concat({List("hdrl", Concat({Avih(40000, 100, 16), strl})), Movi()})),
      Riff(Concat({List("hdrl", Concat({Avih(40000, 100), VideoStrl(640, 480, 10)})), Movi()})),
      Riff(Concat({List("hdrl", Concat({Avih(40000, 100), shortStrh})), Movi()})),
      Riff(Concat({List("hdrl", Avih(40000, 100)), Movi()})),  // no video format
  };
  for (std::size_t i = 0; i < std::size(files); ++i)
    EXPECT_EQ(ParseFile(WriteFile(dir / "A.AVI", files[i])).result, -1) << i;
  // The same file with full headers is understood.
  const ParseOutcome p = ParseFile(WriteFile(
      dir / "B.AVI", Riff(Concat({List("hdrl", Concat({Avih(40000, 100), strl})), Movi()}))));
  ASSERT_EQ(p.result, 0);
  // 40000 µs per frame times 100 frames is 4,000,000 µs, reported as 4000 ms.
  EXPECT_EQ(p.info.durationMs, 4000u);
  EXPECT_EQ(p.info.width, 640);
}

TEST(AviParser, UnknownChunksAreSearchedFourBytesAtATime) {
  TempDir dir("avi");
  // An unknown chunk whose size is a multiple of 4 hides nothing; the walk
  // resynchronises on the telemetry chunk that follows it.
  auto route = TestRoute(3);
  // The unknown chunk takes 8 + 12 = 20 bytes, so the gps0 header starts a whole number of
  // four-byte steps after it. Three fixes give 3 x 32 = 96 bytes, and the IDIT text sets the start
  // time.
  const Bytes tail =
      Concat({Chunk("zzzz", Bytes(12, 0x11)), Chunk("gps0", recgen::EncodeGpsPayload(route)),
              Chunk("IDIT", recgen::EncodeIdit("2021-06-07 10:11:12"))});
  const Bytes file =
      Riff(Concat({List("hdrl", Concat({Avih(40000, 100), VideoStrl(640, 480)})), Movi(), tail}));
  const ParseOutcome p = ParseFile(WriteFile(dir / "A.AVI", file));
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.info.gpsSize, 96u);
  EXPECT_EQ(p.info.startTime, Local(2021, 6, 7, 10, 11, 12));
}

// RIFF follows an odd-sized chunk with a pad byte; a writer that leaves
// it out is read too. Either way the GPS chunk after it is found.
TEST(AviParser, OddSizedChunkBeforeTheGpsChunk) {
  TempDir dir("avi");
  const Bytes gps = Chunk("gps0", recgen::EncodeGpsPayload(TestRoute(3)));
  // A gsen header declaring 5 bytes, followed by exactly five bytes and no pad, so the gps0 chunk
  // after it starts at an odd offset.
  const Bytes unpadded = {'g', 's', 'e', 'n', 5, 0, 0, 0, 1, 2, 3, 4, 5};
  const Bytes head =
      Concat({List("hdrl", Concat({Avih(40000, 100), VideoStrl(640, 480)})), Movi()});
  const struct {
    const char* what;
    Bytes oddChunk;
  } cases[] = {{"pad byte", Chunk("gsen", Bytes{1, 2, 3, 4, 5})}, {"no pad byte", unpadded}};
  for (const auto& c : cases) {
    const ParseOutcome p =
        ParseFile(WriteFile(dir / "A.AVI", Riff(Concat({head, c.oddChunk, gps}))));
    ASSERT_EQ(p.result, 0) << c.what;
    // The reported size is the declared 5, without any pad byte.
    EXPECT_EQ(p.info.gsensorSize, 5u) << c.what;
    EXPECT_EQ(p.info.gpsSize, 96u) << c.what;
    // There is no IDIT here, so the start time comes from the route's first timed fix.
    EXPECT_EQ(p.info.startTime, Local(2024, 5, 17, 8, 30, 0)) << c.what;
  }
}

TEST(AviParser, RefusesNonRiffAndSurvivesDamage) {
  TempDir dir("avi");
  // A missing file fails, and so does a header spelled RIFX instead of RIFF.
  EXPECT_EQ(ParseFile(dir / "MISSING.AVI").result, -1);
  EXPECT_EQ(
      ParseFile(WriteFile(dir / "A.AVI", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'A', 'V', 'I', ' '}))
          .result,
      -1);

  auto recipe = AviRecipe(recgen::Placement::kBeforeMovi);
  recipe.route = TestRoute(6);
  // Six fixes and a short g-sensor series give a small file, so the loop over every fifth prefix
  // runs over few lengths.
  recipe.gsensor = recgen::MakeGSensorSeries(2, 10, 8);
  recipe.idit = "2024-05-17 08:30:00";
  const Bytes good = recgen::BuildSyntheticRecording(recipe);
  const auto path = dir / "B.AVI";
  // Each prefix, the empty one included, is parsed only to show it does not crash; the result is
  // not checked.
  for (std::size_t n = 0; n < good.size(); n += 5) {
    WriteFile(path, Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    ParseFile(path);
  }
  // The fixed seed repeats the same 400 rounds of four random byte changes on each run. When such
  // a file still parses, it cannot yield more fixes than 32-byte records fit in the file.
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    Bytes bad = good;
    for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
    WriteFile(path, bad);
    const ParseOutcome p = ParseFile(path);
    if (p.result == 0) {
      EXPECT_LE(ReadTelemetry(path, p.info).fixes.size(), good.size() / 32);
    }
  }
}

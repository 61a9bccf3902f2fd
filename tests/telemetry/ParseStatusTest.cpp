// Each parser says whether a file was understood, of another kind, damaged,
// or unreadable; and bytes in memory parse exactly as the same file does.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "ParserTestSupport.h"
#include "telemetry/ParserChoice.h"
#include "tools/recgen/ByteBlocks.h"

using namespace testing_support;

namespace {

recgen::Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return recgen::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

recgen::RecordingRecipe Recipe(recgen::Container container) {
  recgen::RecordingRecipe s;
  s.container = container;
  s.route = TestRoute(5);
  s.gsensor = recgen::MakeGSensorSeries(5, 10, 8);
  s.width = 320;
  s.height = 240;
  s.durationMs = 5000;
  return s;
}

// The bytes before the first `code`, less `back` (4 for a box, whose
// size comes before its type).
recgen::Bytes CutBefore(recgen::Bytes b, const std::string& code, std::size_t back) {
  b.resize(std::string(b.begin(), b.end()).find(code) - back);
  return b;
}

// Zeroes the 32-bit field `at` bytes after the first `code`.
recgen::Bytes Unset(recgen::Bytes b, const std::string& code, std::ptrdiff_t at) {
  const auto where = static_cast<std::ptrdiff_t>(std::string(b.begin(), b.end()).find(code)) + at;
  std::fill_n(b.begin() + where, 4, 0);
  return b;
}

// A real one-second MOV with its movie box ahead of its media data,
// followed by 4 KiB of `fill` that the mdat holds but the index does not list.
std::filesystem::path IndexFirst(const std::filesystem::path& path, std::uint8_t fill) {
  int status = -1;
  RunCommand(
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=5:duration=1 "
      "-c:v libx264 -movflags faststart -f mov '" +
          path.string() + "'",
      &status);
  EXPECT_EQ(status, 0);
  recgen::Bytes b = ReadAll(path);
  const std::string text(b.begin(), b.end());
  const std::size_t mdat = text.find("mdat") - 4;
  b.insert(b.end(), 4096, fill);
  const std::uint32_t size = recgen::PeekBe32(b, mdat) + 4096;
  recgen::PokeBe32(b, mdat, size);
  return WriteFile(path, b);
}

}  // namespace

TEST(ParseStatus, EachOutcomeFromFileAndFromMemory) {
  using recgen::Container;
  TempDir dir("status");
  const recgen::Bytes junk(5000, 0x5A);
  recgen::Bytes ftypThenJunk = recgen::Box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0});
  ftypThenJunk.insert(ftypThenJunk.end(), junk.begin(), junk.begin() + 100);

  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;
    ParseStatus want;
  };
  const Case cases[] = {
      {"MOV", [&] { return WriteRec(dir / "A.MOV", Recipe(Container::kMov)); }, ParseStatus::kOk},
      {"AVI", [&] { return WriteRec(dir / "A.AVI", Recipe(Container::kAvi)); }, ParseStatus::kOk},
      {"data track", [&] { return WriteRec(dir / "A.mp4", Recipe(Container::kMp4DataTrack)); },
       ParseStatus::kOk},
      {"junk MOV", [&] { return WriteFile(dir / "J.MOV", junk); }, ParseStatus::kNotThisFormat},
      {"junk AVI", [&] { return WriteFile(dir / "J.AVI", junk); }, ParseStatus::kNotThisFormat},
      {"junk mp4", [&] { return WriteFile(dir / "J.mp4", junk); }, ParseStatus::kNotThisFormat},
      {"empty MOV", [&] { return WriteFile(dir / "E.MOV", {}); }, ParseStatus::kNotThisFormat},
      // Cut off by a power loss: media data without (all of) its index.
      {"AVI with movi cut off",
       [&] {
         auto s = Recipe(Container::kAvi);
         s.aviTruncatedMovi = true;
         return WriteRec(dir / "T.AVI", s);
       },
       ParseStatus::kCutOff},
      {"AVI without idx1, counting no frames",
       [&] {
         const recgen::Bytes b = ReadAll(WriteRec(dir / "z.avi", Recipe(Container::kAvi)));
         return WriteFile(dir / "Z.AVI", Unset(CutBefore(b, "idx1", 0), "avih", 24));
       },
       ParseStatus::kCutOff},
      {"MOV cut off in its media data",
       [&] {
         const auto path = WriteRec(dir / "C.MOV", Recipe(Container::kMov));
         std::filesystem::resize_file(path, 40);
         return path;
       },
       ParseStatus::kCutOff},
      {"mp4 data track whose mdat size was never written",
       [&] {
         const recgen::Bytes b = ReadAll(WriteRec(dir / "d.mp4", Recipe(Container::kMp4DataTrack)));
         return WriteFile(dir / "D.mp4", Unset(CutBefore(b, "moov", 4), "mdat", -4));
       },
       ParseStatus::kCutOff},
      {"MOV with its index first and unindexed media after it",
       [&] { return IndexFirst(dir / "U.MOV", 0x55); }, ParseStatus::kCutOff},
      {"MOV with its index first and zeros after it", [&] { return IndexFirst(dir / "P.MOV", 0); },
       ParseStatus::kOk},
      {"mp4 without movie header", [&] { return WriteFile(dir / "F.mp4", ftypThenJunk); },
       ParseStatus::kDamaged},

      {"missing", [&] { return dir / "GONE.MOV"; }, ParseStatus::kIoError},
      {"folder",
       [&] {
         std::filesystem::create_directory(dir / "D.AVI");
         return dir / "D.AVI";
       },
       ParseStatus::kIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = c.make();
    auto parser = CreateParser(ChooseParser(path));
    const ParseResult fromFile = parser->ParseFile(path);
    EXPECT_EQ(ParseStatusName(fromFile.status), std::string(ParseStatusName(c.want)));
    EXPECT_EQ(fromFile.error.empty(), fromFile.Ok()) << fromFile.error;
    // A cut-off recording keeps what its headers tell; a failed parse nothing.
    if (!fromFile.Ok()) {
      EXPECT_EQ(fromFile.info.fileSize != 0, c.want == ParseStatus::kCutOff);
    }
    if (c.want == ParseStatus::kIoError) continue;

    const recgen::Bytes bytes = ReadAll(path);
    const ParseResult fromMemory = parser->ParseMemory(bytes);
    EXPECT_EQ(fromMemory.status, fromFile.status);
    EXPECT_EQ(fromMemory.info.fileSize, fromFile.info.fileSize);
    EXPECT_EQ(fromMemory.info.durationMs, fromFile.info.durationMs);
    EXPECT_EQ(fromMemory.info.gpsSize + fromMemory.info.gpsFixes.size(),
              fromFile.info.gpsSize + fromFile.info.gpsFixes.size());
  }
}

// Damaged and hostile recordings, made from generated ones: every cut,
// every odd size field, payloads that do not fit, dates and coordinates
// that make no sense. Each gives -1 or facts the catalogue can use, and
// the catalogue, the map calls and the KML export stay sound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HostileSupport.h"
#include "telemetry/ParserChoice.h"

using namespace hostile;
using recgen::Container;
using recgen::Placement;

namespace {

// Sizes smaller than an 8-byte header, and the largest possible value, which runs far past any
// generated file; for ISO boxes, 0 and 1 also carry their reserved meanings.
constexpr std::uint32_t kOddSizes[] = {0, 1, 7, 0xFFFFFFFFu};

// Keeps the first n bytes; callers keep n no larger than b.size().
Bytes Cut(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<long>(n));
}

// The first match in walk order, or null when no node has that type.
const Node* Find(const std::vector<Node>& nodes, const std::string& type) {
  for (const Node& n : nodes)
    if (n.type == type) return &n;
  return nullptr;
}

// One generated file layout per entry, written under name.
struct BoxCase {
  Container container;
  Placement placement;
  const char* name;
};

// MOV with telemetry at the top level and inside moov, plus MP4 and 3GP boxes, so that both
// placements are cut.
const BoxCase kBoxCases[] = {
    {Container::kMov, Placement::kTopLevel, "MOV_0001F.MOV"},
    {Container::kMov, Placement::kInsideMoov, "MOV_0002F.MOV"},
    {Container::kMp4Boxes, Placement::kTopLevel, "MP4_0003F.MP4"},
    {Container::kThreeGp, Placement::kInsideMoov, "3GP_0004F.3GP"},
};

}  // namespace

// Every length from 0 up to the whole file goes through ParseClean, whose own checks apply to
// every cut; only cuts that keep all of moov must also pass.
TEST(HostileBoxFiles, CutAtEveryByteGivesCleanResults) {
  TempDir dir;
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = recgen::BuildSyntheticRecording(ShortDrive(c.container, c.placement));
    const std::vector<Node> nodes = WalkBoxes(whole);
    const Node* moov = Find(nodes, "moov");
    ASSERT_NE(moov, nullptr);
    // n == whole.size() is the uncut file.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
      WriteFile(dir / c.name, Cut(whole, n));
      const ParseOutcome p = ParseClean(dir / c.name);
      // Once the movie box is whole, a cut only loses telemetry.
      if (n >= moov->end) {
        EXPECT_EQ(p.result, 0) << "cut at " << n;
      }
    }
  }
}

// Each box is cut at its start, after its size field, after its header and one byte short of its
// end, and the catalogue must still add one entry every time.
TEST(HostileBoxFiles, CutAtBoxBoundariesThroughTheCatalogue) {
  TempDir dir;
  TempDir out;
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = recgen::BuildSyntheticRecording(ShortDrive(c.container, c.placement));
    for (const Node& node : WalkBoxes(whole)) {
      for (const std::uint64_t at : {node.start, node.start + 4, node.start + 8, node.end - 1}) {
        // Keeps every cut inside the file.
        if (at > whole.size()) continue;
        WriteFile(dir / c.name, Cut(whole, at));
        // The result is ignored; ParseClean's contract checks still run.
        ParseClean(dir / c.name);
        const CatalogueOutcome r = RunCatalogue(dir.Folder(), c.name, out.Folder());
        EXPECT_EQ(r.added, 1);
        // Fixes come only from records that are wholly in the file.
        EXPECT_LE(r.fixes * 32, at);
      }
    }
  }
}

// Every box's size field is overwritten with each odd size in turn.
TEST(HostileBoxFiles, SizeFieldsOfZeroOneSevenAndAllOnes) {
  TempDir dir;
  TempDir out;
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = recgen::BuildSyntheticRecording(ShortDrive(c.container, c.placement));
    for (const Node& node : WalkBoxes(whole)) {
      for (const std::uint32_t size : kOddSizes) {
        SCOPED_TRACE(node.type + " at " + std::to_string(node.start) + " size " +
                     std::to_string(size));
        Bytes b = whole;
        PutU32Be(b, node.sizeField, size);
        WriteFile(dir / c.name, b);
        const ParseOutcome p = ParseClean(dir / c.name);
        // A parse that still passes must report the true file size, not one derived from the
        // altered field.
        if (p.result == 0) {
          EXPECT_EQ(p.info.fileSize, b.size());
        }
        // Run only for RunCatalogue's own checks.
        RunCatalogue(dir.Folder(), c.name, out.Folder());
      }
    }
  }
}

TEST(HostileBoxFiles, BoxesNestedDeeperAndLargerThanTheFile) {
  TempDir dir;
  // An ftyp box with brand "qt  " and a zero minor version.
  const Bytes ftyp = recgen::Box("ftyp", Bytes{'q', 't', ' ', ' ', 0, 0, 0, 0});
  // Each level claims more than its parent and than the whole file.
  Bytes chain;
  for (const char* type : {"moov", "trak", "mdia", "minf", "stbl", "stsd"}) {
    // Each header claims the same 0x7FFFFFF0 bytes but starts 8 bytes after its parent, so it ends
    // 8 bytes past its parent's end and far past the end of the file.
    const Bytes header = {0x7F,
                          0xFF,
                          0xFF,
                          0xF0,
                          static_cast<std::uint8_t>(type[0]),
                          static_cast<std::uint8_t>(type[1]),
                          static_cast<std::uint8_t>(type[2]),
                          static_cast<std::uint8_t>(type[3])};
    chain.insert(chain.end(), header.begin(), header.end());
  }
  WriteFile(dir / "MOV_0001F.MOV", recgen::Concat({ftyp, chain}));
  EXPECT_EQ(ParseClean(dir / "MOV_0001F.MOV").result, -1);

  // A hundred thousand levels of track boxes, each running to the end.
  Bytes deep = ftyp;
  const std::size_t levels = 100000;
  for (std::size_t i = 0; i < levels; ++i) {
    // Each header starts 8 bytes after its parent's and claims 8 bytes less, so every level ends
    // exactly at the end of the file: level 0 claims 800000 bytes and the last one claims 8, just
    // its own header.
    const auto size = static_cast<std::uint32_t>(8 * (levels - i));
    Bytes h(8);
    PutU32Be(h, 0, size);
    const char* type = i == 0 ? "moov" : "trak";
    for (int k = 0; k < 4; ++k) h[4 + k] = static_cast<std::uint8_t>(type[k]);
    deep.insert(deep.end(), h.begin(), h.end());
  }
  WriteFile(dir / "MOV_0002F.MOV", deep);
  // Deep nesting that the size checks alone cannot reject still has to give -1.
  EXPECT_EQ(ParseClean(dir / "MOV_0002F.MOV").result, -1);
}

// The G-sensor and GPS payload sizes as a camera with a firmware fault
// might write them: not whole records.
TEST(HostileBoxFiles, GpsPayloadsThatAreNotWholeRecords) {
  TempDir dir;
  TempDir out;
  for (const Container container : {Container::kMov, Container::kAvi}) {
    // None of these is a multiple of the 32-byte record.
    for (const std::size_t extra : {1u, 7u, 31u}) {
      for (const int records : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(records) + " records + " + std::to_string(extra) + " bytes");
        // Made with 3 records, then resized to 0, 1 or 3.
        recgen::RecordingRecipe recipe = ShortDrive(container, Placement::kTopLevel, 3);
        recipe.payloads = recgen::kPayloadGps | recgen::kPayloadGpsAttr | recgen::kPayloadGSensor;
        recipe.route.resize(records);
        Bytes b = recgen::BuildSyntheticRecording(recipe);
        // Grow the payload by `extra` bytes of noise at its end.
        std::vector<Node> nodes = container == Container::kAvi ? WalkChunks(b) : WalkBoxes(b);
        const Node* gps = Find(nodes, "gps0");
        if (records == 0 && !gps) continue;  // an empty route writes no payload
        ASSERT_NE(gps, nullptr);
        const std::uint64_t end = gps->end;
        // Noise bytes go right after the payload, shifting everything behind it.
        b.insert(b.begin() + static_cast<long>(end), extra, 0xEE);
        // For example, 3 records plus 7 bytes give 103.
        const std::uint32_t payload = static_cast<std::uint32_t>(records * 32 + extra);
        // A chunk's size counts only data, while a box's size also counts its 8-byte header, so
        // the box gets 111 for that example.
        if (container == Container::kAvi) PutU32Le(b, gps->sizeField, payload);
        else PutU32Be(b, gps->sizeField, payload + 8);
        const std::string name = container == Container::kAvi ? "AVI_0001F.AVI" : "MOV_0001F.MOV";
        WriteFile(dir / name, b);
        const ParseOutcome p = ParseClean(dir / name);
        const CatalogueOutcome r = RunCatalogue(dir.Folder(), name, out.Folder());
        // When the parse fails, only the catalogue's own checks apply.
        if (p.result != 0) continue;
        // The reported size keeps the partial tail, but only whole records become fixes.
        EXPECT_EQ(p.info.gpsSize, payload);
        EXPECT_EQ(r.fixes, static_cast<std::size_t>(records));
      }
    }
  }
}

TEST(HostileBoxFiles, DatesOutOfRangeGiveNoStartTime) {
  TempDir dir;
  struct Bad {
    int year, month, day, hour, minute, second;
  };
  // (A day past the month's end is carried into the next month, so it is
  // not among them.)
  const Bad bad[] = {{24, 0, 1, 0, 0, 0},  {24, 13, 1, 0, 0, 0}, {24, 1, 0, 0, 0, 0},
                     {24, 1, 32, 0, 0, 0}, {24, 1, 1, 24, 0, 0}, {24, 1, 1, 0, 60, 0},
                     {24, 1, 1, 0, 0, 61}, {0, 1, 1, 0, 0, 0},   {255, 255, 255, 255, 255, 255}};
  // IDIT texts that give no usable date; the empty one means no IDIT at all.
  const char* const texts[] = {"0000-00-00 00:00:00",
                               "2024-13-01 00:00:00",
                               "2024-01-32 10:00:00",
                               "2024-01-01 25:00:00",
                               "-2024-01-01 00:00:00",
                               "garbage",
                               "99999999999999999999-01-01 00:00:00",
                               ""};
  for (const Container container : {Container::kMov, Container::kAvi}) {
    const std::string name = container == Container::kAvi ? "AVI_0001F.AVI" : "MOV_0001F.MOV";
    for (const Bad& d : bad) {
      for (const char* text : texts) {
        SCOPED_TRACE(name + " " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                     std::to_string(d.day) + " '" + text + "'");
        recgen::RecordingRecipe recipe = ShortDrive(container, Placement::kTopLevel, 2);
        recipe.idit = text;
        // An empty text drops the IDIT payload instead of writing one with nothing in it.
        if (recipe.idit.empty()) recipe.payloads &= ~recgen::kPayloadIdit;
        recgen::RecordingLayout layout;
        // layout receives the GPS payload offset that the patch below needs.
        Bytes file = recgen::BuildSyntheticRecording(recipe, &layout);
        // The date and time bytes of each record (22..27: year from 2000,
        // month, day, hour, minute, second) as a broken clock writes them.
        const int fields[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
        // Record r starts at gpsOffset + 32 * r; for r = 1 the year byte is at gpsOffset + 54.
        for (std::size_t r = 0; r < recipe.route.size(); ++r)
          for (int k = 0; k < 6; ++k)
            file[layout.gpsOffset + 32 * r + 22 + k] = static_cast<std::uint8_t>(fields[k]);
        WriteFile(dir / name, file);
        const ParseOutcome p = ParseClean(dir / name);
        // Bad dates must not fail the parse; neither the records nor the IDIT text may give a
        // start time.
        ASSERT_EQ(p.result, 0);
        EXPECT_EQ(p.info.startTime, 0);
      }
    }
  }
}

TEST(HostileBoxFiles, CoordinatesThatAreNotNumbersStayOffTheMapAndOutOfKml) {
  TempDir dir;
  TempDir out;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Seven values; 1e308 and denorm_min are finite, the others are not.
  const double values[] = {
      nan, -nan, inf, -inf, 1e308, -1e308, std::numeric_limits<double>::denorm_min()};
  for (const Container container : {Container::kMov, Container::kAvi}) {
    const std::string name = container == Container::kAvi ? "AVI_0001F.AVI" : "MOV_0001F.MOV";
    // 15 records: record 0 is good, odd records get a bad latitude and even ones a bad longitude,
    // so records 13 and 14 carry denorm_min.
    recgen::RecordingRecipe recipe = ShortDrive(container, Placement::kTopLevel, 2 * 7 + 1);
    // One good fix, then each odd value as latitude and as longitude.
    for (std::size_t i = 0; i < std::size(values); ++i) {
      recipe.route[1 + 2 * i].position->latitude = values[i];
      recipe.route[2 + 2 * i].position->longitude = values[i];
    }
    WriteFile(dir / name, recgen::BuildSyntheticRecording(recipe));
    ASSERT_EQ(ParseClean(dir / name).result, 0);
    const CatalogueOutcome r = RunCatalogue(dir.Folder(), name, out.Folder());
    // A bad position does not drop its record; RunCatalogue's views and KML checks cover what
    // happens to it.
    EXPECT_EQ(r.fixes, recipe.route.size());
    EXPECT_TRUE(r.kmlWritten);
  }
}

// Both GPS placements, cut at every length and then at each chunk's boundaries through the
// catalogue.
TEST(HostileAviFiles, CutAtEveryByteAndChunkBoundary) {
  TempDir dir;
  TempDir out;
  for (const Placement placement : {Placement::kBeforeMovi, Placement::kAfterMovi}) {
    const Bytes whole = recgen::BuildSyntheticRecording(ShortDrive(Container::kAvi, placement));
    for (std::size_t n = 0; n <= whole.size(); ++n) {
      WriteFile(dir / "AVI_0001F.AVI", Cut(whole, n));
      // Only ParseClean's contract checks apply to these cuts.
      ParseClean(dir / "AVI_0001F.AVI");
    }
    for (const Node& node : WalkChunks(whole)) {
      for (const std::uint64_t at : {node.start, node.start + 4, node.start + 8, node.end - 1}) {
        if (at > whole.size()) continue;
        WriteFile(dir / "AVI_0001F.AVI", Cut(whole, at));
        const CatalogueOutcome r = RunCatalogue(dir.Folder(), "AVI_0001F.AVI", out.Folder());
        EXPECT_EQ(r.added, 1);
        // The same 32-bytes-per-fix bound as for boxes.
        EXPECT_LE(r.fixes * 32, at);
      }
    }
  }
}

TEST(HostileAviFiles, SizeFieldsOfZeroOneSevenAndAllOnes) {
  TempDir dir;
  TempDir out;
  for (const Placement placement : {Placement::kBeforeMovi, Placement::kAfterMovi}) {
    const Bytes whole = recgen::BuildSyntheticRecording(ShortDrive(Container::kAvi, placement));
    for (const Node& node : WalkChunks(whole)) {
      for (const std::uint32_t size : kOddSizes) {
        SCOPED_TRACE(node.type + " at " + std::to_string(node.start) + " size " +
                     std::to_string(size));
        Bytes b = whole;
        // A chunk's size field sits 4 bytes after its id, in little-endian order.
        PutU32Le(b, node.sizeField, size);
        WriteFile(dir / "AVI_0001F.AVI", b);
        ParseClean(dir / "AVI_0001F.AVI");
        RunCatalogue(dir.Folder(), "AVI_0001F.AVI", out.Folder());
      }
    }
  }
}

// A movi list that runs past the end is a recording cut off by a power
// loss: it keeps what its headers tell (picture size, the GPS payload
// before movi), never a duration nothing indexes.
TEST(HostileAviFiles, MoviListClaimingMoreThanTheFileIsCutOff) {
  TempDir dir;
  TempDir out;
  const Bytes whole =
      recgen::BuildSyntheticRecording(ShortDrive(Container::kAvi, Placement::kBeforeMovi));
  std::vector<Node> nodes = WalkChunks(whole);
  const Node* movi = nullptr;
  // A LIST's list type sits at bytes 8 to 11; if several LIST chunks match, the last one is kept.
  for (const Node& n : nodes)
    if (n.type == "LIST" &&
        std::string(whole.begin() + n.start + 8, whole.begin() + n.start + 12) == "movi")
      movi = &n;
  ASSERT_NE(movi, nullptr);
  // The data size the walk found, which is never more than the file holds.
  const std::uint32_t honest = static_cast<std::uint32_t>(movi->end - movi->start - 8);
  // With the data starting 8 bytes in, this size runs 8 bytes past the end of the file: movi at
  // 1000 in a 5000-byte file gives 4000, so the data would end at 5008.
  const std::uint32_t beyond = static_cast<std::uint32_t>(whole.size() - movi->start);
  for (const std::uint32_t size : {beyond, beyond + 1000, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    // Each size must claim more than the honest one.
    ASSERT_GT(size, honest);
    Bytes b = whole;
    PutU32Le(b, movi->sizeField, size);
    WriteFile(dir / "AVI_0001F.AVI", b);
    // The parse fails, yet the catalogue keeps the entry with no duration and no index length.
    EXPECT_EQ(ParseClean(dir / "AVI_0001F.AVI").result, -1);
    const CatalogueOutcome r = RunCatalogue(dir.Folder(), "AVI_0001F.AVI", out.Folder());
    ASSERT_EQ(r.added, 1);
    EXPECT_EQ(r.facts.durationMs, 0u);
    EXPECT_FALSE(r.facts.indexLengthSeconds);
    // A fresh AVI parser asked for its status names the file as cut off.
    EXPECT_EQ(CreateParser(ParserKind::kAvi)->ParseFile(dir / "AVI_0001F.AVI").status,
              ParseStatus::kCutOff);
  }
}

TEST(HostileMp4Files, DamagedDataTrackRecordingsThroughLibavformat) {
  TempDir dir;
  TempDir out;
  recgen::RecordingRecipe recipe = ShortDrive(Container::kMp4DataTrack, Placement::kTopLevel, 3);
  recipe.width = 64;
  recipe.height = 48;
  // If no data-track file can be written, the test is skipped.
  std::string error;
  if (!recgen::WriteRecording(recipe, dir / "whole.mp4", nullptr, &error))
    GTEST_SKIP() << "no data-track recording: " << error;
  const Bytes whole = ReadFile(dir / "whole.mp4");
  const std::string name = "VID_0001F.mp4";

  // Cuts spread over the file and at every top-level box boundary.
  std::vector<std::size_t> cuts;
  // A step of size / 40 + 1 gives about 41 cuts; a 4000-byte file gives a step of 101 and cuts at
  // 0, 101, …, 3939. The +1 keeps the step at least 1 for files under 40 bytes.
  for (std::size_t n = 0; n <= whole.size(); n += whole.size() / 40 + 1) cuts.push_back(n);
  const std::vector<Node> nodes = WalkBoxes(whole);
  // Also cuts at each box's start and right after its header.
  for (const Node& node : nodes) cuts.insert(cuts.end(), {node.start, node.start + 8});
  for (const std::size_t n : cuts) {
    if (n > whole.size()) continue;
    SCOPED_TRACE("cut at " + std::to_string(n));
    WriteFile(dir / name, Cut(whole, n));
    ParseClean(dir / name);
    // Every cut must still give one catalogue entry.
    EXPECT_EQ(RunCatalogue(dir.Folder(), name, out.Folder()).added, 1);
  }
  for (const Node& node : nodes) {
    // Only boxes within two levels of the top have their size fields altered.
    if (node.depth > 2) continue;
    for (const std::uint32_t size : kOddSizes) {
      SCOPED_TRACE(node.type + " at " + std::to_string(node.start) + " size " +
                   std::to_string(size));
      Bytes b = whole;
      PutU32Be(b, node.sizeField, size);
      WriteFile(dir / name, b);
      ParseClean(dir / name);
      RunCatalogue(dir.Folder(), name, out.Folder());
    }
  }
}

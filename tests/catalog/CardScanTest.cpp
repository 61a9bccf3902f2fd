// The catalogue on recordings made by the generator and read by the real
// parsers, and the scan, kml and gpx commands of vantrel-cli.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "CatalogFakes.h"
#include "catalog/CatalogRows.h"
#include "catalog/FolderScan.h"
#include "catalog/MediaCatalog.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

// VANTREL_BINARY_DIR comes from the build and names where the built tool lies.
const std::string kCli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli";

// Runs a shell command with standard error joined to standard output. It returns the exit code, or
// -1 when popen fails or the child did not exit normally. The tests compare that code with 0, 1 or
// 2.
int RunCommand(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = ::pclose(pipe);
  if (out) *out = text;
  // WIFEXITED is false for a child ended by a signal, which therefore also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fields of one scan --json entry that the tests compare.
struct JsonEntry {
  std::string name;
  std::string subPath;
  int groupStart = 0;
  long long startTime = 0;
};

// The "entries" array of `scan --json`, read with patterns (the members of
// an entry come in a fixed order).
std::vector<JsonEntry> ParseEntries(const std::string& json) {
  std::vector<JsonEntry> out;
  // Matching starts at the entries array, so no object that comes before it is taken for an entry.
  const std::size_t at = json.find("\"entries\":[");
  if (at == std::string::npos) return out;
  const std::regex entry(
      R"re(\{"name":"([^"]*)","subPath":"([^"]*)","flags":\d+,"groupStart":(\d),[^}]*?"startTime":(-?\d+))re");
  const std::string tail = json.substr(at);
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), entry);
       it != std::sregex_iterator(); ++it) {
    out.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3]), std::stoll((*it)[4])});
  }
  return out;
}

}  // namespace

// Two hundred AVI recordings in nested folders, in four drives of 50 one-minute recordings, with
// every ninth locked. The text file carries no recording name, so it must not be counted.
TEST(CardScan, TwoHundredNestedRecordingsInStartTimeOrderAndGroups) {
  TempDir dir("card200");
  recgen::CardRecipe recipe;
  recipe.count = 200;
  recipe.nested = true;
  recipe.containers = {recgen::Container::kAvi};
  recipe.gapAfterEvery = 50;  // four drives of 50 one-minute recordings
  recipe.lockEvery = 9;
  std::string error;
  std::vector<fs::path> written;
  ASSERT_EQ(recgen::WriteCard(recipe, dir.path(), &written, &error), 1) << error;
  ASSERT_EQ(written.size(), 200u);
  WriteFile(dir.path() / "DCIM" / "Movie" / "NOTE0001.TXT", "not a recording");

  std::string out;
  ASSERT_EQ(RunCommand(kCli + " scan --json '" + dir.path().string() + "'", &out), 0) << out;
  const std::vector<JsonEntry> entries = ParseEntries(out);
  ASSERT_EQ(entries.size(), 200u) << out.substr(0, 2000);
  const long long first = entries[0].startTime;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Each recording adds 60 s, and each drive before it adds a 600 s gap. Entry 120 lies in drive
    // 2, so it starts at first + 7200 + 1200.
    const long long gaps = static_cast<long long>(i / 50) * 600;
    EXPECT_EQ(entries[i].startTime, first + static_cast<long long>(i) * 60 + gaps) << i;
    // groupStart is 1 only on the first entry of each drive: 0, 50, 100 and 150.
    EXPECT_EQ(entries[i].groupStart, i % 50 == 0 ? 1 : 0) << i;
  }
  // Nested folders below the root, several levels deep.
  EXPECT_NE(entries[120].subPath.find("/B"), std::string::npos) << entries[120].subPath;

  // Each group gives its number, first entry index, count and duration. Fifty one-minute
  // recordings make 3,000,000 ms.
  const std::regex group(R"re(\{"number":(\d+),"first":(\d+),"count":(\d+),"durationMs":(\d+))re");
  std::vector<std::smatch> groups;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), group); it != std::sregex_iterator();
       ++it) {
    groups.push_back(*it);
  }
  ASSERT_EQ(groups.size(), 4u);
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(std::stoi(groups[g][1]), g);
    EXPECT_EQ(std::stoi(groups[g][2]), g * 50);
    EXPECT_EQ(std::stoi(groups[g][3]), 50);
    EXPECT_EQ(std::stoll(groups[g][4]), 50LL * 60000);
  }

  // The text form shows the same rows the lists show.
  ASSERT_EQ(RunCommand(kCli + " scan '" + dir.path().string() + "'", &out), 0);
  EXPECT_NE(out.find("groups: 4\n"), std::string::npos);
  EXPECT_NE(out.find("files: 200\n"), std::string::npos);
  // "G3-49" is the ID of the last recording of the fourth drive, and " 3000 s " is a drive's
  // length in seconds.
  EXPECT_NE(out.find("\nG3-49\t"), std::string::npos);
  EXPECT_NE(out.find(" 3000 s "), std::string::npos);

  // Standard error is joined to the output, so the message can be checked along with the non-zero
  // exit.
  EXPECT_NE(RunCommand(kCli + " scan '" + dir.path().string() + "/missing'", &out), 0);
  EXPECT_NE(out.find("no such folder"), std::string::npos);
}

TEST(CardScan, FrontAndRearCamerasPairAndChainIntoDrives) {
  // Two drives of three minutes (AVI, MOV, data-track MP4), front files in
  // F folders and rear ones in R folders, every second minute locked (in
  // the event folders).
  TempDir dir("drives");
  recgen::CardRecipe recipe;
  recipe.count = 6;
  recipe.rear = true;
  recipe.containers = {recgen::Container::kAvi, recgen::Container::kMov,
                       recgen::Container::kMp4DataTrack};
  recipe.gapAfterEvery = 3;
  recipe.lockEvery = 2;
  std::string error;
  ASSERT_EQ(recgen::WriteCard(recipe, dir.path(), nullptr, &error), 1) << error;

  std::string out;
  ASSERT_EQ(RunCommand(kCli + " scan --json '" + dir.path().string() + "'", &out), 0) << out;
  // Requires group and camera to follow groupStart directly, which pins that key order.
  const std::regex entry(
      R"re("name":"([^"]*)","subPath":"([^"]*)","flags":\d+,"groupStart":(\d),"group":(\d+),"camera":"(\w+)")re");
  std::vector<std::string> described;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), entry); it != std::sregex_iterator();
       ++it) {
    described.push_back((*it)[2].str() + (*it)[1].str() + " " + (*it)[3].str() + " " +
                        (*it)[4].str() + " " + (*it)[5].str());
  }
  // Each minute lists its front file, then its rear one. A drive starts only on a front file: the
  // locked second minute continues drive 0, so its groupStart is 0.
  EXPECT_EQ(described, (std::vector<std::string>{
                           "DCIM/Movie/F/AVI_0001F.AVI 1 0 front",
                           "DCIM/Movie/R/AVI_0001R.AVI 0 0 rear",
                           "DCIM/Event/F/MOVG0002F.MOV 0 0 front",
                           "DCIM/Event/R/MOVG0002R.MOV 0 0 rear",
                           "DCIM/Movie/F/VID_0003F.mp4 0 0 front",
                           "DCIM/Movie/R/VID_0003R.mp4 0 0 rear",
                           "DCIM/Event/F/AVIG0004F.AVI 1 1 front",
                           "DCIM/Event/R/AVIG0004R.AVI 0 1 rear",
                           "DCIM/Movie/F/MOV_0005F.MOV 0 1 front",
                           "DCIM/Movie/R/MOV_0005R.MOV 0 1 rear",
                           "DCIM/Event/F/VIDG0006F.mp4 0 1 front",
                           "DCIM/Event/R/VIDG0006R.mp4 0 1 rear",
                       }))
      << out.substr(0, 3000);
  // Each drive lasts its three front minutes and carries the lock of its
  // locked minute.
  EXPECT_NE(out.find(R"({"number":0,"first":0,"count":6,"durationMs":180000,)"), std::string::npos);
  EXPECT_NE(out.find(R"({"number":1,"first":6,"count":6,"durationMs":180000,)"), std::string::npos);

  ASSERT_EQ(RunCommand(kCli + " scan '" + dir.path().string() + "'", &out), 0);
  EXPECT_NE(out.find("groups: 2\n"), std::string::npos);
  // "G1-5" is the sixth member of drive 1, its last rear file. A text row ends with its camera
  // word.
  EXPECT_NE(out.find("\nG1-5\tVIDG0006R.mp4\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\trear\n"), std::string::npos);
}

// Three and four cameras, each in two of the namings cameras use: every
// minute lists its front, then its other channels, with their names, in
// two drives (the second minute locked, in the event folder).
TEST(CardScan, ThreeAndFourChannelCardsInTwoNamingsEach) {
  using recgen::ChannelNaming;
  const struct {
    const char* title;
    int channels;
    ChannelNaming naming;
  } cards[] = {{"mode3", 3, ChannelNaming::kModeLetters},
               {"words3", 3, ChannelNaming::kWordFolders},
               {"suffix4", 4, ChannelNaming::kLetterSuffix},
               {"numbers4", 4, ChannelNaming::kNumberFolders}};
  // The camera words in channel order, as the scan reports them.
  const char* const words[] = {"front", "rear", "interior", "side"};
  const std::regex entry(
      R"re("name":"([^"]*)","subPath":"([^"]*)","flags":\d+,"groupStart":(\d),"group":(\d+),"camera":"(\w+)")re");
  for (const auto& card : cards) {
    SCOPED_TRACE(card.title);
    TempDir dir(card.title);
    recgen::CardRecipe recipe;
    recipe.count = 3;
    recipe.channels = card.channels;
    recipe.naming = card.naming;
    recipe.containers = {recgen::Container::kMov, recgen::Container::kMp4Boxes};
    recipe.gapAfterEvery = 2;
    recipe.lockEvery = 2;
    std::string error;
    ASSERT_EQ(recgen::WriteCard(recipe, dir.path(), nullptr, &error), 1) << error;

    std::vector<std::string> expected;
    // Minute 2 starts 600 s after the end of minute 1 (120 + 600 = 720), so it opens drive 1.
    const int minuteStarts[] = {0, 60, 720};
    for (int m = 0; m < 3; ++m) {
      const bool locked = m == 1;
      for (int c = 0; c < card.channels; ++c) {
        std::string folder, name;
        // Asks the generator for the folder and name it gave each channel, so the expected list
        // does not repeat the naming rules. Containers alternate by minute.
        ASSERT_TRUE(recgen::ChannelRecordingName(card.naming, recipe.containers[m % 2], m + 1,
                                                 recipe.start.Plus(minuteStarts[m]), locked, c,
                                                 folder, name));
        const std::string sub = std::string("DCIM/") + (locked ? "Event/" : "Movie/") +
                                (folder.empty() ? "" : folder + "/");
        // Only channel 0 outside the locked minute starts a drive, and only minute 2 is in drive
        // 1.
        expected.push_back(sub + name + " " + (c == 0 && m != 1 ? "1" : "0") + " " +
                           (m == 2 ? "1" : "0") + " " + words[c]);
      }
    }
    std::string out;
    ASSERT_EQ(RunCommand(kCli + " scan --json '" + dir.path().string() + "'", &out), 0) << out;
    std::vector<std::string> described;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), entry);
         it != std::sregex_iterator(); ++it) {
      described.push_back((*it)[2].str() + (*it)[1].str() + " " + (*it)[3].str() + " " +
                          (*it)[4].str() + " " + (*it)[5].str());
    }
    EXPECT_EQ(described, expected) << out.substr(0, 3000);
  }
}

TEST(CardScan, RecordingsWithoutOwnTimesChainByOtherTelemetryOrTheirContainer) {
  // Three minutes of a camera without GPS (only its movies' creation
  // times), then ten minutes later two of an action camera whose start
  // only its GPMF fixes give.
  TempDir dir("no-gps");
  const std::int64_t t0 = 1735689600;  // 2025-01-01 00:00:00 UTC
  for (int i = 0; i < 3; ++i) {
    recgen::MovieParts movie;
    movie.durationMs = 60000;
    // The container's creation time is the only time these files carry.
    movie.creationUnix = t0 + 60 * i;
    const recgen::Bytes b = recgen::MakeMovie(movie);
    WriteFile(dir.path() / ("NOGP000" + std::to_string(i + 1) + ".MP4"),
              std::string(b.begin(), b.end()));
  }
  for (int i = 0; i < 2; ++i) {
    recgen::GpmfRecipe gpmf;
    gpmf.fixesPerPayload = 1;
    for (int s = 0; s < 60; ++s) {
      TrackFix f;
      f.position = GeoPosition{-41.29, 174.78 + s * 1e-4};
      f.speedMps = 11;
      // Fix times are in milliseconds, so file i's first fix is at t0 + 780 + 60 i seconds: 180 s
      // after the last container-timed file ends, plus a 600 s gap.
      f.time = TrackClock::Utc((t0 + 780 + 60 * i + s) * 1000);
      f.state = FixState::k3D;
      gpmf.fixes.push_back(f);
    }
    const recgen::Bytes b = recgen::MakeGpmfMovie(gpmf);
    WriteFile(dir.path() / ("GOPR000" + std::to_string(i + 1) + ".MP4"),
              std::string(b.begin(), b.end()));
  }
  std::string out;
  ASSERT_EQ(RunCommand(kCli + " scan --json '" + dir.path().string() + "'", &out), 0) << out;
  const std::vector<JsonEntry> entries = ParseEntries(out);
  ASSERT_EQ(entries.size(), 5u) << out;
  const long long starts[] = {t0, t0 + 60, t0 + 120, t0 + 780, t0 + 840};
  // The 600 s gap before the first telemetry-timed file starts the second drive there.
  const int groupStarts[] = {1, 0, 0, 1, 0};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].startTime, starts[i]) << entries[i].name;
    EXPECT_EQ(entries[i].groupStart, groupStarts[i]) << entries[i].name;
  }
  // `info` says where each start came from, and that the first camera has
  // no telemetry at all.
  ASSERT_EQ(RunCommand(kCli + " info '" + (dir.path() / "NOGP0001.MP4").string() + "' '" +
                           (dir.path() / "GOPR0001.MP4").string() + "'",
                       &out),
            0)
      << out;
  // info prints one block per path. Splitting at the second file's "path:" line lets each block be
  // checked on its own.
  const std::size_t second = out.find("path: " + (dir.path() / "GOPR0001.MP4").string());
  ASSERT_NE(second, std::string::npos) << out;
  const std::string first = out.substr(0, second), rest = out.substr(second);
  EXPECT_NE(first.find("startFrom: container\n"), std::string::npos) << first;
  EXPECT_NE(first.find("telemetry: none"), std::string::npos) << first;
  EXPECT_NE(rest.find("startFrom: telemetry\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("layout: gpmf/gps5\n"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("telemetry: none"), std::string::npos) << rest;
}

TEST(CardScan, EveryContainerThroughItsParserAndTelemetry) {
  TempDir dir("mixed");
  recgen::RouteProfile profile;
  profile.start = {2024, 5, 17, 8, 30, 0};
  profile.count = 30;
  recgen::RecordingRecipe recipe;
  // One 30-fix route and its g-sensor series are written into each of the five containers, so
  // every parser must read the same 30 valid fixes.
  recipe.route = recgen::MakeRoute(profile);
  recipe.gsensor = recgen::MakeGSensorSeries(30, 10, 8);
  recipe.durationMs = 30000;
  struct Case {
    recgen::Container container;
    const char* name;
  };
  const Case cases[] = {{recgen::Container::kMov, "MOV_0001F.MOV"},
                        {recgen::Container::kAvi, "AVI_0002F.AVI"},
                        {recgen::Container::kThreeGp, "3GP_0003F.3GP"},
                        {recgen::Container::kMp4Boxes, "MP4_0004F.MP4"},
                        {recgen::Container::kMp4DataTrack, "VID_0005F.mp4"}};
  fs::create_directories(dir.path() / "DCIM");
  for (const Case& c : cases) {
    recipe.container = c.container;
    std::string error;
    ASSERT_EQ(recgen::WriteRecording(recipe, dir.path() / "DCIM" / c.name, nullptr, &error), 1)
        << c.name << ": " << error;
  }
  MediaCatalog catalog;
  ASSERT_EQ(catalog.Load(dir.str(), ""), 1);
  ASSERT_EQ(catalog.EntryCount(), 5);
  for (int i = 0; i < catalog.EntryCount(); ++i) {
    const MediaEntry& e = catalog.Entries()[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.subPath, "DCIM/");
    EXPECT_EQ(e.facts.picture.value_or(PictureSize{}).width, 1920);
    EXPECT_NE(e.facts.startTime, 0);
    const Track track = catalog.ReadTrackOf(i);
    ASSERT_TRUE(track.Ok());
    EXPECT_EQ(std::count_if(track.fixes.begin(), track.fixes.end(),
                            [](const TrackFix& f) { return f.Valid(); }),
              30);
    // The fix shown 10.5 s in is the eleventh, and good.
    ASSERT_EQ(track.FixIndexAt(10500), 10);
    EXPECT_TRUE(track.fixes[10].Valid());
  }
}

// The parser is the one the bytes call for, whatever the name's case or
// extension says; a ".mp4" name keeps the data-track parser.
TEST(CardScan, ParserFollowsWhatTheFileHolds) {
  TempDir dir("single-case");
  recgen::RouteProfile profile;
  profile.count = 10;
  recgen::RecordingRecipe recipe;
  recipe.route = recgen::MakeRoute(profile);
  recipe.durationMs = 10000;
  struct Case {
    recgen::Container container;
    const char* name;
    ParserKind parser;
  };
  // The container differs from what the extension suggests in half the cases, and the parser
  // chosen must follow the content.
  const Case cases[] = {
      {recgen::Container::kMp4DataTrack, "D1.mp4", ParserKind::kMp4},
      {recgen::Container::kMp4DataTrack, "D2.MP4", ParserKind::kMp4},
      {recgen::Container::kMp4DataTrack, "D3.MOV", ParserKind::kMp4},
      {recgen::Container::kMp4DataTrack, "D4.avi", ParserKind::kMp4},
      {recgen::Container::kAvi, "A1.AVI", ParserKind::kAvi},
      {recgen::Container::kAvi, "A2.avi", ParserKind::kAvi},
      {recgen::Container::kAvi, "A3.mp4", ParserKind::kAvi},
      {recgen::Container::kAvi, "A4.MOV", ParserKind::kAvi},
      {recgen::Container::kMov, "B1.MOV", ParserKind::kBox},
      {recgen::Container::kMp4Boxes, "B2.MP4", ParserKind::kBox},
      {recgen::Container::kMov, "B3.AVI", ParserKind::kBox},
      {recgen::Container::kMp4Boxes, "B4.3gp", ParserKind::kBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recipe.container = c.container;
    ASSERT_EQ(recgen::WriteRecording(recipe, dir.path() / c.name), 1);
    MediaCatalog catalog;
    // Loading by name takes only that file, so entry 0 is the one just written even though earlier
    // files stay in the folder.
    ASSERT_EQ(catalog.Load(dir.str(), c.name), 1);
    const RecordingFacts& facts = catalog.Entries()[0].facts;
    EXPECT_EQ(facts.layout, c.parser);
    EXPECT_TRUE(facts.Ok());
    EXPECT_NEAR(facts.durationMs, 10000, 1000);
    EXPECT_EQ(catalog.ReadTrackOf(0).fixes.size(), 10u);
    // A count of 0 shows that the mismatched name did not stop the file being read.
    EXPECT_EQ(catalog.UnreadableCount(), 0);
  }
}

// A file under a recording's name that no parser reads is listed after the
// recordings, without times, and counted; it makes no drive at all.
TEST(CardScan, UnreadableFilesAreCountedAndListedLastWithoutTimes) {
  TempDir dir("unreadable");
  recgen::RouteProfile profile;
  profile.count = 10;
  recgen::RecordingRecipe recipe;
  recipe.container = recgen::Container::kAvi;
  recipe.route = recgen::MakeRoute(profile);
  ASSERT_EQ(recgen::WriteRecording(recipe, dir.path() / "AVI_0009F.AVI"), 1);
  WriteFile(dir.path() / "MOV_0001F.MOV", "not a recording");
  WriteFile(dir.path() / "AVI_0002F.avi", "RIFF but not much else");
  FakeList list;
  MediaCatalog c;
  c.Attach(&list, &list);
  ASSERT_EQ(c.Load(dir.str(), ""), 1);
  ASSERT_EQ(c.EntryCount(), 3);
  EXPECT_EQ(c.UnreadableCount(), 2);
  // The readable recording comes first even though its name sorts last. The unreadable files
  // follow in name order.
  const char* const order[] = {"AVI_0009F.AVI", "AVI_0002F.avi", "MOV_0001F.MOV"};
  ASSERT_EQ(list.fileRows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.Entries()[i].name, order[i]);
    EXPECT_EQ(c.Entries()[i].unreadable, i > 0);
    // The third cell is the one the test treats as the time; it is empty for unreadable files.
    EXPECT_EQ(FileRowCells(list.fileRows[i])[2].empty(), i > 0) << order[i];
  }
  ASSERT_EQ(c.Groups().size(), 1u);
  ASSERT_EQ(list.groupRows.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    // Unreadable files belong to no drive (-1), so their ID cell is empty too.
    EXPECT_EQ(c.DriveOf(i), i > 0 ? -1 : 0) << order[i];
    EXPECT_EQ(FileRowCells(list.fileRows[i])[0].empty(), i > 0) << order[i];  // no "G1-0"
  }
  // 15 is the length of "not a recording".
  EXPECT_EQ(list.fileRows[2].fileSize, 15u);  // its size is still shown

  // A card of nothing readable lists its files and no drive.
  std::filesystem::remove(dir.path() / "AVI_0009F.AVI");
  FakeList only;
  // A fresh FakeList keeps rows from the earlier Load out of these counts.
  c.Attach(&only, &only);
  ASSERT_EQ(c.Load(dir.str(), ""), 1);
  EXPECT_EQ(c.EntryCount(), 2);
  EXPECT_TRUE(c.Groups().empty());
  EXPECT_TRUE(only.groupRows.empty());
  EXPECT_EQ(only.fileRows.size(), 2u);

  // Nothing to list, and nothing there at all.
  TempDir empty("empty");
  // An empty but existing folder loads with 1 and lists nothing; a folder that does not exist
  // gives 0.
  ASSERT_EQ(c.Load(empty.str(), ""), 1);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(c.Load(empty.str() + "gone/", ""), 0);
}

// The background scan read in batches, each listed at once, ends with the
// catalogue and the rows Load makes of the same card; a cancelled one
// hands nothing over.
TEST(CardScan, BackgroundScanInBatchesEndsAsLoadAndStopsWhenCancelled) {
  TempDir dir("batches");
  recgen::CardRecipe recipe;
  recipe.count = 60;
  recipe.rear = true;
  recipe.nested = true;
  recipe.gapAfterEvery = 7;
  recipe.containers = {recgen::Container::kAvi, recgen::Container::kMov};
  ASSERT_EQ(recgen::WriteCard(recipe, dir.path()), 1);
  WriteFile(dir.path() / "DCIM" / "MOV_0999F.MOV", "not a recording");

  FakeList loadedRows;
  MediaCatalog loaded;
  loaded.Attach(&loadedRows, &loadedRows);
  ASSERT_EQ(loaded.Load(dir.str(), ""), 1);
  // 121 is 60 front and 60 rear recordings plus the unreadable MOV.
  ASSERT_EQ(loaded.EntryCount(), 121);

  FakeList rows;
  MediaCatalog scanned;
  scanned.Attach(&rows, &rows);
  // BeginScan comes before any AddScanned.
  scanned.BeginScan();
  FolderScan scan(dir.str());
  int batches = 0;
  for (bool last = false; !last;) {
    // Finished is read before TakeBatch, so the loop stops only after a take that began once the
    // scan had ended. A batch handed over just before the end is therefore still collected.
    last = scan.Finished();
    std::vector<MediaEntry> batch = scan.TakeBatch();
    if (batch.empty()) {
      // Yields instead of spinning while the scan thread has nothing ready.
      std::this_thread::yield();
      continue;
    }
    ++batches;
    scanned.AddScanned(std::move(batch));
    // What is listed is what the catalogue holds so far, once.
    EXPECT_EQ(rows.fileRows.size(), static_cast<std::size_t>(scanned.EntryCount()));
  }
  EXPECT_TRUE(scan.FolderExists());
  EXPECT_EQ(scan.Found(), 121);
  EXPECT_GE(batches, 1);
  ASSERT_EQ(scanned.EntryCount(), loaded.EntryCount());
  for (int i = 0; i < loaded.EntryCount(); ++i) {
    EXPECT_EQ(scanned.PathOf(i), loaded.PathOf(i)) << i;
    EXPECT_EQ(scanned.CompanionOf(i), loaded.CompanionOf(i)) << i;
    EXPECT_EQ(scanned.DriveOf(i), loaded.DriveOf(i)) << i;
    EXPECT_EQ(FileRowCells(rows.fileRows[i]), FileRowCells(loadedRows.fileRows[i])) << i;
  }
  ASSERT_EQ(rows.groupRows.size(), loadedRows.groupRows.size());
  for (std::size_t g = 0; g < rows.groupRows.size(); ++g)
    EXPECT_EQ(GroupRowCells(rows.groupRows[g]), GroupRowCells(loadedRows.groupRows[g])) << g;
  // A row listed before the drives are known has no ID yet.
  EXPECT_EQ(FileRowCells(MediaCatalog::FileRowOf(loaded.Entries()[0], -1, 0))[0], "");

  // A cancelled scan has ended when Cancel returns and hands nothing over.
  // (How far it got first is up to the scheduler: a fast machine may have
  // read the whole card already.)
  FolderScan cancelled(dir.str());
  cancelled.Cancel();
  const int found = cancelled.Found();
  // Nothing is handed over after Cancel returns, and Found no longer moves.
  EXPECT_TRUE(cancelled.TakeBatch().empty());
  EXPECT_EQ(cancelled.Found(), found);

  FolderScan missing(dir.str() + "gone/");
  while (!missing.Finished()) std::this_thread::yield();
  EXPECT_FALSE(missing.FolderExists());
  EXPECT_TRUE(missing.TakeBatch().empty());
}

TEST(CardScan, KmlAndGpxCommands) {
  TempDir dir("cli-export");
  recgen::RouteProfile profile;
  profile.start = {2024, 5, 17, 8, 30, 0};
  profile.count = 20;
  recgen::RecordingRecipe recipe;
  recipe.route = recgen::MakeRoute(profile);
  recipe.durationMs = 20000;
  recipe.container = recgen::Container::kMp4DataTrack;
  const fs::path rec = dir.path() / "VID_0001F.mp4";
  ASSERT_EQ(recgen::WriteRecording(recipe, rec), 1);
  // Clearing the route leaves the MOV with no GPS fixes.
  recipe.route.clear();
  recipe.container = recgen::Container::kMov;
  const fs::path noFix = dir.path() / "MOV_0002F.MOV";
  ASSERT_EQ(recgen::WriteRecording(recipe, noFix), 1);

  const std::string out = dir.str() + "out";
  std::string text;
  // On success the tool prints the path of the file it wrote; trailing newlines are stripped
  // before that path is used.
  ASSERT_EQ(RunCommand(kCli + " kml '" + rec.string() + "' --out '" + out + "'", &text), 0) << text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  EXPECT_TRUE(fs::exists(text)) << text;
  EXPECT_NE(text.find("VID_0001F_2024_05_17_"), std::string::npos);
  // xmllint checks that the KML is well-formed XML.
  EXPECT_EQ(RunCommand("xmllint --noout '" + text + "'"), 0);

  ASSERT_EQ(RunCommand(kCli + " gpx '" + rec.string() + "' --out '" + out + "'", &text), 0) << text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  EXPECT_EQ(fs::path(text).extension(), ".gpx");
  std::string ogr;
  // ogrinfo reads the GPX as a data source; its track_points layer must hold all 20 fixes.
  ASSERT_EQ(RunCommand("ogrinfo -ro -so '" + text + "' track_points", &ogr), 0) << ogr;
  EXPECT_NE(ogr.find("Feature Count: 20"), std::string::npos) << ogr;

  const auto before = std::distance(fs::directory_iterator(out), fs::directory_iterator());
  // A file without fixes and a missing file both exit with 1, and neither may leave anything in
  // the output folder.
  EXPECT_EQ(RunCommand(kCli + " kml '" + noFix.string() + "' --out '" + out + "'", &text), 1);
  EXPECT_NE(text.find("no valid GPS fixes"), std::string::npos) << text;
  EXPECT_EQ(RunCommand(kCli + " gpx '" + dir.str() + "NONE0001.MOV' --out '" + out + "'", &text),
            1);
  EXPECT_NE(text.find("no such file"), std::string::npos) << text;
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), before);
  // Giving no file is a usage error and exits with 2.
  EXPECT_EQ(RunCommand(kCli + " kml", &text), 2);
}

namespace {

// The coordinate lines of a KML document, and how many lines it has.
std::vector<std::string> KmlCoordinates(const fs::path& file, int* lines = nullptr) {
  std::ifstream in(file);
  std::vector<std::string> out;
  std::string line;
  int count = 0;
  // Matches coordinate lines of two six-decimal numbers and an integer, the way the tool writes
  // them.
  const std::regex coordinate(R"(^-?\d+\.\d{6},-?\d+\.\d{6},-?\d+$)");
  while (std::getline(in, line)) {
    // Counts only lines that are exactly six spaces and "<LineString>", so the tool's indentation
    // matters.
    if (line == "      <LineString>") ++count;
    if (std::regex_match(line, coordinate)) out.push_back(line);
  }
  if (lines) *lines = count;
  return out;
}

}  // namespace

// A whole drive from a folder: the recordings' routes one after another in
// one line (they follow on), as the per-file documents have them.
TEST(CardScan, RouteOfADriveThroughTheCommandLine) {
  TempDir dir("driveroute");
  recgen::CardRecipe recipe;
  recipe.count = 4;
  // A gap after every two recordings makes drive 1 the third and fourth recordings.
  recipe.gapAfterEvery = 2;
  std::vector<fs::path> written;
  std::string error, out;
  ASSERT_EQ(recgen::WriteCard(recipe, dir.path() / "card", &written, &error), 1) << error;
  ASSERT_EQ(written.size(), 4u);
  const std::string card = "'" + (dir.path() / "card").string() + "'";
  const std::string outDir = " --out '" + (dir.path() / "out").string() + "'";

  std::vector<std::string> expected;
  for (int i : {2, 3}) {
    ASSERT_EQ(RunCommand(kCli + " kml '" + written[i].string() + "'" + outDir, &out), 0) << out;
    // The first output line is the written file's path.
    const std::vector<std::string> part = KmlCoordinates(out.substr(0, out.find('\n')));
    ASSERT_FALSE(part.empty());
    expected.insert(expected.end(), part.begin(), part.end());
  }
  ASSERT_EQ(RunCommand(kCli + " kml " + card + " --drive 1" + outDir, &out), 0) << out;
  int lines = 0;
  // The drive's KML must hold both files' coordinates in order, in a single LineString.
  EXPECT_EQ(KmlCoordinates(out.substr(0, out.find('\n')), &lines), expected);
  EXPECT_EQ(lines, 1);

  ASSERT_EQ(RunCommand(kCli + " gpx " + card + " --drive 1" + outDir, &out), 0) << out;
  std::ifstream gpx(out.substr(0, out.find('\n')));
  const std::string text((std::istreambuf_iterator<char>(gpx)), std::istreambuf_iterator<char>());
  std::size_t points = 0;
  for (std::size_t at = text.find("<trkpt "); at != std::string::npos;
       at = text.find("<trkpt ", at + 1))
    ++points;
  // The GPX must have one trkpt per coordinate of the drive.
  EXPECT_EQ(points, expected.size());

  // Wrong uses: a folder without a drive, a file with one, a bad number,
  // a drive that does not exist.
  const std::pair<std::string, int> uses[] = {
      {" kml " + card, 2},
      {" kml '" + written[0].string() + "' --drive 0", 2},
      {" gpx " + card + " --drive x", 2},
      {" gpx " + card + " --drive 7", 1},
  };
  // Usage errors (folder without --drive, file with --drive, a non-number) exit with 2. A drive
  // number the card lacks exits with 1, since this card has only drives 0 and 1.
  for (const auto& [args, status] : uses)
    EXPECT_EQ(RunCommand(kCli + args + outDir, &out), status) << args << out;
}

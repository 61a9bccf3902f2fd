// scan, drives and events over generated cards, as a fleet's script runs
// them: the records, their forms, the exit codes and streams, many cards
// on several threads, GeoJSON read by GDAL.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "telemetry/ParserTestSupport.h"
#include "tools/recgen/TrackFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kCli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// stdout and stderr of one run, apart.
struct CliRun {
  int status = -1;
  std::string out, err;
};

CliRun RunCli(const std::string& args, const fs::path& errFile) {
  CliRun r;
  r.out = RunCommand(kCli + " " + args + " 2>'" + errFile.string() + "'", &r.status);
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  r.err = text.str();
  return r;
}

// Two drives of three minutes, front and rear, every second minute locked;
// a hard swerve in minutes 2 and 5 (the GPS speed stays: cornering) felt by
// both cameras. `junk`: a text file named like a recording beside them.
void MakeCard(const fs::path& dir, bool junk) {
  recgen::CardRecipe recipe;
  recipe.count = 6;
  recipe.rear = true;
  recipe.containers = {recgen::Container::kAvi, recgen::Container::kMov,
                       recgen::Container::kMp4DataTrack};
  recipe.gapAfterEvery = 3;
  recipe.lockEvery = 2;
  std::string error;
  ASSERT_EQ(recgen::WriteCard(recipe, dir, nullptr, &error), 1) << error;
  if (junk) {
    std::ofstream(dir / "DCIM/Movie/F/VID_0009F.mp4") << "not a recording\n";
  }
}

class CliListing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir("cli-listing");
    MakeCard(s_dir->path() / "junk", true);
    MakeCard(s_dir->path() / "clean", false);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static std::string Card(const char* name) { return (s_dir->path() / name).string(); }
  CliRun Cli(const std::string& args) { return RunCli(args, s_dir->path() / "stderr.txt"); }

  static TempDir* s_dir;
};

TempDir* CliListing::s_dir = nullptr;

TEST_F(CliListing, RecordsSayWhatScriptsNeed) {
  const std::string card = Card("junk");
  const std::string front = card + "/DCIM/Movie/F/AVI_0001F.AVI";
  const struct {
    const char* args;
    std::vector<std::string> present;
    std::vector<std::pair<std::string, std::size_t>> counts;
  } rows[] = {
      {"scan --json",
       {"{\"schemaVersion\":2,\"card\":\"" + card + "\"",
        "\"path\":\"" + front + "\",\"relativePath\":\"DCIM/Movie/F/AVI_0001F.AVI\"",
        "\"start\":\"2024-05-17T08:30:00.000\",\"end\":\"2024-05-17T08:31:00.000\","
        "\"clock\":\"local\"",
        // A MOV states no length of its own: the one duration in seconds.
        "\"name\":\"MOVG0002F.MOV\"", "\"length\":60,\"durationMs\":60000",
        "\"locked\":true,\"readOnly\":true", "\"locked\":false,\"readOnly\":false",
        "\"name\":\"VID_0009F.mp4\",\"subPath\":\"DCIM/Movie/F/\",\"flags\":0,\"groupStart\":0,"
        "\"group\":-1",
        "\"readable\":false"},
       // A scan lists; the drives' figures are `drives`'s.
       {{"\"type\":\"drive\"", 0},
        {"\"drives\":", 0},
        {"\"relativePath\":", 13},
        {"{\"number\":", 2},
        {"\"name\":", 13}}},
      {"drives --json",
       {"\"drive\":0,\"start\":\"2024-05-17T08:30:00.000\",\"end\":\"2024-05-17T08:33:00.000\","
        "\"clock\":\"local\",\"durationMs\":180000,\"distanceM\":",
        "\"drive\":1,\"start\":\"2024-05-17T08:43:00.000\"",
        "\"recordings\":6,\"channels\":[\"front\",\"rear\"],\"locked\":true,\"readOnly\":true",
        "\"events\":1,\"eventCounts\":{\"braking\":0,\"acceleration\":0,\"cornering\":1,"
        "\"harsh\":0,\"impact\":0,\"saved\":0,\"sentry\":0}",
        "\"firstRecording\":\"" + front + "\""},
       {{"\"type\":\"drive\"", 2}, {"\"events\":1,", 2}}},
      // Each moment once though both cameras felt it, with the recordings
      // of both.
      {"events --json",
       {"{\"path\":\"" + card + "/DCIM/Event/F/MOVG0002F.MOV\",\"timeMs\":2",
        "\"time\":\"2024-05-17T08:31:2", "\"drive\":0,\"event\":0,\"driveMs\":8",
        "\"recordings\":[\"" + card + "/DCIM/Event/F/MOVG0002F.MOV\",\"" + card +
            "/DCIM/Event/R/MOVG0002R.MOV\"]",
        "\"kind\":\"cornering\",\"peakG\":0.", "\"drive\":1,\"event\":1,"},
       {{"\"type\":\"event\"", 2}, {"\"latitude\":null", 0}, {"\"speedKmh\":null", 0}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args);
    const CliRun run = Cli(std::string(r.args) + " '" + card + "'");
    EXPECT_EQ(run.status, 1) << run.err;  // the junk file is an input that failed
    EXPECT_NE(run.err.find("VID_0009F.mp4"), std::string::npos) << run.err;
    for (const std::string& needle : r.present)
      EXPECT_NE(run.out.find(needle), std::string::npos) << needle << "\n" << run.out;
    for (const auto& [needle, n] : r.counts) EXPECT_EQ(Count(run.out, needle), n) << needle;
  }
}

TEST_F(CliListing, EveryFormHoldsTheSameRows) {
  const std::string card = Card("clean");
  const fs::path gpkg = s_dir->path() / "fleet.gpkg";
  const struct {
    const char* args;
    std::size_t lines;     // JSON Lines and CSV: lines; GeoJSON: features
    const char* geometry;  // GeoJSON: what GDAL reads
  } rows[] = {
      {"drives --jsonl", 2, nullptr},   {"drives --csv", 3, nullptr},
      {"events --jsonl", 2, nullptr},   {"events --csv", 3, nullptr},
      {"scan --jsonl", 12, nullptr},    {"scan --csv", 1 + 12, nullptr},
      {"info --jsonl", 12, nullptr},    {"drives --geojson", 2, "Line String"},
      {"events --geojson", 2, "Point"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args);
    const CliRun run = Cli(std::string(r.args) + " '" + card + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (!r.geometry) {
      EXPECT_EQ(Count(run.out, "\n"), r.lines) << run.out;
      if (std::string(r.args).find("--jsonl") != std::string::npos) {
        EXPECT_EQ(Count(run.out, "}\n{"), r.lines - 1);
      }
      continue;
    }
    const fs::path file = s_dir->path() / (std::string(r.args).substr(0, 6) + ".geojson");
    std::ofstream(file) << run.out;
    int status = -1;
    const std::string info = RunCommand("ogrinfo -ro -al -so '" + file.string() + "'", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Feature Count: " + std::to_string(r.lines)), std::string::npos) << info;
    EXPECT_NE(info.find("Geometry: " + std::string(r.geometry)), std::string::npos) << info;
    // Into a GeoPackage, one layer per command, as a fleet's GIS loads them.
    const std::string layer = std::string(r.args).substr(0, 6);
    RunCommand("ogr2ogr " + std::string(fs::exists(gpkg) ? "-update " : "") + "-f GPKG '" +
                   gpkg.string() + "' '" + file.string() + "' -nln " + layer + " 2>&1",
               &status);
    ASSERT_EQ(status, 0);
    const std::string stored = RunCommand("ogrinfo -ro -so '" + gpkg.string() + "' " + layer);
    EXPECT_NE(stored.find("Feature Count: " + std::to_string(r.lines)), std::string::npos)
        << stored;
  }
}

TEST_F(CliListing, ExitCodesAndStreams) {
  const std::string junk = "'" + Card("junk") + "'";
  const std::string clean = "'" + Card("clean") + "'";
  const std::string out = "'" + (s_dir->path() / "clip.mp4").string() + "'";
  const struct {
    std::string args;
    int status;
    const char* out;     // stdout exactly; null: not checked
    const char* errTag;  // every stderr line starts with it; null: stderr empty
  } rows[] = {
      {"drives", 2, "", "vantrel-cli drives: "},
      {"drives --bogus " + clean, 2, "", "vantrel-cli drives: "},
      {"drives -j 0 " + clean, 2, "", "vantrel-cli drives: "},
      {"scan --geojson " + clean, 2, "", "vantrel-cli scan: "},
      {"scan --track ride.fit " + clean, 2, "", "vantrel-cli scan: "},
      {"drives --offset 60 " + clean, 2, "", "vantrel-cli drives: "},
      {"drives --track ride.fit --offset soon " + clean, 2, "", "vantrel-cli drives: "},
      {"drives /nonexistent/card", 1, "", "drives: "},
      {"events --json /nonexistent/card", 1, "[]\n", "events: "},
      {"events --geojson /nonexistent/card", 1,
       "{\"type\":\"FeatureCollection\",\"features\":[]}\n", "events: "},
      {"events --json " + clean, 0, nullptr, nullptr},
      {"events " + junk, 1, nullptr, "events: "},
      // libavformat's own complaints about the junk file stay out.
      {"info --json " + junk, 1, nullptr, "info: "},
      {"info /nonexistent/file.mp4", 1, "", "info: "},
      // Spans by event and by time from the drive's start, resolved on the card.
      {"export " + clean + " --event 9 --out " + out, 1, "", "vantrel-cli export: no event 9"},
      {"export " + clean + " --start +0:10 --end +0:20 --out " + out, 1, "",
       "vantrel-cli export: a time from the drive's start needs --drive N"},
      {"export " + clean + " --start 12:00 --end 12:01 --out " + out, 1, "",
       "vantrel-cli export: no drive holds the clock time 12:00:00"},
      {"export " + clean + " --event 1 --start 08:30 --out " + out, 2, "", "vantrel-cli export: "},
      {"export " + clean + " --start +1:75 --end +2:00 --out " + out, 2, "",
       "vantrel-cli export: "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args);
    const CliRun run = Cli(r.args);
    EXPECT_EQ(run.status, r.status) << run.err;
    if (r.out) {
      EXPECT_EQ(run.out, r.out);
    }
    if (!r.errTag) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    std::istringstream lines(run.err);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind(r.errTag, 0), 0u) << run.err;
    if (r.status == 2) continue;  // the usage text follows
    while (std::getline(lines, line)) EXPECT_EQ(line.rfind(r.errTag, 0), 0u) << run.err;
  }
}

TEST_F(CliListing, ManyCardsOnSeveralThreadsStreamInTheirOrder) {
  const std::string a = Card("junk"), b = Card("clean");
  const std::string cards = " '" + a + "' '" + b + "' '" + a + "' '" + b + "'";
  for (const char* command : {"events --jsonl", "drives --jsonl", "scan --jsonl"}) {
    SCOPED_TRACE(command);
    const CliRun one = Cli(std::string(command) + " -j 1" + cards);
    const CliRun two = Cli(std::string(command) + " -j 3" + cards);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.out, one.out);
    EXPECT_EQ(two.err, one.err);
    // The cards in the order given.
    const std::regex card("\"card\":\"([^\"]*)\"");
    std::vector<std::string> order;
    for (auto it = std::sregex_iterator(one.out.begin(), one.out.end(), card);
         it != std::sregex_iterator(); ++it)
      if (order.empty() || order.back() != (*it)[1]) order.push_back((*it)[1]);
    EXPECT_EQ(order, (std::vector<std::string>{a, b, a, b}));
  }
}

// Mean and top speed from one source, so the mean never passes the top:
// on the test cards, and on a camera whose speed field reads a sixth of
// what its positions say (the positions once gave the mean, the field the
// top).
TEST_F(CliListing, MeanSpeedNeverPassesTheTop) {
  recgen::RecordingRecipe slow;
  slow.container = recgen::Container::kAvi;
  slow.route = TestRoute(60);
  for (TrackFix& f : slow.route) f.speedMps = *f.speedMps / 6;
  slow.gsensor = recgen::MakeGSensorSeries(60, 10, 8);
  const fs::path folder = s_dir->path() / "understated";
  fs::create_directories(folder);
  WriteRec(folder / "FILE0001.AVI", slow);
  const std::regex speeds(R"re("maxSpeedKmh":([0-9.]+),"meanSpeedKmh":([0-9.]+))re");
  for (const std::string& card : {Card("clean"), Card("junk"), folder.string()}) {
    SCOPED_TRACE(card);
    const CliRun run = Cli("drives --jsonl '" + card + "'");
    std::size_t drives = 0;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), speeds);
         it != std::sregex_iterator(); ++it, ++drives)
      EXPECT_LE(std::stod((*it)[2]), std::stod((*it)[1])) << it->str();
    EXPECT_EQ(drives, Count(run.out, "\"type\":\"drive\""));
    EXPECT_GT(drives, 0u);
  }
}

// A bike computer's FIT file (UTC) chosen for a camera's recordings with
// --track, an hour off their clock: with --offset its positions replace
// theirs, each recording those of its own minute; without, a message says
// it lies outside.
TEST_F(CliListing, TrackFileChosenWithAnOffset) {
  const CalendarTime start = Local(2024, 5, 17, 8, 30, 0);  // the card's first front recording
  recgen::RouteProfile ride;
  ride.start = {2024, 5, 17, 9, 30, 0};
  ride.count = 1200;
  ride.latitude = 48.137;
  ride.longitude = 11.575;
  recgen::FitRecipe fit;
  fit.fixes = recgen::MakeRoute(ride);
  for (std::size_t i = 0; i < fit.fixes.size(); ++i)
    fit.fixes[i].time = TrackClock::Utc((start + 3600 + static_cast<CalendarTime>(i)) * 1000);
  const fs::path track = WriteFile(s_dir->path() / "ride.fit", recgen::MakeFit(fit));
  const std::string card = Card("clean");
  const std::string front = "'" + card + "/DCIM/Movie/F/AVI_0001F.AVI'";
  CliRun run = Cli("fixes --json --track '" + track.string() + "' --offset 3600 " + front);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.out, "\"clock\":\"utc\""), 60u);
  EXPECT_NE(run.out.find("\"latitude\":48.13"), std::string::npos);
  run = Cli("fixes --json --track '" + track.string() + "' " + front);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("no position within the recording"), std::string::npos) << run.err;
  EXPECT_EQ(Count(run.out, "\"clock\":\"utc\""), 0u);
  // Nor does the note fail a card's listing.
  run = Cli("drives --jsonl --track '" + track.string() + "' '" + card + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("no position within the recording"), std::string::npos) << run.err;
  // The whole card: both drives take their own stretch of the ride; two
  // cards on two threads share the one reading of the file.
  run = Cli("drives --jsonl -j 2 --track '" + track.string() + "' --offset 3600 '" + card + "' '" +
            card + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.out, "\"clock\":\"utc\""), 4u) << run.out;
}

// A scan reads the headers, never the tracks: at most 8 read calls a
// recording in every form, the program's start-up included (strace over
// 100 data-track recordings, copies of one).
TEST_F(CliListing, ScanReadsAFewTimesPerRecording) {
  int status = -1;
  RunCommand("strace -V >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path card = s_dir->path() / "hundred";
  fs::create_directories(card);
  recgen::RecordingRecipe data;
  data.container = recgen::Container::kMp4DataTrack;
  data.durationMs = 10000;
  data.route = TestRoute(10);
  data.gsensor = recgen::MakeGSensorSeries(10, 10, 8);
  const fs::path first = WriteRec(card / "VID_0000F.mp4", data);
  for (int i = 1; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "VID_%04dF.mp4", i);
    fs::copy_file(first, card / name);
  }
  const fs::path log = s_dir->path() / "strace.txt";
  for (const char* form : {"", "--json ", "--jsonl ", "--csv "}) {
    SCOPED_TRACE(form);
    // (LeakSanitizer cannot run under a tracer: a sanitizer build leaves
    // leaks to its other runs here.)
    RunCommand(
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "strace -f -c -e trace=read,pread64,readv,preadv,preadv2 -o '" +
            log.string() + "' " + kCli + " scan " + form + "'" + card.string() + "' >/dev/null",
        &status);
    ASSERT_EQ(status, 0);
    std::smatch total;
    const std::string summary = RunCommand("cat '" + log.string() + "'");
    ASSERT_TRUE(std::regex_search(summary, total, std::regex(R"(\s(\d+)(?:\s+\d+)?\s+total)")))
        << summary;
    EXPECT_LE(std::stoul(total[1]), 8u * 100) << summary;
  }
}

// Videos named by people, not cameras, are recordings: each with the time
// its telemetry or its container tells, or none; a video that cannot be
// read is listed, named on stderr and fails the input.
TEST(CliListingNames, EveryVideoIsARecordingWhateverItsName) {
  TempDir dir("cli-names");
  const fs::path folder = dir.path();
  recgen::RecordingRecipe gopro;
  gopro.container = recgen::Container::kMp4DataTrack;
  gopro.route = TestRoute(10);
  gopro.durationMs = 10000;
  WriteRec(folder / "gopro-hero7.mp4", gopro);
  int status = -1;
  const std::string ffmpeg =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=2 "
      "-c:v libx264 -preset ultrafast ";
  RunCommand(ffmpeg + "-metadata creation_time=2024-05-17T10:00:00Z '" +
                 (folder / "clip1.mp4").string() + "'",
             &status);
  ASSERT_EQ(status, 0);
  RunCommand(ffmpeg + "'" + (folder / "video.mp4").string() + "'", &status);
  ASSERT_EQ(status, 0);
  std::ofstream(folder / "broken.mkv") << "not a video\n";

  const CliRun run = RunCli("scan --json '" + folder.string() + "'", folder / "stderr.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("scan: " + (folder / "broken.mkv").string() + ": "), 0u) << run.err;
  EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
  const struct {
    const char* name;
    bool timed;
  } rows[] = {
      {"gopro-hero7.mp4", true}, {"clip1.mp4", true}, {"video.mp4", false}, {"broken.mkv", false}};
  const std::string entries = run.out.substr(run.out.find("\"entries\":"));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t at = entries.find("{\"name\":\"" + std::string(r.name) + "\"");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string entry = entries.substr(at, entries.find("{\"name\":", at + 1) - at);
    EXPECT_EQ(entry.find("\"start\":\"20") != std::string::npos, r.timed) << entry;
    EXPECT_EQ(entry.find("\"readable\":true") != std::string::npos,
              std::string(r.name) != "broken.mkv")
        << entry;
  }
  EXPECT_EQ(Count(run.out, "{\"number\":"), 3u);  // three drives: the readable videos
}

TEST(CliStringsLanguages, TakesEveryNameOfALanguage) {
  const std::string german = RunCommand(kCli + " strings --lang GER");
  const std::string japanese = RunCommand(kCli + " strings --lang JPN");
  ASSERT_NE(german, japanese);
  const struct {
    const char* code;
    const std::string* expected;
  } rows[] = {{"de", &german},  {"DE", &german},   {"deu", &german},   {"DEU", &german},
              {"ger", &german}, {"ja", &japanese}, {"jpn", &japanese}, {"Jpn", &japanese}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    int status = -1;
    EXPECT_EQ(RunCommand(kCli + " strings --lang " + r.code, &status), *r.expected);
    EXPECT_EQ(status, 0);
  }
  int status = -1;
  const std::string err = RunCommand(kCli + " strings --lang xx 2>&1 >/dev/null", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("JPN ja jpn"), std::string::npos) << err;
}

}  // namespace

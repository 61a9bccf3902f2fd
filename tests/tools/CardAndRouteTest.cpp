// Routes, G-sensor series, cards and the demo waypoint list.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>

#include <gtest/gtest.h>

#include "GeneratedFileChecks.h"
#include "telemetry/CameraRecords.h"
#include "telemetry/TelemetryUtil.h"
#include "tools/recgen/DemoCard.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;
using namespace recgen;

namespace {

// The camera's naming rule: four name characters, then four digits.
bool FitsNamingPattern(const std::string& n) {
  // The test expects index 12 invalid and 13 valid, so the invalid span reaches 12 but not 13.
  if (n.size() < 8) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isalnum(static_cast<unsigned char>(n[i])) && n[i] != '_' && n[i] != '-') return false;
  for (int i = 4; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

// The player's rear lookup: "R" before the dot, then the folder's last letter.
std::string Companion(std::string s) {
  s[s.rfind('.') - 1] = 'R';
  if (fs::exists(s)) return s;
  std::size_t at = s.rfind('/');
  for (int k = 0; k < 4 && at > 0; ++k, --at)
    if (s[at] != '/') {
      s[at] = 'R';
      break;
    }
  return fs::exists(s) ? s : "";
}

double Metres(const TrackFix& a, const TrackFix& b) {
  const double la = a.position->latitude, lb = b.position->latitude;
  const double north = (lb - la) * 111320.0;
  const double east =
      (b.position->longitude - a.position->longitude) * 111320.0 * std::cos(la * 3.14159265 / 180);
  return std::hypot(north, east);
}

// The camera's wall clock of a fix, as strftime shows it.
std::string Clock(const TrackFix& f, const char* format) {
  return FormatTrackClock(f.time, format);
}

}  // namespace

TEST(RouteMaker, DatesCarryAcrossMonthsAndYears) {
  const DateTime t{2023, 12, 31, 23, 59, 59};
  EXPECT_EQ(t.Plus(1).ToText(), "2024-01-01 00:00:00");
  EXPECT_EQ((DateTime{2024, 2, 28, 23, 0, 0}.Plus(3600).ToText()), "2024-02-29 00:00:00");
  EXPECT_EQ((DateTime{2024, 3, 1, 0, 0, 0}.Plus(-1).ToText()), "2024-02-29 23:59:59");
  EXPECT_EQ((DateTime{1970, 1, 2, 0, 0, 0}.ToUtcSeconds()), 86400);
}

TEST(RouteMaker, StraightRouteAtRate) {
  RouteProfile p;
  p.latitude = 48.0;
  p.longitude = 2.0;
  p.start = {2024, 5, 17, 8, 29, 58};
  p.count = 20;
  p.rate = 4;
  p.speedKmh = 36;  // 10 m/s: 2.5 m per fix
  p.headingDeg = 90;
  const std::vector<TrackFix> r = MakeRoute(p);
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(*r[0].headingDeg, 90);
  EXPECT_NEAR(r[0].SpeedKmh(), 36, 1e-9);
  EXPECT_TRUE(r[19].Valid());
  EXPECT_DOUBLE_EQ(r[5].offsetMs, 1250);  // four a second
  EXPECT_NEAR(Metres(r[0], r[4]), 10.0, 0.05);
  // Fixes within one second share its time; the minute carries.
  EXPECT_EQ(Clock(r[3], "%S"), "58");
  EXPECT_EQ(Clock(r[8], "%M:%S"), "30:00");
  EXPECT_EQ(Clock(r[0], "%Y"), "2024");
  EXPECT_EQ(r[0].time.kind, TrackClock::Kind::kLocal);
}

TEST(RouteMaker, RouteAlongWaypointsFollowsTheLegs) {
  // East 200 m, then north 200 m, at 36 km/h.
  const double dLon = 200 / (111320.0 * std::cos(48.0 * 3.14159265 / 180));
  const double dLat = 200 / 111320.0;
  std::vector<Waypoint> w = {
      {48.0, 2.0, 36}, {48.0, 2.0 + dLon, 36}, {48.0 + dLat, 2.0 + dLon, 36}};
  std::vector<std::size_t> legs;
  std::vector<TrackFix> r = MakeRouteAlong(w, {2024, 1, 1, 0, 0, 0}, 1, 20, &legs);
  ASSERT_EQ(legs.size(), r.size());
  EXPECT_NEAR(static_cast<double>(r.size()), 41, 1);
  EXPECT_EQ(*r[5].headingDeg, 90);
  EXPECT_EQ(*r[30].headingDeg, 0);  // north
  EXPECT_EQ(legs[5], 0u);
  EXPECT_EQ(legs[30], 1u);
  EXPECT_EQ(*r.back().speedMps, 0);
  EXPECT_NEAR(r.back().position->latitude, 48.0 + dLat, 1e-9);
  for (std::size_t i = 1; i + 1 < r.size(); ++i) EXPECT_NEAR(Metres(r[i - 1], r[i]), 10, 0.5) << i;
  MarkInvalid(r, 10, 3);
  EXPECT_FALSE(r[12].Valid());
  EXPECT_TRUE(r[13].Valid());
}

// Ten seconds at 10 samples a second from an 8 G sensor gives 100 samples, 100 ms apart, so s[25]
// sits at 2.5 s inside the braking event.
TEST(GSensorMaker, RestBrakeTurnAndBump) {
  const auto s = MakeGSensorSeries(10, 10, 8,
                                   {{GSensorEvent::kBrake, 2, 1, 0.5},
                                    {GSensorEvent::kTurnLeft, 5, 1, 0.4},
                                    {GSensorEvent::kBump, 8, 1, 1.5}});
  // In g, in the steps of an 8 G sensor's three-byte record (1/16 G).
  ASSERT_EQ(s.size(), 100u);
  EXPECT_NEAR(s[0].z, 1.0, 1 / 16.0);     // +1 G at rest
  EXPECT_NEAR(s[25].x, -0.5, 1 / 16.0);   // 0.5 G braking at its peak
  // The 0.4 G turn lands on 0.375, which is 6/16 and the nearest 1/16 G step to 6.4/16.
  EXPECT_NEAR(s[55].y, 0.375, 1 / 16.0);  // left is positive
  EXPECT_DOUBLE_EQ(s[25].offsetMs, 2500);
  double zMin = 8, zMax = -8;
  // The bump at 8 s must swing Z by more than 1.25 G (20/16) within samples 80 to 89.
  for (int i = 80; i < 90; ++i) {
    zMin = std::min(zMin, s[static_cast<std::size_t>(i)].z);
    zMax = std::max(zMax, s[static_cast<std::size_t>(i)].z);
  }
  EXPECT_GT(zMax - zMin, 20 / 16.0);
  // Any reading times 16 must be a whole number, because readings keep the sensor's 1/16 G steps.
  EXPECT_DOUBLE_EQ(s[37].x * 16, std::round(s[37].x * 16));
}

// Twelve recordings, each with a rear file, give 24 files of 4 MiB each. A locked recording has
// 'G' as the fourth name character, no owner write bit, and a path under /Event/.
TEST(CardWriter, NamesFoldersLocksAndCompanions) {
  const fs::path dir = fs::temp_directory_path() / ("recgen-card-" + std::to_string(::getpid()));
  CardRecipe recipe;
  recipe.count = 12;
  recipe.nested = true;
  recipe.rear = true;
  recipe.lockEvery = 5;
  recipe.gapAfterEvery = 6;
  recipe.containers = {Container::kAvi, Container::kMov};
  recipe.sparseSize = 4u << 20;
  std::vector<fs::path> files;
  std::string error;
  ASSERT_EQ(WriteCard(recipe, dir, &files, &error), 1) << error;
  ASSERT_EQ(files.size(), 24u);
  int locked = 0;
  std::vector<std::int64_t> aviStarts;
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    SCOPED_TRACE(f.string());
    EXPECT_TRUE(FitsNamingPattern(name));
    EXPECT_EQ(fs::file_size(f), recipe.sparseSize);
    const bool g = name[3] == 'G';
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & S_IWUSR) == 0, g);
    EXPECT_EQ(f.string().find("/Event/") != std::string::npos, g);
    locked += g;
    const char cam = name[name.rfind('.') - 1];
    if (cam == 'F') {
      // The expected companion lies in a sibling "R" folder, with the camera letter at index 8
      // swapped for R. So the first lookup, in the same folder, must miss and the second lookup,
      // in the folder, must hit.
      EXPECT_EQ(Companion(f.string()), std::string(f.parent_path().parent_path() / "R" /
                                                   (name.substr(0, 8) + "R" + name.substr(9))));
    }
    // Telemetry still lies where the walk finds it after the padding.
    const FileBytes b = ReadFileBytes(f);
    const bool avi = name.ends_with(".AVI");
    const WalkResult w = avi ? WalkRiff(b, b.size()) : WalkBoxes(b);
    EXPECT_EQ(w.durationMs, 60000u);
    ASSERT_EQ(w.found.count("gps0"), 1u);
    if (avi && cam == 'F') {
      // Only front AVI files are sampled. The first gps0 fix's clock, in whole seconds, marks
      // where each recording starts.
      const TrackFix first = DecodeCameraFix(b.data() + w.found.at("gps0").first, 0);
      aviStarts.push_back(first.time.ms / 1000);
    }
  }
  // With lockEvery 5, recordings 5 and 10 are locked, and each has a front and a rear file.
  EXPECT_EQ(locked, 4);  // files 5 and 10, front and rear
  // AVI files 1, 3, 5 continue in 2-minute steps; the gap after file 6 opens a new drive.
  ASSERT_EQ(aviStarts.size(), 6u);
  EXPECT_EQ(aviStarts[1] - aviStarts[0], 120);
  EXPECT_EQ(aviStarts[3] - aviStarts[2], 120 + 600);
  for (const fs::path& f : files) fs::permissions(f, fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(dir);
}

TEST(DemoCard, WaypointListDescribesPlausibleDrives) {
  std::vector<DemoDrive> drives;
  std::string error;
  // The list is read from the source tree, so this test depends on the checked-in demo file.
  ASSERT_EQ(
      ReadDemoWaypoints(fs::path(VANTREL_SOURCE_DIR) / "tools/demo/waypoints.txt", drives, &error),
      1)
      << error;
  ASSERT_GE(drives.size(), 2u);
  bool tunnel = false;
  for (const DemoDrive& d : drives) {
    std::vector<std::size_t> legs;
    // Each drive is routed at one fix per second.
    const std::vector<TrackFix> r = MakeRouteAlong(d.waypoints, d.start, 1, 35, &legs);
    // Enough road for every recording, never a jump faster than the car.
    EXPECT_GE(r.size() + 30, d.files.size() * 60);
    for (std::size_t i = 1; i < r.size(); ++i) {
      // 80 km/h is about 22.2 m per one-second fix; the extra metre absorbs the flat-distance
      // approximation.
      EXPECT_LE(Metres(r[i - 1], r[i]), 80 / 3.6 + 1) << i;
      EXPECT_LE(r[i].SpeedKmh(), 80 + 1e-9);
    }
    for (bool t : d.tunnelLeg) tunnel = tunnel || t;
  }
  EXPECT_TRUE(tunnel);
  std::string parseError;
  const fs::path bad = fs::temp_directory_path() / ("recgen-bad-" + std::to_string(::getpid()));
  {
    std::FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("drive 2024-01-01 10:00:00 first=1 containers=avi\nwp 1 2 x\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(ReadDemoWaypoints(bad, drives, &parseError), 0);
  // The error text must carry the failing line's number.
  EXPECT_NE(parseError.find(":2:"), std::string::npos);
  fs::remove(bad);
}

TEST(DemoCard, WritesFrontAndRearWithLockedEventsAndATunnel) {
  // The demo card needs ffmpeg on the PATH to encode video; without it the test is skipped rather
  // than failed.
  if (std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const fs::path dir = fs::temp_directory_path() / ("recgen-demo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path list = dir / "waypoints.txt";
  {
    std::FILE* f = std::fopen(list.c_str(), "w");
    // first=4 with locked=4 makes the single front recording AVIG0004F and puts it under Event,
    // read-only. The rear file is found through the same companion rule.
    std::fputs(
        "drive 2024-05-17 08:30:00 first=4 containers=avi locked=4\n"
        "wp 48.8700 2.3000 40\n"
        "wp 48.8710 2.3000 40 tunnel\n"
        "wp 48.8720 2.3000 40\n"
        "wp 48.8740 2.3000 20\n"
        "event 4 brake 30 2 0.6\n",
        f);
    std::fclose(f);
  }
  std::vector<fs::path> files;
  std::string error;
  ASSERT_EQ(WriteDemoCard(list, dir / "card", &files, &error), 1) << error;
  ASSERT_EQ(files.size(), 2u);
  const fs::path front = dir / "card/DCIM/Event/F/AVIG0004F.AVI";
  EXPECT_EQ(files[0], front);
  EXPECT_EQ(Companion(front.string()), (dir / "card/DCIM/Event/R/AVIG0004R.AVI").string());
  struct stat st {};
  ASSERT_EQ(::stat(front.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);

  const FileBytes b = ReadFileBytes(front);
  const WalkResult w = WalkRiff(b, b.size());
  EXPECT_EQ(w.width, 640);
  EXPECT_EQ(w.height, 360);
  EXPECT_NEAR(w.durationMs, 60000, 100);
  ASSERT_EQ(w.found.count("gps0"), 1u);
  // gps0 holds 60 records of 32 bytes, one per second of the 60 s recording.
  ASSERT_EQ(w.found.at("gps0").second, 60u * 32);
  // The tunnel leg has no fix and repeats the last position; after the end
  // of the route the car stands still with its fix.
  int invalid = 0;
  TrackFix before;
  // A fix without a satellite state must repeat the position of the last valid fix before it.
  for (std::size_t i = 0; i < 60; ++i) {
    const TrackFix f = DecodeCameraFix(b.data() + w.found.at("gps0").first + 32 * i, 0);
    if (f.state == FixState::kNone) {
      ++invalid;
      EXPECT_EQ(f.position, before.position);
    } else {
      before = f;
    }
  }
  // The tunnel leg must leave more than five fixes without a position. The last valid fix must
  // have zero speed, because the car stops once the route runs out before the minute does.
  EXPECT_GT(invalid, 5);
  EXPECT_TRUE(before.Valid());
  EXPECT_EQ(before.speedMps, 0.0);
  // Braking shows on X: the strongest negative reading comes from the event.
  ASSERT_EQ(w.found.count("gsen"), 1u);
  double minX = 0;
  // gsen holds 600 three-byte samples, ten a second for 60 s, decoded at an 8 G range.
  for (std::size_t i = 0; i < 600; ++i)
    minX = std::min(minX, DecodeCameraSample(b.data() + w.found.at("gsen").first + 3 * i, 8, 0).x);
  // Only the braking event can pull X below -0.5 G.
  EXPECT_LE(minX, -0.5);
  const Probe p = ProbeWithLibav(front);
  // libav must open the written file and agree with the RIFF walk on its width.
  EXPECT_EQ(p.width, 640);

  for (const fs::path& f : files) fs::permissions(f, fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(dir);
}

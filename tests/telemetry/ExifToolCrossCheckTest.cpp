// `vantrel-cli fixes --json` against an independent reading of the same
// recording, fix for fix: ExifTool for the layouts inside recordings, the
// log's own text for NMEA and GPX sidecars. Files come from the generator,
// written from the public layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "ParserTestSupport.h"
#include "telemetry/TelemetryUtil.h"
#include "tools/recgen/OtherCameras.h"

using namespace testing_support;

namespace {

// The tests run the built command-line tool as a child process, so `VANTREL_BINARY_DIR` must point
// at a tree where `cli/vantrel-cli` has been built.
const std::string kCli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli";

// One fix as the reference has it; what it does not give stays empty.
struct RefFix {
  // Empty when the reference gives no time for this fix, for example the later positions of a
  // document; the test then leaves the time uncompared.
  std::optional<std::int64_t> timeMs;  // UTC, or the camera's wall clock read as UTC
  double latitude = 0, longitude = 0;
  std::optional<double> altitudeM, speedMps, headingDeg;
};

// "YYYY:MM:DD hh:mm:ss[.sss][Z]" (ExifTool) in ms; empty when it is none.
std::optional<std::int64_t> ToolTime(const std::string& text) {
  int y, mo, d, h, mi;
  double s;
  // All six fields must parse, so a value without a clock part yields no time. `%lf` stops at any
  // trailing "Z", so the zone suffix is ignored.
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) != 6) return {};
  // Seconds are split into whole and fraction: for 50.25 s this gives `UtcFromFields(..., 50) *
  // 1000 + 250`.
  const double whole = std::floor(s);
  return UtcFromFields(y, mo, d, h, mi, static_cast<int>(whole)) * 1000 +
         std::llround((s - whole) * 1000);
}

// Every position ExifTool finds, in file order. ExifTool lists each tag's
// values together, document by document; a document's time belongs to its
// first position (GPMF puts one time before several positions).
std::vector<RefFix> ReadWithExifTool(const std::filesystem::path& path, double speedToMps) {
  // `-ee` reads the embedded track, `-n` prints numbers rather than formatted text, and `-a` keeps
  // repeated tags. `-G3` prefixes each line with its document, as in "[Doc1] GPSLatitude : -34.6",
  // and `-s` prints the short tag names the parser matches.
  const std::string out = RunCommand(
      "exiftool -ee -n -a -G3 -s -GPSDateTime -GPSLatitude -GPSLongitude -GPSAltitude -GPSSpeed "
      "-GPSTrack '" +
      path.string() + "' 2>/dev/null");
  // Documents are kept in the order they first appear. Iterating the maps instead would sort by
  // string, putting "Doc10" before "Doc2".
  std::vector<std::string> docs;
  std::map<std::string, std::string> docTime;
  std::map<std::string, std::map<std::string, std::vector<double>>> values;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    char doc[32] = {}, tag[32] = {};
    int used = 0;
    // `%n` is only set once the whole prefix, including " : ", has matched. A line that yields two
    // fields but has no colon leaves `used` at 0 and is skipped.
    if (std::sscanf(line.c_str(), "[%31[^]]] %31s : %n", doc, tag, &used) < 2 || used == 0)
      continue;
    if (values.find(doc) == values.end() && docTime.find(doc) == docTime.end()) docs.push_back(doc);
    // The time stays as text until its document's fixes are built; every other tag is a number
    // because of `-n`.
    if (std::string(tag) == "GPSDateTime") docTime[doc] = line.substr(used);
    else values[doc][tag].push_back(std::stod(line.substr(used)));
    // This marks the document as seen in `values` too, so the loop below finds an entry even for a
    // document that gave only a time.
    values[doc];  // seen
  }
  std::vector<RefFix> fixes;
  for (const std::string& doc : docs) {
    auto& v = values[doc];
    // A tag with fewer values than there are latitudes gives an empty optional at the missing
    // indices. `v[tag]` creates an empty vector for a tag the document never listed.
    auto at = [&v](const char* tag, std::size_t i) -> std::optional<double> {
      return i < v[tag].size() ? std::optional<double>(v[tag][i]) : std::nullopt;
    };
    for (std::size_t i = 0; i < v["GPSLatitude"].size(); ++i) {
      RefFix f;
      // Only a document's first position carries its time. A GPMF document with five positions
      // gives one timed fix followed by four untimed ones.
      if (i == 0) f.timeMs = ToolTime(docTime[doc]);
      f.latitude = v["GPSLatitude"][i];
      f.longitude = *at("GPSLongitude", i);
      f.altitudeM = at("GPSAltitude", i);
      // Speeds are scaled by the caller's factor. The GPMF case passes 1.0, which leaves the value
      // unchanged.
      if (auto speed = at("GPSSpeed", i)) f.speedMps = *speed * speedToMps;
      f.headingDeg = at("GPSTrack", i);
      fixes.push_back(f);
    }
  }
  return fixes;
}

// NMEA coordinates are degrees followed by minutes: 2 degree digits for latitude, 3 for longitude.
// For example, "3436.2220" with "S" becomes -(34 + 36.222 / 60) = -34.6037.
double Minutes(const std::string& value, int degreeDigits, const std::string& hemisphere) {
  const double v = std::atof(value.substr(degreeDigits).c_str()) / 60 +
                   std::atoi(value.substr(0, degreeDigits).c_str());
  return hemisphere == "S" || hemisphere == "W" ? -v : v;
}

// The RMC and GGA sentences of an NMEA log, as their fields say.
std::vector<RefFix> ReadNmeaText(const std::string& text) {
  std::vector<RefFix> fixes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    // Everything from '*' on is cut before splitting, so the checksum is neither split into a
    // field nor checked.
    std::istringstream fields(line.substr(0, line.find('*')));
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    // Index 9 holds the date in RMC and the altitude in GGA, so both sentence types need at least
    // ten fields.
    if (f.size() < 10) continue;
    // Only active ("A") RMC sentences become fixes. The NMEA case therefore compares against valid
    // fixes only.
    if (f[0] == "$GPRMC" && f[2] == "A") {
      RefFix r;
      const int day = std::atoi(f[9].substr(0, 2).c_str()),
                month = std::atoi(f[9].substr(2, 2).c_str());
      // The time field is hhmmss.sss, so for "235950.250" this gives 50.25 s, and the fraction
      // adds 250 ms.
      const double s = std::atof(f[1].substr(4).c_str());
      // The date field is ddmmyy, read as a year in 2000 or later: "311224" becomes 31 December
      // 2024.
      r.timeMs = UtcFromFields(2000 + std::atoi(f[9].substr(4).c_str()), month, day,
                               std::atoi(f[1].substr(0, 2).c_str()),
                               std::atoi(f[1].substr(2, 2).c_str()), static_cast<int>(s)) *
                     1000 +
                 std::llround((s - std::floor(s)) * 1000);
      r.latitude = Minutes(f[3], 2, f[4]);
      r.longitude = Minutes(f[5], 3, f[6]);
      // Knots are converted at 1852 m per 3600 s, so 10 kn is about 5.144 m/s.
      r.speedMps = std::atof(f[7].c_str()) * 1852 / 3600;
      r.headingDeg = std::atof(f[8].c_str());
      fixes.push_back(r);
    } else if (f[0] == "$GPGGA" && !fixes.empty()) {
      // A GGA altitude goes to the most recent RMC fix, so the log must write RMC before GGA for
      // each fix. A GGA before any RMC is dropped.
      fixes.back().altitudeM = std::atof(f[9].c_str());
    }
  }
  return fixes;
}

// The track points of a GPX 1.0 log, as their attributes and elements say.
std::vector<RefFix> ReadGpxText(const std::string& text) {
  std::vector<RefFix> fixes;
  // The next search starts one character past the current match, so every track point is visited
  // once.
  for (std::size_t at = text.find("<trkpt "); at != std::string::npos;
       at = text.find("<trkpt ", at + 1)) {
    RefFix r;
    double alt, s, course, speed;
    int y, mo, d, h, mi;
    // The elements must come in exactly this order. A point that lacks course or speed, or orders
    // them differently, matches fewer than 11 fields and is skipped.
    if (std::sscanf(text.c_str() + at,
                    "<trkpt lat=\"%lf\" lon=\"%lf\"><ele>%lf</ele><time>%d-%d-%dT%d:%d:%lfZ</time>"
                    "<course>%lf</course><speed>%lf</speed>",
                    &r.latitude, &r.longitude, &alt, &y, &mo, &d, &h, &mi, &s, &course,
                    &speed) != 11)
      continue;
    r.timeMs = UtcFromFields(y, mo, d, h, mi, static_cast<int>(s)) * 1000 +
               std::llround((s - std::floor(s)) * 1000);
    r.altitudeM = alt;
    r.headingDeg = course;
    // GPX speed is already in m/s, so unlike NMEA it is not converted.
    r.speedMps = speed;
    fixes.push_back(r);
  }
  return fixes;
}

// A file that cannot be opened reads as an empty string. The reference is then empty, which the
// test's non-empty assertion reports.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One object of `fixes --json`.
struct OurFix {
  std::string object;
  // The key is searched with its quotes and colon, and the value starts `key.size() + 3`
  // characters later. For "latitude" that skips `"latitude":`. A JSON null gives an empty
  // optional.
  std::optional<double> Number(const std::string& key) const {
    const std::size_t at = object.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    const char* v = object.c_str() + at + key.size() + 3;
    if (std::string_view(v, 4) == "null") return {};
    return std::strtod(v, nullptr);
  }
  // Any object that does not state "none" counts as valid.
  bool Valid() const { return object.find("\"state\":\"none\"") == std::string::npos; }
};

std::vector<OurFix> FixesFromCli(const std::filesystem::path& path) {
  int status = -1;
  // A nonzero exit fails the test without stopping it, and whatever lines were printed are still
  // parsed.
  const std::string out = RunCommand(kCli + " fixes --json '" + path.string() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<OurFix> fixes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '{') fixes.push_back({line});
  return fixes;
}

// If `exiftool -ver` fails to run, the test is skipped rather than failed.
bool HaveExifTool() {
  int status = -1;
  RunCommand("exiftool -ver >/dev/null 2>&1", &status);
  return status == 0;
}

// A turning drive in the southern and western hemispheres across the new
// year, `perSecond` fixes a second with their own times a quarter second
// into each step (to the millisecond), climbing from 25 m.
std::vector<TrackFix> Drive(int seconds, int perSecond) {
  const std::vector<recgen::Waypoint> legs = {
      {-34.6037, -58.3816, 40}, {-34.6080, -58.3700, 70}, {-34.6010, -58.3650, 30}};
  auto route =
      recgen::InUtc(recgen::MakeRouteAlong(legs, {2024, 12, 31, 23, 59, 50}, perSecond, 25));
  // The route is cut to `seconds * perSecond` fixes, for example 30 × 5 = 150.
  route.resize(std::min<std::size_t>(route.size(), seconds * perSecond));
  const std::int64_t start = route.front().time.ms + 250;
  for (std::size_t i = 0; i < route.size(); ++i) {
    // Times step by 1000/perSecond ms from the offset start. At 5 a second they run 250, 450, 650
    // ms past the first second, and cross midnight about ten seconds in.
    route[i].time =
        TrackClock::Utc(start + std::llround(static_cast<double>(i) * 1000.0 / perSecond));
    // Altitude climbs 0.37 m a fix, so fix 10 sits at 28.7 m.
    route[i].altitudeM = 25 + static_cast<double>(i) * 0.37;
    // Adding 0.123 m/s keeps speeds off round values, so a rounding reader would miss the 0.01
    // tolerance.
    route[i].speedMps = *route[i].speedMps + 0.123;
  }
  return route;
}

struct CrossCase {
  const char* name;
  const char* layout;  // as `vantrel-cli info` names it
  // Writes the recording (and its log) into `dir`; returns the recording.
  std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
  // Reads the reference from the recording.
  std::function<std::vector<RefFix>(const std::filesystem::path& recording)> reference;
  // When true, the CLI's "none" fixes stay in the comparison; when false, they are dropped before
  // pairing.
  bool referenceKeepsInvalid;  // else it leaves out the fixes that are not valid
  // This is checked against the count of "state":"none" objects over all of the CLI's output.
  std::size_t invalid;         // fixes the file has without a fix
};

class CrossCheck : public ::testing::TestWithParam<CrossCase> {};

std::filesystem::path CameraRecording(const std::filesystem::path& dir, recgen::Container c) {
  recgen::RecordingRecipe recipe;
  recipe.container = c;
  // AVI recordings place the payload after the movi list; the others place it at the top level.
  recipe.placement =
      c == recgen::Container::kAvi ? recgen::Placement::kAfterMovi : recgen::Placement::kTopLevel;
  // Southern and eastern hemispheres, a turning route, a climb below sea level.
  const std::vector<recgen::Waypoint> legs = {
      {-33.8612, 151.2099, 45}, {-33.8650, 151.2150, 80}, {-33.8601, 151.2205, 30}};
  recipe.route = recgen::MakeRouteAlong(legs, {2024, 12, 31, 23, 59, 30}, 1, -12);
  // The route is capped at 90 one-second fixes. The MOV and AVI cases expect exactly one of them
  // to be invalid.
  recipe.route.resize(std::min<std::size_t>(recipe.route.size(), 90));
  recgen::MarkInvalid(recipe.route, 4, 1);
  recipe.gsensor = recgen::MakeGSensorSeries(10, 10, 8);
  return WriteRec(dir / (c == recgen::Container::kAvi ? "X0000001.AVI" : "X0000001.MOV"), recipe);
}

}  // namespace

TEST_P(CrossCheck, FixesJsonEqualsTheReference) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const CrossCase& c = GetParam();
  TempDir dir(std::string("cross-") + c.name);
  const auto path = c.make(dir.path());
  int status = -1;
  // The CLI's own layout name must match the case, so a file read by an unexpected layout fails
  // here.
  EXPECT_NE(RunCommand(kCli + " info --json '" + path.string() + "'", &status)
                .find(std::string("\"layout\":\"") + c.layout + "\""),
            std::string::npos);

  const std::vector<OurFix> all = FixesFromCli(path);
  std::vector<OurFix> ours;
  for (const OurFix& f : all)
    if (f.Valid() || c.referenceKeepsInvalid) ours.push_back(f);
  // The invalid count is taken over all fixes, whichever set is compared.
  EXPECT_EQ(static_cast<std::size_t>(
                std::count_if(all.begin(), all.end(), [](const OurFix& f) { return !f.Valid(); })),
            c.invalid);
  const std::vector<RefFix> theirs = c.reference(path);
  // Without this check, an empty reference paired with an empty CLI output would pass with nothing
  // compared.
  ASSERT_FALSE(theirs.empty());
  // Equal counts let the two lists be paired by index.
  ASSERT_EQ(ours.size(), theirs.size());
  // A failed `ASSERT` inside the lambda leaves only the lambda, so the remaining keys of the same
  // fix are still checked.
  const auto near = [](const OurFix& o, const char* key, double want, double tolerance) {
    const std::optional<double> v = o.Number(key);
    ASSERT_TRUE(v.has_value()) << key << " missing in " << o.object;
    EXPECT_NEAR(*v, want, tolerance) << key;
  };
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    const OurFix& o = ours[i];
    const RefFix& t = theirs[i];
    // 1e-7 degrees is about a centimetre of latitude.
    near(o, "latitude", t.latitude, 1e-7);
    near(o, "longitude", t.longitude, 1e-7);
    if (t.altitudeM) near(o, "altitudeM", *t.altitudeM, 0.1);
    if (t.speedMps) near(o, "speedMps", *t.speedMps, 0.01);
    if (t.headingDeg) near(o, "headingDeg", *t.headingDeg, 0.1);
    // The reference's times are whole milliseconds, so a 1 ms tolerance allows only rounding.
    if (t.timeMs) near(o, "timeMs", static_cast<double>(*t.timeMs), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CrossCheck,
    ::testing::Values(
        CrossCase{"mov", "zel-payload",
                  [](const auto& dir) { return CameraRecording(dir, recgen::Container::kMov); },
                  [](const auto& p) { return ReadWithExifTool(p, kMpsPerKmh); }, true, 1},
        CrossCase{"avi", "zel-payload",
                  [](const auto& dir) { return CameraRecording(dir, recgen::Container::kAvi); },
                  [](const auto& p) { return ReadWithExifTool(p, kMpsPerKmh); }, true, 1},
        CrossCase{"gpmf", "gpmf/gps5",
                  [](const auto& dir) {
                    recgen::GpmfRecipe r;
                    r.fixes = Drive(30, 5);
                    // With five fixes a payload, the case expects all five fixes of that payload
                    // to be invalid.
                    recgen::MarkInvalid(r.fixes, 10, 1);  // a payload without a fix
                    r.fixesPerPayload = 5;
                    return WriteFile(dir / "GOPR0001.MP4", recgen::MakeGpmfMovie(r));
                  },
                  [](const auto& p) { return ReadWithExifTool(p, 1.0); }, true, 5},
        CrossCase{"freegps-classic", "freegps/classic",
                  [](const auto& dir) {
                    auto drive = Drive(40, 1);
                    recgen::MarkInvalid(drive, 2, 1);
                    return WriteFile(
                        dir / "FILE0001.MOV",
                        recgen::MakeNovatekMovie(drive, recgen::NovatekLayout::kClassic));
                  },
                  [](const auto& p) { return ReadWithExifTool(p, kMpsPerKmh); }, false, 1},
        CrossCase{"freegps-newer", "freegps/at-0x10",
                  [](const auto& dir) {
                    auto drive = Drive(40, 1);
                    recgen::MarkInvalid(drive, 2, 1);
                    return WriteFile(
                        dir / "FILE0001.MOV",
                        recgen::MakeNovatekMovie(drive, recgen::NovatekLayout::kNewer));
                  },
                  [](const auto& p) { return ReadWithExifTool(p, kMpsPerKmh); }, false, 1},
        CrossCase{
            "nmea", "nmea",
            [](const auto& dir) {
              recgen::RecordingRecipe r;
              r.payloads = 0;
              std::ofstream(dir / "FILE0001.nmea", std::ios::binary)
                  << recgen::MakeNmeaLog(Drive(40, 2));
              return WriteRec(dir / "FILE0001.MOV", r);
            },
            [](const auto& p) { return ReadNmeaText(ReadText(p.parent_path() / "FILE0001.nmea")); },
            false, 0},
        CrossCase{
            "gpx", "gpx",
            [](const auto& dir) {
              recgen::RecordingRecipe r;
              r.payloads = 0;
              std::ofstream(dir / "FILE0001.gpx", std::ios::binary)
                  << recgen::MakeGpxTrack(Drive(40, 1), true, true);
              return WriteRec(dir / "FILE0001.MOV", r);
            },
            [](const auto& p) { return ReadGpxText(ReadText(p.parent_path() / "FILE0001.gpx")); },
            false, 0}),
    [](const auto& info) {
      // Test names allow only letters, digits and underscores, so "freegps-classic" becomes
      // "freegps_classic".
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// The telemetry people keep beside their videos, each form against an
// oracle fix for fix: subtitle files, subtitle tracks and a day's GPS log
// against their own text (read here by a pattern of the form), a FIT
// file's records against GPSBabel, its gps_metadata against the values the
// protocol's description says the fields hold. Each is read the player's
// way (the parser the name chooses, then the telemetry sources).
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "LayoutTestSupport.h"
#include "ParserTestSupport.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CameraLayouts.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryUtil.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/TrackFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// 2024-12-31 23:59:50 UTC: the drive crosses midnight, and a day's log with it.
constexpr std::int64_t kStartUtc = 1735689590;
constexpr std::size_t kFixes = 34;

// Through Wellington (southern and eastern hemispheres), climbing and turning.
std::vector<TrackFix> Drive() {
  auto route = recgen::InUtc(recgen::MakeRouteAlong(
      {{-41.2865, 174.7762, 40}, {-41.2900, 174.7800, 60}, {-41.2850, 174.7850, 30}},
      {2024, 12, 31, 23, 59, 50}, 1, 35));
  route.resize(kFixes);
  for (std::size_t i = 0; i < route.size(); ++i)
    route[i].altitudeM = 35 + 0.5 * static_cast<double>(i);
  return route;
}

// What the oracle says of one fix.
struct Said {
  double latitude = 0, longitude = 0;
  std::optional<double> altitude, speedMps, heading;
  std::optional<int> satellites;
  std::optional<std::int64_t> timeMs;  // as written: UTC, or the wall clock read as UTC
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<double> Match(const std::string& text, const std::string& pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return std::nullopt;
  return std::stod(m[group]);
}

// A date and time of the text: year .. second, then milliseconds if given.
std::optional<std::int64_t> DateOf(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return std::nullopt;
  std::int64_t ms = UtcFromFields(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]),
                                  std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])) *
                    1000;
  if (m.size() > 7 && m[7].matched) ms += std::stoi(m[7]);
  return ms;
}

// How a subtitle form writes each value: a pattern and its group.
struct SubtitlePatterns {
  std::string latitude, longitude;
  int latGroup = 1, lonGroup = 1;
  std::string altitude, speed, satellites, date;
};

const std::string kNum = "([-0-9.]+)";
const std::string kDashDate = R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d))";

// Each cue (or sample text) as the form writes it, value by value.
std::vector<Said> ReadCues(const std::string& text, const SubtitlePatterns& p) {
  std::vector<Said> out;
  const std::regex cue(R"((?:^|\n)\d+\r?\n\d\d:\d\d:\d\d,\d{3} --> [^\n]*\n)");
  std::vector<std::size_t> starts;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), cue); it != std::sregex_iterator();
       ++it)
    starts.push_back(static_cast<std::size_t>(it->position() + it->length()));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::string body =
        text.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : text.size()) - starts[i]);
    Said s;
    s.latitude = *Match(body, p.latitude, p.latGroup);
    s.longitude = *Match(body, p.longitude, p.lonGroup);
    if (!p.altitude.empty()) s.altitude = Match(body, p.altitude);
    if (!p.speed.empty()) s.speedMps = Match(body, p.speed);
    if (!p.satellites.empty())
      if (const auto n = Match(body, p.satellites)) s.satellites = static_cast<int>(*n);
    s.timeMs = DateOf(body, p.date);
    out.push_back(s);
  }
  return out;
}

SubtitlePatterns PatternsOf(recgen::SubtitleForm form) {
  using F = recgen::SubtitleForm;
  const std::string gpsParen = R"(GPS\()" + kNum + "," + kNum + ",";
  switch (form) {
    case F::kDji:
      return {R"(GPS \()" + kNum + ", " + kNum,
              R"(GPS \()" + kNum + ", " + kNum,
              2,
              1,
              ", H " + kNum + "m",
              R"(H\.S )" + kNum,
              R"(GPS \([^)]*, (\d+)\))",
              kDashDate};
    case F::kDjiHome:
      return {gpsParen,
              gpsParen,
              2,
              1,
              "BAROMETER:" + kNum,
              "",
              R"(GPS\([^)]*,(\d+)\))",
              R"((\d{4})\.(\d\d)\.(\d\d) (\d\d):(\d\d):(\d\d))"};
    case F::kDjiLatLon:
      return {gpsParen, gpsParen, 1, 2, R"(GPS\([^,]*,[^,]*,)" + kNum + "M", "", "", kDashDate};
    case F::kDjiBracket:
      return {
          R"(\[latitude: )" + kNum,  R"(\[longitude: )" + kNum, 1, 1, "abs_alt: " + kNum, "", "",
          kDashDate + R"(\.(\d{3}))"};
    case F::kDjiBracketOld:
      return {R"(\[latitude : )" + kNum,
              R"(\[longtitude : )" + kNum,
              1,
              1,
              R"(\[altitude: )" + kNum,
              "",
              "",
              kDashDate + ",(\\d{3})"};
    case F::kUnknown: break;
  }
  return {};
}

// A day log's "fields" lines.
std::vector<Said> ReadDayLines(const std::string& text) {
  std::vector<Said> out;
  const std::regex line(
      R"((\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d),([0-9.]+),([NS]),([0-9.]+),([EW]),([0-9.]+),([-0-9.]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    Said s;
    s.timeMs = UtcFromFields(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                             std::stoi(m[5]), std::stoi(m[6])) *
               1000;
    s.latitude = std::stod(m[7]) * (m[8] == "S" ? -1 : 1);
    s.longitude = std::stod(m[9]) * (m[10] == "W" ? -1 : 1);
    s.speedMps = std::stod(m[11]) * 1852.0 / 3600.0;
    s.altitude = std::stod(m[12]);
    out.push_back(s);
  }
  return out;
}

// An NMEA log's RMC sentences (position, speed, course, time) with the GGA
// of the same time (altitude, satellites).
std::vector<Said> ReadNmeaText(const std::string& text) {
  std::vector<Said> out;
  const std::regex rmc(
      R"(\$GPRMC,(\d\d)(\d\d)(\d\d)\.(\d{3}),A,(\d\d)([0-9.]+),([NS]),(\d{3})([0-9.]+),([EW]),([0-9.]+),([0-9.]+),(\d\d)(\d\d)(\d\d))");
  const std::regex gga(R"(\$GPGGA,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,(\d+),[^,]*,([-0-9.]+),M)");
  auto g = std::sregex_iterator(text.begin(), text.end(), gga);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), rmc); it != std::sregex_iterator();
       ++it, ++g) {
    const std::smatch& m = *it;
    Said s;
    s.timeMs = UtcFromFields(2000 + std::stoi(m[15]), std::stoi(m[14]), std::stoi(m[13]),
                             std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])) *
                   1000 +
               std::stoi(m[4]);
    s.latitude = (std::stod(m[5]) + std::stod(m[6]) / 60) * (m[7] == "S" ? -1 : 1);
    s.longitude = (std::stod(m[8]) + std::stod(m[9]) / 60) * (m[10] == "W" ? -1 : 1);
    s.speedMps = std::stod(m[11]) * 1852.0 / 3600.0;
    s.heading = std::stod(m[12]);
    if (g != std::sregex_iterator()) {
      s.satellites = std::stoi((*g)[1]);
      s.altitude = std::stod((*g)[2]);
    }
    out.push_back(s);
  }
  return out;
}

// GPSBabel's reading of a FIT file's records, as GPX 1.0 (degrees to 9
// decimals, elevation, speed, time).
std::vector<Said> ReadWithGpsBabel(const fs::path& fit) {
  const std::string gpx =
      RunCommand("gpsbabel -t -i garmin_fit -f '" + fit.string() + "' -o gpx,gpxver=1.0 -F - 2>&1");
  std::vector<Said> out;
  const std::regex point(R"re(<trkpt lat="([-0-9.]+)" lon="([-0-9.]+)">([\s\S]*?)</trkpt>)re");
  for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), point); it != std::sregex_iterator();
       ++it) {
    const std::string inner = (*it)[3];
    Said s;
    s.latitude = std::stod((*it)[1]);
    s.longitude = std::stod((*it)[2]);
    s.altitude = Match(inner, "<ele>" + kNum + "</ele>");
    s.speedMps = Match(inner, "<speed>" + kNum + "</speed>");
    s.timeMs = DateOf(inner, R"(<time>(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d))");
    out.push_back(s);
  }
  return out;
}

// What the protocol's description says a gps_metadata message holds for a
// fix the generator wrote: semicircles, altitude in fifths of a metre over
// -500 m, speed in mm/s, heading in hundredths of a degree, time to the ms.
std::vector<Said> Quantized(const std::vector<TrackFix>& fixes) {
  std::vector<Said> out;
  const double perSemicircle = 180.0 / 2147483648.0;
  for (const TrackFix& f : fixes) {
    Said s;
    s.latitude =
        static_cast<double>(std::llround(f.position->latitude / perSemicircle)) * perSemicircle;
    s.longitude =
        static_cast<double>(std::llround(f.position->longitude / perSemicircle)) * perSemicircle;
    s.altitude = static_cast<double>(std::llround((*f.altitudeM + 500) * 5)) / 5 - 500;
    s.speedMps = static_cast<double>(std::llround(*f.speedMps * 1000)) / 1000;
    s.heading = static_cast<double>(std::llround(*f.headingDeg * 100)) / 100;
    s.timeMs = f.time.ms;
    out.push_back(s);
  }
  return out;
}

struct Written {
  fs::path recording;  // what the player opens
  fs::path oracle;     // what the oracle reads
};

// A movie of the drive's length that carries nothing of its own, made
// when the drive starts (its creation time, read as the start).
fs::path PlainRecording(const fs::path& path) {
  recgen::MovieParts parts;
  parts.durationMs = kFixes * 1000;
  parts.creationUnix = kStartUtc;
  return WriteFile(path, recgen::MakeMovie(parts));
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// This machine's offset from UTC at the drive's start, in minutes: a day
// log's wall clock is the machine's local time there.
int ZoneMinutes() {
  const std::time_t t = kStartUtc;
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

enum Checks : unsigned { kTime = 1, kAltitude = 2, kSpeed = 4, kHeading = 8, kSatellites = 16 };

struct FormRow {
  const char* name;
  const char* layout;
  const char* variant;
  std::function<Written(const TempDir&, const std::vector<TrackFix>&)> write;
  std::function<std::vector<Said>(const Written&, const std::vector<TrackFix>&)> oracle;
  unsigned checks;
  TrackClock::Kind clock;
  double positionTolerance = 1e-9;
  // Times as the protocol's description gives them, where the oracle reads
  // them otherwise: GPSBabel 1.8.0 adds a compressed timestamp's 5-bit
  // offset to the last full time instead of carrying that time forward to
  // the offset (mod 32 s).
  bool timesByDescription = false;
};

FormRow SrtRow(const char* name, const char* variant, recgen::SubtitleForm form, unsigned checks) {
  return {
      name,
      "srt",
      variant,
      [form](const TempDir& d, const auto& fixes) {
        WriteText(d / "DJI_0001.SRT", recgen::MakeSubtitles(form, fixes, 780));
        return Written{PlainRecording(d / "DJI_0001.MP4"), d / "DJI_0001.SRT"};
      },
      [form](const Written& w, const auto&) { return ReadCues(Slurp(w.oracle), PatternsOf(form)); },
      checks | kTime,
      TrackClock::Kind::kLocal};
}

// The same texts in a subtitle track of the MP4; the oracle reads them as
// a subtitle file holds them.
FormRow TrackRow(const char* name, const char* variant, recgen::SubtitleForm form,
                 unsigned checks) {
  return {
      name,
      "text-track",
      variant,
      [form](const TempDir& d, const auto& fixes) {
        WriteText(d / "oracle.txt", recgen::MakeSubtitles(form, fixes, -300));
        return Written{
            WriteFile(d / "DJI_0002.MP4", recgen::MakeSubtitleTrackMovie(form, fixes, -300)),
            d / "oracle.txt"};
      },
      [form](const Written& w, const auto&) { return ReadCues(Slurp(w.oracle), PatternsOf(form)); },
      checks | kTime,
      TrackClock::Kind::kLocal};
}

// A FIT file beside the recording, its records against GPSBabel.
FormRow FitRow(const char* name, std::function<void(recgen::FitRecipe&)> tune,
               bool timesByDescription = false) {
  return {name,
          "fit",
          "record",
          [tune](const TempDir& d, const auto& fixes) {
            recgen::FitRecipe r;
            r.fixes = fixes;
            tune(r);
            WriteFile(d / "VIRB0001.fit", recgen::MakeFit(r));
            return Written{PlainRecording(d / "VIRB0001.MP4"), d / "VIRB0001.fit"};
          },
          [](const Written& w, const auto&) { return ReadWithGpsBabel(w.oracle); },
          kTime | kAltitude | kSpeed,
          TrackClock::Kind::kUtc,
          1e-8,
          timesByDescription};
}

// Writes each fix into the day log of its own date (the drive crosses midnight).
void WriteDayLogs(const fs::path& folder, const std::vector<TrackFix>& fixes, int zoneMinutes,
                  bool nmea) {
  std::map<std::string, std::vector<TrackFix>> days;
  for (const TrackFix& f : fixes) {
    const std::time_t t =
        static_cast<std::time_t>(f.time.ms / 1000 + (nmea ? 0 : zoneMinutes * 60));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    days[name].push_back(f);
  }
  for (const auto& [day, part] : days)
    WriteText(folder / (day + (nmea ? ".nmea" : ".TXT")),
              nmea ? recgen::MakeNmeaLog(part) : recgen::MakeDailyLog(part, zoneMinutes));
}

std::vector<FormRow> Rows() {
  using F = recgen::SubtitleForm;
  return {
      SrtRow("srt_dji", "dji", F::kDji, kAltitude | kSpeed | kSatellites),
      SrtRow("srt_dji_home", "dji-home", F::kDjiHome, kAltitude | kSatellites),
      SrtRow("srt_dji_latlon", "dji-latlon", F::kDjiLatLon, kAltitude),
      SrtRow("srt_dji_bracket", "dji-bracket", F::kDjiBracket, kAltitude),
      SrtRow("srt_dji_bracket_misspelt", "dji-bracket", F::kDjiBracketOld, kAltitude),
      TrackRow("subtitle_track_dji_home", "dji-home", F::kDjiHome, kAltitude | kSatellites),
      TrackRow("subtitle_track_dji_latlon", "dji-latlon", F::kDjiLatLon, kAltitude),
      TrackRow("subtitle_track_dji_bracket", "dji-bracket", F::kDjiBracket, kAltitude),
      {"daily_log_fields", "daily-log", "fields",
       [](const TempDir& d, const auto& fixes) {
         WriteDayLogs(d.path(), fixes, ZoneMinutes(), false);
         return Written{PlainRecording(d / "20250101_000000_F.MP4"), d.path()};
       },
       [](const Written& w, const auto&) {
         std::string text;  // the day logs in date order
         std::set<fs::path> logs;
         for (const auto& e : fs::directory_iterator(w.oracle))
           if (e.path().extension() == ".TXT") logs.insert(e.path());
         for (const fs::path& log : logs) text += Slurp(log);
         return ReadDayLines(text);
       },
       kTime | kAltitude | kSpeed, TrackClock::Kind::kLocal, 1e-9},
      {"daily_log_nmea", "daily-log", "nmea",
       [](const TempDir& d, const auto& fixes) {
         WriteDayLogs(d.path(), fixes, 0, true);
         return Written{PlainRecording(d / "20250101_000000_F.MP4"), d.path()};
       },
       [](const Written& w, const auto&) {
         std::string text;
         std::set<fs::path> logs;
         for (const auto& e : fs::directory_iterator(w.oracle))
           if (e.path().extension() == ".nmea") logs.insert(e.path());
         for (const fs::path& log : logs) text += Slurp(log);
         return ReadNmeaText(text);
       },
       kTime | kAltitude | kSpeed | kHeading | kSatellites, TrackClock::Kind::kUtc, 1e-9},
      FitRow("fit_record", [](recgen::FitRecipe&) {}),
      FitRow(
          "fit_record_compressed_big_endian",
          [](recgen::FitRecipe& r) {
            r.compressedTimes = true;
            r.bigEndian = true;
          },
          true),
      FitRow("fit_record_short_fields", [](recgen::FitRecipe& r) { r.shortFields = true; }),
      {"fit_gps_metadata", "fit", "gps-metadata",
       [](const TempDir& d, const auto& fixes) {
         recgen::FitRecipe r;
         r.fixes = fixes;
         r.gpsMetadata = true;
         r.recordEvery = 4;  // records at a quarter of the rate, as devices log them
         WriteFile(d / "VIRB0002.FIT", recgen::MakeFit(r));
         return Written{PlainRecording(d / "VIRB0002.MP4"), d / "VIRB0002.FIT"};
       },
       [](const Written&, const auto& fixes) { return Quantized(fixes); },
       kTime | kAltitude | kSpeed | kHeading, TrackClock::Kind::kUtc, 1e-12},
  };
}

unsigned long long ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return 0;
}

class TrackForms : public ::testing::TestWithParam<FormRow> {};

TEST_P(TrackForms, FixesMatchTheirOracle) {
  const FormRow& row = GetParam();
  if (std::string(row.layout) == "fit" && std::string(row.variant) == "record") {
    int status = -1;
    RunCommand("gpsbabel -V >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "gpsbabel is not installed";
  }
  TempDir dir(std::string("forms-") + row.name);
  const std::vector<TrackFix> drive = Drive();
  const Written files = row.write(dir, drive);
  ParseOutcome parsed = ParseFile(files.recording);
  ASSERT_EQ(parsed.result, 0);
  // The start as the catalogue's scan fills it in: a source's, else the container's.
  if (parsed.info.startTime == 0)
    parsed.info.startTime = ProbeSourceStart(files.recording, parsed.info).startTime;
  if (parsed.info.startTime == 0) parsed.info.startTime = parsed.info.containerStartTime;
  const Track ours = ReadTelemetry(files.recording, parsed.info);
  ASSERT_TRUE(ours.Ok()) << ours.error;
  EXPECT_EQ(ours.layout, row.layout);
  EXPECT_EQ(ours.variant, row.variant);
  const CameraLayout* listed = FindCameraLayout(ours.layout);
  ASSERT_NE(listed, nullptr);
  EXPECT_NE(std::string(listed->variants).find(ours.variant), std::string::npos);

  const std::vector<Said> theirs = row.oracle(files, drive);
  ASSERT_EQ(ours.fixes.size(), theirs.size());
  ASSERT_EQ(ours.fixes.size(), kFixes);
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    SCOPED_TRACE(i);
    const TrackFix& f = ours.fixes[i];
    const Said& t = theirs[i];
    ASSERT_TRUE(f.Valid());
    EXPECT_NEAR(f.position->latitude, t.latitude, row.positionTolerance);
    EXPECT_NEAR(f.position->longitude, t.longitude, row.positionTolerance);
    // Each fix a second after the one before, from the recording's start.
    EXPECT_NEAR(f.offsetMs, 1000.0 * static_cast<double>(i), 1.0);
    if (row.checks & kTime) {
      ASSERT_TRUE(t.timeMs.has_value());
      EXPECT_EQ(f.time.kind, row.clock);
      EXPECT_EQ(f.time.ms, row.timesByDescription ? drive[i].time.ms : *t.timeMs);
    }
    if (row.checks & kAltitude) {
      ASSERT_TRUE(f.altitudeM && t.altitude);
      EXPECT_NEAR(*f.altitudeM, *t.altitude, 1e-6);
    }
    if (row.checks & kSpeed) {
      ASSERT_TRUE(f.speedMps && t.speedMps);
      EXPECT_NEAR(*f.speedMps, *t.speedMps, 1e-6);
    }
    if (row.checks & kHeading) {
      ASSERT_TRUE(f.headingDeg && t.heading);
      EXPECT_NEAR(*f.headingDeg, *t.heading, 1e-6);
    }
    if (row.checks & kSatellites) {
      EXPECT_EQ(f.satellites, t.satellites);
    }
  }
  // No other source claims the recording; its scan, the parse and the
  // sources asked for a start over the same open file, reads a few times.
  std::set<std::string> claimedBy;
  for (const TelemetrySource& source : TelemetrySources()) {
    FileHandle file(files.recording);
    ByteReader reader(file);
    if (source.probe(reader, files.recording, parsed.info)) claimedBy.insert(source.name);
  }
  EXPECT_EQ(claimedBy, std::set<std::string>{row.layout});
  const unsigned long long before = ReadCalls();
  const FileHandle file(files.recording);
  const ParseResult scan = CreateParser(ChooseParser(files.recording))->ParseFile(file);
  if (scan.Ok()) ProbeSourceStart(file, files.recording, scan.info);
  EXPECT_LE(ReadCalls() - before, 8u);
}

INSTANTIATE_TEST_SUITE_P(Forms, TrackForms, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Driving events found in generated recordings with planted events, read
// through the parsers and the one telemetry read path, and listed by
// vantrel-cli events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/DrivingEvents.h"
#include "catalog/MediaCatalog.h"
#include "export/SpanTelemetry.h"
#include "telemetry/CameraRecords.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ParserTestSupport.h"
#include "telemetry/ReadTelemetry.h"
#include "tools/recgen/PlantedEvents.h"

using namespace testing_support;
using recgen::PlantedEvent;

namespace {

// Path of the command-line tool under the build folder, run through the shell by the CLI tests.
const std::string kCli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli";

struct Expected {
  DrivingEventKind kind;
  double seconds;
};

// One recording to check. Setting `gps` false strips the GPS payload. `expected` lists events in
// the order detection returns them.
struct Case {
  const char* name;
  recgen::Container container;
  recgen::PlantedSensor sensor;
  bool gps;
  std::vector<Expected> expected;
};

// A one-minute recording at 50 km/h whose speeds follow the planted events.
recgen::RecordingRecipe Recording(const Case& c) {
  recgen::RecordingRecipe recipe;
  recipe.container = c.container;
  recipe.route = TestRoute(60);
  // The route's speeds are shaped after the planted events, so the speeds before and after an
  // event give it its kind.
  recgen::ApplyEventSpeeds(recipe.route, 1, c.sensor.events);
  // Clearing the GPS bit leaves a recording with only the G-sensor series.
  if (!c.gps) recipe.payloads &= ~recgen::kPayloadGps;
  const auto g = recgen::MakePlantedSeries(c.sensor);
  // The same planted series is given twice: through StoredSamples at the recipe's sensorRange, and
  // unchanged as gsensorWide.
  recipe.gsensor = recgen::StoredSamples(g, recipe.sensorRange);
  recipe.gsensorWide = g;
  recipe.width = 320;
  recipe.height = 240;
  return recipe;
}

std::vector<DrivingEvent> EventsOf(const std::filesystem::path& path) {
  // Parsing goes ChooseParser, then CreateParser, then ParseFile. The parsed info then feeds
  // ReadTelemetry, the same read path the player uses.
  const ParseResult parsed = CreateParser(ChooseParser(path))->ParseFile(path);
  // These are EXPECTs, so detection still runs on a failed read and the caller's count assertion
  // reports it.
  EXPECT_TRUE(parsed.Ok()) << path << ": " << parsed.error;
  const Track track = ReadTelemetry(path, parsed.info);
  EXPECT_TRUE(track.Ok()) << track.error;
  return DetectDrivingEvents(track);
}

// Defaults give a noiseless sensor mounted level.
recgen::PlantedSensor Sensor(std::vector<PlantedEvent> events, double noiseG = 0,
                             double pitchDeg = 0, double rollDeg = 0) {
  recgen::PlantedSensor s;
  s.events = std::move(events);
  s.noiseG = noiseG;
  s.pitchDeg = pitchDeg;
  s.rollDeg = rollDeg;
  return s;
}

PlantedEvent At(PlantedEvent::Kind kind, double seconds, double g = 0.5, double duration = 2) {
  // The aggregate order is kind, start, duration, g, while the arguments take g before duration.
  // For example, At(accel, 20, 0.4, 3) is 0.4 G for 3 s from 20 s, and its middle of 21.5 s is
  // what the case expects.
  return {kind, seconds, duration, g};
}

// Gives an empty string when the file cannot be opened.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Renders events as kind@ms peak G for failure messages.
std::string Describe(const std::vector<DrivingEvent>& events) {
  std::string s;
  for (const auto& e : events)
    s += std::string(DrivingEventKindName(e.kind)) + "@" + std::to_string(e.timeMs) + "ms " +
         std::to_string(e.peakG) + "G; ";
  return s;
}

}  // namespace

// Each planted event is found once, within 1.5 s of its middle, with the
// kind the GPS speed gives it; nothing else is found.
TEST(DrivingEvents, FindsThePlantedEventsAndNothingElse) {
  using K = DrivingEventKind;
  using C = recgen::Container;
  const auto brake = PlantedEvent::kBrake, accel = PlantedEvent::kAccelerate,
             left = PlantedEvent::kTurnLeft, right = PlantedEvent::kTurnRight,
             impact = PlantedEvent::kImpact;
  // Cases worth noting: "no GPS" turns the braking into kHarsh while the impact keeps its kind.
  // The two touching brakings (10–12 s and 12–14 s) are expected as one event at 13 s, the middle
  // of the stronger 0.7 G one. The 0.25 G braking, the 0.4 s turn and the 0.8 G, 0.1 s knock are
  // all expected to give nothing.
  const std::vector<Case> cases = {
      {"calm minute", C::kMov, Sensor({}), true, {}},
      {"calm minute, noisy sensor", C::kAvi, Sensor({}, 0.25), true, {}},
      {"braking", C::kAvi, Sensor({At(brake, 10)}), true, {{K::kBraking, 11}}},
      {"acceleration", C::kMov, Sensor({At(accel, 20, 0.4, 3)}), true, {{K::kAcceleration, 21.5}}},
      {"cornering both ways",
       C::kThreeGp,
       Sensor({At(left, 15), At(right, 40, 0.6)}),
       true,
       {{K::kCornering, 16}, {K::kCornering, 41}}},
      {"impact", C::kMov, Sensor({At(impact, 30, 2.5, 0.2)}), true, {{K::kImpact, 30}}},
      {"tilted mounting",
       C::kMov,
       Sensor({At(brake, 12), At(left, 35)}, 0, 35, -12),
       true,
       {{K::kBraking, 13}, {K::kCornering, 36}}},
      {"noisy sensor",
       C::kAvi,
       Sensor({At(brake, 25), At(impact, 45, 2.0, 0.1)}, 0.25),
       true,
       {{K::kBraking, 26}, {K::kImpact, 45}}},
      {"no GPS",
       C::kMov,
       Sensor({At(brake, 10), At(impact, 40, 3, 0.1)}),
       false,
       {{K::kHarsh, 11}, {K::kImpact, 40}}},
      {"two brakings 2 s apart are one",
       C::kAvi,
       Sensor({At(brake, 10), At(brake, 12, 0.7)}),
       true,
       {{K::kBraking, 13}}},
      {"too weak, too short",
       C::kMov,
       Sensor({At(brake, 10, 0.25), At(left, 30, 0.6, 0.4), At(impact, 50, 0.8, 0.1)}),
       true,
       {}},
      {"wide MP4 samples",
       C::kMp4DataTrack,
       Sensor({At(brake, 10), At(impact, 40, 2.5, 0.2)}),
       true,
       {{K::kBraking, 11}, {K::kImpact, 40}}},
  };
  TempDir dir("events");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file name matches the container because ChooseParser is given the path. Cases sharing a
    // container overwrite the same file in `dir`.
    const auto name = c.container == C::kMp4DataTrack ? "VID_0001F.mp4"
                      : c.container == C::kAvi        ? "FILE0001.AVI"
                      : c.container == C::kThreeGp    ? "FILE0001.3GP"
                                                      : "FILE0001.MOV";
    const auto events = EventsOf(WriteRec(dir / name, Recording(c)));
    // An ASSERT, so the index loop below never reads past `expected`.
    ASSERT_EQ(events.size(), c.expected.size()) << Describe(events);
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].kind, c.expected[i].kind) << Describe(events);
      // timeMs in milliseconds against seconds: a braking planted at 10 s for 2 s is expected at
      // 11 s, accepted from 9.5 to 12.5.
      EXPECT_NEAR(static_cast<double>(events[i].timeMs) / 1000.0, c.expected[i].seconds, 1.5)
          << Describe(events);
      // Speeds before and after are present exactly when the recording has GPS.
      EXPECT_EQ(events[i].speedBeforeMps.has_value(), c.gps);
      EXPECT_EQ(events[i].speedAfterMps.has_value(), c.gps);
    }
  }
}

// The samples of a recording stating `statedRange` as reading gives them
// back, when they were written for a `writtenRange` sensor.
Track ReadBack(const std::vector<MotionSample>& g, int writtenRange, std::uint8_t statedRange,
               bool wide, bool timed) {
  MediaInfo info;
  // The stated range sits at gsensorAttr[1], from which CameraRangeG gives the range used for
  // decoding.
  info.gsensorAttr[1] = statedRange;
  Track t;
  t.accelTimed = timed;
  for (const MotionSample& s : g) {
    // Each sample is encoded at writtenRange and decoded at the stated range, so any mismatch
    // rescales it. A 0.6 G sample at 8 G is 0.6×128/8 = 9.6 counts; read as 2 G that is 9.6×2/128
    // ≈ 0.15 G.
    if (wide)
      t.accel.push_back(DecodeCameraWideSample(EncodeCameraWideSample(s, writtenRange).data(),
                                               CameraRangeG(info), s.offsetMs));
    else
      t.accel.push_back(DecodeCameraSample(EncodeCameraSample(s, writtenRange).data(),
                                           CameraRangeG(info), s.offsetMs));
  }
  return t;
}

// The G scale is the recording's: counts x range / 128, wide samples at 64
// steps per count; samples without timing give no events.
TEST(DrivingEvents, ReadsTheSamplesAtTheRecordingsScale) {
  // One 0.6 G braking at 10 s, the series every row re-reads.
  const auto g = recgen::MakePlantedSeries(Sensor({At(PlantedEvent::kBrake, 10, 0.6)}));
  struct Row {
    const char* name;
    int writtenRange;  // the range the counts were made for
    std::uint8_t statedRange;
    bool wide;
    // Only its sign is used: a positive rate marks the samples as timed.
    double sampleRate;
    std::size_t events;
    double peakG;
  };
  const std::vector<Row> rows = {
      {"8 G counts", 8, 8, false, 0.01, 1, 0.6},
      {"range 0 means 8 G", 8, 0, false, 0.01, 1, 0.6},
      {"2 G counts", 2, 2, false, 0.01, 1, 0.6},
      {"8 G counts read as 2 G are a quarter", 8, 2, false, 0.01, 0, 0},
      {"wide samples", 8, 8, true, 0.01, 1, 0.6},
      {"no timing", 8, 8, false, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto events =
        DetectDrivingEvents(ReadBack(g, r.writtenRange, r.statedRange, r.wide, r.sampleRate > 0));
    ASSERT_EQ(events.size(), r.events) << Describe(events);
    if (r.events) {
      EXPECT_NEAR(events[0].peakG, r.peakG, 0.08);
      // The Track from ReadBack holds no GPS speeds, so the braking can only be reported as harsh.
      EXPECT_EQ(events[0].kind, DrivingEventKind::kHarsh);  // no fixes
    }
  }
}

// A hostile file's sample times (a fuzz run's: one sample 1.8e19 ms in,
// whose peak once rounded to -2^63 ms and overflowed the merge of events)
// give events at times that hold, in order.
TEST(DrivingEvents, HostileSampleTimesDoNotOverflow) {
  Track t;
  for (int k = 0; k < 40; ++k) {
    // 40 samples 100 ms apart, strong during 500–1100 ms and from 3000 ms on, so the last run
    // reaches the end of the regular samples.
    const bool harsh = (k >= 5 && k < 12) || k >= 30;
    t.accel.push_back({100.0 * k, harsh ? 0.6 : 0.0, 0, 1});
  }
  // 1.8e19 ms exceeds the largest 64-bit integer, about 9.22e18.
  t.accel.push_back({1.8e19, 0.9, 0, 1});
  const auto events = DetectDrivingEvents(t);
  ASSERT_FALSE(events.empty());
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Every time must be non-negative and the list non-decreasing.
    EXPECT_GE(events[i].timeMs, 0);
    if (i) {
      EXPECT_LE(events[i - 1].timeMs, events[i].timeMs);
    }
  }
}

TEST(CliEvents, ListsFoldersAndFilesAndGoesOnPastFailures) {
  TempDir dir("events-cli");
  std::filesystem::create_directories(dir / "DCIM");
  Case braking{"", recgen::Container::kMov, Sensor({At(PlantedEvent::kBrake, 10)}), true, {}};
  WriteRec(dir / "DCIM" / "MOV_0001F.MOV", Recording(braking));
  // The left turn without GPS is expected listed as "harsh" further down.
  Case blind{"", recgen::Container::kAvi, Sensor({At(PlantedEvent::kTurnLeft, 30)}), false, {}};
  WriteRec(dir / "DCIM" / "MOV_0002F.AVI", Recording(blind));
  // 100 bytes of 0x55: the failing file, listed on stderr while the others are still listed.
  WriteFile(dir / "DCIM" / "MOV_0003F.MOV", recgen::Bytes(100, 0x55));  // not a recording

  int status = 0;
  const std::string json =
      RunCommand(kCli + " events --json '" + (dir / "DCIM").string() + "' 2>/dev/null", &status);
  // Status 1 because one file failed, even though events were listed.
  EXPECT_EQ(status, 1);
  // Drives in the player's order: the AVI without a clock comes first.
  const std::string first =
      "\n{\"path\":\"" + (dir / "DCIM" / "MOV_0001F.MOV").string() + "\",\"timeMs\":";
  const std::size_t mov = json.find(first);
  ASSERT_NE(mov, std::string::npos) << json;
  // rfind from position 0 tests that the output starts with the array and its first object.
  EXPECT_EQ(json.rfind("[\n{\"path\":", 0), 0u) << json;
  // The timeMs after the MOV's prefix: braking at 10 s for 2 s gives about 11000.
  EXPECT_NEAR(static_cast<double>(std::strtol(json.c_str() + mov + first.size(), nullptr, 10)),
              11000, 500);
  EXPECT_NE(json.find("\"kind\":\"braking\",\"peakG\":0.5"), std::string::npos) << json;
  // Reads the number after `key` at or after `from`, or -1 when the key is absent.
  const auto speed = [&json](const char* key, std::size_t from = 0) {
    const std::size_t at = json.find(key, from);
    return at == std::string::npos ? -1.0
                                   : std::strtod(json.c_str() + at + std::strlen(key), nullptr);
  };
  EXPECT_NEAR(speed("\"speedBeforeKmh\":", mov), 50, 0.005) << json;  // the fixes' whole km/h
  EXPECT_NEAR(speed("\"speedAfterKmh\":", mov), 32, 0.005) << json;
  // The turn at 30 s for 2 s gives a timeMs near 31000, so a leading 3 is checked.
  EXPECT_NE(json.find("MOV_0002F.AVI\",\"timeMs\":3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"kind\":\"harsh\",\"peakG\":0.5"), std::string::npos) << json;
  EXPECT_NE(json.find("\"speedBeforeKmh\":null,\"speedAfterKmh\":null}"), std::string::npos)
      << json;
  // The last four characters close the last object and the array.
  EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");

  const std::string err =
      RunCommand(kCli + " events '" + (dir / "DCIM").string() + "' 2>&1 >/dev/null");
  EXPECT_NE(err.find("MOV_0003F.MOV"), std::string::npos) << err;

  const std::string text =
      RunCommand(kCli + " events '" + (dir / "DCIM" / "MOV_0001F.MOV").string() + "'", &status);
  EXPECT_EQ(status, 0);
  // Offset in the recording and wall time both fall in the ten seconds from 10 s on.
  EXPECT_NE(text.find("\t+00:1"), std::string::npos) << text;
  EXPECT_NE(text.find("\t2024-05-17 08:30:1"), std::string::npos) << text;
  EXPECT_NE(text.find("\tbraking\t0.50 G\t50 -> 32 km/h\n"), std::string::npos) << text;
}

// A drive's GPX and KML carry its events: waypoints before the track
// (GPX 1.1's order), point placemarks with a style per kind after the
// route; both documents well-formed.
TEST(CliEvents, DriveRouteDocumentsCarryTheEvents) {
  TempDir dir("events-route");
  std::filesystem::create_directories(dir / "DCIM");
  Case planted{"",
               recgen::Container::kMov,
               Sensor({At(PlantedEvent::kBrake, 10), At(PlantedEvent::kImpact, 40, 2.5, 0.2)}),
               true,
               {}};
  WriteRec(dir / "DCIM" / "MOV_0001F.MOV", Recording(planted));
  // The whole folder is passed with drive 0, so drive grouping is exercised rather than a single
  // file.
  const std::string args =
      " '" + dir.path().string() + "' --drive 0 --out '" + (dir / "out").string() + "'";
  // Counts occurrences, overlapping ones included, since the search restarts one past each hit.
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  int status = 0;
  std::string path = RunCommand(kCli + " gpx" + args, &status);
  ASSERT_EQ(status, 0) << path;
  // The command prints the written file's path; its trailing newlines are dropped before opening
  // it.
  path.erase(path.find_last_not_of('\n') + 1);
  std::string text = ReadFileText(path);
  EXPECT_EQ(count(text, "<wpt "), 2u) << text;
  EXPECT_EQ(count(text, "<type>event</type>"), 2u);
  EXPECT_LT(text.rfind("</wpt>"), text.find("<trk>"));
  EXPECT_NE(text.find("<name>braking</name>\n    <desc>peak 0.50 G, 50 \u2192 32 km/h</desc>"),
            std::string::npos)
      << text;
  // GPX times are UTC, as the track's: the braking 11 s into the minute
  // the track starts in.
  const std::string minute = text.substr(text.find("<time>", text.find("<trkpt")), 23);
  // Searched only before <trk>, that is among the waypoints.
  EXPECT_NE(text.substr(0, text.find("<trk>")).find(minute + "1"), std::string::npos) << text;
  EXPECT_NE(text.find("<name>impact</name>"), std::string::npos);
  // xmllint's exit status 0 means the document is well-formed.
  RunCommand("xmllint --noout '" + path + "'", &status);
  EXPECT_EQ(status, 0);

  path = RunCommand(kCli + " kml" + args, &status);
  ASSERT_EQ(status, 0) << path;
  path.erase(path.find_last_not_of('\n') + 1);
  text = ReadFileText(path);
  EXPECT_EQ(count(text, "<Point>"), 2u) << text;
  EXPECT_EQ(count(text, "<styleUrl>#event-"), 2u);
  EXPECT_NE(text.find("<Style id=\"event-impact\">"), std::string::npos);
  EXPECT_NE(text.find("<name>braking</name>\n      <description>08:30:1"), std::string::npos)
      << text;
  RunCommand("xmllint --noout '" + path + "'", &status);
  EXPECT_EQ(status, 0);

  // A clip's GPX carries the events inside its span only: the braking at
  // 10 s, not the impact at 40 s.
  MediaCatalog catalog;
  // The folder is given with a trailing slash and the file name apart; one entry is expected.
  ASSERT_EQ(catalog.Load((dir / "DCIM").string() + "/", "MOV_0001F.MOV"), 1);
  const MediaEntry& entry = catalog.Entries()[0];
  ExportPlan plan;
  ExportRecording recording;
  recording.frontPath = entry.FullPath();
  recording.frontFacts = entry.facts;
  // The numbers 5000 and 20000, with lengthMs 15000, make a span from 5 s to 20 s of the
  // recording. It holds the braking at 10 s but not the impact at 40 s.
  plan.pieces.push_back({recording, entry.facts.startTime, 5000, 20000, 0});
  plan.lengthMs = 15000;
  path = (dir / "clip.gpx").string();
  // A positive return is required before the file is read back.
  ASSERT_GT(SpanTelemetry(plan).WriteGpx(path, "clip"), 0);
  text = ReadFileText(path);
  EXPECT_EQ(count(text, "<wpt "), 1u) << text;
  EXPECT_NE(text.find("<name>braking</name>"), std::string::npos);
  EXPECT_LT(text.rfind("</wpt>"), text.find("<trk>"));
}

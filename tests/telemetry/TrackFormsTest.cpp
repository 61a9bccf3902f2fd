// What the cross-check cannot show: which subtitle texts are read and in
// which order their numbers go, FIT files as devices really leave them,
// a day's log shared by the recordings of a scan, a track file chosen for
// a recording, and times no recording can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ParserTestSupport.h"
#include "telemetry/FitReader.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/SpanningLog.h"
#include "telemetry/TextSampleDecoder.h"
#include "telemetry/TrackFile.h"
#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/TrackFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kStartUtc = 1715934600;  // 2024-05-17 08:30:00 UTC

std::vector<TrackFix> Route(int count) {
  recgen::RouteProfile p;
  p.start = {2024, 5, 17, 8, 30, 0};
  p.count = count;
  return recgen::InUtc(recgen::MakeRoute(p));
}

fs::path PlainRecording(const fs::path& path, std::int64_t createdUtc, std::uint32_t ms) {
  recgen::MovieParts parts;
  parts.durationMs = ms;
  parts.creationUnix = createdUtc;
  return WriteFile(path, recgen::MakeMovie(parts));
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SubtitleForms, TheFormDecidesWhichNumberIsTheLatitude) {
  const struct {
    const char* text;
    const char* variant;  // null: not read
    double latitude, longitude;
    std::optional<int> satellites;
    std::optional<double> altitude;
    std::int64_t clockMs;  // 0: none
  } rows[] = {
      {"F/2.8, SS 320, ISO 100, EV 0, GPS (10.5, 50.25, 17), HOME (10.4, 50.2), D 3.1m, H 6.00m, "
       "H.S 2.10m/s",
       "dji", 50.25, 10.5, 17, 6.0, 0},
      {"HOME(10.4,50.2) 2017.08.05 14:11:51\nGPS(10.5,50.25,16) BAROMETER:1.9", "dji-home", 50.25,
       10.5, 16, 1.9, 1501942311000},
      {"2019-03-22 10:56:21\r\nGPS(10.5,50.25,23.5M) ISO:100\r\n", "dji-latlon", 10.5, 50.25,
       std::nullopt, 23.5, 1553252181000},
      {"2021-05-01 12:00:00,123,456\n[latitude: 10.5] [longitude: 50.25] [rel_alt: 1.2 abs_alt: "
       "30.5]",
       "dji-bracket", 10.5, 50.25, std::nullopt, 30.5, 1619870400123},
      {"[latitude : 10.5] [longtitude : 50.25] [altitude: 12.0]", "dji-bracket", 10.5, 50.25,
       std::nullopt, 12.0, 0},
      // Positions in no form any camera is known to write: never guessed.
      {"2019-03-22 10:56:21\nGPS(10.5,50.25)", nullptr, 0, 0, {}, {}, 0},
      {"GPS(10.5,50.25,23.5) BAROMETER:1.9", nullptr, 0, 0, {}, {}, 0},
      {"GPS(10.5, 50.25", nullptr, 0, 0, {}, {}, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    TextSampleData d;
    const bool read = DecodeSubtitleText(r.text, d);
    ASSERT_EQ(read, r.variant != nullptr);
    if (!r.variant) {
      EXPECT_TRUE(SpeaksOfPosition(r.text));
      continue;
    }
    EXPECT_STREQ(d.variant, r.variant);
    ASSERT_EQ(d.fixes.size(), 1u);
    const TrackFix& f = d.fixes[0];
    EXPECT_DOUBLE_EQ(f.position->latitude, r.latitude);
    EXPECT_DOUBLE_EQ(f.position->longitude, r.longitude);
    EXPECT_EQ(f.satellites, r.satellites);
    EXPECT_EQ(f.altitudeM, r.altitude);
    EXPECT_EQ(f.time, r.clockMs ? TrackClock::Local(r.clockMs) : TrackClock{});
  }
}

TEST(SubtitleForms, AFileInAFormNotKnownIsSkippedWithANote) {
  TempDir dir("srt-unknown");
  const auto route = Route(5);
  const fs::path recording = PlainRecording(dir / "DJI_0003.MP4", kStartUtc, 5000);
  const ParseOutcome parsed = ParseFile(recording);
  ASSERT_EQ(parsed.result, 0);
  WriteText(dir / "DJI_0003.SRT", recgen::MakeSubtitles(recgen::SubtitleForm::kUnknown, route));
  Track t = ReadTelemetry(recording, parsed.info);
  EXPECT_TRUE(t.fixes.empty());
  ASSERT_EQ(t.notes.size(), 1u);
  EXPECT_EQ(t.notes[0].kind, TrackNote::Kind::kUnknownSubtitleForm);
  EXPECT_EQ(t.notes[0].file, (dir / "DJI_0003.SRT").string());
  // A film's subtitles speak of no position: nothing to say about them.
  WriteText(dir / "DJI_0003.SRT", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
  t = ReadTelemetry(recording, parsed.info);
  EXPECT_TRUE(t.notes.empty());
}

// FIT files as devices leave them: with developer fields, a record before
// the first fix, cut off by a flat battery, two files in one, a time kept
// since the device started with its UTC beside it.
TEST(FitFiles, ReadAsDevicesLeaveThem) {
  auto route = Route(6);
  route[1].state = FixState::kNone;
  recgen::FitRecipe plain;
  plain.fixes = route;
  recgen::FitRecipe developer = plain;
  developer.developerField = true;
  const recgen::Bytes whole = recgen::MakeFit(plain);
  recgen::Bytes cut(whole.begin(), whole.end() - 20);
  recgen::Bytes chained = whole;
  recgen::Append(chained, recgen::MakeFit(plain));
  recgen::Bytes corrupt = whole;
  corrupt[30] ^= 0x01;
  const struct {
    const char* name;
    recgen::Bytes bytes;
    std::size_t records, valid;
    bool cutOff, checksumOk;
  } rows[] = {
      {"plain", whole, 6, 5, false, true},
      {"developer fields", recgen::MakeFit(developer), 6, 5, false, true},
      {"cut off", cut, 5, 4, true, false},
      {"two files", chained, 12, 10, false, true},
      {"a flipped bit", corrupt, 6, 5, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    FitData data;
    ASSERT_TRUE(DecodeFit(r.bytes, data));
    EXPECT_EQ(data.records.size(), r.records);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(data.records.begin(), data.records.end(),
                                                     [](const TrackFix& f) { return f.Valid(); })),
              r.valid);
    EXPECT_EQ(data.cutOff, r.cutOff);
    EXPECT_EQ(data.checksumOk, r.checksumOk);
    EXPECT_FALSE(data.records[1].position.has_value());  // no fix yet: no position
    EXPECT_EQ(data.records[0].time, TrackClock::Utc(kStartUtc * 1000));
  }
  FitData none;
  EXPECT_FALSE(
      DecodeFit(recgen::Bytes{14, 0x20, 0, 0, 0, 0, 0, 0, 'N', 'O', 'P', 'E', 0, 0}, none));

  // gps_metadata on the device's own clock (seconds since it started), its
  // UTC time beside it: the fix takes the UTC time.
  recgen::Bytes system;
  recgen::PutLe(system, 14, 1);
  system.push_back(0x20);
  recgen::PutLe(system, 2132, 2);
  const std::size_t sizeAt = system.size();
  recgen::PutLe(system, 0, 4);
  recgen::PutCode(system, ".FIT");
  recgen::PutLe(system, 0, 2);
  // A definition of gps_metadata (timestamp, timestamp_ms, utc_timestamp),
  // then a message: 100 s since the device started, 250 ms, UTC poked below.
  const recgen::Bytes body = {0x40, 0,    0,    160, 0, 3, 253, 4,   0x86, 0, 2, 0x84, 6,
                              4,    0x86, 0x00, 100, 0, 0, 0,   250, 0,    0, 0, 0,    0};
  recgen::Append(system, body);
  recgen::PokeLe32(system, sizeAt, static_cast<std::uint32_t>(body.size()));
  recgen::PokeLe32(system, system.size() - 4, static_cast<std::uint32_t>(kStartUtc - 631065600));
  recgen::PutLe(system, recgen::FitCrc(system), 2);
  FitData data;
  ASSERT_TRUE(DecodeFit(system, data));
  ASSERT_EQ(data.gpsMetadata.size(), 1u);
  EXPECT_EQ(data.gpsMetadata[0].time, TrackClock::Utc(kStartUtc * 1000 + 250));
}

// A log spanning many recordings is decoded once while it stays as it is.
TEST(SpanningLogs, ReadOnceForTheRecordingsOfAScan) {
  TempDir dir("shared-log");
  const fs::path log = dir / "20240517.txt";
  WriteText(log, recgen::MakeDailyLog(Route(3)));
  int decoded = 0;
  const SpanningLogDecoder decode = [&decoded](const std::string& text, SpanningLog& out) {
    ++decoded;
    out.fixes.push_back({});
    out.fixes.back().time = TrackClock::Utc(static_cast<std::int64_t>(text.size()));
  };
  const auto first = SharedLog(log, "test", decode);
  for (int recording = 0; recording < 20; ++recording)
    EXPECT_EQ(SharedLog(log, "test", decode), first);
  EXPECT_EQ(decoded, 1);
  WriteText(log, recgen::MakeDailyLog(Route(4)));  // another size: read again
  EXPECT_NE(SharedLog(log, "test", decode), first);
  EXPECT_EQ(decoded, 2);
  EXPECT_EQ(SharedLog(dir / "missing.txt", "test", decode), nullptr);
}

// A bike computer's FIT file (UTC) chosen for a camera's recording whose
// clock runs two hours ahead: with the offset its fixes fall in place.
TEST(TrackFiles, AChosenTrackReplacesThePositionsAtItsOffset) {
  TempDir dir("track-file");
  recgen::FitRecipe fit;
  fit.fixes = Route(120);
  WriteFile(dir / "ride.fit", recgen::MakeFit(fit));
  WriteText(dir / "ride.gpx", recgen::MakeGpxTrack(fit.fixes));
  WriteText(dir / "notes.txt", "nothing of a track here\n");
  // The camera's wall clock at 10:31:00 is 08:31:00 UTC: a minute into the ride.
  const fs::path recording = PlainRecording(dir / "CAM_0001.mp4", kStartUtc + 7200 + 60, 30000);
  const ParseOutcome parsed = ParseFile(recording);
  ASSERT_EQ(parsed.result, 0);
  ASSERT_EQ(parsed.info.startTime, kStartUtc + 7260);
  const struct {
    const char* file;
    double offset;
    std::size_t fixes;
    const char* variant;
    std::optional<TrackNote::Kind> note;
  } rows[] = {
      {"ride.fit", -7200, 30, "fit", std::nullopt},
      {"ride.gpx", -7200, 30, "gpx", std::nullopt},
      {"ride.fit", 0, 0, "", TrackNote::Kind::kTrackFileOutside},
      {"notes.txt", -7200, 0, "", TrackNote::Kind::kTrackFileUnreadable},
      {"missing.fit", -7200, 0, "", TrackNote::Kind::kTrackFileUnreadable},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.file) + " " + std::to_string(r.offset));
    const Track t = ReadTelemetryWithTrackFile(recording, parsed.info, {dir / r.file, r.offset});
    ASSERT_EQ(t.fixes.size(), r.fixes);
    EXPECT_EQ(t.notes.empty(), !r.note);
    if (r.note) {
      EXPECT_EQ(t.notes[0].kind, *r.note);
      continue;
    }
    EXPECT_EQ(t.layout, "track-file");
    EXPECT_EQ(t.variant, r.variant);
    // The ride's 61st fix (08:31:00 UTC) is the recording's first.
    EXPECT_EQ(t.fixes[0].offsetMs, 0);
    EXPECT_EQ(t.fixes[0].time, TrackClock::Utc((kStartUtc + 60) * 1000));
    EXPECT_EQ(t.start, TrackClock::Utc((kStartUtc + 60) * 1000));
  }
}

// Times no recording can hold are refused where the track is made, so
// nothing above overflows on them; a date out of any camera's range drops
// the clock and keeps the fix.
TEST(PlausibleTimes, RefusedWhereTheTrackIsMade) {
  const double kNan = std::nan("");
  const struct {
    double offsetMs;
    std::int64_t clockMs;
    bool kept, clockKept;
  } rows[] = {
      {0, 1715934600000, true, true},
      {60000 + 59000, 1715934600000, true, true},  // within the margin past the end
      {-1, 1715934600000, false, false},
      {kNan, 1715934600000, false, false},
      {1e19, 1715934600000, false, false},
      {-9.223372036854775808e18, 1715934600000, false, false},
      {1000, 473385600000, true, false},   // 1985
      {1000, 5680281600000, true, false},  // 2150
      {1000, INT64_MIN, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.offsetMs) + " " + std::to_string(r.clockMs));
    Track t;
    TrackFix f;
    f.offsetMs = r.offsetMs;
    f.time = TrackClock::Utc(r.clockMs);
    f.position = GeoPosition{1, 2};
    t.fixes = {f};
    t.accel = {{r.offsetMs, 0, 0, 1}};
    KeepPlausibleTimes(t, 60000);
    ASSERT_EQ(t.fixes.size(), r.kept ? 1u : 0u);
    EXPECT_EQ(t.accel.size(), r.kept ? 1u : 0u);
    if (r.kept) {
      EXPECT_EQ(t.fixes[0].time.Known(), r.clockKept);
      EXPECT_TRUE(t.fixes[0].position.has_value());
    }
  }
  EXPECT_EQ(TrackClock::Utc(INT64_MIN + 5).Plus(-10).ms, INT64_MIN);
  EXPECT_EQ(TrackClock::Utc(INT64_MAX - 5).Plus(10).ms, INT64_MAX);
}

}  // namespace

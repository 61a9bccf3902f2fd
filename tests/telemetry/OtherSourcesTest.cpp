// Telemetry of other cameras and loggers: GPMF metadata tracks, Novatek
// "freeGPS " blocks, NMEA and GPX logs beside a recording, read into the
// track model. Files come from the generator; the fix-for-fix check against
// ExifTool and the logs' own text is ExifToolCrossCheckTest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "ParserTestSupport.h"
#include "telemetry/ByteReader.h"
#include "telemetry/GpmfReader.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/NmeaSidecar.h"
#include "telemetry/NovatekReader.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/TelemetryUtil.h"
#include "tools/recgen/OtherCameras.h"

using namespace testing_support;

namespace {

// A drive through Buenos Aires: southern and western hemispheres; its
// times read as UTC.
std::vector<TrackFix> SouthWestDrive(int seconds, int perSecond = 1) {
  const std::vector<recgen::Waypoint> legs = {
      {-34.6037, -58.3816, 40}, {-34.6080, -58.3700, 70}, {-34.6010, -58.3650, 30}};
  auto route =
      recgen::InUtc(recgen::MakeRouteAlong(legs, {2024, 12, 31, 23, 59, 50}, perSecond, 25));
  route.resize(std::min<std::size_t>(route.size(), seconds * perSecond));
  return route;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

Track ReadRecording(const std::filesystem::path& path) {
  const ParseOutcome p = ParseFile(path);
  EXPECT_EQ(p.result, 0) << path;
  return ReadTelemetry(path, p.info);
}

}  // namespace

// ACCL in g (m/s² / 9.80665, nothing clamped: a 12 g knock survives), each
// sample at its time; GPS9 fixes with their own times to the millisecond;
// the recording's start from its first timed fix.
TEST(GpmfSource, AccelerationInGAndGps9) {
  TempDir dir("gpmf");
  recgen::GpmfRecipe recipe;
  recipe.fixes = SouthWestDrive(6, 5);
  const TrackClock first = recipe.fixes.front().time;
  for (std::size_t i = 0; i < recipe.fixes.size(); ++i)
    recipe.fixes[i].time = first.Plus(i * 200 + 130);
  recipe.gps9 = true;
  recipe.accelScale = 100;  // room for a hard knock in 16 bits
  // At rest (1 G up), then braking at 0.5 G, and one 12 G knock.
  for (int i = 0; i < 60; ++i) recipe.accel.push_back({i < 30 ? 0.0 : -4.903325, 0.0, 9.80665});
  recipe.accel[45][0] = -12 * kStandardGravity;
  const auto path = WriteFile(dir / "GOPR0002.MP4", recgen::MakeGpmfMovie(recipe));
  const Track t = ReadRecording(path);
  ASSERT_EQ(t.layout, "gpmf");
  EXPECT_EQ(t.variant, "gps9");
  ASSERT_EQ(t.accel.size(), 60u);
  EXPECT_NEAR(t.accel[0].z, 1.0, 1e-3);
  EXPECT_NEAR(t.accel[59].x, -0.5, 1e-3);
  EXPECT_NEAR(t.accel[45].x, -12.0, 1e-3);
  EXPECT_DOUBLE_EQ(t.accel[10].offsetMs, 1000);  // ten a second over six payloads of 1 s
  ASSERT_EQ(t.fixes.size(), recipe.fixes.size());
  for (std::size_t i = 0; i < t.fixes.size(); ++i) {
    ASSERT_TRUE(t.fixes[i].position);
    EXPECT_NEAR(t.fixes[i].position->latitude, recipe.fixes[i].position->latitude, 1e-7);
    EXPECT_NEAR(t.fixes[i].position->longitude, recipe.fixes[i].position->longitude, 1e-7);
    EXPECT_EQ(t.fixes[i].time, recipe.fixes[i].time);  // GPS9 carries each fix's own time
    EXPECT_EQ(t.fixes[i].state, FixState::k3D);
  }
  EXPECT_EQ(t.start, recipe.fixes.front().time);
  MediaInfo none;
  EXPECT_EQ(ProbeSourceStart(path, none).start, recipe.fixes.front().time);
}

// ---------------------------------------------------------------------------
// Damaged input: what is broken is skipped and counted, the rest is read.

TEST(OtherSources, DamagedPartsAreSkippedAndCounted) {
  recgen::GpmfRecipe recipe;
  recipe.fixes = SouthWestDrive(4, 2);
  recipe.fixesPerPayload = 2;
  recgen::Bytes movie = recgen::MakeGpmfMovie(recipe);
  ByteReader reader(movie);
  GpmfTrack track;
  ASSERT_EQ(FindGpmfTrack(reader, track), ParseStatus::kOk);
  ASSERT_EQ(track.samples.size(), 4u);
  // Payload 1 claims a GPS5 larger than itself; payload 2 lies past the end.
  const std::uint64_t at = track.samples[1].offset;
  for (std::uint64_t i = at; i + 4 < at + track.samples[1].size; ++i)
    if (std::memcmp(&movie[i], "GPS5", 4) == 0) movie[i + 6] = 0x7F;
  track.samples[2].offset = movie.size() - 4;
  ByteReader damaged(movie);
  GpmfData data;
  ASSERT_EQ(ReadGpmfPayloads(damaged, track, 10, false, data), ParseStatus::kOk);
  EXPECT_EQ(data.fixes.size(), 4u);                // payloads 0 and 3
  EXPECT_DOUBLE_EQ(data.fixes[2].offsetMs, 3000);  // payload 3 keeps its place in time
  EXPECT_EQ(data.damaged, 2u);

  const auto drive = SouthWestDrive(3);
  recgen::Bytes nova = recgen::MakeNovatekMovie(drive, recgen::NovatekLayout::kClassic);
  ByteReader novaReader(nova);
  NovatekBlocks blocks;
  ASSERT_EQ(FindNovatekBlocks(novaReader, blocks, 1, 0), ParseStatus::kOk);
  nova[blocks.blocks[1].offset + 0x4C + 3] = 0x7F;   // latitude becomes NaN
  blocks.blocks.push_back({nova.size() - 10, 256});  // runs past the end
  ByteReader novaDamaged(nova);
  Track nd;
  std::size_t skipped = 0;
  ASSERT_EQ(ReadNovatekBlocks(novaDamaged, blocks, 10, false, nd, skipped), ParseStatus::kOk);
  EXPECT_EQ(nd.fixes.size(), 2u);
  EXPECT_EQ(skipped, 2u);
}

// ---------------------------------------------------------------------------
// Sidecars.

struct SidecarCase {
  const char* name;
  const char* extension;
  const char* source;
  std::string (*make)(const std::vector<TrackFix>&);
  bool timed;
  bool speedGiven;  // else from distances (GPX 1.1) or none
};

class Sidecar : public ::testing::TestWithParam<SidecarCase> {};

TEST_P(Sidecar, FixesInTheModelsUnits) {
  const SidecarCase& c = GetParam();
  TempDir dir("sidecar");
  recgen::RecordingRecipe recipe;
  recipe.payloads = 0;
  const auto video = WriteRec(dir / "FILE0001.MOV", recipe);
  const auto drive = SouthWestDrive(20);
  WriteText(dir / (std::string("FILE0001") + c.extension), c.make(drive));

  const Track s = ReadRecording(video);
  ASSERT_EQ(s.layout, c.source);
  ASSERT_EQ(s.fixes.size(), drive.size());
  for (std::size_t i = 0; i < drive.size(); ++i) {
    SCOPED_TRACE(i);
    const TrackFix& f = s.fixes[i];
    ASSERT_TRUE(f.Valid());
    EXPECT_NEAR(f.position->latitude, drive[i].position->latitude, 2e-6);
    EXPECT_NEAR(f.position->longitude, drive[i].position->longitude, 2e-6);
    EXPECT_NEAR(*f.altitudeM, *drive[i].altitudeM, 0.01);
    EXPECT_EQ(f.time, c.timed ? drive[i].time : TrackClock{});
    EXPECT_DOUBLE_EQ(
        f.offsetMs, static_cast<double>(i) * 1000.0);  // a second apart, by their times or in order
    if (c.speedGiven) {
      EXPECT_NEAR(*f.speedMps, *drive[i].speedMps, 0.01);
    }
    // Headings from the file or from the route's bearing alike.
    const double turn = std::fmod(std::fabs(*f.headingDeg - *drive[i].headingDeg), 360.0);
    if (i + 1 < drive.size()) {
      EXPECT_LE(std::min(turn, 360 - turn), 4);
    }
  }
  if (c.timed && !c.speedGiven) {
    EXPECT_NEAR(*s.fixes[5].speedMps, *drive[5].speedMps, 3 / 3.6);
  }
  EXPECT_EQ(s.start, c.timed ? drive.front().time : TrackClock{});
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Sidecar,
    ::testing::Values(
        SidecarCase{"nmea", ".nmea", "nmea", recgen::MakeNmeaLog, true, true},
        SidecarCase{"NMEA", ".NMEA", "nmea", recgen::MakeNmeaLog, true, true},
        SidecarCase{"gps", ".gps", "nmea", recgen::MakeNmeaLog, true, true},
        SidecarCase{"gpx11", ".gpx", "gpx",
                    [](const std::vector<TrackFix>& d) { return recgen::MakeGpxTrack(d); }, true,
                    false},
        SidecarCase{
            "gpx10", ".gpx", "gpx",
            [](const std::vector<TrackFix>& d) { return recgen::MakeGpxTrack(d, true, true); },
            true, true},
        SidecarCase{"untimed", ".gpx", "gpx",
                    [](const std::vector<TrackFix>& d) { return recgen::MakeGpxTrack(d, false); },
                    false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NmeaLog, ChecksumsVoidSentencesAndMerging) {
  using recgen::NmeaSentence;
  const std::string good =
      NmeaSentence("GPRMC,235959.00,A,3436.2220,S,05822.8960,W,10.0,90.0,311224,,,A");
  std::string flipped =
      NmeaSentence("GPRMC,000000.00,A,3436.3000,S,05822.9000,W,10.0,90.0,010125,,,A");
  flipped[flipped.size() - 1] = flipped.back() == '0' ? '1' : '0';
  const std::string text =
      good + "\r\n" +
      NmeaSentence("GNGGA,235959.00,3436.2220,S,05822.8960,W,1,08,0.9,-12.5,M,0.0,M,,") + "\n" +
      flipped + "\n" +                                                        // bad checksum
      "$GPRMC,000001.00,A,3436.3000,S,05822.9000,W,10.0,90.0,010125,,,A\n" +  // no checksum
      NmeaSentence("GPRMC,000002.00,V,,,,,,,010125,,,N") + "\n" +             // void
      NmeaSentence("GPGGA,000003.00,3436.4000,S,05822.9500,W,0,00,,,M,,M,,") + "\n" +  // no fix
      NmeaSentence("GPGGA,000004.00,3436.5000,S,05823.0000,W,1,07,1.0,30.0,M,0.0,M,,") + "\n" +
      "garbage line\n" + NmeaSentence("GPGSV,3,1,12,01,40,083,46") + "\n";
  NmeaData data;
  ParseNmea(text, data);
  ASSERT_EQ(data.fixes.size(), 2u);
  EXPECT_EQ(data.skipped, 4u);
  // RMC and GGA of 23:59:59 make one fix with the GGA's altitude, satellites
  // and dilution.
  EXPECT_NEAR(data.fixes[0].position->latitude, -(34 + 36.222 / 60), 1e-9);
  EXPECT_NEAR(data.fixes[0].position->longitude, -(58 + 22.896 / 60), 1e-9);
  EXPECT_EQ(*data.fixes[0].altitudeM, -12.5);
  EXPECT_NEAR(*data.fixes[0].speedMps, 10 * kMpsPerKnot, 1e-9);
  EXPECT_EQ(*data.fixes[0].satellites, 8);
  EXPECT_EQ(*data.fixes[0].dop, 0.9);
  EXPECT_EQ(data.fixes[0].time, TrackClock::Utc(UtcFromFields(2024, 12, 31, 23, 59, 59) * 1000));
  // A GGA alone after midnight takes the next day, and lies by its time.
  EXPECT_EQ(data.fixes[1].time, TrackClock::Utc(UtcFromFields(2025, 1, 1, 0, 0, 4) * 1000));
  EXPECT_DOUBLE_EQ(data.fixes[1].offsetMs, 5000);
  EXPECT_FALSE(LooksLikeNmea("$GPRMC,no checksum here\n" + flipped));
}

// A lookalike never claims a file, and a recording's own telemetry is never
// replaced by a log beside it.
TEST(OtherSources, StrictMarkersAndOrder) {
  TempDir dir("markers");
  recgen::RecordingRecipe recipe;
  recipe.payloads = 0;
  const auto drive = SouthWestDrive(5);
  struct Case {
    const char* sidecarName;
    std::string sidecar;
    bool ownTelemetry;
    const char* want;  // null: no source
  } cases[] = {
      {"A0000001.nmea", "$GPRMC,120000,A,3436.2220,S,05822.8960,W,1,1,010125,,,A*00\r\n", false,
       nullptr},
      {"A0000002.gpx", "<html><body><gpx></gpx></body></html>", false, nullptr},
      // NMEA text under a logger's own name is read as such a log.
      {"A0000003.txt", recgen::MakeNmeaLog(drive), false, "text-log"},
      {"A0000004.gpx", "<!-- log -->\n" + recgen::MakeGpxTrack(drive), false, "gpx"},
      {"A0000005.nmea", recgen::MakeNmeaLog(drive), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sidecarName);
    std::filesystem::path video = dir / c.sidecarName;
    video.replace_extension(".MOV");
    recipe.payloads = c.ownTelemetry ? unsigned{recgen::kPayloadAll} : 0u;
    recipe.route = TestRoute(3);
    WriteRec(video, recipe);
    WriteText(dir / c.sidecarName, c.sidecar);
    const Track s = ReadRecording(video);
    EXPECT_EQ(TrackSourceName(s), c.want ? c.want : "design");
    if (c.ownTelemetry) {
      EXPECT_EQ(s.fixes.size(), 3u);
    }
  }
  // A `gps ` box that lists no "freeGPS " block is someone else's.
  recgen::Bytes movie = recgen::MakeNovatekMovie(drive, recgen::NovatekLayout::kClassic);
  for (std::size_t i = 0; i + 8 <= movie.size(); ++i)
    if (std::memcmp(&movie[i], "freeGPS ", 8) == 0) movie[i] = 'x';
  const auto path = WriteFile(dir / "B0000001.MOV", movie);
  EXPECT_EQ(TrackSourceName(ReadRecording(path)), "design");
}

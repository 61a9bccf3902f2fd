// vantrel-cli info and fixes over generated recordings.
#include <gtest/gtest.h>

#include <sstream>

#include "telemetry/ParserTestSupport.h"

using namespace testing_support;

namespace {

// The CLI binary is found under VANTREL_BINARY_DIR, which the build must define.
const std::string kCli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search restarts one character after each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The number after "name": in one line of `info --json`; -1 when absent.
long long Field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = json.find(key);
  // Only the first occurrence is read, and stoll parses the leading digits after the colon, so
  // "gpsFixCount":30, gives 30; a non-numeric value makes stoll throw.
  return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size()));
}

}  // namespace

// Layouts other writers make: a data track in fragments (moof/mdat, as a
// re-muxer with frag_keyframe writes), an odd-sized RIFF chunk (and its pad
// byte) before the GPS chunk, and an AVI named in lower case.
TEST(CliInfo, FragmentedMp4OddChunkAviAndLowerCaseAvi) {
  TempDir dir("cli");
  recgen::RecordingRecipe data;
  data.container = recgen::Container::kMp4DataTrack;
  data.route = TestRoute(60);
  data.gsensor = recgen::MakeGSensorSeries(60, 10, 8);
  data.width = 320;
  data.height = 240;
  const auto plain = WriteRec(dir / "VID_0001F.mp4", data);
  const auto fragmented = dir / "VID_0002F.mp4";
  int status = -1;
  // With -c copy the streams are not re-encoded; frag_keyframe+empty_moov moves the samples out of
  // moov into moof/mdat fragments.
  RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + plain.string() +
                 "' -map 0 -c copy -movflags frag_keyframe+empty_moov '" + fragmented.string() +
                 "'",
             &status);
  ASSERT_EQ(status, 0);

  recgen::RecordingRecipe avi;
  avi.container = recgen::Container::kAvi;
  avi.route = TestRoute(30);
  avi.gsensor = recgen::MakeGSensorSeries(30, 10, 8);
  avi.aviOddGSensorFirst = true;
  recgen::RecordingLayout layout;
  const auto odd = WriteRec(dir / "FILE0001.AVI", avi, &layout);
  // An odd size forces the pad byte after the g-sensor chunk, and the GPS chunk must come after it
  // for the pad to be crossed.
  ASSERT_EQ(layout.gsensorSize % 2, 1u);
  ASSERT_GT(layout.gpsOffset, layout.gsensorOffset);
  // Cleared so the lower-case file has the usual chunk order and differs only in its extension
  // case.
  avi.aviOddGSensorFirst = false;
  const auto lower = WriteRec(dir / "FILE0002.avi", avi);

  const struct {
    std::filesystem::path file;
    const char* parser;
    long long fixes;
  } cases[] = {{fragmented, "mp4", 60}, {odd, "avi", 30}, {lower, "avi", 30}};
  for (const auto& c : cases) {
    const std::string json = RunCommand(kCli + " info --json '" + c.file.string() + "'", &status);
    SCOPED_TRACE(json);
    EXPECT_EQ(status, 0);
    EXPECT_NE(json.find(std::string("\"parser\":\"") + c.parser + "\",\"result\":0"),
              std::string::npos);
    // All three cases expect about 60 s even though the AVIs carry 30 fixes, so the expected
    // length does not follow the fix count.
    EXPECT_NEAR(static_cast<double>(Field(json, "durationMs")), 60000, 1000);
    EXPECT_EQ(Field(json, "gpsFixCount"), c.fixes);
    EXPECT_NE(json.find("\"startTimeLocal\":\"2024-05-17T08:30:00\""), std::string::npos);
  }
}

TEST(CliInfo, ReportsEveryFileAndGoesOnPastFailures) {
  TempDir dir("cli");
  recgen::RecordingRecipe avi;
  avi.container = recgen::Container::kAvi;
  avi.route = TestRoute(30);
  avi.gsensor = recgen::MakeGSensorSeries(30, 10, 8);
  recgen::RecordingLayout layout;
  const auto a = WriteRec(dir / "FILE0001.AVI", avi, &layout);
  const auto junk = WriteFile(dir / "JUNK0001.MOV", recgen::Bytes(64, 0x20));
  const auto missing = dir / "NOPE0001.MOV";

  // A file that is no recording has its record; a missing one only its
  // message on stderr.
  int status = 0;
  // stderr is discarded here; the missing file's message is checked separately below.
  const std::string json = RunCommand(kCli + " info --json '" + a.string() + "' '" + junk.string() +
                                          "' '" + missing.string() + "' 2>/dev/null",
                                      &status);
  // Status 1 when any input fails, yet the other files are still reported.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(json.front(), '[');
  EXPECT_EQ(Count(json, "\"path\":"), 2u);
  EXPECT_EQ(json.find("NOPE0001"), std::string::npos);
  // The AVI record's gpsOffset must equal the offset the generator wrote.
  EXPECT_NE(json.find("\"parser\":\"avi\",\"result\":0,\"gpsOffset\":" +
                      std::to_string(layout.gpsOffset)),
            std::string::npos)
      << json;
  // The 64 bytes of spaces fall through to the "box" parser, which reports -1.
  EXPECT_NE(json.find("\"parser\":\"box\",\"result\":-1"), std::string::npos);
  EXPECT_NE(json.find("\"startTimeLocal\":\"2024-05-17T08:30:00\""), std::string::npos);
  EXPECT_NE(json.find("\"gpsAttr\":[1,0,0,0]"), std::string::npos);
  EXPECT_NE(json.find("\"gpsFixCount\":30,"), std::string::npos);
  EXPECT_NE(json.find("\"length\":60,"), std::string::npos);

  // The redirect order sends stderr into the capture before stdout goes to /dev/null, so only the
  // error text is returned.
  const std::string err =
      RunCommand(kCli + " info '" + missing.string() + "' 2>&1 >/dev/null", &status);
  EXPECT_NE(err.find("NOPE0001.MOV"), std::string::npos);

  const std::string text = RunCommand(kCli + " info '" + a.string() + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("durationMs: 60000\n"), std::string::npos) << text;
}

TEST(CliFixes, WritesTheSeriesAsCsv) {
  TempDir dir("cli");
  recgen::RecordingRecipe mov;
  mov.route = TestRoute(12);
  // Clears the valid flag on some fixes; row 3 is checked below to be among them.
  recgen::MarkInvalid(mov.route, 3, 2);
  const auto path = WriteRec(dir / "FILE0001.MOV", mov);
  int status = -1;
  const std::string csv = RunCommand(kCli + " fixes '" + path.string() + "'", &status);
  ASSERT_EQ(status, 0);
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "index,valid,latitude,longitude,altitude,speed_kmh,heading_deg,datetime");
  std::getline(lines, line);
  // Full precision: degrees to 7 decimals, metres to 0.1, km/h to 0.01,
  // degrees to 0.1, the time to the millisecond (the camera's clock, no offset).
  EXPECT_EQ(line, "0,1,22.5430000,114.0579000,20.0,50.00,90.0,2024-05-17 08:30:00.000");
  // Three more reads move from row 0 to row 3.
  for (int i = 1; i <= 3; ++i) std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 4), "3,0,");
  // One header line plus one row for each of the 12 fixes, invalid ones included.
  EXPECT_EQ(Count(csv, "\n"), 13u);

  RunCommand(kCli + " fixes '" + (dir / "NOPE.MOV").string() + "' 2>/dev/null", &status);
  EXPECT_NE(status, 0);
}

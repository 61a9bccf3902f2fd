// vantrel-cli repair and the scan's word on cut-off recordings, on a folder
// as a camera leaves it after a power loss.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "repair/RecordingRepair.h"
#include "telemetry/ParserTestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kCli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli";

recgen::Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return recgen::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Recording(const fs::path& path, int minute) {
  recgen::RecordingRecipe r;
  r.container = recgen::Container::kMov;
  r.realVideo = true;
  r.width = 160;
  r.height = 120;
  r.durationMs = 2000;
  r.route = TestRoute(2);
  // The route's wall clock moved into minute `minute` of its hour.
  for (TrackFix& f : r.route) f.time.ms += (minute - (f.time.ms / 60000) % 60) * 60000;
  return WriteRec(path, r);
}

std::string Cli(const std::string& args, int* status) {
  return RunCommand(kCli + " " + args + " 2>&1", status);
}

}  // namespace

TEST(RepairCommand, RepairsAfterTheCamerasEarlierRecordingAndSaysWhyNot) {
  TempDir dir("repair-cli");
  Recording(dir / "MOV_0001F.MOV", 30);
  Recording(dir / "MOV_0000R.MOV", 29);  // the other camera: never the template
  const recgen::Bytes whole = ReadAll(Recording(dir / "whole.mov", 31));
  recgen::Bytes cut(whole.begin(),
                    whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 5));
  const fs::path damaged = WriteFile(dir / "MOV_0002F.MOV", cut);
  fs::remove(dir / "whole.mov");
  const std::string q = "'" + dir.path().string() + "/";

  int status = -1;
  EXPECT_NE(Cli("info " + q + "MOV_0002F.MOV'", &status).find("status: cut-off"),
            std::string::npos);
  EXPECT_NE(Cli("scan --json " + q + "'", &status).find(R"("name":"MOV_0002F.MOV")"),
            std::string::npos);
  EXPECT_NE(Cli("scan --json " + q + "'", &status).find(R"("status":"cut-off")"),
            std::string::npos);

  const std::string out = Cli("repair " + q + "MOV_0002F.MOV'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("template: " + dir.path().string() + "/MOV_0001F.MOV"), std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(dir / "MOV_0002F.repaired.MOV"));
  EXPECT_EQ(ReadAll(damaged), cut);  // the original is never changed
  EXPECT_NE(Cli("info " + q + "MOV_0002F.repaired.MOV'", &status).find("status: ok"),
            std::string::npos);

  // Each refusal says why, with exit code 1; a wrong call is a usage error.
  struct Refusal {
    std::string args;
    int code;
    const char* says;
  };
  const Refusal refusals[] = {
      {"repair " + q + "MOV_0002F.MOV'", 1, "already exists"},
      {"repair " + q + "MOV_0001F.MOV'", 1, "complete"},
      {"repair " + q + "MOV_0002F.MOV' --template " + q + "MOV_0000R.MOV' --out " + q + "x.MOV'", 0,
       "repaired"},
      {"repair " + q + "MOV_0002F.MOV' --out " + q + "'", 1,
       "already exists"},  // a folder: the name in it
      {"repair " + q + "missing.MOV'", 1, "No such file"},
      {"repair", 2, "usage"},
      {"repair " + q + "MOV_0002F.MOV' --template", 2, "usage"},
  };
  for (const Refusal& r : refusals) {
    const std::string said = Cli(r.args, &status);
    EXPECT_EQ(status, r.code) << r.args << "\n" << said;
    EXPECT_NE(said.find(r.says), std::string::npos) << said;
  }

  // Cancelled at once: nothing is left behind.
  std::atomic<bool> cancel{true};
  const RepairResult cancelled = RepairRecording(
      {damaged.string(), (dir / "MOV_0001F.MOV").string(), (dir / "y.MOV").string()}, {}, &cancel);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(fs::exists(dir / "y.MOV"));
  EXPECT_FALSE(fs::exists(dir / ".y.MOV.part"));
}

// Hostile bytes where the media data should be: a reason, never a crash.
TEST(RepairCommand, MediaDataOfNoTrackIsRefusedWithAReason) {
  TempDir dir("repair-junk");
  const fs::path tmpl = Recording(dir / "MOV_0001F.MOV", 30);
  recgen::Bytes junk = recgen::Box("ftyp", {'q', 't', ' ', ' ', 0, 0, 2, 0});
  junk.insert(junk.end(), {0, 0, 0, 0, 'm', 'd', 'a', 't'});
  for (int i = 0; i < 200000; ++i) junk.push_back(static_cast<std::uint8_t>(i * 7919 >> 3));
  WriteFile(dir / "MOV_0002F.MOV", junk);
  const RepairResult r = RepairRecording({(dir / "MOV_0002F.MOV").string(), tmpl.string(), ""});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("no whole picture"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(dir / "MOV_0002F.repaired.MOV"));
}

// vantrel-cli repair and the scan's word on cut-off recordings, on a folder
// as a camera leaves it after a power loss.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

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

fs::path Recording(const fs::path& path, int minute, std::uint16_t width = 160, bool hevc = false,
                   int seconds = 2) {
  recgen::RecordingRecipe r;
  r.container = recgen::Container::kMov;
  r.realVideo = true;
  r.hevc = hevc;
  r.width = width;
  r.height = static_cast<std::uint16_t>(width * 3 / 4);
  r.durationMs = static_cast<std::uint32_t>(seconds * 1000);
  r.route = TestRoute(seconds);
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
      {"repair " + q + "MOV_0002F.MOV' --template " + q + "MOV_0000R.MOV' --out " + q + "x.MOV'", 1,
       "is a recording of the rear camera, this one of the front camera"},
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

// The first 3/5 of `whole` as a recording cut off by a power loss; with
// `damage`, bytes from the middle of it on overwritten.
fs::path CutOff(const fs::path& whole, const fs::path& cut, bool damage = false) {
  recgen::Bytes bytes = ReadAll(whole);
  bytes.resize(bytes.size() * 3 / 5);
  if (damage)
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i) bytes[i] = 0x5A;
  return WriteFile(cut, bytes);
}

// A template that does not fit is refused with the reason, and nothing is
// written; a repair that cannot read all the recording held says how much it
// kept and fails, its copy written.
TEST(RepairCommand, ATemplateThatDoesNotFitIsRefusedWithTheReason) {
  TempDir dir("repair-fit");
  const fs::path damaged = CutOff(Recording(dir / "whole.MOV", 31), dir / "MOV_0002F.MOV");
  const fs::path broken =
      CutOff(Recording(dir / "whole2.MOV", 31, 160, false, 10), dir / "MOV_0003F.MOV",
             /*damage=*/true);
  Recording(dir / "MOV_0001F.MOV", 30);
  const fs::path rear = Recording(dir / "MOV_0002R.MOV", 31);
  fs::create_directories(dir / "other");
  fs::create_directories(dir / "hevc");
  const fs::path larger = Recording(dir / "other" / "MOV_0001F.MOV", 30, 320);
  const fs::path hevc = Recording(dir / "hevc" / "MOV_0001F.MOV", 30, 160, true);
  const struct {
    const char* name;
    fs::path input, tmpl;
    int code;
    const char* says;
    bool written;
  } cases[] = {
      {"another camera", damaged, rear, 1, "rear camera", false},
      {"another codec", damaged, hevc, 1, "does not fit", false},
      {"another picture size", damaged, larger, 1, "do not decode", false},
      {"the camera's own", damaged, dir / "MOV_0001F.MOV", 0, "recoveredBytes", true},
      {"damaged after its first half", broken, dir / "MOV_0001F.MOV", 1, "kept only", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / "out.MOV";
    fs::remove(out);
    int status = -1;
    const std::string said = Cli("repair '" + c.input.string() + "' --template '" +
                                     c.tmpl.string() + "' --out '" + out.string() + "'",
                                 &status);
    EXPECT_EQ(status, c.code) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(fs::exists(out), c.written);
  }
}

// A card as a camera leaves it, front and rear, its MOV and AVI recordings
// cut off: each cut one is listed in its own drive beside its rear (not
// after the recording before it by name, in another drive, nor splitting its
// drive), the repair finds its template among the same camera's recordings
// in the card's other folder, and the repaired copy joins that drive with
// its start, its rear and the rear's fixes for the minute the front lost.
TEST(RepairCommand, ARepairedRecordingJoinsItsDrive) {
  TempDir dir("repair-card");
  recgen::CardRecipe card;
  card.count = 5;
  card.rear = true;
  card.realVideo = true;
  card.width = 160;
  card.height = 120;
  card.secondsPerFile = 10;
  // Drive 0: three AVI; drive 1: a MOV, then a data-track MP4 locked into
  // DCIM/Event.
  card.containers = {recgen::Container::kAvi, recgen::Container::kAvi, recgen::Container::kAvi,
                     recgen::Container::kMov, recgen::Container::kMp4DataTrack};
  card.gapAfterEvery = 3;
  card.lockEvery = 5;
  std::vector<fs::path> files;
  std::string error;
  ASSERT_EQ(recgen::WriteCard(card, dir.path(), &files, &error), 1) << error;
  const auto named = [&](const char* part) {
    for (const fs::path& f : files)
      if (f.filename().string().find(part) != std::string::npos) return f;
    return fs::path();
  };
  const fs::path avi = named("0002F"), mov = named("0004F");
  ASSERT_FALSE(avi.empty() || mov.empty());
  for (const fs::path& f : {avi, mov}) {
    fs::copy_file(f, dir / "whole", fs::copy_options::overwrite_existing);
    fs::permissions(f, fs::perms::owner_write, fs::perm_options::add);
    CutOff(dir / "whole", f);
  }
  fs::remove(dir / "whole");
  const std::string cardArg = "'" + dir.path().string() + "'";
  const std::regex drive(R"("type":"drive".*?"drive":(\d+),"start":"[^"]*T([^".]*))"
                         R"(.*?"recordings":(\d+).*?"fixes":(\d+))");
  // drive: start, recordings, fixes
  const auto drives = [&] {
    int status = -1;
    const std::string json = Cli("drives --json " + cardArg, &status);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), drive);
         it != std::sregex_iterator(); ++it)
      out.push_back((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
    return out;
  };
  const std::vector<std::string> cut = drives();
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].substr(0, 11), "08:30:00 6 ");  // three minutes, front and rear
  EXPECT_EQ(cut[1].substr(0, 11), "08:40:40 4 ");  // the cut-off MOV does not play

  int status = -1;
  for (const fs::path& f : {avi, mov}) {
    const std::string said = Cli("repair '" + f.string() + "'", &status);
    EXPECT_EQ(status, 0) << said;
  }
  const std::vector<std::string> repaired = drives();
  ASSERT_EQ(repaired.size(), 2u);
  EXPECT_EQ(repaired[0].substr(0, 11), "08:30:00 7 ");
  EXPECT_EQ(repaired[1].substr(0, 11), "08:40:30 5 ");
  // The minutes of the repaired copies have their rears' fixes.
  for (std::size_t d = 0; d < 2; ++d)
    EXPECT_GT(std::stoi(repaired[d].substr(11)), std::stoi(cut[d].substr(11))) << repaired[d];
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

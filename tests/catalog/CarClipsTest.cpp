// A car's USB drive as the catalogue lists it: its clip names, its event
// folders and their event.json, and a generated drive with six cameras, a
// saved event, a missing camera-minute and a hard brake in the SEI, opened
// at every level of its tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "catalog/CarEvents.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/EventListing.h"
#include "catalog/MediaCatalog.h"
#include "tools/recgen/TeslaCamWriter.h"

namespace fs = std::filesystem;

namespace {

TEST(CarClips, NamesGiveCameraStartAndOtherCameras) {
  // Each case gives a file name, whether CheckScanName lists it, and the camera CameraOfRecording
  // reads from the word after the time stamp.
  const struct {
    const char* name;
    bool listed;  // the scan takes it
    Camera camera;
  } cases[] = {
      {"2025-06-01_10-00-00-front.mp4", true, Camera::kFront},
      {"2025-06-01_10-00-00-back.mp4", true, Camera::kRear},
      {"2019-05-20_10-30-rear_view.mp4", true, Camera::kRear},  // no seconds, older firmware
      {"2025-06-01_10-00-00-left_repeater.mp4", true, Camera::kLeftRepeater},
      {"2025-06-01_10-00-00-right_repeater.MP4", true, Camera::kRightRepeater},
      {"2025-06-01_10-00-00-left_pillar.mp4", true, Camera::kLeftPillar},
      {"2025-06-01_10-00-00-right_pillar.mp4", true, Camera::kRightPillar},
      {"2025-06-01_10-00-00-fisheye.mp4", true, Camera::kFront},  // a word of no camera of ours
      {"2025-06-01_10-00-00-front.png", false, Camera::kFront},
      {"2025-13-01_10-00-00-front.mp4", true, Camera::kFront},  // listed; its time from inside
  };
  for (const auto& c : cases) {
    // Both flags start true so the test can show CheckScanName clearing gMark for a listed name.
    // Only gMark is asserted on.
    bool gMark = true, readOnly = true;
    EXPECT_EQ(MediaCatalog::CheckScanName("/nowhere/", c.name, gMark, readOnly), c.listed)
        << c.name;
    EXPECT_FALSE(c.listed && gMark) << c.name;
    // Two spellings ("back", "rear_view") give kRear, an upper-case ".MP4" is still listed, and an
    // unknown word gives kFront.
    EXPECT_EQ(CameraOfRecording("/d/TeslaCam/RecentClips/", c.name), c.camera) << c.name;
  }
  // ChannelCandidatesOf keeps the folder and time stamp and swaps in each spelling of the wanted
  // camera, in order. The rear camera has two spellings and the left pillar one, and a stamp
  // without seconds is kept as it is.
  EXPECT_EQ(ChannelCandidatesOf("/d/2025-06-01_10-00-00-front.mp4", Camera::kRear),
            (std::vector<std::string>{"/d/2025-06-01_10-00-00-back.mp4",
                                      "/d/2025-06-01_10-00-00-rear_view.mp4"}));
  EXPECT_EQ(ChannelCandidatesOf("/d/2019-05-20_10-30-back.mp4", Camera::kLeftPillar),
            (std::vector<std::string>{"/d/2019-05-20_10-30-left_pillar.mp4"}));
}

TEST(CarClips, EventFoldersAndTheirEvent) {
  const struct {
    const char* folder;
    const char* event;
    DrivingEventKind kind;
  } folders[] = {
      {"/d/TeslaCam/SavedClips/2025-06-01_10-05-12/", "/d/TeslaCam/SavedClips/2025-06-01_10-05-12/",
       DrivingEventKind::kSaved},
      {"/d/TeslaCam/SentryClips/2025-06-01_22-00-00/sub/",
       "/d/TeslaCam/SentryClips/2025-06-01_22-00-00/", DrivingEventKind::kSentry},
      {"/d/TeslaCam/RecentClips/2025-06-01/", "", DrivingEventKind::kSaved},
      {"/d/TeslaCam/SavedClips/", "", DrivingEventKind::kSaved},
      {"/d/MySavedClips/x/", "", DrivingEventKind::kSaved},
  };
  // CarEventFolderOf climbs to the folder just below SavedClips or SentryClips, so a subfolder
  // resolves to its event folder. RecentClips, the SavedClips folder itself and a look-alike name
  // give an empty path, and the kind is checked only when a path came back.
  for (const auto& f : folders) {
    const CarEventFolder got = CarEventFolderOf(f.folder);
    EXPECT_EQ(got.path, f.event) << f.folder;
    if (!got.Empty()) {
      EXPECT_EQ(got.kind, f.kind) << f.folder;
    }
  }

  // Each case is event.json text, with whether ParseCarEvent reads it, the camera it yields and
  // whether a position is kept. The camera parses from "3" and from 2, while "x" gives none. A 0,0
  // position and latitude 91 are dropped. A missing or unparsable timestamp, an array or cut-off
  // text is not read at all.
  const struct {
    const char* json;
    bool read;
    std::optional<int> camera;
    bool placed;
  } texts[] = {
      {R"({"timestamp":"2025-06-01T10:05:12","city":"Oslo","est_lat":"59.9","est_lon":"10.7",)"
       R"("reason":"user_interaction_honk","camera":"3"})",
       true, 3, true},
      {R"({"timestamp":"2025-06-01T10:05:12.5","est_lat":59.9,"est_lon":10.7,"camera":2})", true, 2,
       true},
      {R"({"timestamp":"2025-06-01T10:05:12","est_lat":"0","est_lon":"0","camera":"x"})", true,
       std::nullopt, false},
      {R"({"timestamp":"2025-06-01T10:05:12","est_lat":"91","est_lon":"10"})", true, std::nullopt,
       false},
      {R"({"timestamp":"yesterday"})", false, std::nullopt, false},
      {R"({"city":"Oslo"})", false, std::nullopt, false},
      {R"([1,2,3])", false, std::nullopt, false},
      {"{\"timestamp\":\"2025-06-01T10:05:12\"", false, std::nullopt, false},
  };
  for (const auto& t : texts) {
    // The event kind comes from the caller's argument, not from the text.
    const auto e = ParseCarEvent(t.json, DrivingEventKind::kSentry);
    ASSERT_EQ(e.has_value(), t.read) << t.json;
    if (!e) continue;
    // 2025-06-01T10:05:12 read as UTC is 1748736000 + 36312 seconds, or 1748772312000 ms. The case
    // with ".5" expects the same value.
    EXPECT_EQ(e->wallMs, 1748772312000) << t.json;
    EXPECT_EQ(e->event.kind, DrivingEventKind::kSentry);
    EXPECT_EQ(e->event.camera, t.camera) << t.json;
    EXPECT_EQ(e->event.position.has_value(), t.placed) << t.json;
  }
}

// The generated drive: three minutes of six cameras, the left pillar's
// second minute missing, the last two minutes saved with the event.
class CarDrive : public ::testing::Test {
 protected:
  // Builds the drive once for the whole suite. mkdtemp replaces XXXXXX to give a folder of its
  // own, and s_root stays on the heap until TearDownTestSuite has removed the tree. The recipe
  // writes three six-second clips at 12 fps, which these tests call minutes, into date folders.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vantrel-car-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    s_root = new fs::path(pattern);
    recgen::TeslaCamRecipe recipe;
    recipe.minutes = 3;
    recipe.clipSeconds = 6;
    recipe.fps = 12;
    recipe.dateFolders = true;
    std::string error;
    ASSERT_TRUE(recgen::WriteTeslaCam(recipe, *s_root, &s_written, &error)) << error;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // This overload reports failure through ec instead of throwing while the suite is torn down.
    fs::remove_all(*s_root, ec);
    delete s_root;
  }
  static fs::path* s_root;
  static recgen::TeslaCamWritten s_written;
};
fs::path* CarDrive::s_root = nullptr;
recgen::TeslaCamWritten CarDrive::s_written;

TEST_F(CarDrive, EveryLevelOfTheTreeListsItsDrivesWithSixCameras) {
  // Holds the five cameras other than the front, which leads each minute; CompanionChannels must
  // list them in this order.
  const std::vector<Camera> six = {Camera::kRear, Camera::kLeftRepeater, Camera::kRightRepeater,
                                   Camera::kLeftPillar, Camera::kRightPillar};
  const fs::path cam = *s_root / "TeslaCam";
  const struct {
    fs::path open;
    // 17 is three minutes of six cameras less the missing left pillar. 11 is the two saved minutes
    // of six, less that same left pillar in the saved copy of the second minute.
    std::vector<int> members;  // per drive: recordings of every camera
  } levels[] = {
      {*s_root, {17, 11}},           {cam, {17, 11}},
      {cam / "RecentClips", {17}},   {cam / "RecentClips" / "2025-06-01", {17}},
      {s_written.eventFolder, {11}},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(level.open.string());
    MediaCatalog catalog;
    // Load returns 1 on success. An empty second argument takes the whole folder rather than a
    // single file name.
    ASSERT_EQ(catalog.Load(level.open.string(), ""), 1);
    ASSERT_EQ(catalog.Groups().size(), level.members.size());
    for (std::size_t d = 0; d < level.members.size(); ++d) {
      EXPECT_EQ(catalog.Groups()[d].memberCount, level.members[d]);
      EXPECT_EQ(catalog.CompanionChannels(static_cast<int>(d)), six);
    }
    // The minute without its left pillar has its other five cameras.
    const std::vector<int> minutes = catalog.DriveRecordings(0);
    for (int lead : minutes) {
      const bool second = catalog.Entries()[lead].name.find("10-00-06") != std::string::npos;
      EXPECT_EQ(catalog.ChannelOf(lead, Camera::kLeftPillar) < 0, second);
      EXPECT_GE(catalog.ChannelOf(lead, Camera::kRightPillar), 0);
    }
  }
}

// The lists count the saved event on the saved folder's recording that
// holds it, and nowhere else, reading no video.
TEST_F(CarDrive, TheSavedEventIsCountedOnItsRecordingOnly) {
  MediaCatalog catalog;
  ASSERT_EQ(catalog.Load((*s_root / "TeslaCam").string(), ""), 1);
  DriveTelemetry telemetry(catalog);
  std::vector<std::string> holders;
  // Exactly one entry may answer CarEventOf, the saved folder's front clip at 10-00-12. Reads()
  // staying 0 shows the answer came without opening any video.
  for (int i = 0; i < catalog.EntryCount(); ++i)
    if (telemetry.CarEventOf(i)) holders.push_back(catalog.Entries()[i].FullPath());
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_NE(holders[0].find("SavedClips"), std::string::npos);
  EXPECT_NE(holders[0].find("10-00-12-front"), std::string::npos);
  EXPECT_EQ(telemetry.Reads(), 0);
  // Indices below 0 or at EntryCount give no event.
  EXPECT_FALSE(telemetry.CarEventOf(-1));
  EXPECT_FALSE(telemetry.CarEventOf(catalog.EntryCount()));
}

TEST_F(CarDrive, TheSavedEventAndTheHardBrakeAreListed) {
  // ListEvents gathers both the saved event from its event.json and the braking events found in
  // the clips.
  const std::vector<ListedEvent> events = ListEvents((*s_root / "TeslaCam").string());
  const auto saved = std::find_if(events.begin(), events.end(), [](const ListedEvent& e) {
    return e.event.kind == DrivingEventKind::kSaved;
  });
  ASSERT_NE(saved, events.end());
  EXPECT_EQ(saved->event.reason, "user_interaction_honk");
  EXPECT_EQ(saved->event.city, "Palo Alto");
  EXPECT_EQ(saved->event.camera, 0);
  ASSERT_TRUE(saved->event.position);
  EXPECT_NEAR(saved->event.position->latitude, 37.4276, 0.001);
  // 0.75 into the last six-second clip.
  EXPECT_NE(saved->path.find("10-00-12-front.mp4"), std::string::npos) << saved->path;
  // timeMs is measured from the start of the clip that holds the event.
  EXPECT_EQ(saved->event.timeMs, 4000);
  // The brake at 8 s: in RecentClips' drive and in the saved copy of that minute.
  const auto brakes = std::count_if(events.begin(), events.end(), [](const ListedEvent& e) {
    return e.event.kind == DrivingEventKind::kBraking &&
           e.path.find("10-00-06-front") != std::string::npos;
  });
  // Two, because the braking clip exists both in RecentClips and in the saved copy.
  EXPECT_EQ(brakes, 2);
  // The command line lists them so, with the reason in words.
  const std::string cli = std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli events --jsonl '" +
                          (*s_root / "TeslaCam").string() + "'";
  FILE* pipe = ::popen(cli.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  // Reads the whole output until end of file; pclose returns the wait status, which is 0 only when
  // the tool exits with 0.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0);
  // The JSON line must give the reason code and its reasonText, then city, camera and kind, in
  // this key order.
  EXPECT_NE(out.find(R"("reason":"user_interaction_honk","reasonText":"The driver honked",)"
                     R"("city":"Palo Alto","camera":0,"kind":"saved")"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"("kind":"braking")"), std::string::npos) << out;
}

}  // namespace

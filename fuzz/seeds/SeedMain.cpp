// vantrel-fuzz-seeds OUTDIR: writes a starting corpus per fuzz target
// (OUTDIR/box, avi, mp4, ini, scan_name, repair, and for the camera
// layouts blackvue, text_track, camm, insta360, text_logs, parrot, gpmf)
// from the recording generator and a few hand-made settings files and
// names. The data-track recordings and the repair seeds need the ffmpeg
// command; without it those folders stay empty.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/seeds/LayoutSeeds.h"
#include "tools/recgen/RecordingGenerator.h"
#include "tools/recgen/SampleTrackCameras.h"
#include "tools/recgen/TeslaCamWriter.h"

namespace fs = std::filesystem;
using namespace recgen;

namespace {

// Counts the files Save could not write, plus one for each of the two layout writers that returns
// false; main turns any nonzero count into exit status 1. A WriteRecording that fails only prints
// a message and does not add to it.
int g_failures = 0;

// Prints the path and the reason, then carries on, so one unwritable file does not stop the other
// seeds from being written. It does not create folders, so main makes them first.
void Save(const fs::path& file, const Bytes& bytes) {
  std::string error;
  if (!WriteBytes(file, bytes, &error)) {
    std::fprintf(stderr, "vantrel-fuzz-seeds: %s: %s\n", file.c_str(), error.c_str());
    ++g_failures;
  }
}

// Returns the whole file as bytes; a file that cannot be opened gives an empty buffer, which
// WriteRepairSeeds treats as a missing recording.
Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the characters byte for byte, with no terminating zero, and goes through Save so a
// failure is counted the same way.
void SaveText(const fs::path& file, const std::string& text) {
  Save(file, Bytes(text.begin(), text.end()));
}

// A short drive: few records keep the seeds small, so the fuzzer's
// mutations land on the structure rather than deep inside long payloads.
RecordingRecipe ShortDrive(Container container, Placement placement) {
  RecordingRecipe recipe;
  recipe.container = container;
  recipe.placement = placement;
  RouteProfile route;
  // Only four route fixes, so each seed stays a few hundred bytes of structure rather than long
  // data runs.
  route.count = 4;
  route.start = DateTime{2024, 5, 17, 8, 30, 14};
  recipe.route = MakeRoute(route);
  recipe.gsensor = MakeGSensorSeries(1, 5, 8);
  recipe.gsensorRate = 5;
  // The same moment as route.start, so the IDIT text and the first fix agree unless a mutation
  // separates them.
  recipe.idit = "2024-05-17 08:30:14";
  recipe.durationMs = 4000;
  recipe.width = 640;
  recipe.height = 360;
  return recipe;
}

// Writes box-0 to box-8 for each container crossed with each placement (3 × 3), then box-9 and
// box-10. The lambda takes n by reference, so names stay consecutive across all calls.
void WriteBoxSeeds(const fs::path& dir) {
  int n = 0;
  auto save = [&](const RecordingRecipe& recipe) {
    Save(dir / ("box-" + std::to_string(n++)), BuildSyntheticRecording(recipe));
  };
  for (const Container c : {Container::kMov, Container::kMp4Boxes, Container::kThreeGp})
    for (const Placement p : {Placement::kTopLevel, Placement::kInsideMoov, Placement::kInsideUdta})
      save(ShortDrive(c, p));
  RecordingRecipe v1 = ShortDrive(Container::kMov, Placement::kTopLevel);
  // mdhd version 1 is the ISO base media form with 64-bit times, so it seeds the header branch the
  // version-0 files never reach.
  v1.mdhdVersion = 1;
  v1.timeScale = 90000;
  v1.payloads = kPayloadGps | kPayloadGpsAttr;
  save(v1);
  RecordingRecipe noGps = ShortDrive(Container::kMov, Placement::kInsideMoov);
  // The payload mask leaves out both GPS bits, so readers get a file with G-sensor data and an
  // IDIT but no positions.
  noGps.payloads = kPayloadGSensor | kPayloadGSensorAttr | kPayloadIdit;
  save(noGps);
}

// Writes avi-0 to avi-2 (one per placement), then avi-3, a top-down file carrying only GPS and
// IDIT, and avi-4, whose movi list is cut short.
void WriteAviSeeds(const fs::path& dir) {
  int n = 0;
  auto save = [&](const RecordingRecipe& recipe) {
    Save(dir / ("avi-" + std::to_string(n++)), BuildSyntheticRecording(recipe));
  };
  for (const Placement p : {Placement::kBeforeMovi, Placement::kAfterMovi, Placement::kInsideInfo})
    save(ShortDrive(Container::kAvi, p));
  RecordingRecipe odd = ShortDrive(Container::kAvi, Placement::kBeforeMovi);
  odd.aviTopDown = true;
  odd.payloads = kPayloadGps | kPayloadIdit;
  save(odd);
  RecordingRecipe cut = ShortDrive(Container::kAvi, Placement::kAfterMovi);
  cut.aviTruncatedMovi = true;
  save(cut);
}

void WriteMp4Seeds(const fs::path& dir) {
  // A small picture, two seconds, two fixes and four G-sensor samples keep this file, which
  // WriteRecording builds through ffmpeg, small.
  RecordingRecipe recipe = ShortDrive(Container::kMp4DataTrack, Placement::kTopLevel);
  recipe.width = 64;
  recipe.height = 48;
  recipe.durationMs = 2000;
  recipe.route.resize(2);
  recipe.gsensor.resize(4);
  std::string error;
  if (!WriteRecording(recipe, dir / "mp4-0", nullptr, &error))
    std::fprintf(stderr, "vantrel-fuzz-seeds: no data-track seed: %s\n", error.c_str());
  // mp4-1 adds the start-time metadata and keeps only GPS. Its result is not checked; a failure
  // here has already been reported for mp4-0.
  recipe.mp4StartTimeMeta = "2024-05-17 08:30:14";
  recipe.payloads = kPayloadGps;
  WriteRecording(recipe, dir / "mp4-1", nullptr, &error);
}

// The INI fuzzer takes a section, a key and a value (each ended by a
// backslash and one more character), then the file, then one byte at the
// end for the buffer size.
void WriteIniSeeds(const fs::path& dir) {
  // CRLF line endings and two sections, so the fuzzer starts from a file shaped like a real
  // settings file.
  const std::string settings =
      "[UI]\r\nLANGID=DEU\r\nMAP=1\r\nMAP_ENABLE=1\r\nGSNR_ENABLE=0\r\nFolder=/media/card/DCIM\r\n"
      "[WINPOS]\r\nLEFT=10\r\nTOP=20\r\nRIGHT=1290\r\nBOTTOM=820\r\n";
  // ini-0 sets a key the file already has. ini-1 uses lowercase section names, spaces around '=',
  // a quoted value, a comment and a number too long for an int. ini-2 names a new section and has
  // a section header with no closing bracket. The escape at the end of each is the buffer-size
  // byte.
  SaveText(dir / "ini-0", "UI\\ Folder\\ /media/x\\ " + settings + "\x40");
  SaveText(dir / "ini-1",
           "WINPOS\\ LEFT\\ -5\\ ; comment\n[ui]\n  map = \"2\"\n[winpos]\nleft=99999999999\n\x10");
  SaveText(dir / "ini-2", "NEW\\ Key\\ value\\ \xEF\xBB\xBF[UI]\nLANGID='CHS'\n[UI\nMAP=-3\x05");
}

void WriteNameSeeds(const fs::path& dir) {
  // Camera-style names in several extensions and letter cases, plus names holding '&', '"', '<',
  // '>' and raw high bytes, for the name scanner.
  const char* const names[] = {"MOV_0012F.MOV",  "MOVG0012R.mp4",
                               "FILE0001.AVI",   "REC_0001F.3GP",
                               "AB&C0001\".mov", "\xC3\xA9t\xE9\x30\x30\x30\x31.MP4",
                               "x<y>0001.avi"};
  int n = 0;
  for (const char* name : names) SaveText(dir / ("name-" + std::to_string(n++)), name);
}

// A few seconds of each layout of the timed-track, trailer and log readers.
void WriteLayoutSeeds(const fs::path& out) {
  RouteProfile profile;
  profile.count = 3;
  profile.start = DateTime{2024, 5, 17, 8, 30, 14};
  // Three fixes and three accel samples, so each track has one sample per fix.
  const std::vector<TrackFix> fixes = InUtc(MakeRoute(profile));
  const std::vector<Accel> accel = {{0, 0, 1}, {0.1, -0.2, 1}, {0, 0.3, 0.9}};
  Save(out / "blackvue" / "box", MakeBlackVueMovie(fixes, accel, 1715934614000));
  SaveText(out / "blackvue" / "gps", MakeBlackVueGps(fixes, 1715934614000));
  // Ten text forms, each written as a whole movie (movie-N) and as one sample built from the first
  // fix and first accel sample (sample-N).
  const TextForm forms[] = {TextForm::kNmea,     TextForm::kThinkware, TextForm::kGTags,
                            TextForm::kMini0806, TextForm::kDji,       TextForm::kRoadhawk,
                            TextForm::kEprance,  TextForm::kMaskedA12, TextForm::kGarminPndm,
                            TextForm::kYuneec};
  int n = 0;
  for (const TextForm form : forms) {
    const std::string name = std::to_string(n++);
    Save(out / "text_track" / ("movie-" + name), MakeTextTrackMovie(form, fixes, accel));
    Save(out / "text_track" / ("sample-" + name), TextSample(form, fixes[0], &accel[0]));
  }
  CammRecipe camm;
  camm.fixes = fixes;
  camm.accel = accel;
  // The gyro series reuses the accel values, so gyro packets carry data without needing a series
  // of their own.
  camm.gyro = accel;
  Save(out / "camm" / "gps", MakeCammMovie(camm));
  // The same data with gps turned off, written as the second CAMM seed.
  camm.gps = false;
  Save(out / "camm" / "position", MakeCammMovie(camm));
  Save(out / "parrot" / "v3", MakeParrotMovie(fixes));
  GpmfRecipe gpmf;
  gpmf.fixes = fixes;
  // One fix per payload, so the three fixes become three payloads and the walk between payloads is
  // seeded.
  gpmf.fixesPerPayload = 1;
  Save(out / "gpmf" / "gps5", MakeGpmfMovie(gpmf));
  gpmf.gps9 = true;
  Save(out / "gpmf" / "gps9", MakeGpmfMovie(gpmf));
  // gps9 is cleared before karma is set, so each GPMF seed differs from gps5 by one flag.
  gpmf.gps9 = false;
  gpmf.karma = true;
  Save(out / "gpmf" / "karma", MakeGpmfMovie(gpmf));
  Save(out / "insta360" / "narrow", MakeInsta360Movie(fixes, accel, accel, false));
  Save(out / "insta360" / "wide", MakeInsta360Movie(fixes, accel, accel, true));
  Save(out / "text_logs" / "udat", MakeUdatMovie(MakeDenverLog(fixes), 3000));
  SaveText(out / "text_logs" / "nmea", MakeNmeaLog(fixes));
  SaveText(out / "text_logs" / "denver", MakeDenverLog(fixes));
  SaveText(out / "text_logs" / "srt", MakeSrt(fixes, false));
  SaveText(out / "text_logs" / "srt-bracketed", MakeSrt(fixes, true));
  SaveText(out / "text_logs" / "csv", MakeCsvLog(fixes));
}

}  // namespace

// fuzz_repair: a mode byte, a template's length and bytes, then a copy of
// another recording of the same kind cut off at 60 % (no template for AVI).
void WriteRepairSeeds(const fs::path& dir) {
  int n = 0;
  // One seed each for MOV, MP4 data track and AVI. The AVI uses the before-movi placement, and the
  // others use the top level.
  for (const Container c : {Container::kMov, Container::kMp4DataTrack, Container::kAvi}) {
    const bool avi = c == Container::kAvi;
    RecordingRecipe recipe = ShortDrive(c, avi ? Placement::kBeforeMovi : Placement::kTopLevel);
    // Real video and audio make a playable file to repair; 64×48 and one second keep it small.
    recipe.realVideo = true;
    recipe.audio = true;
    recipe.width = 64;
    recipe.height = 48;
    recipe.durationMs = 1000;
    // One scratch file holds each recording in turn and is removed after the pair is read.
    const fs::path made = dir / ".made";
    std::string error;
    Bytes tmpl, cut;
    if (WriteRecording(recipe, made, nullptr, &error)) tmpl = ReadFile(made);
    // Shifting the first fix by 1000 ms makes the cut copy a different recording from the
    // template.
    recipe.route[0].time.ms += 1000;  // another recording: its first fix a second later
    if (WriteRecording(recipe, made, nullptr, &error)) cut = ReadFile(made);
    fs::remove(made);
    // The template's length is stored in two bytes, so a template over 0xFFFF bytes cannot be
    // encoded, and the seed for that kind is skipped.
    if (tmpl.empty() || cut.empty() || tmpl.size() > 0xFFFF) {
      std::fprintf(stderr, "vantrel-fuzz-seeds: no repair seed: %s\n", error.c_str());
      continue;
    }
    // Cleared after the size check, so an AVI seed always has the length bytes 0 and 0.
    if (avi) tmpl.clear();
    // Mode byte 1 for AVI and 0 otherwise, then the length high byte first. For example, a
    // 4660-byte template gives 0x12 then 0x34.
    Bytes seed = {static_cast<std::uint8_t>(avi), static_cast<std::uint8_t>(tmpl.size() >> 8),
                  static_cast<std::uint8_t>(tmpl.size())};
    seed.insert(seed.end(), tmpl.begin(), tmpl.end());
    // Integer arithmetic keeps 60 % rounded down: a 10001-byte copy keeps 30003 / 5 = 6000 bytes.
    const auto kept = static_cast<std::ptrdiff_t>(cut.size() * 3 / 5);
    seed.insert(seed.end(), cut.begin(), cut.begin() + kept);
    Save(dir / ("repair-" + std::to_string(n++)), seed);
  }
}

// A car's front clip of a second with its SEI, one SEI unit alone and an
// event.json (the sei target reads each input as all three).
void WriteSeiSeeds(const fs::path& dir) {
  // One minute of one-second clips at 8 fps from the front camera only, 64×48, keeps the clip to
  // copy tiny.
  TeslaCamRecipe recipe;
  recipe.minutes = 1;
  recipe.clipSeconds = 1;
  recipe.fps = 8;
  recipe.width = 64;
  recipe.height = 48;
  recipe.cameras = {"front"};
  recipe.savedMinutes = 0;
  const fs::path scratch = dir / "drive";
  TeslaCamWritten written;
  std::string error;
  if (WriteTeslaCam(recipe, scratch, &written, &error) && !written.frontClips.empty()) {
    std::error_code ec;
    fs::copy_file(written.frontClips[0], dir / "front-clip", ec);
  } else {
    std::fprintf(stderr, "vantrel-fuzz-seeds: no sei clip: %s\n", error.c_str());
  }
  std::error_code ec;
  // The scratch drive is removed whether or not the clip was written.
  fs::remove_all(scratch, ec);
  // The SEI unit is built from the first frame data directly, not from a file, so it is written
  // even when the clip could not be.
  Save(dir / "sei-unit", CarSeiNal(MakeCarFrames(recipe)[0][0]));
  const std::string json =
      R"({"timestamp":"2025-06-01T10:05:12","city":"Oslo","est_lat":"59.9","est_lon":"10.7",)"
      R"("reason":"sentry_aware_object_detection","camera":"3"})";
  Save(dir / "event-json", Bytes(json.begin(), json.end()));
}

int main(int argc, char** argv) {
  // Exactly one argument is accepted; anything else prints usage and exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-fuzz-seeds OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  // All fourteen folders are made before any seed is written, because Save here does not create
  // folders. Failing to create one exits with status 1 before anything is written.
  const char* const folders[] = {"box",      "avi",        "mp4",    "ini",      "scan_name",
                                 "blackvue", "text_track", "camm",   "insta360", "text_logs",
                                 "parrot",   "gpmf",       "repair", "sei"};
  for (const char* f : folders) {
    std::error_code ec;
    fs::create_directories(out / f, ec);
    if (ec) {
      std::fprintf(stderr, "vantrel-fuzz-seeds: cannot create %s\n", (out / f).c_str());
      return 1;
    }
  }
  WriteBoxSeeds(out / "box");
  WriteAviSeeds(out / "avi");
  WriteMp4Seeds(out / "mp4");
  WriteIniSeeds(out / "ini");
  WriteNameSeeds(out / "scan_name");
  WriteRepairSeeds(out / "repair");
  // Takes the output root itself, because it writes into several of the folders above.
  WriteLayoutSeeds(out);
  WriteSeiSeeds(out / "sei");
  // These two writers write to folders not listed above; TrackFormSeeds' Save creates its own
  // parent folders.
  if (!WriteCameraLayoutSeeds(out)) ++g_failures;
  if (!WriteTrackFormSeeds(out)) ++g_failures;
  return g_failures == 0 ? 0 : 1;
}

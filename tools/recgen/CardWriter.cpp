// A memory card: front (and rear, interior, side) recordings of consecutive
// minutes, named the way the camera names them, locked ones in the event
// folder.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "tools/recgen/ByteBlocks.h"

namespace recgen {

namespace {

namespace fs = std::filesystem;

// The three letters that start a recording's name for each container, paired with Extension. The
// return after the switch covers a value outside the listed enumerators.
const char* Prefix(Container c) {
  switch (c) {
    case Container::kMov: return "MOV";
    case Container::kMp4Boxes: return "MP4";
    case Container::kThreeGp: return "3GP";
    case Container::kAvi: return "AVI";
    case Container::kMp4DataTrack: return "VID";
  }
  return "MOV";
}

const char* Extension(Container c) {
  switch (c) {
    case Container::kMov: return "MOV";
    case Container::kMp4Boxes: return "MP4";
    case Container::kThreeGp: return "3GP";
    case Container::kAvi: return "AVI";
    case Container::kMp4DataTrack: return "mp4";  // lower case selects the data-track reader
  }
  return "MOV";
}

// Locked recordings go under ROOT/DCIM/Event and the rest under ROOT/DCIM/Movie. With
// recipe.nested, a day folder and then a block folder of ten recordings follow, taken from the
// zero-based index: a start on 2024-05-17 with index 25 gives Movie/2024_0517/B002.
fs::path Folder(const CardRecipe& recipe, const fs::path& root, int index, const DateTime& start,
                bool locked) {
  fs::path dir = root / "DCIM" / (locked ? "Event" : "Movie");
  if (recipe.nested) {
    char day[16], block[16];
    std::snprintf(day, sizeof day, "%04d_%02d%02d", start.year, start.month, start.day);
    std::snprintf(block, sizeof block, "B%03d", index / 10);
    dir = dir / day / block;
  }
  return dir;
}

constexpr const char* kChannelLabels[] = {"FRONT", "REAR", "CABIN", "SIDE"};

// The next recording's route starts at the last fix's position, or at a default position when that
// fix has none, with the next speed. The route must not be empty.
Waypoint NextStart(const std::vector<TrackFix>& route, double speedKmh) {
  const GeoPosition at = route.back().position.value_or(GeoPosition{});
  return {at.latitude, at.longitude, speedKmh};
}

}  // namespace

// Builds PREFIX, then 'G' when locked or '_', then four digits of the number, then 'R' or 'F',
// then the extension. Numbers wrap at 10000: kMov, number 12345, locked and rear give
// MOVG2345R.MOV.
std::string RecordingName(Container container, int number, bool locked, bool rear) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%c%04d%c.%s", Prefix(container), locked ? 'G' : '_',
                number % 10000, rear ? 'R' : 'F', Extension(container));
  return buf;
}

// Fills `folder` (a subfolder, or empty) and `name` for one channel. Returns false for a channel
// outside 0..3 or one the scheme cannot name. The stamp for 2024-05-17 08:30:05 is
// 20240517_083005, so for a MOV container kLetterSuffix names channel 2 20240517_083005_I.MOV.
bool ChannelRecordingName(ChannelNaming naming, Container container, int number,
                          const DateTime& start, bool locked, int channel, std::string& folder,
                          std::string& name) {
  static constexpr char kLetters[] = "FRIS";
  static constexpr const char* kWords[] = {"Front", "Rear", "Cabin"};
  if (channel < 0 || channel > 3) return false;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  const std::string extension = std::string(".") + Extension(container);
  folder.clear();
  switch (naming) {
    case ChannelNaming::kLetterFolders:
      // The folder's last character is the camera letter, which the player
      // swaps to find the companion in the sibling folder.
      if (channel > 1) return false;
      folder = channel ? "R" : "F";
      name = RecordingName(container, number, locked, channel == 1);
      return true;
    case ChannelNaming::kLetterSuffix:
      name = std::string(stamp) + "_" + kLetters[channel] + extension;
      return true;
    case ChannelNaming::kModeLetters:
      name = std::string(stamp) + "_" + (locked ? 'E' : 'N') + kLetters[channel] + extension;
      return true;
    case ChannelNaming::kWordFolders:
      if (channel > 2) return false;
      folder = kWords[channel];
      name = stamp + extension;
      return true;
    case ChannelNaming::kNumberFolders:
      folder = "CH" + std::to_string(channel + 1);
      name = stamp + extension;
      return true;
  }
  return false;
}

// Writes recipe.count recordings of recipe.secondsPerFile seconds each, on every channel, and
// returns 1. At the first failure it returns 0 with `error` set, and the files already written
// stay. One route runs through all recordings: each one starts where the previous one ended.
int WriteCard(const CardRecipe& recipe, const fs::path& outDir, std::vector<fs::path>* written,
              std::string* error) {
  if (recipe.count <= 0 || recipe.containers.empty() || recipe.secondsPerFile <= 0) {
    SetError(error, "a card needs a count, containers and a file length");
    return 0;
  }
  const int gpsRate = recipe.gpsRate > 0 ? recipe.gpsRate : 1;
  // With recipe.rear there are at least two channels, and never more than four: channels 1 with
  // rear gives 2, and channels 6 gives 4.
  const int channels = std::clamp(std::max(recipe.channels, recipe.rear ? 2 : 1), 1, 4);
  Waypoint at{recipe.latitude, recipe.longitude, 50};
  double heading = 60;
  std::int64_t offset = 0;  // seconds from recipe.start
  for (int i = 0; i < recipe.count; ++i) {
    // A 600-second gap comes before every gapAfterEvery-th recording. With gapAfterEvery 3 and
    // 60-second files, the fourth recording starts at 780 s instead of 180 s.
    if (i > 0 && recipe.gapAfterEvery > 0 && i % recipe.gapAfterEvery == 0) offset += 600;
    const DateTime start = recipe.start.Plus(offset);
    offset += recipe.secondsPerFile;

    RecordingRecipe rec;
    rec.container = recipe.containers[static_cast<std::size_t>(i) % recipe.containers.size()];
    rec.width = recipe.width;
    rec.height = recipe.height;
    rec.durationMs = static_cast<std::uint32_t>(recipe.secondsPerFile) * 1000;
    rec.gpsRate = static_cast<std::uint8_t>(gpsRate);
    rec.gsensorRate = static_cast<std::uint8_t>(recipe.gsensorRate);
    rec.realVideo = recipe.realVideo;
    rec.fps = recipe.fps;
    rec.videoKbps = recipe.videoKbps;
    rec.grain = recipe.grain;
    // `offset` has already moved past this recording, so subtracting its length gives its start.
    // At 15 fps the third 60-second recording counts from 1800, and gaps add to the count too.
    if (recipe.frameCounter)
      rec.frameCounterFrom = static_cast<int>((offset - recipe.secondsPerFile) * recipe.fps);
    rec.hevc = recipe.hevc && rec.container != Container::kAvi;  // H.265 AVI is no camera's
    RouteProfile profile;
    profile.latitude = at.latitude;
    profile.longitude = at.longitude;
    profile.start = start;
    // The route has one fix more than the recording holds. NextStart takes the next start from
    // that fix, then it is dropped: 60 s at 1 Hz makes 61 fixes and keeps 60.
    profile.count = recipe.secondsPerFile * gpsRate + 1;
    profile.rate = gpsRate;
    // Speed cycles through 40, 50 and 60 km/h, and the turn alternates between -0.3 and 0.5
    // degrees a second.
    profile.speedKmh = 40 + 10 * (i % 3);
    profile.headingDeg = heading;
    profile.turnDegPerSecond = (i % 2) ? 0.5 : -0.3;
    rec.route = MakeRoute(profile);
    at = NextStart(rec.route, profile.speedKmh);
    rec.route.pop_back();
    heading += profile.turnDegPerSecond * recipe.secondsPerFile;
    std::vector<GSensorEvent> events;
    // A brake goes on recordings 1, 4, 7, ... and a bump on recordings 2, 6, 10, ..., counted from
    // zero.
    if (i % 3 == 1) events.push_back({GSensorEvent::kBrake, 20, 2, 0.6});
    if (i % 4 == 2) events.push_back({GSensorEvent::kBump, 35, 0.5, 1.2});
    rec.gsensor = MakeGSensorSeries(recipe.secondsPerFile, recipe.gsensorRate, rec.sensorRange,
                                    events, static_cast<unsigned>(i + 1));
    rec.mp4StartTimeMeta = start.ToText();

    // Every lockEvery-th recording is locked, counting from one: lockEvery 5 locks i = 4, 9, ....
    // A locked recording goes to the Event folder, takes the locked naming and is made read-only.
    const bool locked = recipe.lockEvery > 0 && (i + 1) % recipe.lockEvery == 0;
    for (int cam = 0; cam < channels; ++cam) {
      rec.label = kChannelLabels[cam];
      rec.audio = recipe.audio && cam == 0;
      std::string folder, name;
      if (!ChannelRecordingName(recipe.naming, rec.container, i + 1, start, locked, cam, folder,
                                name)) {
        SetError(error, "this channel naming has no name for channel " + std::to_string(cam + 1));
        return 0;
      }
      const fs::path dir = Folder(recipe, outDir, i, start, locked) / folder;
      std::error_code ec;
      fs::create_directories(dir, ec);
      if (ec) {
        SetError(error, "cannot create " + dir.string() + ": " + ec.message());
        return 0;
      }
      const fs::path file = dir / name;
      if (!WriteRecording(rec, file, nullptr, error)) return 0;
      // Padding reopens the file for writing, so it must come before the read-only mode below.
      if (recipe.sparseSize &&
          !PadFileTo(file, recipe.sparseSize, rec.container == Container::kAvi, error))
        return 0;
      if (locked) ::chmod(file.c_str(), 0444);
      if (written) written->push_back(file);
    }
  }
  return 1;
}

}  // namespace recgen

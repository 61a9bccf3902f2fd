// vantrel-gen: writes test recordings, memory cards and the demo card.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/recgen/DemoCard.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/PlantedEvents.h"
#include "tools/recgen/RealVideo.h"
#include "tools/recgen/RecordingGenerator.h"
#include "tools/recgen/TeslaCamWriter.h"
#include "tools/recgen/TrackFiles.h"

namespace {

using namespace recgen;

// Printed to stdout for --help, and to stderr when no command is given or the command is unknown.
const char kUsage[] =
    "usage:\n"
    "  vantrel-gen mov|mp4|3gp|avi|mp4data OUT [--fixes N] [--rate R] [--gsensor-rate R]\n"
    "      [--range G] [--duration MS] [--size WxH] [--start 'YYYY-MM-DD hh:mm:ss']\n"
    "      [--lat DEG] [--lon DEG] [--speed KMH] [--heading DEG] [--turn DEG_PER_S]\n"
    "      [--placement top|moov|udta|before-mdat|before-movi|after-movi|info]\n"
    "      [--omit gps,gsen,gpsa,gsea,idit]\n"
    "      [--idit TEXT] [--padding BYTES] [--mdhd-version 0|1] [--timescale N]\n"
    "      [--video [--hevc]] [--audio] [--label TEXT] [--fps N] [--kbps N] [--counter-from N]\n"
    "      [--events KIND@S[:G[:DUR]],...|none] [--tilt PITCH_DEG[:ROLL_DEG]] [--noise G]\n"
    "      (KIND brake|accel|left|right|impact; without these a 0.5 G braking at 10 s)\n"
    "  vantrel-gen card OUTDIR --count N [--nested] [--rear] [--sparse-size BYTES]\n"
    "      [--channels 1-4] [--naming folders|suffix|mode|words|numbers]\n"
    "      [--size WxH] [--fps N] [--kbps N] [--grain] [--frame-counter] [--audio]\n"
    "      (with --video; default 320x180; --audio: the first camera's sound)\n"
    "      [--containers avi,mov,mp4,3gp,mp4data] [--lock-every N] [--gap-every N]\n"
    "      [--seconds S] [--start 'YYYY-MM-DD hh:mm:ss'] [--video [--hevc]] [--lat DEG --lon DEG]\n"
    "  vantrel-gen card OUTDIR --tesla [--count MINUTES] [--seconds S] [--fps N] [--size WxH]\n"
    "      [--kbps N] [--start 'YYYY-MM-DD hh:mm:ss'] [--four] [--date-folders] [--no-seconds]\n"
    "      (a car's USB drive: TeslaCam/RecentClips, a SavedClips event, one minute of\n"
    "      the left pillar missing, the car's telemetry in every front picture's SEI)\n"
    "  vantrel-gen demo OUTDIR --waypoints FILE\n"
    "  vantrel-gen track OUT --form srt-dji|srt-dji-home|srt-dji-latlon|srt-dji-bracket|\n"
    "      srt-dji-bracket-old|daylog|daylog-nmea|fit|fit-metadata [--fixes N] [--rate R]\n"
    "      [--start 'YYYY-MM-DD hh:mm:ss' (UTC)] [--zone MINUTES] [--lat DEG] [--lon DEG]\n"
    "      [--speed KMH] [--heading DEG] [--turn DEG_PER_S]\n"
    "  vantrel-gen probe FILE   (packets as libavformat reads them)\n";

// --name value pairs and bare --flags.
struct Options {
  // Each --name maps to its value and each flag to "1". A repeated option keeps its last value.
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  bool Has(const std::string& k) const { return values.count(k) != 0; }
  std::string Get(const std::string& k, const std::string& def = "") const {
    auto it = values.find(k);
    return it == values.end() ? def : it->second;
  }
  // strtoll reads text that is not a number as 0 rather than the default. The default applies only
  // when the option is absent; the same holds for Real.
  long long Num(const std::string& k, long long def) const {
    return Has(k) ? std::strtoll(Get(k).c_str(), nullptr, 10) : def;
  }
  double Real(const std::string& k, double def) const {
    return Has(k) ? std::strtod(Get(k).c_str(), nullptr) : def;
  }
};

// These options take no value. Any other --name consumes the next argument, even one that starts
// with "--".
const char* const kFlags[] = {"--video",        "--audio",      "--nested",        "--rear",
                              "--grain",        "--hevc",       "--frame-counter", "--tesla",
                              "--date-folders", "--no-seconds", "--four"};

// Reads argv from `from`, after the command word. A word that does not start with "--" is
// positional. A value option given as the last argument prints an error and fails.
bool Parse(int argc, char** argv, int from, Options& o) {
  for (int i = from; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      o.positional.push_back(a);
      continue;
    }
    bool flag = false;
    for (const char* f : kFlags) flag = flag || a == f;
    if (flag) {
      o.values[a] = "1";
    } else if (i + 1 < argc) {
      o.values[a] = argv[++i];
    } else {
      std::fprintf(stderr, "vantrel-gen: %s needs a value\n", a.c_str());
      return false;
    }
  }
  return true;
}

// Command words double as container names, which is why main tries them first.
bool ParseContainer(const std::string& s, Container& c) {
  static const std::map<std::string, Container> names = {{"mov", Container::kMov},
                                                         {"mp4", Container::kMp4Boxes},
                                                         {"3gp", Container::kThreeGp},
                                                         {"avi", Container::kAvi},
                                                         {"mp4data", Container::kMp4DataTrack}};
  auto it = names.find(s);
  if (it == names.end()) return false;
  c = it->second;
  return true;
}

bool ParseNaming(const std::string& s, ChannelNaming& n) {
  static const std::map<std::string, ChannelNaming> names = {
      {"folders", ChannelNaming::kLetterFolders},
      {"suffix", ChannelNaming::kLetterSuffix},
      {"mode", ChannelNaming::kModeLetters},
      {"words", ChannelNaming::kWordFolders},
      {"numbers", ChannelNaming::kNumberFolders}};
  auto it = names.find(s);
  if (it == names.end()) return false;
  n = it->second;
  return true;
}

// Takes 'YYYY-MM-DD hh:mm:ss' and checks only that six numbers were read, not their ranges.
bool ParseDateTime(const std::string& s, DateTime& t) {
  return std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                     &t.second) == 6;
}

// Empty items are dropped: "a,,b," gives a and b, and an empty string gives no items.
std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= s.size()) {
    const std::size_t comma = s.find(',', from);
    const std::size_t end = comma == std::string::npos ? s.size() : comma;
    if (end > from) out.push_back(s.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

bool ParsePlacement(const std::string& s, Placement& p) {
  static const std::map<std::string, Placement> names = {
      {"top", Placement::kTopLevel},          {"moov", Placement::kInsideMoov},
      {"udta", Placement::kInsideUdta},       {"before-movi", Placement::kBeforeMovi},
      {"after-movi", Placement::kAfterMovi},  {"info", Placement::kInsideInfo},
      {"before-mdat", Placement::kBeforeMdat}};
  auto it = names.find(s);
  if (it == names.end()) return false;
  p = it->second;
  return true;
}

// Exit status 1 marks a failed command, while usage errors in main return 2.
int Fail(const std::string& why) {
  std::fprintf(stderr, "vantrel-gen: %s\n", why.c_str());
  return 1;
}

// The G-sensor series and route speeds of --events, --tilt and --noise;
// an empty string or the reason they are refused.
std::string PlantEvents(const Options& o, RecordingRecipe& recipe) {
  PlantedSensor sensor;
  std::string error;
  // --events defaults to none, so --tilt or --noise alone gives a series without events. A bad
  // list returns the parser's message.
  if (!ParsePlantedEvents(o.Get("--events", "none"), sensor.events, &error)) return error;
  // --tilt needs a pitch; the roll after the colon is optional.
  if (o.Has("--tilt") &&
      std::sscanf(o.Get("--tilt").c_str(), "%lf:%lf", &sensor.pitchDeg, &sensor.rollDeg) < 1)
    return "bad --tilt";
  sensor.noiseG = o.Real("--noise", 0);
  sensor.seconds = recipe.durationMs / 1000.0;
  // A G-sensor rate of 0 is planted at 10 samples a second.
  sensor.rate = recipe.gsensorRate ? recipe.gsensorRate : 10;
  const auto g = MakePlantedSeries(sensor);
  // The series is kept twice: once as samples stored within the sensor range, and once as the wide
  // series.
  recipe.gsensor = StoredSamples(g, recipe.sensorRange);
  recipe.gsensorWide = g;
  // Event speeds change the route, so the route must already be built, as CmdRecording does before
  // calling.
  ApplyEventSpeeds(recipe.route, recipe.gpsRate ? recipe.gpsRate : 1, sensor.events);
  return {};
}

// Writes one recording of the given container from the options and prints where its GPS and
// G-sensor data landed. The defaults are one minute from 2024-05-17 08:30:00, 1 Hz fixes, a 10 Hz
// sensor of 8 G range and 15 fps at 300 kbps.
int CmdRecording(Container container, const Options& o) {
  if (o.positional.size() != 1) return Fail("one output file expected");
  RecordingRecipe recipe;
  recipe.container = container;
  DateTime start{2024, 5, 17, 8, 30, 0};
  if (o.Has("--start") && !ParseDateTime(o.Get("--start"), start)) return Fail("bad --start");
  if (o.Has("--placement") && !ParsePlacement(o.Get("--placement"), recipe.placement))
    return Fail("bad --placement");
  if (o.Has("--size") &&
      std::sscanf(o.Get("--size").c_str(), "%hux%hu", &recipe.width, &recipe.height) != 2)
    return Fail("bad --size");
  recipe.durationMs = static_cast<std::uint32_t>(o.Num("--duration", 60000));
  // The casts truncate: --rate 300 becomes 44 in eight bits.
  recipe.gpsRate = static_cast<std::uint8_t>(o.Num("--rate", 1));
  recipe.gsensorRate = static_cast<std::uint8_t>(o.Num("--gsensor-rate", 10));
  recipe.sensorRange = static_cast<std::uint8_t>(o.Num("--range", 8));
  recipe.mdhdVersion = static_cast<int>(o.Num("--mdhd-version", 0));
  recipe.timeScale = static_cast<std::uint32_t>(o.Num("--timescale", 1000));
  recipe.mdatPadding = static_cast<std::uint64_t>(o.Num("--padding", 0));
  recipe.idit = o.Get("--idit");
  recipe.realVideo = o.Has("--video");
  recipe.hevc = o.Has("--hevc");
  if (recipe.hevc && (!recipe.realVideo || recipe.container == Container::kAvi))
    return Fail("--hevc needs --video and a MOV or MP4 container");
  recipe.audio = o.Has("--audio");
  recipe.label = o.Get("--label", "FRONT");
  recipe.fps = static_cast<int>(o.Num("--fps", 15));
  recipe.videoKbps = static_cast<int>(o.Num("--kbps", 300));
  recipe.frameCounterFrom = static_cast<int>(o.Num("--counter-from", -1));
  recipe.videoStart = start;
  recipe.mp4StartTimeMeta = start.ToText();
  // Each --omit item clears one payload bit, and an unknown item fails the command.
  for (const std::string& p : SplitComma(o.Get("--omit"))) {
    if (p == "gps") recipe.payloads &= ~kPayloadGps;
    else if (p == "gsen") recipe.payloads &= ~kPayloadGSensor;
    else if (p == "gpsa") recipe.payloads &= ~kPayloadGpsAttr;
    else if (p == "gsea") recipe.payloads &= ~kPayloadGSensorAttr;
    else if (p == "idit") recipe.payloads &= ~kPayloadIdit;
    else return Fail("bad --omit item " + p);
  }
  RouteProfile route;
  route.start = start;
  // A rate of 0 stays 0 in the recipe, but the route is made at 1 Hz.
  route.rate = recipe.gpsRate ? recipe.gpsRate : 1;
  // Without --fixes the count is whole seconds times rate: 60000 ms at 1 Hz gives 60 fixes, and
  // 2500 ms gives 2.
  route.count = static_cast<int>(o.Num("--fixes", recipe.durationMs / 1000 * route.rate));
  route.latitude = o.Real("--lat", route.latitude);
  route.longitude = o.Real("--lon", route.longitude);
  route.speedKmh = o.Real("--speed", route.speedKmh);
  route.headingDeg = o.Real("--heading", route.headingDeg);
  route.turnDegPerSecond = o.Real("--turn", 0);
  recipe.route = MakeRoute(route);
  // Any of these three options plants events. Otherwise the recording gets the single braking
  // event the usage text describes.
  if (o.Has("--events") || o.Has("--tilt") || o.Has("--noise")) {
    const std::string why = PlantEvents(o, recipe);
    if (!why.empty()) return Fail(why);
  } else {
    recipe.gsensor =
        MakeGSensorSeries(recipe.durationMs / 1000.0, recipe.gsensorRate ? recipe.gsensorRate : 10,
                          recipe.sensorRange, {{GSensorEvent::kBrake, 10, 2, 0.5}});
  }
  RecordingLayout layout;
  std::string error;
  if (!WriteRecording(recipe, o.positional[0], &layout, &error)) return Fail(error);
  std::printf("%s: %llu bytes, gps0 at %llu (%u bytes), gsen at %llu (%u bytes)\n",
              o.positional[0].c_str(), static_cast<unsigned long long>(layout.fileSize),
              static_cast<unsigned long long>(layout.gpsOffset), layout.gpsSize,
              static_cast<unsigned long long>(layout.gsensorOffset), layout.gsensorSize);
  return 0;
}

// Builds the car drive layout from the recipe's defaults, overridden by the options. CmdCard has
// already checked that there is one output folder. --four names four cameras and makes
// right_repeater the missing one.
int CmdTeslaCam(const Options& o) {
  TeslaCamRecipe recipe;
  recipe.minutes = static_cast<int>(o.Num("--count", recipe.minutes));
  recipe.clipSeconds = static_cast<int>(o.Num("--seconds", recipe.clipSeconds));
  recipe.fps = static_cast<int>(o.Num("--fps", recipe.fps));
  recipe.videoKbps = static_cast<int>(o.Num("--kbps", recipe.videoKbps));
  if (o.Has("--size") &&
      std::sscanf(o.Get("--size").c_str(), "%dx%d", &recipe.width, &recipe.height) != 2)
    return Fail("bad --size");
  if (o.Has("--start") && !ParseDateTime(o.Get("--start"), recipe.start))
    return Fail("bad --start");
  recipe.dateFolders = o.Has("--date-folders");
  recipe.secondsInNames = !o.Has("--no-seconds");
  if (o.Has("--four")) {
    recipe.cameras = {"front", "back", "left_repeater", "right_repeater"};
    recipe.missingCamera = "right_repeater";
  }
  TeslaCamWritten written;
  std::string error;
  if (!WriteTeslaCam(recipe, o.positional[0], &written, &error)) return Fail(error);
  std::printf("%zu files written below %s\n", written.files.size(), o.positional[0].c_str());
  return 0;
}

// Writes a memory card, or hands over to CmdTeslaCam when --tesla is given. By default it writes
// ten recordings of 60 seconds. --size, --fps, --kbps, --grain, --frame-counter and --audio are
// read only with --video and are otherwise ignored. --containers replaces the default list only
// when it is given.
int CmdCard(const Options& o) {
  if (o.positional.size() != 1) return Fail("one output folder expected");
  if (o.Has("--tesla")) return CmdTeslaCam(o);
  CardRecipe recipe;
  recipe.count = static_cast<int>(o.Num("--count", 10));
  recipe.nested = o.Has("--nested");
  recipe.rear = o.Has("--rear");
  // WriteCard clamps --channels to 1..4, and --rear raises it to at least two.
  recipe.channels = static_cast<int>(o.Num("--channels", 1));
  if (o.Has("--naming") && !ParseNaming(o.Get("--naming"), recipe.naming))
    return Fail("bad --naming");
  // A --sparse-size of 0, or one below a file's size, leaves that file unpadded.
  recipe.sparseSize = static_cast<std::uint64_t>(o.Num("--sparse-size", 0));
  // A --lock-every or --gap-every of 0 turns locking or gaps off.
  recipe.lockEvery = static_cast<int>(o.Num("--lock-every", 0));
  recipe.gapAfterEvery = static_cast<int>(o.Num("--gap-every", 0));
  recipe.latitude = o.Real("--lat", recipe.latitude);
  recipe.longitude = o.Real("--lon", recipe.longitude);
  // WriteCard refuses --seconds of 0 or less.
  recipe.secondsPerFile = static_cast<int>(o.Num("--seconds", 60));
  recipe.realVideo = o.Has("--video");
  recipe.hevc = o.Has("--hevc");
  if (recipe.hevc && !recipe.realVideo) return Fail("--hevc needs --video");
  if (recipe.realVideo) {
    recipe.width = 320;
    recipe.height = 180;
    if (o.Has("--size") &&
        std::sscanf(o.Get("--size").c_str(), "%hux%hu", &recipe.width, &recipe.height) != 2)
      return Fail("bad --size");
    recipe.fps = static_cast<int>(o.Num("--fps", recipe.fps));
    recipe.videoKbps = static_cast<int>(o.Num("--kbps", recipe.videoKbps));
    recipe.grain = o.Has("--grain");
    recipe.frameCounter = o.Has("--frame-counter");
    recipe.audio = o.Has("--audio");
  }
  if (o.Has("--start") && !ParseDateTime(o.Get("--start"), recipe.start))
    return Fail("bad --start");
  if (o.Has("--containers")) {
    recipe.containers.clear();
    for (const std::string& c : SplitComma(o.Get("--containers"))) {
      Container k;
      if (!ParseContainer(c, k)) return Fail("bad container " + c);
      recipe.containers.push_back(k);
    }
  }
  std::vector<std::filesystem::path> written;
  std::string error;
  if (!WriteCard(recipe, o.positional[0], &written, &error)) return Fail(error);
  std::printf("%zu files written below %s\n", written.size(), o.positional[0].c_str());
  return 0;
}

// Needs both the output folder and --waypoints; everything else comes from the waypoint file.
int CmdDemo(const Options& o) {
  if (o.positional.size() != 1 || !o.Has("--waypoints"))
    return Fail("demo OUTDIR --waypoints FILE");
  std::string error;
  std::vector<std::filesystem::path> written;
  if (!WriteDemoCard(o.Get("--waypoints"), o.positional[0], &written, &error)) return Fail(error);
  std::printf("demo card: %zu files below %s\n", written.size(), o.positional[0].c_str());
  return 0;
}

// A track file of one of the forms people keep beside their videos.
int CmdTrack(const Options& o) {
  // The route is made from the same options as a recording's route and converted by InUtc. --zone,
  // in minutes, is passed beside it to the writer.
  if (o.positional.size() != 1 || !o.Has("--form")) return Fail("track OUT --form FORM");
  RouteProfile route;
  if (o.Has("--start") && !ParseDateTime(o.Get("--start"), route.start)) return Fail("bad --start");
  route.rate = static_cast<int>(o.Num("--rate", 1));
  route.count = static_cast<int>(o.Num("--fixes", 60));
  route.latitude = o.Real("--lat", route.latitude);
  route.longitude = o.Real("--lon", route.longitude);
  route.speedKmh = o.Real("--speed", route.speedKmh);
  route.headingDeg = o.Real("--heading", route.headingDeg);
  route.turnDegPerSecond = o.Real("--turn", 0);
  std::string error;
  if (!WriteTrackFile(o.Get("--form"), InUtc(MakeRoute(route)),
                      static_cast<int>(o.Num("--zone", 0)), o.positional[0], &error))
    return Fail(error);
  std::printf("%s: %s of %d fixes\n", o.positional[0].c_str(), o.Get("--form").c_str(),
              route.count);
  return 0;
}

// Prints what CountPackets found: picture size, duration, the number of data streams and the
// packet counts by size.
int CmdProbe(const Options& o) {
  if (o.positional.size() != 1) return Fail("one file expected");
  PacketCensus c;
  std::string error;
  if (!CountPackets(o.positional[0], c, &error)) return Fail(error);
  std::printf(
      "video %dx%d, duration %lld ms, data streams %d, 32-byte data packets %zu, "
      "12-byte data packets %zu, 32-byte other packets %zu\n",
      c.width, c.height, static_cast<long long>(c.durationMs), c.dataStreams, c.fixes,
      c.wideSamples, c.strayFixSized);
  return 0;
}

}  // namespace

// With no command, usage goes to stderr with status 2; --help prints it to stdout with status 0.
// Options are parsed before the command is looked at, so a missing value fails even for an unknown
// command. Container names are tried before the other command words.
int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  Options o;
  if (!Parse(argc, argv, 2, o)) return 2;
  const std::string cmd = argv[1];
  Container c;
  if (ParseContainer(cmd, c)) return CmdRecording(c, o);
  if (cmd == "card") return CmdCard(o);
  if (cmd == "demo") return CmdDemo(o);
  if (cmd == "probe") return CmdProbe(o);
  if (cmd == "track") return CmdTrack(o);
  std::fputs(kUsage, stderr);
  return 2;
}

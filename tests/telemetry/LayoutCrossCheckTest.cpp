// Every camera layout against ExifTool, fix for fix: the generator writes
// each from the public layout, our reader and `exiftool -ee -n` read it, and
// the player's own road (ReadTelemetry) reaches the same track. Sidecars,
// which ExifTool does not open, are checked against the same data in a form
// it reads. Then one table of damaged files and lookalikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "LayoutTestSupport.h"
#include "ParserTestSupport.h"
#include "telemetry/BlackVueReader.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CameraLayouts.h"
#include "telemetry/CammReader.h"
#include "telemetry/Fly360Reader.h"
#include "telemetry/FmasReader.h"
#include "telemetry/GarminReader.h"
#include "telemetry/GpmfReader.h"
#include "telemetry/Gps0Reader.h"
#include "telemetry/Insta360Reader.h"
#include "telemetry/KenwoodReader.h"
#include "telemetry/NovatekBlocks.h"
#include "telemetry/NovatekReader.h"
#include "telemetry/ParrotReader.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/RiffTrailerReader.h"
#include "telemetry/SeventyMaiReader.h"
#include "telemetry/SrtSidecar.h"
#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryUtil.h"
#include "telemetry/TextLogSidecar.h"
#include "telemetry/TextTrackReader.h"
#include "telemetry/TomTomReader.h"
#include "telemetry/UdatReader.h"
#include "telemetry/ZelVideoParser.h"
#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/CameraLayouts.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/SampleTrackCameras.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct ToolFix {
  std::optional<std::int64_t> ms;  // GPSDateTime of its document, as written (zone ignored)
  std::optional<double> sampleMs;  // SampleTime of its document
  double latitude = 0, longitude = 0;
  std::optional<double> altitude, speed, track;
};

struct ToolRead {
  std::vector<ToolFix> fixes;
  std::size_t accel = 0, gyro = 0;  // triples of values in the motion tags
};

std::size_t Triples(const std::string& values) {
  std::string text = values;
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  std::size_t n = 0;
  for (double v; in >> v;) ++n;
  return n / 3;
}

std::optional<std::int64_t> ToolTime(const std::string& text) {
  int y, mo, d, h, mi;
  double s;
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) != 6)
    return std::nullopt;
  // A clock converted from a drone's own keeps its fraction after the zone
  // ("23:59:50+00:00.25").
  const std::size_t dot = text.rfind('.');
  if (dot != std::string::npos && dot > 19 && s == std::floor(s))
    s += std::strtod(text.c_str() + dot, nullptr);
  return UtcFromFields(y, mo, d, h, mi, 0) * 1000 + std::llround(s * 1000);
}

// ExifTool lists each tag's values together, document by document; the
// i-th latitude of a document goes with its i-th longitude and so on.
ToolRead ReadWithExifTool(const fs::path& path) {
  const std::string out = RunCommand(
      "TZ=UTC exiftool -ee -n -a -G3 -s -api QuickTimeUTC=1 -GPSDateTime -GPSLatitude "
      "-GPSLongitude -GPSAltitude -GPSSpeed -GPSTrack -SampleTime -Accelerometer -Acceleration "
      "-AccelYPR -AngularVelocity -GyroYPR '" +
      path.string() + "' 2>/dev/null");
  std::map<std::string, std::int64_t> docTime;
  std::map<std::string, double> docSample;
  std::map<std::string, std::map<std::string, std::vector<double>>> docs;
  std::vector<std::string> order;
  ToolRead read;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    char doc[32] = {}, tag[40] = {};
    int used = 0;
    if (std::sscanf(line.c_str(), "[%31[^]]] %39s : %n", doc, tag, &used) < 2 || used == 0)
      continue;
    const std::string value = line.substr(used), t = tag;
    if (t == "GPSDateTime") {
      if (const auto ms = ToolTime(value)) docTime[doc] = *ms;
    } else if (t == "SampleTime") {
      docSample[doc] = std::strtod(value.c_str(), nullptr) * 1000;
    } else if (t == "Accelerometer" || t == "Acceleration" || t == "AccelYPR") {
      read.accel += Triples(value);
    } else if (t == "AngularVelocity" || t == "GyroYPR") {
      read.gyro += Triples(value);
    } else {
      if (!docs.count(doc)) order.push_back(doc);
      docs[doc][t].push_back(std::strtod(value.c_str(), nullptr));
    }
  }
  // Documents in their number order ("Doc2" before "Doc10").
  auto number = [](const std::string& d) { return std::atoi(d.c_str() + 3); };
  std::sort(order.begin(), order.end(), [&](auto& a, auto& b) { return number(a) < number(b); });
  for (const std::string& d : order) {
    auto& tags = docs[d];
    for (std::size_t i = 0; i < tags["GPSLatitude"].size(); ++i) {
      ToolFix f;
      if (i == 0 && docTime.count(d)) f.ms = docTime[d];
      if (docSample.count(d)) f.sampleMs = docSample[d];
      f.latitude = tags["GPSLatitude"][i];
      auto at = [&](const char* tag) -> std::optional<double> {
        return i < tags[tag].size() ? std::optional<double>(tags[tag][i]) : std::nullopt;
      };
      f.longitude = at("GPSLongitude").value_or(NAN);
      f.altitude = at("GPSAltitude");
      f.speed = at("GPSSpeed");
      f.track = at("GPSTrack");
      read.fixes.push_back(f);
    }
  }
  return read;
}

// A drive through Wellington (southern and eastern hemispheres), or through
// Buenos Aires down through sea level (western); whole seconds, climbing
// and turning, long enough for a 30-record ring to wrap.
std::vector<TrackFix> Drive(int seconds, bool west = false) {
  const std::vector<recgen::Waypoint> legs =
      west ? std::vector<recgen::Waypoint>{{-34.6037, -58.3816, 40},
                                           {-34.6080, -58.3700, 70},
                                           {-34.6010, -58.3650, 30}}
           : std::vector<recgen::Waypoint>{
                 {-41.2865, 174.7762, 40}, {-41.2900, 174.7800, 60}, {-41.2850, 174.7850, 30}};
  auto route = recgen::InUtc(recgen::MakeRouteAlong(legs, {2024, 12, 31, 23, 59, 50}, 1, 35));
  route.resize(std::min<std::size_t>(route.size(), seconds));
  for (std::size_t i = 0; i < route.size(); ++i) {
    const double x = static_cast<double>(i);
    route[i].altitudeM = west ? x - 5.0 : 35 + 0.5 * x;
  }
  return route;
}

// Two accelerations and two rotations a fix, as the atom and trailer
// layouts are written.
std::vector<recgen::Accel> PairsOf(std::size_t fixes, bool gyro) {
  std::vector<recgen::Accel> out;
  for (std::size_t i = 0; i < fixes; ++i)
    for (int k = 0; k < 2; ++k)
      out.push_back(gyro ? recgen::Accel{1.5 * k, -2.0, 0.25 * static_cast<double>(i)}
                         : recgen::Accel{0.01 * static_cast<double>(i), -0.25 + 0.05 * k, 0.98});
  return out;
}

std::vector<recgen::Accel> Shake(std::size_t n) {
  std::vector<recgen::Accel> a;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    a.push_back({0.1 * std::sin(x * 0.3), -0.2 + 0.01 * x, 1.0});
  }
  return a;
}

// Read system calls of this process so far.
unsigned long long ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return 0;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a row gives, beyond the position (kNoPosition: enciphered
// coordinates ExifTool shows and we do not).
enum Gives : unsigned {
  kTime = 1,
  kAltitude = 2,
  kSpeed = 4,
  kTrack = 8,
  kMotion = 16,
  kNoPosition = 32,
};

// A row whose third fix is written without a fix: ExifTool leaves it out,
// or lists it.
enum class Void { kNone, kToolSkips, kToolKeeps };

struct Written {
  fs::path ours;    // what our reader reads
  fs::path oracle;  // what ExifTool reads (the same data)
};

struct LayoutRow {
  const char* name;
  const char* layout;
  const char* variant;
  LayoutReader reader;
  std::function<Written(const TempDir&, const std::vector<TrackFix>&,
                        const std::vector<recgen::Accel>&)>
      write;
  unsigned gives;
  double speedToMps = 1 / 3.6;  // ExifTool's speeds are km/h here
  double timeStepMs = 1;        // the layout's time resolution
  // The fixes' clock where checked (kNone: no time of their own; ExifTool
  // times them from the movie's creation).
  std::optional<TrackClock::Kind> clock{};
  int toolStride = 1;  // ExifTool lists every n-th record only
  Void voids = Void::kNone;
  bool west = false;                 // the western drive
  const char* viaSources = nullptr;  // where ReadTelemetry gets it when not from `layout`
};

Written One(const TempDir& dir, const char* name, const recgen::Bytes& bytes) {
  const fs::path p = WriteFile(dir / name, bytes);
  return {p, p};
}

const LayoutReader kBlackVue{ProbeBlackVue, ReadBlackVue, BlackVueStartTime};
const LayoutReader kText{ProbeTextTrack, ReadTextTrack, TextTrackStartTime};
const LayoutReader kUdat{ProbeUdat, ReadUdat, UdatStartTime};
const LayoutReader kCamm{ProbeCamm, ReadCamm, CammStartTime};
const LayoutReader kInsta{ProbeInsta360, ReadInsta360, Insta360StartTime};
const LayoutReader kSrt{ProbeSrt, ReadSrt, SrtStartTime};
const LayoutReader kParrot{ProbeParrot, ReadParrot, nullptr};
const LayoutReader kGpmf{ProbeGpmf, ReadGpmf, GpmfStartTime};

Written Gpmf(const TempDir& d, const std::vector<TrackFix>& fixes, bool karma) {
  recgen::GpmfRecipe r;
  r.fixes = fixes;
  r.fixesPerPayload = 1;
  r.karma = karma;
  return One(d, karma ? "GOPR0002.MP4" : "GOPR0001.MP4", recgen::MakeGpmfMovie(r));
}
const LayoutReader kTextLog{ProbeTextLog, ReadTextLog, TextLogStartTime};

LayoutRow TextRow(const char* name, recgen::TextForm form, unsigned gives) {
  return {name,
          "text-track",
          name,
          kText,
          [form](const TempDir& d, const auto& fixes, const auto& accel) {
            return One(d, "TEXT0001.MOV", recgen::MakeTextTrackMovie(form, fixes, accel));
          },
          gives};
}

const LayoutReader kNovatek{ProbeNovatek, ReadNovatek, NovatekStartTime};
const LayoutReader kGps0{ProbeGps0, ReadGps0, Gps0StartTime};
const LayoutReader kSeventyMai{ProbeSeventyMai, ReadSeventyMai, SeventyMaiStartTime};
const LayoutReader kKenwood{ProbeKenwood, ReadKenwood, KenwoodStartTime};
const LayoutReader kRiff{ProbeRiffTrailer, ReadRiffTrailer, RiffTrailerStartTime};
const LayoutReader kTomTom{ProbeTomTom, ReadTomTom, TomTomStartTime};
const LayoutReader kGarmin{ProbeGarmin, ReadGarmin, GarminStartTime};
const LayoutReader kFmas{ProbeFmas, ReadFmas, FmasStartTime};
const LayoutReader kFly360{ProbeFly360, ReadFly360, Fly360StartTime};

using AtomWriter = recgen::Bytes (*)(const std::vector<recgen::PlainFix>& fixes,
                                     const std::vector<recgen::Accel>& accel,
                                     const std::vector<recgen::Accel>& gyro);

// A row of the atom and trailer layouts: the western drive as they store
// it, two accelerations and two rotations a fix, motion always compared.
LayoutRow AtomRow(const char* name, const char* layout, const char* variant, LayoutReader reader,
                  AtomWriter make, unsigned gives, TrackClock::Kind clock) {
  LayoutRow row{name,
                layout,
                variant,
                reader,
                [make](const TempDir& d, const auto& fixes, const auto&) {
                  return One(d, "REC_0001.MOV",
                             make(recgen::PlainRoute(fixes), PairsOf(fixes.size(), false),
                                  PairsOf(fixes.size(), true)));
                },
                gives | kMotion};
  row.clock = clock;
  row.west = true;
  return row;
}

#define ATOM(expr)                                                                \
  [](const std::vector<recgen::PlainFix>& f, const std::vector<recgen::Accel>& a, \
     const std::vector<recgen::Accel>& g) -> recgen::Bytes {                      \
    (void)a;                                                                      \
    (void)g;                                                                      \
    return expr;                                                                  \
  }
#define FREEGPS(name, variant, form, gives, clock) \
  AtomRow(name, "freegps", variant, kNovatek,      \
          ATOM(recgen::MakeFreeGpsMovie(f, recgen::FreeGpsForm::form, a)), gives, clock)

std::vector<LayoutRow> AtomRows() {
  constexpr auto kUtc = TrackClock::Kind::kUtc;
  constexpr auto kLocal = TrackClock::Kind::kLocal;
  constexpr auto kNone = TrackClock::Kind::kNone;
  constexpr unsigned kAll = kTime | kSpeed | kTrack;
  std::vector<LayoutRow> rows = {
      FREEGPS("xor_text", "xor-text", kXorText, kTime | kSpeed, kUtc),
      FREEGPS("xor_text_long_speed", "xor-text", kXorTextLongSpeed, kTime | kSpeed, kUtc),
      FREEGPS("nmea_text", "nmea-text", kNmeaText, kAll | kAltitude, kUtc),
      FREEGPS("at_0x10", "at-0x10", kAt0x10, kAll, kUtc),
      FREEGPS("at_0x10_wall_clock", "at-0x10", kAt0x10WallClock, kAll, kLocal),
      FREEGPS("akaso", "akaso", kAkaso, kAll, kUtc),
      FREEGPS("shifted_rmc", "shifted-rmc", kShiftedRmc, kAll, kUtc),
      FREEGPS("double_0x50", "double-0x50", kDouble0x50, kAll | kNoPosition, kUtc),
      FREEGPS("at_0x40", "at-0x40", kAt0x40, kAll | kAltitude, kUtc),
      FREEGPS("classic", "classic", kClassic, kAll, kUtc),
      FREEGPS("classic_double", "classic-double", kClassicDouble, kAll | kAltitude, kUtc),
      FREEGPS("gpmd_0x00", "gpmd-0x00", kGpmd0x00, kAll | kNoPosition, kUtc),
      FREEGPS("atc_ring", "atc-ring", kAtcRing, kAll | kAltitude, kUtc),
      FREEGPS("type2_double", "type2-double", kType2Double, kAll, kUtc),
      FREEGPS("iqs_int", "iqs-int", kIqsInt, kTime | kSpeed | kAltitude, kUtc),
      FREEGPS("type3_float", "type3-float", kType3Float, kAll, kUtc),
      FREEGPS("float_0x40", "float-0x40", kFloat0x40, kAll, kUtc),
      FREEGPS("innovv", "innovv", kInnovv, kSpeed | kTrack, kNone),
      FREEGPS("double_0x20", "double-0x20", kDouble0x20, kAll, kUtc),
      FREEGPS("be_records", "be-records", kBeRecords, kAll, kUtc),
      AtomRow("gps0_binary", "gps0", "binary", kGps0,
              ATOM(recgen::MakeGps0Movie({f, a, 2, false, true})), kAll | kAltitude, kUtc),
      AtomRow("gps0_xor_text", "gps0", "xor-text", kGps0,
              ATOM(recgen::MakeGps0Movie({f, a, 2, true, true})), kTime | kSpeed | kAltitude,
              kLocal),
      AtomRow("seventymai", "70mai-gps", "", kSeventyMai,
              ATOM(recgen::MakeGpsBoxMovie(f, f.front().utc)), kSpeed, kNone),
      AtomRow("kenwood", "kenwood", "", kKenwood, ATOM(recgen::MakeKenwoodMovie(f, a, 2)),
              kTime | kSpeed | kAltitude, kLocal),
      AtomRow("riff_trailer", "riff-trailer", "", kRiff, ATOM(recgen::MakeRiffTrailerMovie(f, a)),
              kAll, kUtc),
      AtomRow("ttad", "ttad", "", kTomTom, ATOM(recgen::MakeTomTomMovie(f, a, g)), kAll | kAltitude,
              kUtc),
      AtomRow("garmin_uuid", "garmin-uuid", "", kGarmin, ATOM(recgen::MakeGarminMovie(f)),
              kTime | kSpeed, kUtc),
      AtomRow("fmas", "fmas", "", kFmas, ATOM(recgen::MakeFmasMovie(f, a)), kAll, kLocal),
      AtomRow("fly360", "360fly", "", kFly360, ATOM(recgen::MakeFly360Movie(f, a, g)),
              kSpeed | kTrack | kAltitude, kNone),
  };
  for (LayoutRow& r : rows) {
    const std::string name = r.name;
    if (name == "at_0x10" || name == "classic") r.voids = Void::kToolSkips;
    if (name == "gps0_binary") {
      r.voids = Void::kToolKeeps;
      r.viaSources = "zel-payload";  // the camera family's own records, read by the box parser
    }
    if (name == "gps0_xor_text") r.toolStride = 2;
    if (name == "garmin_uuid") r.speedToMps = kMpsPerMph;
  }
  return rows;
}

#undef FREEGPS
#undef ATOM

const std::vector<LayoutRow>& Rows() {
  constexpr std::int64_t kCameraStart = 1735689590000 + 13 * 3600000LL;  // the camera's own clock
  static std::vector<LayoutRow> rows = {
      {"blackvue_box", "blackvue", "box", kBlackVue,
       [](const TempDir& d, const auto& fixes, const auto& accel) {
         return One(d, "20241231_235950_NF.mp4",
                    recgen::MakeBlackVueMovie(fixes, accel, kCameraStart));
       },
       kTime | kAltitude | kSpeed | kTrack | kMotion},
      {"blackvue_sidecar", "blackvue", "sidecar", kBlackVue,
       [](const TempDir& d, const auto& fixes, const auto& accel) {
         WriteText(d / "20241231_235950_N.gps", recgen::MakeBlackVueGps(fixes, kCameraStart));
         WriteFile(d / "20241231_235950_N.3gf",
                   recgen::MakeBlackVue3gf(
                       accel, static_cast<std::uint32_t>(1000 * fixes.size() / accel.size())));
         return Written{
             WriteFile(d / "20241231_235950_NF.mp4",
                       recgen::MakeBlackVueMovie(fixes, accel, kCameraStart, false)),
             WriteFile(d / "oracle.mp4", recgen::MakeBlackVueMovie(fixes, accel, kCameraStart))};
       },
       kTime | kAltitude | kSpeed | kTrack | kMotion},
      TextRow("nmea", recgen::TextForm::kNmea, kTime | kAltitude | kSpeed | kTrack),
      TextRow("thinkware", recgen::TextForm::kThinkware, kTime | kSpeed | kTrack),
      TextRow("g-tags", recgen::TextForm::kGTags, kTime | kSpeed | kMotion),
      TextRow("mini0806", recgen::TextForm::kMini0806, kTime | kAltitude | kSpeed | kMotion),
      TextRow("dji", recgen::TextForm::kDji, kAltitude | kSpeed),
      TextRow("roadhawk", recgen::TextForm::kRoadhawk, kTime | kSpeed | kTrack | kMotion),
      TextRow("eprance", recgen::TextForm::kEprance, kTime | kSpeed | kTrack),
      TextRow("xor-aa", recgen::TextForm::kMaskedA12, kTime | kAltitude | kSpeed),
      TextRow("garmin-pndm", recgen::TextForm::kGarminPndm, kSpeed),
      TextRow("yuneec", recgen::TextForm::kYuneec, kAltitude),
      {"udat_nmea", "udat", "nmea", kUdat,
       [](const TempDir& d, const auto& fixes, const auto&) {
         return One(d, "UDAT0001.MP4", recgen::MakeUdatMovie(recgen::MakeNmeaLog(fixes), 60000));
       },
       kTime | kAltitude | kSpeed | kTrack},
      {"udat_denver", "udat", "denver", kUdat,
       [](const TempDir& d, const auto& fixes, const auto&) {
         return One(d, "UDAT0002.MP4", recgen::MakeUdatMovie(recgen::MakeDenverLog(fixes), 60000));
       },
       kTime | kAltitude | kSpeed | kTrack},
      {"camm_gps", "camm", "gps", kCamm,
       [](const TempDir& d, const auto& fixes, const auto& accel) {
         recgen::CammRecipe r;
         r.fixes = fixes;
         r.accel = accel;
         r.gyro = accel;
         return One(d, "CAMM0001.MP4", recgen::MakeCammMovie(r));
       },
       kTime | kAltitude | kMotion},
      {"camm_position", "camm", "position", kCamm,
       [](const TempDir& d, const auto& fixes, const auto&) {
         recgen::CammRecipe r;
         r.fixes = fixes;
         r.gps = false;
         return One(d, "CAMM0002.MP4", recgen::MakeCammMovie(r));
       },
       kAltitude},
      {"insta360", "insta360", "motion20", kInsta,
       [](const TempDir& d, const auto& fixes, const auto& accel) {
         return One(d, "VID_0001.insv", recgen::MakeInsta360Movie(fixes, accel, accel, false));
       },
       kTime | kAltitude | kSpeed | kTrack | kMotion},
      // GPS5 speeds are m/s in ExifTool; a Karma drone's course is its own.
      {"gpmf_gps5", "gpmf", "gps5", kGpmf,
       [](const TempDir& d, const auto& fixes, const auto&) { return Gpmf(d, fixes, false); },
       kTime | kAltitude | kSpeed, 1.0},
      {"gpmf_karma", "gpmf", "karma", kGpmf,
       [](const TempDir& d, const auto& fixes, const auto&) { return Gpmf(d, fixes, true); },
       kTime | kAltitude | kTrack},
      {"parrot", "parrot", "v3", kParrot,
       [](const TempDir& d, const auto& fixes, const auto&) {
         return One(d, "PARR0001.MP4", recgen::MakeParrotMovie(fixes));
       },
       kAltitude},
      {"srt_dji", "srt", "dji", kSrt,
       [](const TempDir& d, const auto& fixes, const auto&) {
         WriteText(d / "DJI_0001.SRT", recgen::MakeSrt(fixes, false));
         return Written{WriteFile(d / "DJI_0001.MP4", recgen::MakeUdatMovie("", 60000)),
                        WriteFile(d / "oracle.mp4", recgen::MakeDjiTextMovie(fixes))};
       },
       kAltitude | kSpeed},
      {"log_nmea_gpx", "text-log", "nmea", kTextLog,
       [](const TempDir& d, const auto& fixes, const auto&) {
         WriteText(d / "DDPAI001.gpx", recgen::MakeNmeaLog(fixes));
         return Written{
             WriteFile(d / "DDPAI001.MP4", recgen::MakeUdatMovie("", 60000)),
             WriteFile(d / "oracle.mp4", recgen::MakeUdatMovie(recgen::MakeNmeaLog(fixes), 60000))};
       },
       kTime | kAltitude | kSpeed | kTrack},
  };
  static const bool once = [] {
    for (LayoutRow& r : AtomRows()) rows.push_back(r);
    return true;
  }();
  (void)once;
  return rows;
}

}  // namespace

class LayoutCrossCheck : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutCrossCheck, FixesMatchExifTool) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const LayoutRow& row = GetParam();
  TempDir dir(std::string("layout-") + row.name);
  auto drive = Drive(34, row.west);
  if (row.voids != Void::kNone) drive[2].state = FixState::kNone;
  const auto accel = Shake(3 * drive.size());
  const Written files = row.write(dir, drive, accel);

  const Track ours = ReadLayout(files.ours, row.reader);
  ASSERT_TRUE(ours.Ok()) << ours.error;
  EXPECT_EQ(ours.layout, row.layout);
  EXPECT_EQ(ours.variant, row.variant);
  ASSERT_EQ(ours.fixes.size(), drive.size());
  if (row.clock) {
    EXPECT_EQ(ours.fixes.front().time.kind, *row.clock);
  }
  // The player's own road reaches the same track: the parser the name
  // chooses, then the telemetry sources in their order.
  const ParseOutcome parsed = ParseFile(files.ours);
  ASSERT_EQ(parsed.result, 0);
  const Track viaSources = ReadTelemetry(files.ours, parsed.info);
  EXPECT_EQ(viaSources.layout, row.viaSources ? row.viaSources : ours.layout);
  EXPECT_EQ(viaSources.fixes.size(), ours.fixes.size());
  // The layout and variant are among those `formats` lists.
  const CameraLayout* listed = FindCameraLayout(ours.layout);
  ASSERT_NE(listed, nullptr);
  EXPECT_NE(std::string(listed->variants).find(ours.variant), std::string::npos)
      << listed->variants;

  // The fixes ExifTool lists: every toolStride-th, without a void one it
  // skips. A void fix keeps its position.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < ours.fixes.size(); i += row.toolStride)
    if (!(row.voids == Void::kToolSkips && i == 2)) shown.push_back(i);
  if (row.voids != Void::kNone) {
    EXPECT_FALSE(ours.fixes[2].Valid());
    EXPECT_TRUE(ours.fixes[2].position.has_value());
  }
  const ToolRead theirs = ReadWithExifTool(files.oracle);
  ASSERT_EQ(theirs.fixes.size(), shown.size());
  const std::int64_t createdMs = drive.front().time.ms / 1000 * 1000;
  double worst = 0;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const std::size_t i = shown[k];
    const TrackFix& f = ours.fixes[i];
    const ToolFix& t = theirs.fixes[k];
    if (row.gives & kNoPosition) {
      EXPECT_FALSE(f.position) << i;  // enciphered coordinates are not shown
    } else {
      ASSERT_TRUE(f.position) << i;
      EXPECT_EQ(f.Valid(), row.voids == Void::kNone || i != 2) << i;
      worst = std::max({worst, std::fabs(t.latitude - f.position->latitude),
                        std::fabs(t.longitude - f.position->longitude)});
    }
    // Where ExifTool places the sample, there; else a fix a second.
    EXPECT_NEAR(f.offsetMs, t.sampleMs.value_or(static_cast<double>(i) * 1000.0), 1.0) << i;
    if (row.gives & kTime) {
      ASSERT_TRUE(t.ms && f.time.Known()) << i;
      EXPECT_NEAR(static_cast<double>(f.time.ms), static_cast<double>(*t.ms), row.timeStepMs) << i;
    } else if (row.clock == TrackClock::Kind::kNone && t.ms) {
      // ExifTool's time is the movie's creation plus the record's offset.
      EXPECT_NEAR(static_cast<double>(*t.ms - createdMs), f.offsetMs, 1.0) << i;
    }
    if (row.gives & kAltitude) {
      ASSERT_TRUE(t.altitude && f.altitudeM) << i;
      EXPECT_NEAR(*f.altitudeM, *t.altitude, 1e-3) << i;
    }
    if (row.gives & kSpeed) {
      ASSERT_TRUE(t.speed && f.speedMps) << i;
      EXPECT_NEAR(*f.speedMps, *t.speed * row.speedToMps, 1e-3) << i;
    }
    if (row.gives & kTrack) {
      ASSERT_TRUE(t.track && f.headingDeg) << i;
      const double gap = std::fmod(std::fabs(*f.headingDeg - *t.track), 360.0);
      EXPECT_LT(std::min(gap, 360.0 - gap), 1e-3) << i;
    }
  }
  EXPECT_LT(worst, 1e-7);
  if (row.gives & kMotion) {
    // Samples of a block ExifTool leaves out are not in its count.
    std::size_t accelShown = ours.accel.size();
    if (row.voids == Void::kToolSkips)
      accelShown -= std::count_if(ours.accel.begin(), ours.accel.end(), [&](const MotionSample& m) {
        return m.offsetMs >= ours.fixes[2].offsetMs && m.offsetMs < ours.fixes[3].offsetMs;
      });
    EXPECT_EQ(theirs.accel * row.toolStride, accelShown);
    EXPECT_EQ(theirs.gyro, ours.gyro.size());
  }
  // The start the scan asks for is the one the whole read gives, found in
  // a few reads; a layout without times gives none.
  if (row.reader.start && (row.gives & kTime)) {
    TrackClock start;
    const unsigned long long before = ReadCalls();
    EXPECT_TRUE(ReadLayoutStart(files.ours, row.reader, start));
    const unsigned long long reads = ReadCalls() - before;
    EXPECT_LE(reads, 8u);
    EXPECT_EQ(start, ours.start);
  } else if (row.reader.start && row.clock == TrackClock::Kind::kNone) {
    TrackClock start;
    EXPECT_FALSE(ReadLayoutStart(files.ours, row.reader, start));
  }
  // The catalogue's scan of it, the parse and then the sources asked for
  // its start over the same open file, reads no block twice: a few reads.
  const unsigned long long before = ReadCalls();
  const FileHandle file(files.ours);
  const ParseResult scan = CreateParser(ChooseParser(files.ours))->ParseFile(file);
  if (scan.Ok()) ProbeSourceStart(file, files.ours, scan.info);
  EXPECT_LE(ReadCalls() - before, 8u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutCrossCheck, ::testing::ValuesIn(Rows()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// ---------------------------------------------------------------------------
// Each reader claims its own files only, and a file cut anywhere reads no
// more than it holds.

TEST(LayoutClaims, EachLayoutIsClaimedByItsOwnSourceOnly) {
  for (const LayoutRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    TempDir dir(std::string("claims-") + row.name);
    const auto drive = Drive(12, row.west);
    const Written files = row.write(dir, drive, Shake(24));
    // No source the player asks claims it but its own (a layout may have
    // one source for the file and one for the logs beside it).
    std::set<std::string> claimedBy;
    for (const TelemetrySource& source : TelemetrySources()) {
      FileHandle file(files.ours);
      ByteReader reader(file);
      if (source.probe(reader, files.ours, MediaInfo{})) claimedBy.insert(source.name);
    }
    EXPECT_EQ(claimedBy, std::set<std::string>{row.layout});
    // Cut anywhere or with bytes flipped, in memory as a fuzzer reads it:
    // no crash, no position off the globe; cut, no more fixes than written.
    std::ifstream in(files.ours, std::ios::binary);
    const std::vector<std::uint8_t> whole{std::istreambuf_iterator<char>(in), {}};
    for (int variant = 0; variant < 24; ++variant) {
      std::vector<std::uint8_t> bytes = whole;
      if (variant < 12) bytes.resize(whole.size() * variant / 12);
      else
        for (std::size_t i = variant; i < bytes.size(); i += 97 + variant) bytes[i] ^= 0x5A;
      ByteReader probe(bytes), read(bytes), start(bytes);
      Track t;
      TrackClock clock;
      row.reader.probe(probe, {}, {});
      row.reader.read(read, {}, {}, t);
      if (row.reader.start) row.reader.start(start, {}, {}, clock);
      if (variant < 12) {
        EXPECT_LE(t.fixes.size(), drive.size()) << variant;
      }
      for (const TrackFix& f : t.fixes)
        EXPECT_TRUE(!f.position || (std::fabs(f.position->latitude) <= 90 &&
                                    std::fabs(f.position->longitude) <= 180))
            << variant;
    }
  }
}

// The camera family's own `gps0` boxes stay with the box parser while
// another camera's text form goes to the `gps0` reader.
TEST(LayoutClaims, Gps0BoxesGoToTheirOwnReader) {
  TempDir dir("gps0");
  recgen::RecordingRecipe own;
  own.route = TestRoute(5);
  const auto ownPath = WriteRec(dir / "FILE0001.MOV", own);
  const ParseOutcome ownParse = ParseFile(ownPath);
  ASSERT_EQ(ownParse.result, 0);
  EXPECT_GT(ownParse.info.gpsSize, 0u);
  {
    FileHandle file(ownPath);
    ByteReader reader(file);
    EXPECT_FALSE(ProbeGps0(reader, ownPath, ownParse.info));
  }
  EXPECT_EQ(ReadTelemetry(ownPath, ownParse.info).layout, "zel-payload");

  const auto plain = recgen::PlainRoute(Drive(4, true));
  const auto textPath = WriteFile(
      dir / "FILE0002.MOV", recgen::MakeGps0Movie({plain, PairsOf(4, false), 2, true, false}));
  const ParseOutcome textParse = ParseFile(textPath);
  ASSERT_EQ(textParse.result, 0);
  EXPECT_EQ(textParse.info.gpsSize, 0u);
  EXPECT_EQ(textParse.info.gsensorSize, 0u);
  const Track text = ReadTelemetry(textPath, textParse.info);
  EXPECT_EQ(text.layout, "gps0");
  EXPECT_EQ(text.fixes.size(), 4u);
}

// What ExifTool does not show: several records in one block of big-endian
// records (it reads the first), a `gps ` list that claims more entries
// than it holds, and a form enciphered throughout.
TEST(LayoutClaims, NovatekBlocksBeyondExifTool) {
  const auto plain = recgen::PlainRoute(Drive(3, true));
  recgen::Bytes block =
      recgen::MakeFreeGpsBlock(plain[0], recgen::FreeGpsForm::kBeRecords, nullptr, 0x400);
  for (std::size_t r = 1; r < 3; ++r) {
    std::copy_n(block.begin() + 0x30, 0x20, block.begin() + 0x30 + 0x20 * r);
    block[0x3D + 0x20 * r] = static_cast<std::uint8_t>(block[0x3D] + 3 * r);  // 0.3 s later each
  }
  FreeGpsBlock out;
  FreeGpsScanState state;
  ASSERT_EQ(DecodeScannedBlock(block, state, out), ParseStatus::kOk);
  ASSERT_EQ(out.fixes.size(), 3u);
  EXPECT_EQ(out.fixes[2].time.ms - out.fixes[0].time.ms, 600);

  recgen::Bytes movie = recgen::MakeFreeGpsMovie(plain, recgen::FreeGpsForm::kClassic);
  const std::size_t list =
      std::search(movie.begin(), movie.end(), std::begin("gps "), std::end("gps ") - 1) -
      movie.begin();
  movie[list + 4 + 7] = 9;  // nine entries claimed, three held
  ByteReader reader(movie);
  Track track;
  ASSERT_TRUE(ReadNovatek(reader, {}, {}, track));
  EXPECT_EQ(track.fixes.size(), 3u);
  EXPECT_TRUE(track.cutOff);

  recgen::Bytes enciphered =
      recgen::MakeFreeGpsBlock(plain[0], recgen::FreeGpsForm::kClassic, nullptr, 0x400);
  enciphered[12] = 0xAC;
  ASSERT_EQ(DecodeListedBlock(enciphered, out), ParseStatus::kOk);
  EXPECT_STREQ(out.variant, "eachpai");
  EXPECT_TRUE(out.fixes.empty());
}

TEST(LayoutClaims, LookalikesAreRefused) {
  TempDir dir("lookalikes");
  const auto drive = Drive(5);
  recgen::MovieParts chapters;  // a phone's chapter titles and a film's subtitles
  recgen::MovieTrackPart titles{"text", recgen::SampleEntry("text", recgen::Bytes(43, 0)), {}, {}};
  recgen::MovieTrackPart film{"sbtl", recgen::SampleEntry("tx3g", recgen::Bytes(38, 0)), {}, {}};
  for (const char* t : {"Chapter 1", "$ 100 prize", "A,ok"}) {
    titles.samples.emplace_back(t, t + std::strlen(t));
    film.samples.emplace_back(t, t + std::strlen(t));
  }
  chapters.tracks = {titles, film};
  recgen::Bytes noMagic = recgen::MakeInsta360Movie(drive, {}, {}, false);
  noMagic.back() ^= 1;
  recgen::Bytes longTrailer = recgen::MakeInsta360Movie(drive, {}, {}, false);
  recgen::PokeLe32(longTrailer, longTrailer.size() - 40, 0x7fffffff);
  recgen::MovieParts emptyFree;  // what ffmpeg writes before mdat
  emptyFree.boxesBeforeMedia.push_back(recgen::Box("free", recgen::Bytes(16, 0)));
  struct Case {
    const char* name;
    recgen::Bytes bytes;
    const char* sidecar;  // written beside as NAME's own extension
    std::string sidecarText;
    const LayoutReader* reader;
  };
  const Case cases[] = {
      {"chapter titles", recgen::MakeMovie(chapters), nullptr, "", &kText},
      {"insta360 magic changed", noMagic, nullptr, "", &kInsta},
      {"insta360 trailer longer than the file", longTrailer, nullptr, "", &kInsta},
      {"empty free box", recgen::MakeMovie(emptyFree), nullptr, "", &kBlackVue},
      {"udat of prose", recgen::MakeUdatMovie("recorded with a phone\n", 1000), nullptr, "",
       &kUdat},
      {"film subtitles", recgen::MakeMovie({}), ".srt",
       "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n", &kSrt},
      {"a readme", recgen::MakeMovie({}), ".txt", "latitude and longitude are not given here\n",
       &kTextLog},
      {"a table without positions", recgen::MakeMovie({}), ".csv",
       "time,speed\n2024-05-17T08:30:00Z,50\n", &kTextLog},
      {"NMEA with wrong checksums", recgen::MakeMovie({}), ".gpx",
       "$GPRMC,083000.00,A,4807.0380,N,01131.0000,E,10.0,90.0,170524,,,A*00\n", &kTextLog},
      {"blackvue 3gf of odd size", recgen::MakeMovie({}), nullptr, "", &kBlackVue},
  };
  for (const Case& c : cases) {
    const fs::path path = WriteFile(dir / "20240517_083000_NF.MP4", c.bytes);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path() != path) fs::remove(entry.path());
    if (c.sidecar) WriteText(fs::path(path).replace_extension(c.sidecar), c.sidecarText);
    if (c.reader == &kBlackVue) WriteText(dir / "20240517_083000_N.3gf", "123456789012345");
    EXPECT_FALSE(ReadLayout(path, *c.reader).Ok()) << c.name;
  }
}

// Every input a fuzz run of these readers found trouble with
// (tests/hostile/regressions/<target>/) read again, in memory as the
// fuzzers read it: the track keeps its promises.
TEST(LayoutClaims, FuzzFindingsStayMended) {
  const fs::path root = fs::path(VANTREL_SOURCE_DIR) / "tests/hostile/regressions";
  const std::pair<const char*, const LayoutReader*> targets[] = {
      {"blackvue", &kBlackVue}, {"text_track", &kText}, {"camm", &kCamm},
      {"insta360", &kInsta},    {"text_logs", &kUdat},  {"parrot", &kParrot}};
  for (const auto& [target, reader] : targets) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / target, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      ByteReader probe(bytes.data(), bytes.size());
      Track t;
      if (reader->probe(probe, "", MediaInfo{})) {
        ByteReader file(bytes.data(), bytes.size());
        reader->read(file, "", MediaInfo{}, t);
      }
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      Track log, srt, table;
      DecodeGpsLog(text, log);
      DecodeSrt(text, srt);
      DecodeTextLog(text, table);
      for (const Track* track : {&t, &log, &srt, &table}) {
        for (const TrackFix& f : track->fixes)
          EXPECT_TRUE(!f.position || (std::fabs(f.position->latitude) <= 90 &&
                                      std::fabs(f.position->longitude) <= 180))
              << entry.path();
        for (const auto* series : {&track->accel, &track->gyro})
          for (const MotionSample& s : *series)
            EXPECT_TRUE(std::isfinite(s.x + s.y + s.z)) << entry.path();
      }
    }
  }
}

// Every telemetry source is a layout `formats` lists, and
// docs/camera-layouts.md has a row for every one of those.
TEST(LayoutClaims, EveryLayoutReadIsListedAndDocumented) {
  for (const TelemetrySource& source : TelemetrySources())
    EXPECT_NE(FindCameraLayout(source.name), nullptr) << source.name;
  std::ifstream in(fs::path(VANTREL_SOURCE_DIR) / "docs/camera-layouts.md");
  const std::string doc{std::istreambuf_iterator<char>(in), {}};
  for (const CameraLayout& l : CameraLayouts())
    EXPECT_NE(doc.find(std::string("| `") + l.id + "` |"), std::string::npos) << l.id;
}

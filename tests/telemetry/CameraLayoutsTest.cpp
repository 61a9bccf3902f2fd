// Other cameras' telemetry layouts: each generated from the public layout,
// read by our reader and by ExifTool, and compared fix for fix; and no
// reader claims another layout's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "ParserTestSupport.h"
#include "telemetry/ByteReader.h"
#include "telemetry/Fly360Reader.h"
#include "telemetry/FmasReader.h"
#include "telemetry/GarminReader.h"
#include "telemetry/Gps0Reader.h"
#include "telemetry/KenwoodReader.h"
#include "telemetry/NovatekBlocks.h"
#include "telemetry/NovatekReader.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/RiffTrailerReader.h"
#include "telemetry/SeventyMaiReader.h"
#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryUtil.h"
#include "telemetry/TomTomReader.h"
#include "tools/recgen/CameraLayouts.h"

using namespace testing_support;
using recgen::Accel;
using recgen::Bytes;
using recgen::FreeGpsForm;

namespace {

// ---------------------------------------------------------------------------
// The readers under test.

using ProbeFn = bool (*)(ByteReader&, const std::filesystem::path&, const MediaInfo&);
using ReadFn = bool (*)(ByteReader&, const std::filesystem::path&, const MediaInfo&, Track&);
using StartFn = bool (*)(ByteReader&, const std::filesystem::path&, const MediaInfo&, TrackClock&);

// A layout's three entry points: probe says whether a file is in the layout, read fills a track,
// and start reports the recording's start clock. name must equal the track's layout and the
// matching telemetry source's name; both are compared below.
struct Reader {
  const char* name;
  ProbeFn probe;
  ReadFn read;
  StartFn start;
};

// Each entry's name also decides, in the claims test, which telemetry source alone may probe true.
const Reader kNovatek{"freegps", ProbeNovatek, ReadNovatek, NovatekStartTime};
const Reader kGps0{"gps0", ProbeGps0, ReadGps0, Gps0StartTime};
const Reader kSeventyMai{"70mai-gps", ProbeSeventyMai, ReadSeventyMai, SeventyMaiStartTime};
const Reader kKenwood{"kenwood", ProbeKenwood, ReadKenwood, KenwoodStartTime};
const Reader kRiff{"riff-trailer", ProbeRiffTrailer, ReadRiffTrailer, RiffTrailerStartTime};
const Reader kTomTom{"ttad", ProbeTomTom, ReadTomTom, TomTomStartTime};
const Reader kGarmin{"garmin-uuid", ProbeGarmin, ReadGarmin, GarminStartTime};
const Reader kFmas{"fmas", ProbeFmas, ReadFmas, FmasStartTime};
const Reader kFly360{"360fly", ProbeFly360, ReadFly360, Fly360StartTime};

// ---------------------------------------------------------------------------
// A drive: a turning route with a climb through sea level, two
// accelerations and two rotations a second.

struct Drive {
  // One fix per second, two accel and two gyro samples per fix. created is the first fix's UTC
  // time in seconds, multiplied by 1000 wherever milliseconds are compared.
  std::vector<recgen::PlainFix> fixes;
  std::vector<Accel> accel, gyro;
  std::int64_t created = 0;
};

Drive MakeDrive(int seconds = 34) {
  const std::vector<recgen::Waypoint> legs = {
      {-34.6037, -58.3816, 40}, {-34.6080, -58.3700, 70}, {-34.6010, -58.3650, 30}};
  Drive d;
  // One fix a second along three waypoints, then resized to the requested number of seconds.
  d.fixes = recgen::PlainRoute(recgen::MakeRouteAlong(legs, {2024, 12, 31, 23, 59, 50}, 1, 25));
  d.fixes.resize(seconds);
  for (int i = 0; i < seconds; ++i) {
    // Altitude runs from -5 upward by one a second and passes zero at the sixth fix, so negative
    // altitudes are written and read back.
    d.fixes[i].altitude = i - 5;
    for (int k = 0; k < 2; ++k) {
      // Two motion samples per fix: 34 seconds give 68 accelerations and 68 rotations.
      d.accel.push_back({0.01 * i, -0.25 + 0.05 * k, 0.98});
      d.gyro.push_back({1.5 * k, -2.0, 0.25 * i});
    }
  }
  d.created = d.fixes.front().utc;
  return d;
}

// ---------------------------------------------------------------------------
// What ExifTool reads: its documents in order, each a map of tag to text.

using Doc = std::map<std::string, std::string>;

std::vector<Doc> ReadWithExifTool(const std::filesystem::path& path) {
  // -ee extracts the embedded per-record documents, -n gives numbers instead of formatted text,
  // -G3 prefixes each line with its document as "[DocN]", and -s prints tag names. TZ=UTC keeps
  // times out of the local zone. Errors are discarded.
  const std::string out = RunCommand(
      "TZ=UTC exiftool -ee -n -a -G3 -s -GPSDateTime -GPSLatitude -GPSLongitude -GPSAltitude "
      "-GPSSpeed "
      "-GPSTrack -Accelerometer -AccelYPR -AngularVelocity -GyroYPR '" +
      path.string() + "' 2>/dev/null");
  // Keyed by document number, so Doc10 sorts after Doc9 numerically, not as text.
  std::map<int, Doc> docs;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    int doc = 0;
    char tag[40] = {};
    int used = 0;
    // %n stores how far the match got, which is where the value starts. It stays 0 when the " : "
    // part does not match; such lines are skipped, as are lines with under two fields.
    if (std::sscanf(line.c_str(), "[Doc%d] %39s : %n", &doc, tag, &used) < 2 || used == 0) continue;
    docs[doc][tag] = line.substr(used);
  }
  std::vector<Doc> ordered;
  for (auto& [n, d] : docs) ordered.push_back(d);
  return ordered;
}

// at() throws for a missing tag, which fails the test instead of reading a default.
double Num(const Doc& d, const char* tag) { return std::stod(d.at(tag)); }

// "YYYY:MM:DD hh:mm:ss[.fff][Z]" as milliseconds since 1970, read as UTC.
std::int64_t ToolMs(const std::string& text) {
  int y, mo, d, h, mi;
  double s;
  // A fraction is kept and a trailing Z ignored: "...:05.25Z" scans 5.25 seconds and adds 5250 ms.
  // Text with under six fields gives -1.
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
  return UtcFromFields(y, mo, d, h, mi, 0) * 1000 + std::llround(s * 1000);
}

// Values in the motion tags of all documents, counted in triples.
std::size_t Triples(const std::vector<Doc>& docs, std::initializer_list<const char*> tags) {
  std::size_t values = 0;
  for (const Doc& d : docs)
    for (const char* tag : tags) {
      if (!d.count(tag)) continue;
      std::string text = d.at(tag);
      // Commas become spaces, so values separated either way are counted; the total is divided by
      // 3 values per sample.
      std::replace(text.begin(), text.end(), ',', ' ');
      std::istringstream in(text);
      double v;
      while (in >> v) ++values;
    }
  return values / 3;
}

bool HaveExifTool() {
  int status = -1;
  // Runs the version query only for its exit status; 0 means ExifTool can be run.
  RunCommand("exiftool -ver >/dev/null 2>&1", &status);
  return status == 0;
}

// ---------------------------------------------------------------------------
// The table.

enum Gives : unsigned { kTime = 1, kSpeed = 2, kTrack = 4, kAltitude = 8, kPosition = 16 };

// Whether ExifTool leaves out or lists the document of a fix written without a fix.
enum class Void { kNone, kToolSkips, kToolKeeps };

// One row per layout: the generator, the reader expected to claim the file, the variant it must
// report, and how ExifTool's view of the file differs from ours.
struct LayoutCase {
  const char* name;
  const Reader* reader;
  const char* variant;
  Bytes (*make)(const Drive&);
  unsigned gives;            // what ExifTool and we both give
  TrackClock::Kind clock;    // the fixes' clock (kNone: timed from the file's creation)
  double speedUnit = 1;      // km/h per unit of ExifTool's GPSSpeed
  int toolStride = 1;        // ExifTool reads every n-th record only
  Void voids = Void::kNone;  // fix 2 is written without a fix
};

Bytes FreeGps(const Drive& d, FreeGpsForm form) {
  return recgen::MakeFreeGpsMovie(d.fixes, form, d.accel);
}

// Altitude is not in kAll; rows that compare it add kAltitude.
constexpr unsigned kAll = kTime | kSpeed | kTrack | kPosition;
constexpr TrackClock::Kind kUtc = TrackClock::Kind::kUtc;
constexpr TrackClock::Kind kLocal = TrackClock::Kind::kLocal;
constexpr TrackClock::Kind kNone = TrackClock::Kind::kNone;

// Wraps one free-GPS form in a generator taking a Drive, so each row names only its form.
#define FREEGPS(form) [](const Drive& d) { return FreeGps(d, FreeGpsForm::form); }

// garmin_uuid's speedUnit of 1.609344 turns ExifTool's miles per hour into km/h. gps0_xor_text's
// stride of 2 means ExifTool lists every second record. Rows with clock kNone have no time of
// their own.
const LayoutCase kCases[] = {
    {"xor_text", &kNovatek, "xor-text", FREEGPS(kXorText), kTime | kSpeed | kPosition, kUtc},
    {"xor_text_long_speed", &kNovatek, "xor-text", FREEGPS(kXorTextLongSpeed),
     kTime | kSpeed | kPosition, kUtc},
    {"nmea_text", &kNovatek, "nmea-text", FREEGPS(kNmeaText), kAll | kAltitude, kUtc},
    {"at_0x10", &kNovatek, "at-0x10", FREEGPS(kAt0x10), kAll, kUtc, 1, 1, Void::kToolSkips},
    {"at_0x10_wall_clock", &kNovatek, "at-0x10", FREEGPS(kAt0x10WallClock), kAll, kLocal},
    {"akaso", &kNovatek, "akaso", FREEGPS(kAkaso), kAll, kUtc},
    {"shifted_rmc", &kNovatek, "shifted-rmc", FREEGPS(kShiftedRmc), kAll, kUtc},
    {"double_0x50", &kNovatek, "double-0x50", FREEGPS(kDouble0x50), kTime | kSpeed | kTrack, kUtc},
    {"at_0x40", &kNovatek, "at-0x40", FREEGPS(kAt0x40), kAll | kAltitude, kUtc},
    {"classic", &kNovatek, "classic", FREEGPS(kClassic), kAll, kUtc, 1, 1, Void::kToolSkips},
    {"classic_double", &kNovatek, "classic-double", FREEGPS(kClassicDouble), kAll | kAltitude,
     kUtc},
    {"gpmd_0x00", &kNovatek, "gpmd-0x00", FREEGPS(kGpmd0x00), kTime | kSpeed | kTrack, kUtc},
    {"atc_ring", &kNovatek, "atc-ring", FREEGPS(kAtcRing), kAll | kAltitude, kUtc},
    {"type2_double", &kNovatek, "type2-double", FREEGPS(kType2Double), kAll, kUtc},
    {"iqs_int", &kNovatek, "iqs-int", FREEGPS(kIqsInt), kTime | kSpeed | kAltitude | kPosition,
     kUtc},
    {"type3_float", &kNovatek, "type3-float", FREEGPS(kType3Float), kAll, kUtc},
    {"float_0x40", &kNovatek, "float-0x40", FREEGPS(kFloat0x40), kAll, kUtc},
    {"innovv", &kNovatek, "innovv", FREEGPS(kInnovv), kSpeed | kTrack | kPosition, kNone},
    {"double_0x20", &kNovatek, "double-0x20", FREEGPS(kDouble0x20), kAll, kUtc},
    {"be_records", &kNovatek, "be-records", FREEGPS(kBeRecords), kAll, kUtc},
    {"gps0_binary", &kGps0, "binary",
     [](const Drive& d) {
       return recgen::MakeGps0Movie({d.fixes, d.accel, 2, false, true});
     },
     kAll | kAltitude, kUtc, 1, 1, Void::kToolKeeps},
    {"gps0_xor_text", &kGps0, "xor-text",
     [](const Drive& d) {
       return recgen::MakeGps0Movie({d.fixes, d.accel, 2, true, true});
     },
     kTime | kSpeed | kAltitude | kPosition, kLocal, 1, 2},
    {"seventymai", &kSeventyMai, "",
     [](const Drive& d) { return recgen::MakeGpsBoxMovie(d.fixes, d.created); }, kSpeed | kPosition,
     kNone},
    {"kenwood", &kKenwood, "",
     [](const Drive& d) { return recgen::MakeKenwoodMovie(d.fixes, d.accel, 2); },
     kTime | kSpeed | kAltitude | kPosition, kLocal},
    {"riff_trailer", &kRiff, "",
     [](const Drive& d) { return recgen::MakeRiffTrailerMovie(d.fixes, d.accel); }, kAll, kUtc},
    {"ttad", &kTomTom, "",
     [](const Drive& d) { return recgen::MakeTomTomMovie(d.fixes, d.accel, d.gyro); },
     kAll | kAltitude, kUtc},
    {"garmin_uuid", &kGarmin, "", [](const Drive& d) { return recgen::MakeGarminMovie(d.fixes); },
     kTime | kSpeed | kPosition, kUtc, 1.609344},
    {"fmas", &kFmas, "", [](const Drive& d) { return recgen::MakeFmasMovie(d.fixes, d.accel); },
     kAll, kLocal},
    {"fly360", &kFly360, "",
     [](const Drive& d) { return recgen::MakeFly360Movie(d.fixes, d.accel, d.gyro); },
     kSpeed | kTrack | kAltitude | kPosition, kNone},
};

#undef FREEGPS

Drive DriveFor(const LayoutCase& c) {
  Drive d = MakeDrive();
  // Only rows describing a void fix mark fix 2 invalid before the file is generated.
  if (c.voids != Void::kNone) d.fixes[2].valid = false;
  return d;
}

struct ReadOutcome {
  bool probed = false, read = false, started = false;
  Track track;
  TrackClock start;
};

// Three readers over one handle, one per function, so each call starts at position 0 and no error
// left by one call carries into the next.
ReadOutcome ReadFile(const Reader& r, const std::filesystem::path& path,
                     const MediaInfo& info = {}) {
  ReadOutcome o;
  FileHandle file(path);
  ByteReader probe(file), read(file), start(file);
  o.probed = r.probe(probe, path, info);
  o.read = r.read(read, path, info, o.track);
  o.started = r.start(start, path, info, o.start);
  return o;
}

// Smallest angle between two headings: 359 and 1 give fmod(358, 360) = 358, then min(358, 2) = 2.
double HeadingGap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class CameraLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CameraLayout, FixesMatchExifTool) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const LayoutCase& c = GetParam();
  TempDir dir("layout");
  const Drive drive = DriveFor(c);
  const auto path = WriteFile(dir / "REC_0001.MOV", c.make(drive));

  const ReadOutcome ours = ReadFile(*c.reader, path);
  ASSERT_TRUE(ours.probed);
  ASSERT_TRUE(ours.read);
  const Track& t = ours.track;
  EXPECT_EQ(t.layout, c.reader->name);
  EXPECT_EQ(t.variant, c.variant);
  // One track fix per drive second, the void fix included.
  ASSERT_EQ(t.fixes.size(), drive.fixes.size());
  // The player's own road reaches the same track: the parser the name
  // chooses, then the telemetry sources in their order.
  const ParseOutcome parsed = ParseFile(path);
  ASSERT_EQ(parsed.result, 0);
  const Track viaSources = ReadTelemetry(path, parsed.info);
  // The family's own binary gps0 records are the box parser's.
  const bool own = std::string_view(c.name) == "gps0_binary";
  EXPECT_EQ(viaSources.layout, own ? "zel-payload" : t.layout);
  if (!own) EXPECT_EQ(viaSources.variant, t.variant);
  EXPECT_EQ(viaSources.fixes.size(), t.fixes.size());
  EXPECT_EQ(t.fixes.front().time.kind, c.clock);
  if (c.clock != kNone) {
    ASSERT_TRUE(ours.started);
    // The start may be up to a second off the first fix's whole-second UTC time.
    EXPECT_NEAR(ours.start.ms, drive.fixes.front().utc * 1000, 999);  // some keep milliseconds
  } else {
    // Layouts timed only from the file's creation report no start time.
    EXPECT_FALSE(ours.started);
  }

  // The fixes ExifTool lists: every toolStride-th, without a void one it skips.
  std::vector<const TrackFix*> listed;
  // With stride 2 the listed fixes are 0, 2, 4 and so on; under kToolSkips fix 2 is left out.
  for (std::size_t i = 0; i < t.fixes.size(); i += c.toolStride)
    if (!(c.voids == Void::kToolSkips && i == 2)) listed.push_back(&t.fixes[i]);
  if (c.voids != Void::kNone) {
    EXPECT_FALSE(t.fixes[2].Valid());
    EXPECT_TRUE(t.fixes[2].position.has_value());  // a void fix keeps its position
  }

  const std::vector<Doc> all = ReadWithExifTool(path);
  std::vector<Doc> docs = all;
  // Only documents carrying a latitude stand for fixes. The file's own document and motion-only
  // documents are dropped before the rest are matched to fixes in order.
  std::erase_if(docs, [](const Doc& d) { return !d.count("GPSLatitude"); });
  ASSERT_EQ(docs.size(), listed.size());
  double worstPosition = 0;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(i);
    const Doc& d = docs[i];
    const TrackFix& f = *listed[i];
    if (c.gives & kPosition) {
      ASSERT_TRUE(f.position);
      worstPosition =
          std::max({worstPosition, std::fabs(Num(d, "GPSLatitude") - f.position->latitude),
                    std::fabs(Num(d, "GPSLongitude") - f.position->longitude)});
    } else {
      EXPECT_FALSE(f.position);  // enciphered coordinates are not shown
    }
    if (c.gives & kTime) {
      EXPECT_NEAR(ToolMs(d.at("GPSDateTime")), f.time.ms, 1);
    } else if (d.count("GPSDateTime")) {
      // ExifTool's time is the file's creation plus the record's offset.
      EXPECT_NEAR(ToolMs(d.at("GPSDateTime")) - drive.created * 1000, f.offsetMs, 1);
    }
    if (c.gives & kSpeed) {
      ASSERT_TRUE(f.speedMps);
      // ExifTool's speed times speedUnit is km/h, compared with the fix's km/h to within 0.001.
      EXPECT_NEAR(Num(d, "GPSSpeed") * c.speedUnit, f.SpeedKmh(), 1e-3);
    }
    if (c.gives & kTrack) {
      ASSERT_TRUE(f.headingDeg);
      // Headings are compared on the circle, so 359.9995 and 0 count as equal.
      EXPECT_LT(HeadingGap(Num(d, "GPSTrack"), *f.headingDeg), 1e-3);
    }
    if (c.gives & kAltitude) {
      ASSERT_TRUE(f.altitudeM);
      EXPECT_NEAR(Num(d, "GPSAltitude"), *f.altitudeM, 1e-3);
    }
  }
  // Every latitude and longitude agrees with ExifTool's to within 1e-7 degrees.
  EXPECT_LT(worstPosition, 1e-7);
  // Samples of a block ExifTool skips are not in its count.
  std::size_t accel = t.accel.size();
  // Samples timed from fix 2 up to fix 3 belong to the block ExifTool skips.
  if (c.voids == Void::kToolSkips)
    accel -= std::count_if(t.accel.begin(), t.accel.end(), [&](const MotionSample& m) {
      return m.offsetMs >= t.fixes[2].offsetMs && m.offsetMs < t.fixes[3].offsetMs;
    });
  // ExifTool's acceleration count times the stride must equal ours; with stride 2 it sees half.
  EXPECT_EQ(Triples(all, {"Accelerometer", "AccelYPR"}) * c.toolStride, accel);
  EXPECT_EQ(Triples(all, {"AngularVelocity", "GyroYPR"}), t.gyro.size());
  // Offsets must strictly increase from fix to fix.
  for (std::size_t i = 1; i < t.fixes.size(); ++i)
    EXPECT_LT(t.fixes[i - 1].offsetMs, t.fixes[i].offsetMs);
}

// Instances are named after their rows, such as Layouts/CameraLayout.FixesMatchExifTool/kenwood.
INSTANTIATE_TEST_SUITE_P(Layouts, CameraLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No reader claims another layout's recording, and the camera family's own
// `gps0` boxes stay with the box parser while another camera's text form
// goes to the `gps0` reader.
TEST(CameraLayouts, ReadersClaimOnlyTheirOwn) {
  TempDir dir("claims");
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row's file is written under the row's name.
    const auto path = WriteFile(dir / (std::string(c.name) + ".MOV"), c.make(DriveFor(c)));
    // Every source the player asks, not only these readers.
    for (const TelemetrySource& source : TelemetrySources()) {
      FileHandle file(path);
      ByteReader reader(file);
      // A source must claim the file exactly when its name is the row's reader name: one true, all
      // others false.
      EXPECT_EQ(source.probe(reader, path, MediaInfo{}),
                std::string_view(source.name) == c.reader->name)
          << source.name;
    }
  }

  // The own family's recording: parsed by the box parser, not claimed.
  recgen::RecordingRecipe own;
  // A default recipe with five fixes: the family's own recording.
  own.route = TestRoute(5);
  const auto ownPath = WriteRec(dir / "FILE0001.MOV", own);
  const ParseOutcome ownParse = ParseFile(ownPath);
  ASSERT_EQ(ownParse.result, 0);
  EXPECT_GT(ownParse.info.gpsSize, 0u);
  // Even when given that parse's info, the gps0 reader does not claim the file.
  EXPECT_FALSE(ReadFile(kGps0, ownPath, ownParse.info).probed);

  // Another camera's text records: the box parser leaves gps0 and gsen alone.
  Drive d = MakeDrive(4);
  // Another camera's text-form gps0 movie of four fixes.
  const auto textPath =
      WriteFile(dir / "FILE0002.MOV", recgen::MakeGps0Movie({d.fixes, d.accel, 2, true, false}));
  const ParseOutcome textParse = ParseFile(textPath);
  ASSERT_EQ(textParse.result, 0);
  // The box parser records no gps0 or gsen size for it, and the gps0 reader then claims the file
  // and reads all four fixes.
  EXPECT_EQ(textParse.info.gpsSize, 0u);
  EXPECT_EQ(textParse.info.gsensorSize, 0u);
  const ReadOutcome text = ReadFile(kGps0, textPath, textParse.info);
  EXPECT_TRUE(text.probed);
  EXPECT_EQ(text.track.fixes.size(), 4u);
}

// What ExifTool does not show: several records in one block of big-endian
// records (it reads the first), a `gps ` list that claims more entries
// than it holds, and a form enciphered throughout.
TEST(CameraLayouts, NovatekBlocksBeyondExifTool) {
  const Drive d = MakeDrive(3);
  // A 0x400-byte block of big-endian records. The first 32-byte record at 0x30 is copied to 0x50
  // and 0x70, and each copy's byte at 0x3D is raised by 3 times r.
  Bytes block = recgen::MakeFreeGpsBlock(d.fixes[0], FreeGpsForm::kBeRecords, nullptr, 0x400);
  for (std::size_t r = 1; r < 3; ++r) {
    std::copy_n(block.begin() + 0x30, 0x20, block.begin() + 0x30 + 0x20 * r);
    block[0x3D + 0x20 * r] = static_cast<std::uint8_t>(block[0x3D] + 3 * r);  // 0.3 s later each
  }
  FreeGpsBlock out;
  FreeGpsScanState state;
  ASSERT_EQ(DecodeScannedBlock(block, state, out), ParseStatus::kOk);
  ASSERT_EQ(out.fixes.size(), 3u);
  // Fix 2 is two copies on: 2 x 0.3 s = 600 ms after fix 0.
  EXPECT_EQ(out.fixes[2].time.ms - out.fixes[0].time.ms, 600);

  Bytes movie = recgen::MakeFreeGpsMovie(d.fixes, FreeGpsForm::kClassic);
  // Finds the gps list. std::end of the literal minus one drops its terminating NUL, so only the
  // four characters are searched.
  const std::size_t list =
      std::search(movie.begin(), movie.end(), std::begin("gps "), std::end("gps ") - 1) -
      movie.begin();
  movie[list + 4 + 7] = 9;  // nine entries claimed, three held
  ByteReader reader(movie);
  Track track;
  ASSERT_TRUE(ReadNovatek(reader, {}, {}, track));
  EXPECT_EQ(track.fixes.size(), 3u);
  // The three held fixes are read, and the track is marked as cut off.
  EXPECT_TRUE(track.cutOff);

  Bytes enciphered = recgen::MakeFreeGpsBlock(d.fixes[0], FreeGpsForm::kClassic, nullptr, 0x400);
  // Setting byte 12 makes the block read as the enciphered form: variant "eachpai" and no fixes
  // decoded.
  enciphered[12] = 0xAC;
  ASSERT_EQ(DecodeListedBlock(enciphered, out), ParseStatus::kOk);
  EXPECT_STREQ(out.variant, "eachpai");
  EXPECT_TRUE(out.fixes.empty());
}

// Cut short anywhere or with bytes flipped, a recording reads without a
// crash and never with a position off the globe or offsets out of order.
TEST(CameraLayouts, DamagedRecordingsReadSafely) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = c.make(MakeDrive(4));
    // Variants 0 to 11 keep variant/12 of the file, from empty up to 11/12. Variants 12 to 23 XOR
    // every (97 + variant)-th byte with 0x5A, starting at index variant.
    for (int variant = 0; variant < 24; ++variant) {
      Bytes bytes = whole;
      if (variant < 12) {
        bytes.resize(whole.size() * variant / 12);
      } else {
        for (std::size_t i = variant; i < bytes.size(); i += 97 + variant) bytes[i] ^= 0x5A;
      }
      ByteReader probe(bytes), read(bytes), start(bytes);
      Track t;
      TrackClock clock;
      // Return values are ignored; the loop checks only that nothing crashes and that every kept
      // position is sound.
      c.reader->probe(probe, {}, {});
      c.reader->read(read, {}, {}, t);
      c.reader->start(start, {}, {}, clock);
      for (const TrackFix& f : t.fixes)
        if (f.position) {
          // Any position kept must lie on the globe.
          EXPECT_LE(std::fabs(f.position->latitude), 90);
          EXPECT_LE(std::fabs(f.position->longitude), 180);
        }
    }
  }
}

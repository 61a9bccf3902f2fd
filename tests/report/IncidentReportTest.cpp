// Incident reports end to end: generated cards with real video, the report
// made by vantrel-cli, the PDF read back with poppler's tools, the manifest
// checked against sha256sum and by `vantrel-cli verify`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <chrono>

#include "report/IncidentReport.h"
#include "report/Manifest.h"
#include "report/ReportTiles.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

const std::string kCli = VANTREL_BINARY_DIR "/cli/vantrel-cli";

struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command; its exit status and standard output.
Output Shell(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    out.text.append(buffer.data(), n);
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Fonts of pdffonts' table whose "emb" column does not say yes; -1 when the
// table lists no font at all.
int UnembeddedFonts(const std::string& table) {
  std::istringstream lines(table);
  std::string header, rule, line;
  std::getline(lines, header);
  std::getline(lines, rule);
  const std::size_t column = header.find("emb");
  int fonts = 0, unembedded = 0;
  while (std::getline(lines, line)) {
    ++fonts;
    unembedded += line.compare(column, 3, "yes") != 0 ? 1 : 0;
  }
  return column == std::string::npos || fonts == 0 ? -1 : unembedded;
}

class IncidentReportTest : public ::testing::Test {
 protected:
  // "events": two minutes of 40 s with a rear camera and real video; the
  // second one turns hard 20 s in (its first listed event). "nofix": one
  // recording whose fixes are invalid from 10 s to 20 s. "drives": two
  // short recordings ten minutes apart, two drives.
  static void SetUpTestSuite() {
    s_root = fs::temp_directory_path() / ("vantrel-report-" + std::to_string(getpid()));
    fs::remove_all(s_root);
    std::string error;
    recgen::CardRecipe card;
    card.count = 2;
    card.secondsPerFile = 40;
    card.rear = true;
    card.realVideo = true;
    card.width = 320;
    card.height = 180;
    card.containers = {recgen::Container::kMov};
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "events", nullptr, &error)) << error;

    recgen::RecordingRecipe rec;
    recgen::RouteProfile route;
    route.start = {2024, 5, 17, 9, 0, 0};
    route.count = 30;
    rec.route = recgen::MakeRoute(route);
    recgen::MarkInvalid(rec.route, 10, 10);
    rec.gsensor = recgen::MakeGSensorSeries(30, 10, 8);
    rec.durationMs = 30000;
    const fs::path nofix = s_root / "nofix" / "DCIM" / "Movie" / "F";
    fs::create_directories(nofix);
    ASSERT_TRUE(recgen::WriteRecording(
        rec, nofix / recgen::RecordingName(rec.container, 1, false, false), nullptr, &error))
        << error;

    recgen::CardRecipe drives;
    drives.count = 2;
    drives.secondsPerFile = 10;
    drives.gapAfterEvery = 1;
    drives.containers = {recgen::Container::kMov};
    ASSERT_TRUE(recgen::WriteCard(drives, s_root / "drives", nullptr, &error)) << error;
  }
  static void TearDownTestSuite() { fs::remove_all(s_root); }

  static fs::path s_root;
};

fs::path IncidentReportTest::s_root;

// What each report must say, in its language, and what it must hold.
TEST_F(IncidentReportTest, TheReportSaysWhatHappenedInEachLanguage) {
  struct Case {
    const char* name;
    const char* args;
    std::vector<std::string> found;   // in pdftotext's output
    std::vector<std::string> absent;  // never in it
    int stills;                       // pictures pdfimages lists at least
    bool clip;
  } cases[] = {
      {"english event with clip",
       "events --event 0 --before 25 --lang ENG",
       {"Incident report", "Cornering", "2024-05-17 08:31:01", "22.54", "114.06", "22\u00b032'",
        "50 km/h", "SHA-256", "MOV_0001F.MOV", "MOV_0002R.MOV", "Front camera", "Rear camera",
        "VANTREL"},
       {"No GPS fix"},
       6 + 2,
       true},
      {"german",
       "events --event 0 --lang GER --no-clip",
       {"Vorfallbericht", "Kurvenfahrt", "Geschwindigkeit", "2024-05-17 08:31:01", "22.54",
        "50 km/h"},
       {},
       6,
       false},
      {"japanese",
       "events --event 0 --lang JPN --no-clip",
       {"事故報告書", "急旋回", "速度", "2024-05-17 08:31:01", "114.06", "50 km/h"},
       {},
       6,
       false},
      {"a moment without a fix",
       "nofix --at '2024-05-17 09:00:15' --lang ENG --no-clip",
       {"No GPS fix at this moment", "no fix", "2024-05-17 09:00:15"},
       {"0.000000"},
       0,
       false},
      {"a span across two drives",
       "drives --at '2024-05-17 08:30:05' --after 620 --no-clip",
       {"covers 2 drives", "no recording", "MOV_0001F.MOV", "MOV_0002F.MOV", "08:40:10"},
       {},
       0,
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = s_root / ("out" + std::to_string(++n));
    std::string args = c.args;
    args = Quoted(s_root / args.substr(0, args.find(' '))) + args.substr(args.find(' '));
    ASSERT_EQ(Shell(Quoted(kCli) + " report " + args + " --tiles none --out " + Quoted(out)).status,
              0);
    const fs::path pdf = out / "report.pdf";
    const std::string text = Shell("pdftotext -layout " + Quoted(pdf) + " -").text;
    for (const std::string& s : c.found) EXPECT_NE(text.find(s), std::string::npos) << s;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s;
    const std::string fonts = Shell("pdffonts " + Quoted(pdf)).text;
    EXPECT_EQ(UnembeddedFonts(fonts), 0) << fonts;
    const std::string images = Shell("pdfimages -list " + Quoted(pdf)).text;
    const int listed = static_cast<int>(std::count(images.begin(), images.end(), '\n')) - 2;
    EXPECT_GE(listed, c.stills) << images;
    EXPECT_EQ(fs::exists(out / "clip.mp4"), c.clip);
    EXPECT_EQ(fs::exists(out / "clip.gpx"), c.clip);
    EXPECT_FALSE(fs::exists(out / ".vantrel-report-partial"));
  }
}

// One number names one event in every command: `events` shows it at the
// start of its plain line and as --json's `event`, `report --event N` makes
// the report of that moment, and the number after the last is refused.
TEST_F(IncidentReportTest, EveryCommandNumbersTheEventsAlike) {
  const std::string card = Quoted(s_root / "events");
  const std::string json = Shell(Quoted(kCli) + " events --json " + card).text;
  const std::regex record(R"("time":"(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)[^"]*".*?"event":(\d+),)");
  std::vector<std::string> times;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), record);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[3].str(), std::to_string(times.size())) << json;
    times.push_back((*it)[1].str() + " " + (*it)[2].str());
  }
  ASSERT_FALSE(times.empty()) << json;
  const std::string text = Shell(Quoted(kCli) + " events " + card).text;
  std::istringstream lines(text);
  std::string line;
  for (std::size_t n = 0; std::getline(lines, line); ++n)
    EXPECT_EQ(line.rfind(std::to_string(n) + "\t", 0), 0u) << text;

  const std::string report = Quoted(kCli) + " report " + card +
                             " --before 2 --after 2 --no-clip --tiles none --lang ENG --event ";
  const fs::path out = s_root / "numbered";
  const std::size_t last = times.size() - 1;
  ASSERT_EQ(Shell(report + std::to_string(last) + " --out " + Quoted(out)).status, 0);
  const std::string pdf = Shell("pdftotext -layout " + Quoted(out / "report.pdf") + " -").text;
  EXPECT_NE(pdf.find(times[last]), std::string::npos) << times[last] << "\n" << pdf;
  EXPECT_EQ(
      Shell(report + std::to_string(times.size()) + " --out " + Quoted(s_root / "none")).status, 1);
  EXPECT_FALSE(fs::exists(s_root / "none"));
}

// The manifest's hashes are sha256sum's; verify passes, then fails once one
// byte of an original changes, and passes again when it is put back. An
// original taken away is reported but does not fail the check.
TEST_F(IncidentReportTest, TheManifestProvesTheFilesAreUntouched) {
  const fs::path card = s_root / "verify";
  fs::copy(s_root / "events", card, fs::copy_options::recursive);
  const fs::path out = s_root / "verify-out";
  ASSERT_EQ(Shell(Quoted(kCli) + " report " + Quoted(card) +
                  " --at '2024-05-17 08:30:30' --before 5 --after 5 --no-clip --tiles none --out " +
                  Quoted(out))
                .status,
            0);
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ReadManifest(out.string(), manifest, error)) << error;
  ASSERT_EQ(manifest.originals.size(), 2u);  // the front and rear of the first minute
  ASSERT_EQ(manifest.files.size(), 1u);      // report.pdf
  std::vector<ManifestEntry> all = manifest.originals;
  all.push_back(
      {(out / manifest.files[0].path).string(), manifest.files[0].size, manifest.files[0].sha256});
  for (const ManifestEntry& e : all) {
    const std::string sum = Shell("sha256sum " + Quoted(e.path)).text;
    EXPECT_EQ(sum.substr(0, 64), e.sha256) << e.path;
    EXPECT_EQ(fs::file_size(e.path), e.size) << e.path;
  }
  const std::string verify = Quoted(kCli) + " verify " + Quoted(out);
  EXPECT_EQ(Shell(verify).status, 0);

  const std::string original = manifest.originals[0].path;
  std::fstream f(original, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(1000);
  const char was = static_cast<char>(f.get());
  f.seekp(1000);
  f.put(static_cast<char>(was ^ 0x01));
  f.flush();
  const Output changed = Shell(verify);
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.text.find("CHANGED    original  " + original), std::string::npos)
      << changed.text;
  f.seekp(1000);
  f.put(was);
  f.close();
  EXPECT_EQ(Shell(verify).status, 0);

  fs::remove(manifest.originals[1].path);
  const Output gone = Shell(verify);
  EXPECT_EQ(gone.status, 0);
  EXPECT_NE(gone.text.find("missing"), std::string::npos) << gone.text;
  fs::remove(out / "report.pdf");
  EXPECT_EQ(Shell(verify).status, 1);
}

// Every entry below `dir`, folders with a '/', in order.
std::string Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it)
    names.push_back(fs::relative(it->path(), dir).string() + (it->is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

// A report that fails or is cancelled at its end leaves the folder as it
// was: absent when the report would have made it, its own files alone when
// it existed (a file that cannot be put in place puts back the ones moved).
TEST_F(IncidentReportTest, AFailedReportLeavesTheFolderAsItWas) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "report-test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const struct {
    const char* name;
    const char* inTheWay;  // a folder of the report's name in an existing folder
    bool blockManifest;    // the manifest cannot be written where it is made
    bool cancel;           // Cancel once the PDF is written
  } cases[] = {
      {"the manifest cannot be written", nullptr, true, false},
      {"cancelled at the end", nullptr, false, true},
      {"the manifest cannot be put in place", "manifest.json", false, false},
      {"the PDF cannot be put in place", "report.pdf", false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path parent = s_root / ("as-it-was" + std::to_string(++n));
    const fs::path out = parent / "report";
    fs::create_directories(parent);
    if (c.inTheWay) {
      fs::create_directories(out / c.inTheWay);
      std::ofstream(out / "notes.txt") << "mine";
    }
    const std::string before = Listing(parent);
    ReportRequest request;
    request.source = (s_root / "events").string();
    request.eventNumber = 0;
    request.clip = false;
    request.tileUrl.clear();
    request.outDir = out.string();
    const ReportResult result = MakeIncidentReport(request, [&](double done) {
      if (done < 0.97) return true;
      // The folder the report is made in is the one hidden folder below.
      for (auto it = fs::recursive_directory_iterator(parent);
           c.blockManifest && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory() && it->path().filename().string()[0] == '.')
          fs::create_directories(it->path() / kManifestName);
      return !c.cancel;
    });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.cancelled, c.cancel);
    EXPECT_EQ(Listing(parent), before);
    EXPECT_EQ(fs::exists(out), c.inTheWay != nullptr);
  }
}

// Pixels of an image that are plainly magenta.
int MagentaPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 200 && c.green() < 60 && c.blue() > 200 ? 1 : 0;
    }
  }
  return n;
}

// Writes one magenta PNG as every tile of every zoom around a position:
// far more than any report of a short span near it needs.
void WriteMagentaTiles(const fs::path& root, const GeoPosition& around) {
  QImage tile(ReportTiles::kTileSize, ReportTiles::kTileSize, QImage::Format_RGB32);
  tile.fill(QColor(255, 0, 255));
  fs::create_directories(root);
  const fs::path one = root / "magenta.png";
  ASSERT_TRUE(tile.save(QString::fromStdString(one.string())));
  for (int z = 0; z <= ReportTiles::kMaxZoom; ++z) {
    const QPoint at = ReportTiles::TileOf(around, z);
    const int count = 1 << z;
    for (int x = at.x() - 6; x <= at.x() + 6; ++x) {
      for (int y = std::max(0, at.y() - 5); y <= std::min(count - 1, at.y() + 5); ++y) {
        const fs::path file = root / std::to_string(z) /
                              std::to_string((x % count + count) % count) /
                              (std::to_string(y) + ".png");
        if (fs::exists(file)) continue;
        fs::create_directories(file.parent_path());
        fs::create_hard_link(one, file);
      }
    }
  }
}

// Web Mercator tiles of known places.
TEST(ReportTilesTest, PositionsFallInTheirTiles) {
  struct Case {
    double latitude, longitude;
    int zoom, x, y;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 0, 1, 1, 1},
      {51.5074, -0.1278, 10, 511, 340},     // London
      {40.7128, -74.0060, 12, 1205, 1540},  // New York
      {-33.8688, 151.2093, 8, 235, 153},    // Sydney
      {89.9, 179.99, 3, 7, 0},
      {-89.9, -180, 3, 0, 7},
  };
  for (const Case& c : cases) {
    const QPoint tile = ReportTiles::TileOf({c.latitude, c.longitude}, c.zoom);
    EXPECT_EQ(tile, QPoint(c.x, c.y)) << c.latitude << "," << c.longitude << " z" << c.zoom;
  }
}

// Tiles from file:// lie under the route and are credited; tiles that
// cannot be had leave the plain route, which says so, and the report is
// still made at once.
TEST_F(IncidentReportTest, TheRouteLiesOverMapTilesWhenTheyCanBeHad) {
  const fs::path tiles = s_root / "tiles";
  WriteMagentaTiles(tiles, {22.5430, 114.0579});
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::string> found, absent;
    bool magenta;
    double mostSeconds;
  } cases[] = {
      {"file tiles",
       "file://" + tiles.string() + "/{z}/{x}/{y}.png",
       {"Map tiles: file://"},
       {"Map tiles unavailable", "OpenStreetMap"},
       true,
       60},
      {"unreachable tiles",
       "http://127.0.0.1:9/{z}/{x}/{y}.png",
       {"Map tiles unavailable"},
       {"Map tiles:"},
       false,
       30},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = s_root / ("tiles-out" + std::to_string(++n));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Shell(Quoted(kCli) + " report " + Quoted(s_root / "events") +
                    " --at '2024-05-17 08:30:30' --before 5 --after 5 --no-clip --lang ENG" +
                    " --tiles " + Quoted(c.url) + " --out " + Quoted(out))
                  .status,
              0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), c.mostSeconds);
    const fs::path pdf = out / "report.pdf";
    const std::string text = Shell("pdftotext -layout " + Quoted(pdf) + " -").text;
    for (const std::string& s : c.found) EXPECT_NE(text.find(s), std::string::npos) << s;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s;
    const fs::path images = s_root / ("tiles-images" + std::to_string(n));
    fs::create_directories(images);
    ASSERT_EQ(Shell("pdfimages -png " + Quoted(pdf) + " " + Quoted(images / "i")).status, 0);
    int most = 0;
    for (const auto& e : fs::directory_iterator(images))
      most = std::max(most, MagentaPixels(QImage(QString::fromStdString(e.path().string()))));
    // The figure is 1200 x 700: tiles show over most of it. (The stills
    // of the generated video have some magenta too.)
    if (c.magenta) EXPECT_GT(most, 300000);
    else EXPECT_LT(most, 100000);
  }
}

}  // namespace

// KML and GPX documents of the current entry's route, checked byte for byte
// and read back by independent tools (GDAL, xmllint).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CatalogFakes.h"
#include "catalog/GpxWriter.h"
#include "catalog/KmlWriter.h"
#include "catalog/MediaCatalog.h"

namespace fs = std::filesystem;

namespace {

// 2023-01-02 10:11:12 UTC.
constexpr CalendarTime kStart = 1672654272;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs a shell command; returns its exit status and standard output.
int RunCommand(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = ::pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<TrackFix> GoldenFixes() {
  TrackFix timed = Fix(Dm(22, 32.1), Dm(114, 3.25), true, 30, 36, 90);
  timed.time = TrackClock::Local(kStart * 1000 + 2000);  // 10:11:14 on the camera's clock
  return {Fix(1.5, 2.75, true, -5), Fix(1.5, 2.75, false, 7), Fix(-1.5, -2.75, true, 12),
          Fix(200, 1, true), timed};
}

// The numbers of one CSV line (GDAL's output), text fields as NaN.
std::vector<double> CsvNumbers(const std::string& line) {
  std::vector<double> out;
  std::istringstream fields(line);
  std::string f;
  while (std::getline(fields, f, ',')) out.push_back(f.empty() ? NAN : std::atof(f.c_str()));
  return out;
}

class ExportTest : public ::testing::Test {
 protected:
  // Forcing the time zone to UTC makes the time in export names (10-11-12) and in GPX times agree
  // with kStart on any host; tzset makes the C library read TZ again.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // One loaded entry with the golden fixes.
  void LoadGolden(TempDir& dir, MediaCatalog& c, const std::string& name = "FILE0001.MOV") {
    // The golden fixes are written into a recording under the temporary folder's card/DCIM/.
    MediaEntry e = PutRecording(dir.str() + "card/", "DCIM/", name, GoldenFixes());
    // The date and time in the export file name come from this start time.
    e.facts.startTime = kStart;
    c.Entries() = {e};
    c.BuildGroups();
    // An ASSERT inside this helper returns only from the helper, so a test calling it goes on
    // after a failure here.
    ASSERT_EQ(c.Select(0), 1);
    ASSERT_EQ(c.LoadTelemetry(0), 1);
  }
};

}  // namespace

TEST_F(ExportTest, KmlDocumentIsByteExact) {
  TempDir dir("kml-golden");
  MediaCatalog c;
  LoadGolden(dir, c);
  const std::string out = dir.str() + "out";
  fs::create_directories(out);
  std::string path;
  ASSERT_TRUE(c.ExportKml(out, path));
  // The name is the recording's base name, then its start time as _YYYY_MM_DD_HH-MM-SS, then .KML.
  EXPECT_EQ(path, out + "/FILE0001_2023_01_02_10-11-12.KML");
  const fs::path golden =
      fs::path(VANTREL_SOURCE_DIR) / "tests/catalog/golden/FILE0001_2023_01_02_10-11-12.KML";
  EXPECT_EQ(ReadAll(path), ReadAll(golden));
  // Nothing else is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

  // A second export overwrites the first.
  std::string again;
  // A folder given with a trailing slash yields the same path, with no doubled separator.
  ASSERT_TRUE(c.ExportKml(out + "/", again));
  EXPECT_EQ(again, path);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// With no coordinate written, the footer still closes an empty coordinates element, and xmllint
// accepts the document.
TEST_F(ExportTest, KmlWithoutFixesHasOnlyTheEmptyLine) {
  TempDir dir("kml-empty");
  CKmlWriter w;
  const std::string path = dir.str() + "empty.kml";
  ASSERT_EQ(w.Open(path), 1);
  ASSERT_EQ(w.WriteHeader("X", "", ""), 1);
  ASSERT_EQ(w.WriteFooter(), 1);
  const std::string text = ReadAll(path);
  EXPECT_NE(text.find("<coordinates>\n\n        </coordinates>\n"), std::string::npos);
  // Once the footer is written, the writer refuses further coordinates and returns 0.
  EXPECT_EQ(w.WriteCoordinate(1, 2, 3), 0);  // closed
  EXPECT_EQ(RunCommand("xmllint --noout '" + path + "'"), 0);
}

TEST_F(ExportTest, NamesAreEscapedAndBrokenBytesReplaced) {
  TempDir dir("kml-escape");
  MediaCatalog c;
  LoadGolden(dir, c, "R&D<0001.MOV");
  std::string path;
  ASSERT_TRUE(c.ExportKml(dir.str(), path));
  const std::string text = ReadAll(path);
  EXPECT_NE(text.find("<name>R&amp;D&lt;0001.MOV</name>"), std::string::npos);
  EXPECT_EQ(RunCommand("xmllint --noout '" + path + "'"), 0);
  // Each byte that cannot stand in the XML text becomes EF BF BD (U+FFFD): a lone FF byte, a 01
  // control byte, and each of the two bytes of a sequence cut off at the end. The complete
  // two-byte sequence is kept.
  EXPECT_EQ(XmlEscapeText("a\xFF"
                          "b\x01"
                          "c\xC3\xA9\xE2\x82"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
  // An encoded surrogate half is three bytes, and each one becomes its own replacement character.
  EXPECT_EQ(XmlEscapeText("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

// The recording's own fix list is empty, so the only fixes come from the record's gpsFixes. Only
// the valid one reaches the line, as longitude, latitude, elevation to six decimals.
TEST_F(ExportTest, DataTrackFixesAreExportedWhenThereIsNoPayload) {
  TempDir dir("kml-track");
  MediaEntry e = PutRecording(dir.str(), "", "FILE0001.mp4", {});
  ChangeRecord(e, [](MediaInfo& info) {
    info.gpsFixes = {CameraRecord(Fix(1.5, 2.75, true, 1)),
                     CameraRecord(Fix(Dm(1, 31), 2.75, false))};
  });
  MediaCatalog c;
  c.Entries() = {e};
  c.BuildGroups();
  ASSERT_EQ(c.LoadTelemetry(0), 1);
  std::string path;
  ASSERT_TRUE(c.ExportKml(dir.str(), path));
  // A start time of 0 in UTC gives the 1970 date in the name.
  EXPECT_EQ(path, dir.str() + "FILE0001_1970_01_01_00-00-00.KML");
  EXPECT_NE(ReadAll(path).find("<coordinates>\n2.750000,1.500000,1\n\n"), std::string::npos);
  // A start time local time cannot show leaves the time out of the name.
  c.Entries()[0].facts.startTime = INT64_MAX;
  // With INT64_MAX as the start time, the name falls back to the base name plus .KML.
  ASSERT_TRUE(c.ExportKml(dir.str(), path));
  EXPECT_EQ(path, dir.str() + "FILE0001.KML");
}

TEST_F(ExportTest, FailedExportsLeaveNothingAndReportFailure) {
  TempDir dir("kml-fail");
  MediaCatalog empty;
  std::string path = "unchanged";
  // An export that fails leaves the path argument untouched, so a caller can keep its old value.
  EXPECT_FALSE(empty.ExportKml(dir.str(), path));
  EXPECT_EQ(path, "unchanged");

  MediaCatalog c;
  LoadGolden(dir, c);
  EXPECT_FALSE(c.ExportKml(dir.str() + "no/such/folder", path));
  EXPECT_FALSE(c.ExportGpx(dir.str() + "no/such/folder", path));
  EXPECT_EQ(path, "unchanged");

  // A writer dropped before its footer removes its temporary file.
  {
    // The writer is destroyed after its header but before its footer. The check below finds
    // neither the final file nor any name containing ".part".
    CKmlWriter w;
    ASSERT_EQ(w.Open(dir.str() + "half.kml"), 1);
    w.WriteHeader("half", "", "");
  }
  EXPECT_FALSE(fs::exists(dir.str() + "half.kml"));
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(item.path().filename().string().find(".part"), std::string::npos);
  }
}

TEST_F(ExportTest, GpxCarriesTimeElevationSpeedAndCourse) {
  TempDir dir("gpx");
  MediaCatalog c;
  LoadGolden(dir, c);
  std::string path;
  ASSERT_TRUE(c.ExportGpx(dir.str(), path));
  EXPECT_EQ(path, dir.str() + "FILE0001_2023_01_02_10-11-12.GPX");
  const std::string text = ReadAll(path);
  // Positions to 7 decimals, as the fixes have them.
  EXPECT_NE(text.find("<trkpt lat=\"22.5350000\" lon=\"114.0541667\">\n        <ele>30.0</ele>\n"
                      "        <time>2023-01-02T10:11:14Z</time>"),
            std::string::npos);
  // The fix's 36 km/h is written as 10.000 m/s, with three decimals.
  EXPECT_NE(text.find("<gpxtpx:speed>10.000</gpxtpx:speed>"), std::string::npos);
  EXPECT_NE(text.find("<gpxtpx:course>90.0</gpxtpx:course>"), std::string::npos);
  EXPECT_EQ(RunCommand("xmllint --noout '" + path + "'"), 0);
}

TEST_F(ExportTest, GdalReadsOurCoordinatesBack) {
  TempDir dir("gdal");
  MediaCatalog c;
  LoadGolden(dir, c);
  std::string kml, gpx, out;
  ASSERT_TRUE(c.ExportKml(dir.str(), kml));
  ASSERT_TRUE(c.ExportGpx(dir.str(), gpx));

  // ogr2ogr writes the layer as CSV to its standard output, with geometry as WKT. On failure the
  // captured messages are printed.
  ASSERT_EQ(RunCommand("ogr2ogr -f CSV /vsistdout/ '" + kml + "' -lco GEOMETRY=AS_WKT", &out), 0)
      << out;
  // Three of the five golden fixes form the line. The invalid fix and the one with latitude 200
  // are left out. Each vertex is longitude, latitude, elevation.
  EXPECT_NE(out.find("LINESTRING Z (2.75 1.5 -5,-2.75 -1.5 12,114.054167 22.535 30)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("CAR PATH"), std::string::npos);

  // Only the GPX track_points layer is read, with X and Y columns followed by ele and time.
  ASSERT_EQ(RunCommand("ogr2ogr -f CSV /vsistdout/ '" + gpx +
                           "' track_points -lco GEOMETRY=AS_XY -select ele,time",
                       &out),
            0)
      << out;
  std::istringstream lines(out);
  std::string header, p0, p1, p2;
  std::getline(lines, header);
  std::getline(lines, p0);
  std::getline(lines, p1);
  std::getline(lines, p2);
  EXPECT_EQ(header, "X,Y,ele,time");
  // Fixes without a time end in an empty time field.
  EXPECT_EQ(p0, "2.75,1.5,-5,");
  EXPECT_EQ(p1, "-2.75,-1.5,12,");
  // The timed row parses as 114.054167, 22.535, 30, and then 2023, which atof takes from the date
  // text.
  const std::vector<double> timed = CsvNumbers(p2);
  ASSERT_EQ(timed.size(), 4u) << p2;
  EXPECT_NEAR(timed[0], 114.054167, 1e-6);
  EXPECT_NEAR(timed[1], 22.535, 1e-7);
  EXPECT_EQ(timed[2], 30);
  EXPECT_NE(p2.find(",2023/01/02 10:11:14+00"), std::string::npos) << p2;
}

// Places of note beside the route: GPX waypoints come before the track, as
// the schema orders them, KML point placemarks after the route's line with
// their styles before any placemark. GDAL reads both back.
TEST_F(ExportTest, WaypointsAndPointPlacemarksBesideTheRoute) {
  TempDir dir("marks");
  const std::string gpx = dir.str() + "marks.gpx", kml = dir.str() + "marks.kml";
  GpxWriter g;
  // The header must come before any waypoint, and every waypoint must come before the first track
  // point.
  ASSERT_EQ(g.Open(gpx), 1);
  g.WriteHeader("drive 0", "");
  // Latitude, longitude, elevation, UTC milliseconds, name, description and type, in that order,
  // as GDAL's columns show. The comma in the description makes GDAL quote it.
  GpxWaypoint w{1.5,    2.75, 3.0, kStart * 1000, "braking", "peak 0.52 G, 48 \u2192 21 km/h",
                "event"};
  EXPECT_EQ(g.WriteWaypoint(w), 1);
  w.name = "impact";
  // Without a time the waypoint has no time element, so GDAL's time column is empty.
  w.utcMs.reset();
  EXPECT_EQ(g.WriteWaypoint(w), 1);
  GpxPoint point;
  point.latitude = 1.5;
  point.longitude = 2.75;
  g.WritePoint(point);
  // After a track point, a waypoint is refused with 0, which keeps every wpt ahead of trk.
  EXPECT_EQ(g.WriteWaypoint(w), 0);  // the track has begun
  ASSERT_EQ(g.WriteFooter(), 1);
  const std::string gpxText = ReadAll(gpx);
  EXPECT_LT(gpxText.rfind("</wpt>"), gpxText.find("<trk>"));
  EXPECT_EQ(RunCommand("xmllint --noout '" + gpx + "'"), 0);
  std::string out;
  ASSERT_EQ(RunCommand("ogr2ogr -f CSV /vsistdout/ '" + gpx +
                           "' waypoints -lco GEOMETRY=AS_XY -select name,desc,type,time",
                       &out),
            0);
  EXPECT_EQ(out,
            "X,Y,name,desc,type,time\n"
            "2.75,1.5,braking,\"peak 0.52 G, 48 \u2192 21 km/h\",event,2023/01/02 10:11:12+00\n"
            "2.75,1.5,impact,\"peak 0.52 G, 48 \u2192 21 km/h\",event,\n");

  CKmlWriter k;
  ASSERT_EQ(k.Open(kml), 1);
  // Each style entry is an id and a value. Placemarks refer to a style by its id, and styles are
  // written in the header.
  k.WriteHeader("drive 0", "", "", {{"event-braking", "ff1c19d7"}});
  k.WriteCoordinate(1.5, 2.75, 3);
  // The first two values are latitude then longitude, as GDAL's POINT (-0.5 1.25) confirms.
  // Writing a point mark ends the line.
  EXPECT_EQ(k.WritePointMark({1.25, -0.5, "braking", "08:30:11, peak 0.52 G", "event-braking"}), 1);
  EXPECT_EQ(k.WriteCoordinate(1, 2, 3), 0);  // the line has ended
  EXPECT_EQ(k.WriteBreak(), 0);
  ASSERT_EQ(k.WriteFooter(), 1);
  const std::string kmlText = ReadAll(kml);
  EXPECT_LT(kmlText.find("<Style id=\"event-braking\">"), kmlText.find("<Placemark>"));
  EXPECT_EQ(RunCommand("xmllint --noout '" + kml + "'"), 0);
  ASSERT_EQ(RunCommand("ogr2ogr -f CSV /vsistdout/ '" + kml + "' -lco GEOMETRY=AS_WKT", &out), 0);
  EXPECT_NE(out.find("\"POINT (-0.5 1.25)\",braking,\"08:30:11, peak 0.52 G\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("LINESTRING Z (2.75 1.5 3)"), std::string::npos) << out;
}

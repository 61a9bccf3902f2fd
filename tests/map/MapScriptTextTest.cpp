/*
 * Checks the JavaScript call texts the map is sent: route, driven part, marker, drive, events and
 * units. Numbers are written as printf "%f" writes them in the C locale, six decimals with
 * printf's rounding and sign, even when the process uses a comma-decimal locale. The comma check
 * makes such a locale current through setlocale, or builds one with localedef. A cleanup object
 * puts the C locale back and removes the temporary folder, even when the test is skipped.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalog/DriveTrack.h"
#include "map/MapScripts.h"
#include "telemetry/TelemetryUtil.h"

namespace {

TEST(MapScriptText, CallTextsAndSpacing) {
  // init_map and movpos carry a blank after the comma, the two plot calls none.
  EXPECT_EQ(InitMapScript(0, 0), "init_map(0.000000, 0.000000)");
  EXPECT_EQ(MovPosScript(22.5205, 113.5), "movpos(22.520500, 113.500000)");
  EXPECT_EQ(PathPlotScript(-33.875, 151.2), "path_plot(-33.875000,151.200000)");
  // Rounds to six decimals as printf does: 1.0000004 gives 1.000000 and -0.0000006 gives
  // -0.000001.
  EXPECT_EQ(PathDrivedPlotScript(1.0000004, -0.0000006), "pathdrived_plot(1.000000,-0.000001)");
  EXPECT_STREQ(kPathDeleteScript, "path_delete()");
  EXPECT_STREQ(kPathDrivedDeleteScript, "pathdrived_delete()");
  // Degrees in, six decimals out.
  EXPECT_EQ(PathPlotScript(1.5, 2.75), "path_plot(1.500000,2.750000)");
  EXPECT_EQ(PathDrivedPlotScript(-1.5, 0), "pathdrived_plot(-1.500000,0.000000)");
  EXPECT_EQ(MovPosScript(22.5205, -113.5), "movpos(22.520500, -113.500000)");
  EXPECT_EQ(FormatFixedC(1e7 / 3), "3333333.333333");
  // A negative value that rounds to zero keeps its minus sign, as "%f" does.
  EXPECT_EQ(FormatFixedC(-0.0000004), "-0.000000");
}

TEST(MapScriptText, MatchesPrintfForAwkwardValues) {
  const double values[] = {
      0.0,   -0.0,   0.5, 2.5e-7, 1e-7, 0.0000005, 179.9999995, -179.9999995, 123456789.123456789,
      1e300, -1e-300};
  for (double v : values) {
    char expected[512];
    // Uses the current locale, which is "C" here, since the comma test sets LC_NUMERIC back when
    // it ends.
    std::snprintf(expected, sizeof expected, "%f", v);
    EXPECT_EQ(FormatFixedC(v), expected) << v;
  }
}

TEST(MapScriptText, DriveCallTexts) {
  DriveTrack track;
  DriveTrackPoint a;
  a.latitude = 39.5;
  a.longitude = -0.25;
  a.driveMs = 0;
  a.fix.speedMps = 57 * kMpsPerKmh;
  a.fix.headingDeg = 90;
  DriveTrackPoint b = a;
  b.driveMs = 1500;
  b.piece = 1;
  b.gapBefore = true;
  track.points = {a, a, b};
  track.points[1].driveMs = 1000;
  // "t" holds drive times, "v" speeds in whole km/h, "h" headings with one decimal and "p" pieces.
  // "g" lists 2, the index of the only point with gapBefore set.
  EXPECT_EQ(DriveRouteScript(track),
            "drive_route({\"t\":[0,1000,1500],\"lat\":[39.500000,39.500000,39.500000],"
            "\"lng\":[-0.250000,-0.250000,-0.250000],\"v\":[57,57,57],\"h\":[90.0,90.0,90.0],"
            "\"p\":[0,0,1],\"g\":[2]})");
  EXPECT_EQ(DriveRouteScript(DriveTrack{}), "drive_route(null)");
  // Events: the kind, the point, its position, the local clock and the
  // peak; one without a point is left out unless the car placed it (then
  // at its place, without a point), a peak that is no number is 0.
  DriveTrackEvent braking{{DrivingEventKind::kBraking, 900, 0.526, {}, {}}, 2, 1500, 1700000000};
  // With a NaN peak, impact is written "g":0.00; with a clock of 0, its "t" is empty.
  DriveTrackEvent impact{{DrivingEventKind::kImpact, 0, std::nan(""), {}, {}}, 0, 0, 0};
  // Point 3 is past the three points, and this harsh event is left out of the script.
  DriveTrackEvent lost{{DrivingEventKind::kHarsh, 0, 1, {}, {}}, 3, 0, 0};
  // Without a point (index -1) the saved event is still written, at its own position.
  DriveTrackEvent saved{{DrivingEventKind::kSaved, 0, 0, {}, {}}, -1, 0, 0};
  saved.event.position = GeoPosition{59.9, 10.7};
  track.events = {impact, lost, braking, saved};
  // The clock text is built through FormatLocalTime, the same helper, so the expected text holds
  // in any time zone.
  const std::string clock = FormatLocalTime(1700000000, "%H:%M:%S");
  EXPECT_EQ(
      DriveEventsScript(track),
      "drive_events([{\"k\":\"impact\",\"i\":0,\"lat\":39.500000,\"lng\":-0.250000,\"t\":\"\","
      "\"g\":0.00},{\"k\":\"braking\",\"i\":2,\"lat\":39.500000,\"lng\":-0.250000,"
      "\"t\":\"" +
          clock +
          "\",\"g\":0.53},{\"k\":\"saved\",\"i\":-1,\"lat\":59.900000,\"lng\":10.700000,"
          "\"t\":\"\",\"g\":0.00}])");
  EXPECT_EQ(DriveEventsScript(DriveTrack{}), "drive_events([])");
  EXPECT_EQ(DrivePosScript(-1), "drive_pos(-1)");
  EXPECT_EQ(DrivePosScript(12), "drive_pos(12)");
  EXPECT_EQ(DriveUnitsScript(true), "drive_units('mph')");
  EXPECT_EQ(DriveUnitsScript(false), "drive_units('kmh')");
}

// Makes a comma-decimal locale current for LC_NUMERIC: an installed one, or
// one compiled into a temporary folder with localedef. Returns false when
// none can be had on this machine.
bool UseCommaLocale(const std::filesystem::path& dir) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  std::filesystem::create_directories(dir);
  // Compiles a de_DE UTF-8 locale into the temporary folder when none is installed.
  const std::string cmd =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // Gives up only when localedef reports failure and has also written no locale.
  if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) return false;
  // LOCPATH makes the C library look for locales in the temporary folder first.
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(MapScriptText, CommaLocaleDoesNotChangeTheTexts) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vantrel-map-locale-" + std::to_string(getpid()));
  // The destructor runs on every way out of the test, skip and failed asserts included, so the C
  // locale comes back and the folder is removed.
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::setlocale(LC_NUMERIC, "C");
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  if (!UseCommaLocale(dir)) GTEST_SKIP() << "no comma-decimal locale available";
  char probe[32];
  std::snprintf(probe, sizeof probe, "%f", 1.5);
  // Confirms that "%f" now writes a comma, so the texts below are checked under a locale that
  // would change them.
  ASSERT_STREQ(probe, "1,500000") << "the locale in use does not write a comma";

  // The scripts must still write dots, whatever the locale.
  EXPECT_EQ(MovPosScript(1.5, 2.75), "movpos(1.500000, 2.750000)");
  EXPECT_EQ(PathPlotScript(-1.5, 1234.5), "path_plot(-1.500000,1234.500000)");
  EXPECT_EQ(InitMapScript(0, 0), "init_map(0.000000, 0.000000)");
}

}  // namespace

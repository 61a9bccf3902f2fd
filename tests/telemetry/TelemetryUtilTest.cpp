#include <gtest/gtest.h>

#include <ctime>

#include "telemetry/LayoutSupport.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/TelemetryUtil.h"

TEST(DateTimeCheck, AcceptsBoundsAndRejectsEachFieldOutOfRange) {
  EXPECT_TRUE(IsValidDateTime(1900, 1, 1, 0, 0, 0));
  EXPECT_TRUE(IsValidDateTime(2024, 12, 31, 23, 59, 59));
  EXPECT_TRUE(IsValidDateTime(2024, 2, 31, 12, 0, 0));  // the day is not checked against the month
  EXPECT_FALSE(IsValidDateTime(1899, 1, 1, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 13, 1, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 0, 1, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 1, 0, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 1, 32, 0, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 1, 1, 24, 0, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 1, 1, 0, 60, 0));
  EXPECT_FALSE(IsValidDateTime(2024, 1, 1, 0, 0, 60));
  EXPECT_FALSE(IsValidDateTime(2024, 1, 1, -1, 0, 0));
}

TEST(DateTimeCheck, CalendarConversionCarriesAndRejectsUnrepresentable) {
  // Local time, in whatever zone the tests run: 1715934614 is that
  // wall-clock time in UTC, so the zone's offset at t makes up the rest.
  CalendarTime t = 0;
  ASSERT_TRUE(LocalDateTimeToCalendar(2024, 5, 17, 8, 30, 14, t));
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  ASSERT_NE(localtime_r(&tt, &local), nullptr);
  EXPECT_EQ(t + local.tm_gmtoff, 1715934614);
  EXPECT_EQ(FormatLocalIso(t), "2024-05-17T08:30:14");
  ASSERT_TRUE(LocalDateTimeToCalendar(2023, 2, 31, 0, 0, 0, t));
  EXPECT_EQ(FormatLocalDateTime(t), "2023-03-03 00:00:00");
  EXPECT_FALSE(LocalDateTimeToCalendar(1969, 12, 31, 23, 59, 59, t));
  EXPECT_FALSE(LocalDateTimeToCalendar(1900, 1, 1, 0, 0, 0, t));
}

// The one rule from degrees x 100 + minutes to decimal degrees, every
// reader's: whole degrees stay, minutes become sixtieths, the sign is kept.
TEST(Coordinates, DegreesFromDdmm) {
  const struct {
    double ddmm, degrees;
  } cases[] = {
      {2231.23, 22.52050}, {-11330, -113.5}, {0, 0}, {59.4, 0.99}, {17959.999, 179.99998333}};
  for (const auto& c : cases) EXPECT_NEAR(DegreesFromDdmm(c.ddmm), c.degrees, 1e-8) << c.ddmm;
}

TEST(Coordinates, ConvertPairs) {
  double lat = 2232.1, lon = 11355.9;
  lon = -11355.9;
  EXPECT_TRUE(ConvertFixPair(lat, lon));
  EXPECT_NEAR(lat, 22.535, 1e-9);
  EXPECT_NEAR(lon, -113.931666666667, 1e-9);

  // Only the globe's range makes a position (below 200 degrees is not enough).
  const struct {
    double lat, lon;
    bool kept;
  } cases[] = {{0, 20000, false},  {9500, 0, false},    {-9500, 0, false},    {0, 19000, false},
               {0, -18030, false}, {9000, 18000, true}, {-9000, -18000, true}};
  for (const auto& c : cases) {
    lat = c.lat;
    lon = c.lon;
    EXPECT_EQ(ConvertFixPair(lat, lon), c.kept) << c.lat << " " << c.lon;
  }
}

TEST(ParserChoiceRule, MpFourByCaseAviInAnyCase) {
  const struct {
    const char* path;
    ParserKind kind;
  } cases[] = {
      {"/card/DCIM/A-B_1234.mp4", ParserKind::kMp4},
      {"/card/X0000001.MP4", ParserKind::kBox},
      {"/card/X0000001.Mp4", ParserKind::kBox},
      {"/card/MOVG0123.AVI", ParserKind::kAvi},
      {"/card/X0000001.avi", ParserKind::kAvi},
      {"/card/X0000001.aVi", ParserKind::kAvi},
      {"/card.AVI/mp4", ParserKind::kBox},  // the name, not the folder
      {"avi", ParserKind::kBox},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseParser(c.path), c.kind) << c.path;
  EXPECT_STREQ(ParserKindName(ChooseParser("FILE0001.MOV")), "box");
}

// Numbers in text logs are written with a point whatever the reader's
// locale (strtod would follow a German or French one and stop at the point).
TEST(Decimal, PointedNumbersWholeAndFiniteOnly) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"22.543", true, 22.543}, {"-114.05", true, -114.05},
      {"+1.5", true, 1.5},      {"  7", true, 7},
      {"1e3", true, 1000},      {"1,5", false, 0},
      {"12.5 ", false, 0},      {"", false, 0},
      {"inf", false, 0},        {"nan", false, 0},
      {"0x10", false, 0},       {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseDecimal(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

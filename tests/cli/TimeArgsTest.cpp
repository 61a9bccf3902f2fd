// The times people give for a span of a drive, read and placed on a card's
// drives.
#include <gtest/gtest.h>

#include "cli/core/TimeArgs.h"
#include "telemetry/ParserTestSupport.h"

using testing_support::Local;

// Each row gives a text, whether ParseTimeArg must accept it, and for accepted texts the kind and
// the one field that holds its value. Rejected rows leave kind and value zeroed because they are
// never compared. The offsets show the units: "+90" is 90 s, so 90000 ms, and "+1:30" gives the
// same. "+75:00" is accepted although "+1:60" is refused, so only the field after a colon is
// limited to 59.
TEST(TimeArgs, ReadsEveryFormAndRefusesTheRest) {
  const struct {
    const char* text;
    bool ok;
    TimeArg::Kind kind;
    long long value;  // absolute time, seconds of the day or ms from the start
  } rows[] = {
      {"2024-05-17 08:30:10", true, TimeArg::Kind::kAbsolute, Local(2024, 5, 17, 8, 30, 10)},
      {"2024-05-17T08:30:10", true, TimeArg::Kind::kAbsolute, Local(2024, 5, 17, 8, 30, 10)},
      {"08:30:10", true, TimeArg::Kind::kClock, 8 * 3600 + 30 * 60 + 10},
      {"23:59", true, TimeArg::Kind::kClock, 23 * 3600 + 59 * 60},
      {"+90", true, TimeArg::Kind::kFromDriveStart, 90000},
      {"+1:30", true, TimeArg::Kind::kFromDriveStart, 90000},
      {"+1:02:03", true, TimeArg::Kind::kFromDriveStart, 3723000},
      {"+75:00", true, TimeArg::Kind::kFromDriveStart, 4500000},
      {"", false, {}, 0},
      {"+", false, {}, 0},
      {"+1:3", false, {}, 0},
      {"+1:60", false, {}, 0},
      {"+1:2:3:4", false, {}, 0},
      {"24:00", false, {}, 0},
      {"8", false, {}, 0},
      {"2024-13-17 08:30:10", false, {}, 0},
      {"2024-05-17 08:30:10Z", false, {}, 0},
      {"2024-05-17_08:30:10", false, {}, 0},
      {"-1:30", false, {}, 0},
  };
  // Each row is traced by its text, so a failing assertion names the input that caused it.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    TimeArg arg;
    ASSERT_EQ(ParseTimeArg(r.text, arg), r.ok);
    // Refused texts are checked only through the return value; the fields of arg are not looked
    // at.
    if (!r.ok) continue;
    EXPECT_EQ(arg.kind, r.kind);
    // The field to compare follows the expected kind: absolute for dates, secondsOfDay for clock
    // times, and offsetMs for texts that start with '+'.
    const long long value = r.kind == TimeArg::Kind::kAbsolute ? arg.absolute
                            : r.kind == TimeArg::Kind::kClock  ? arg.secondsOfDay
                                                               : arg.offsetMs;
    EXPECT_EQ(value, r.value);
  }
}

// Each row parses a text, then places it on a list of drives, optionally naming one by index, with
// -1 for none. It expects either a calendar time or a refusal that fills the error text.
TEST(TimeArgs, PlacesClockTimesAndOffsetsOnTheDrives) {
  // Two drives: 08:30 for ten minutes, and 23:55 for ten minutes (past midnight).
  const std::vector<DriveSpan> two = {{Local(2024, 5, 17, 8, 30, 0), 600000},
                                      {Local(2024, 5, 17, 23, 55, 0), 600000}};
  // With one drive in the list, an offset needs no named drive: "+1:30" lands 90 s after 08:30:00.
  const std::vector<DriveSpan> one = {two[0]};
  const struct {
    const char* name;
    const char* text;
    const std::vector<DriveSpan>* drives;
    // Index into drives, or -1 when no drive is named. Index 2 of a two-drive list must be
    // refused.
    int drive;
    bool ok;
    CalendarTime expected;
  } rows[] = {
      {"clock in the first drive", "08:35", &two, -1, true, Local(2024, 5, 17, 8, 35, 0)},
      {"clock past midnight", "00:02:30", &two, -1, true, Local(2024, 5, 18, 0, 2, 30)},
      {"clock in the named drive only", "08:35", &two, 1, false, 0},
      {"clock in no drive", "12:00", &two, -1, false, 0},
      {"offset in the only drive", "+1:30", &one, -1, true, Local(2024, 5, 17, 8, 31, 30)},
      {"offset in a named drive", "+0:10", &two, 1, true, Local(2024, 5, 17, 23, 55, 10)},
      {"offset needs a drive among two", "+0:10", &two, -1, false, 0},
      {"no such drive", "+0:10", &two, 2, false, 0},
      {"a date stays as given", "2024-05-17 09:00:00", &two, 1, true, Local(2024, 5, 17, 9, 0, 0)},
  };
  // The clock row "00:02:30" resolves to the next day because the second drive runs from 23:55 to
  // 00:05. "12:00" falls in neither drive and is refused. "08:35" with drive 1 is refused because
  // only the named drive is searched.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TimeArg arg;
    ASSERT_TRUE(ParseTimeArg(r.text, arg));
    CalendarTime out = 0;
    std::string error;
    // A failure must come with a non-empty message, and that message is printed when the result is
    // wrong.
    EXPECT_EQ(ResolveTimeArg(arg, *r.drives, r.drive, out, error), r.ok) << error;
    if (r.ok) EXPECT_EQ(out, r.expected);
    else EXPECT_FALSE(error.empty());
  }
}

// vantrel-cli library stats --by day|week|month [--json|--jsonl|--csv]:
// distance, time, speeds and events per day, ISO week or month of the
// drives' own clocks.
#include <cstdio>

#include "cli/LibraryCommand.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/TelemetryUtil.h"

namespace {

int RunStats(const std::string& db, const std::vector<std::string>& args) {
  OutputFormat format = OutputFormat::kText;
  std::optional<StatsPeriod> by;
  // An index loop, because --by takes the next argument as its value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A "--by" with nothing after it falls through to ParseFormatFlag and is reported as an
    // unknown option.
    if (a == "--by" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (v == "day") by = StatsPeriod::kDay;
      else if (v == "week") by = StatsPeriod::kWeek;
      else if (v == "month") by = StatsPeriod::kMonth;
      else return LibraryUsageError("stats", "--by takes day, week or month");
    } else if (!ParseFormatFlag(a, format) || format == OutputFormat::kGeoJson) {
      return LibraryUsageError("stats", "unknown option '" + a + "'");
    }
  }
  // The check comes after the loop, so a bad option is reported before a missing --by.
  if (!by) return LibraryUsageError("stats", "--by is needed");
  return WithLibrary("stats", db, [&](Library& library) {
    RecordStream stream(format, stdout);
    // Stats gives the rows for the chosen period, and each is printed or streamed in that order.
    for (const StatsRow& row : library.Stats(*by)) {
      if (format != OutputFormat::kText) {
        stream.Write(StatsRecord(row));
        continue;
      }
      const DriveStatistics& s = row.stats;
      int events = 0;
      // The text form shows a single event total, summed over every entry of eventCounts.
      for (int n : s.eventCounts) events += n;
      // Unit changes: metres / 1000 gives km with 2 decimals, and milliseconds / 60000 gives whole
      // minutes, cut down rather than rounded (5,999,999 ms gives 99 min). Speeds in m/s times 3.6
      // give km/h (25 m/s gives 90.0). A speed without a value prints "-".
      std::printf("%s\t%d drives\t%s km\t%lld min\t%s km/h max\t%s km/h mean\t%d events\n",
                  row.period.c_str(), row.drives, FormatFixedC(s.distanceM / 1000, 2).c_str(),
                  static_cast<long long>(s.durationMs / 60000),
                  s.maxSpeedMps ? FormatFixedC(*s.maxSpeedMps * 3.6, 1).c_str() : "-",
                  s.meanSpeedMps ? FormatFixedC(*s.meanSpeedMps * 3.6, 1).c_str() : "-", events);
    }
    // Text lines need no closing; the record formats are finished once, after the last row.
    if (format != OutputFormat::kText) stream.Finish();
    return 0;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(stats, "stats",
                        "stats --by day|week|month [--json|--jsonl|--csv]   figures per period",
                        RunStats);

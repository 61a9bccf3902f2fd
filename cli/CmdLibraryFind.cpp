// vantrel-cli library find [--near LAT,LON [--radius M]] [--box S,W,N,E]
//   [--from DATE] [--to DATE] [--event KIND] [--camera NAME]
//   [--json|--jsonl|--geojson]
// The drives that match and their moments: where each passes the place,
// each event of the kind, else its start; with the card, whether it is
// reachable now, the recording and the time to seek to.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

#include "cli/LibraryCommand.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Numbers separated by commas, read with '.' whatever the locale.
bool ParseNumbers(const std::string& text, std::size_t count, std::vector<double>& out) {
  // The classic locale keeps '.' as the decimal mark; "48.1,11.5" with count 2 passes, while
  // "48.1;11.5" or "1,2,3" fail, the latter because input is left over.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  out.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    char comma = 0;
    if (!(in >> out[i]) || (i + 1 < count && !(in >> comma && comma == ','))) return false;
  }
  char rest = 0;
  return !(in >> rest);
}

// Accepts only YYYY-MM-DD, 10 characters with nothing after; any day up to 31 passes for every
// month.
bool IsDay(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  return s.size() == 10 && std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 &&
         m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

bool IsEventKind(const std::string& s) {
  for (const char* k : {"braking", "acceleration", "cornering", "harsh", "impact"})
    if (s == k) return true;
  return false;
}

// False and a message for a wrong command line.
bool ParseQuery(const std::vector<std::string>& args, LibraryQuery& q, OutputFormat& format,
                std::string& error) {
  // Format flags stand alone; every other option consumes the next argument, and a later option
  // overwrites an earlier one.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (ParseFormatFlag(a, format)) {
      // Drives and moments have different members: no one CSV header fits.
      if (format != OutputFormat::kCsv) continue;
      error = "no CSV form here";
      return false;
    }
    // An option at the end has no value; text without "--" is called unknown instead.
    if (i + 1 >= args.size()) {
      error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument '" + a + "'";
      return false;
    }
    const std::string& v = args[++i];
    std::vector<double> n;
    // --near needs |lat| at most 90 and |lon| at most 180.
    if (a == "--near" && ParseNumbers(v, 2, n) && std::fabs(n[0]) <= 90 && std::fabs(n[1]) <= 180) {
      q.nearLat = n[0], q.nearLon = n[1];
    } else if (a == "--radius" && ParseNumbers(v, 1, n) && n[0] > 0 && n[0] <= 1e6) {
      q.radiusM = n[0];
    } else if (a == "--box" && ParseNumbers(v, 4, n) && n[0] <= n[2] && n[1] <= n[3]) {
      q.box = GeoBox{n[0], n[1], n[2], n[3]};
    } else if ((a == "--from" || a == "--to") && IsDay(v)) {
      (a == "--from" ? q.fromDay : q.toDay) = v;
    } else if (a == "--event" && IsEventKind(v)) {
      q.eventKind = v;
    } else if (a == "--camera" && !v.empty()) {
      q.camera = v;
    } else {
      error = "bad " + a + " '" + v + "'";
      return false;
    }
  }
  return true;
}

// One tab-separated line per drive, then one indented line per moment; distance is metres over
// 1000 at two decimals, and driveMs is divided by 1000 as an integer, so 65900 shows "+65 s".
std::string TextOf(const DriveMatch& m) {
  const DriveSummary& d = m.drive;
  std::string text = std::to_string(d.id) + "\t" + d.cardName + "\t" +
                     (d.start.empty() ? "-" : d.start) + "\t" +
                     FormatFixedC(d.stats.distanceM / 1000, 2) + " km\t" +
                     (d.reachable ? "reachable"
                                  : "not reachable (insert card " + d.cardName + ", " +
                                        d.cardFingerprint.substr(0, 12) + ")") +
                     "\n";
  for (const LibraryMoment& moment : m.moments)
    text += "\t" + moment.kind + "\t" + (moment.time.empty() ? "-" : moment.time) + "\t+" +
            std::to_string(moment.driveMs / 1000) + " s\t" + moment.recording + " @ " +
            std::to_string(moment.recordingMs) + " ms\n";
  return text;
}

int RunFind(const std::string& db, const std::vector<std::string>& args) {
  LibraryQuery query;
  OutputFormat format = OutputFormat::kText;
  std::string error;
  if (!ParseQuery(args, query, format, error)) return LibraryUsageError("find", error);
  return WithLibrary("find", db, [&](Library& library) {
    // The stream is built for every format but finished only when something was written through
    // it.
    RecordStream stream(format, stdout);
    for (const DriveMatch& m : library.Find(query)) {
      if (format == OutputFormat::kText) {
        std::fputs(TextOf(m).c_str(), stdout);
        continue;
      }
      std::vector<RoutePoint> route;
      // The route is fetched only for GeoJSON, the sole form that draws the drive's lines.
      if (format == OutputFormat::kGeoJson) route = library.Route(m.drive.id);
      stream.Write(LibraryDriveRecord(m.drive, static_cast<int>(m.moments.size()),
                                      format == OutputFormat::kGeoJson ? &route : nullptr));
      // Each drive's moments are written right after the drive's own record.
      for (const LibraryMoment& moment : m.moments) stream.Write(MomentRecord(m.drive, moment));
    }
    if (format != OutputFormat::kText) stream.Finish();
    return 0;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(find, "find",
                        "find [--near LAT,LON [--radius M]] [--box S,W,N,E] [--from DATE]"
                        " [--to DATE] [--event KIND] [--camera NAME] [--json|--jsonl|--geojson]",
                        RunFind);

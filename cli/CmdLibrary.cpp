// vantrel-cli library SUBCOMMAND [--db DB] ...: the library of every drive
// across cards (the sub-commands are the CmdLibrary*.cpp files).
#include <cstdio>
#include <cstring>
#include <functional>

#include "cli/CliCommand.h"
#include "cli/LibraryCommand.h"

namespace {

// A function-local static is built on first use, so it exists whenever RegisterLibrarySubcommand
// is first called, even during other files' static initialization.
std::vector<LibrarySubcommand>& Table() {
  static std::vector<LibrarySubcommand> table;
  return table;
}

std::optional<double> Kmh(std::optional<double> mps) {
  return mps ? std::optional<double>(*mps * 3.6) : std::nullopt;
}

// Root "/media/card" and "DCIM/a.mp4" give "/media/card/DCIM/a.mp4"; a root ending in '/' gets no
// second slash, an empty root returns the relative path alone, and an empty relative gives empty.
std::string Absolute(const std::string& root, const std::string& relative) {
  if (relative.empty()) return {};
  return root + (root.empty() || root.back() == '/' ? "" : "/") + relative;
}

Record EventCounts(const DriveStatistics& s) {
  // The names follow the index order of eventCounts; the loop runs kLibraryEventKinds times over
  // these five entries.
  static const char* const kKinds[] = {"braking", "acceleration", "cornering", "harsh", "impact"};
  Record counts;
  for (std::size_t k = 0; k < kLibraryEventKinds; ++k) counts.Int(kKinds[k], s.eventCounts[k]);
  return counts;
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: vantrel-cli library SUBCOMMAND [--db FILE|postgresql://...] ...\n");
  for (const LibrarySubcommand& c : Table()) std::fprintf(out, "  library %s\n", c.usage);
}

// --db and --db=VALUE may appear anywhere before "--"; after it they stay in `rest`, and "--"
// itself is passed on too.
int RunLibrary(const std::vector<std::string>& args) {
  std::string db;
  std::vector<std::string> rest;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") options = false;
    if (options && a == "--db") {
      // A trailing --db with no value is a usage error, exit 2.
      if (i + 1 >= args.size()) return LibraryUsageError("library", "--db needs a value");
      db = args[++i];
    } else if (options && a.rfind("--db=", 0) == 0) {
      db = a.substr(5);
    } else {
      rest.push_back(a);
    }
  }
  // No sub-command prints usage to stderr with exit 2; --help or -h prints it to stdout with exit
  // 0.
  if (rest.empty() || rest[0] == "--help" || rest[0] == "-h") {
    PrintUsage(rest.empty() ? stderr : stdout);
    return rest.empty() ? 2 : 0;
  }
  // The first registered name that matches runs with the arguments after the name.
  for (const LibrarySubcommand& c : Table())
    if (rest[0] == c.name) return c.run(db, std::vector<std::string>(rest.begin() + 1, rest.end()));
  std::fprintf(stderr, "vantrel-cli library: unknown sub-command '%s'\n", rest[0].c_str());
  PrintUsage(stderr);
  return 2;
}

}  // namespace

// Returns the table's new size.
int RegisterLibrarySubcommand(const LibrarySubcommand& command) {
  Table().push_back(command);
  return static_cast<int>(Table().size());
}

const std::vector<LibrarySubcommand>& LibrarySubcommands() { return Table(); }

// Opens the library, hands it to `work`, and returns its status; a LibraryError from the opening
// or from `work` prints the message and gives exit 1, while other exceptions propagate.
int WithLibrary(const char* command, const std::string& db,
                const std::function<int(Library&)>& work) {
  try {
    std::unique_ptr<Library> library = OpenLibrary(db);
    return work(*library);
  } catch (const LibraryError& e) {
    std::fprintf(stderr, "vantrel-cli library %s: %s\n", command, e.what());
    return 1;
  }
}

// After the message, the matching sub-command's usage line is printed, if the name is registered.
int LibraryUsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "vantrel-cli library %s: %s\n", command, message.c_str());
  for (const LibrarySubcommand& c : Table())
    if (std::strcmp(c.name, command) == 0)
      std::fprintf(stderr, "usage: vantrel-cli library %s\n", c.usage);
  return 2;
}

Record CardRecord(const CardSummary& c) {
  Record r;
  // Library records carry schemaVersion 1 directly rather than kSchemaVersion.
  r.Int("schemaVersion", 1).Text("type", "card").Int("card", c.id);
  r.Text("fingerprint", c.fingerprint).Text("name", c.name).Text("root", c.root);
  r.Bool("reachable", c.reachable);
  r.Int("drives", c.drives).Int("recordings", c.recordings).Int("missing", c.missing);
  r.Text("addedAt", c.addedAt).Text("updatedAt", c.updatedAt);
  return r;
}

Record LibraryDriveRecord(const DriveSummary& d, int moments,
                          const std::vector<RoutePoint>* route) {
  const DriveStatistics& s = d.stats;
  Record r;
  r.Int("schemaVersion", 1).Text("type", "drive").Int("drive", d.id);
  r.Int("card", d.cardId).Text("cardName", d.cardName).Text("fingerprint", d.cardFingerprint);
  r.Text("cardRoot", d.cardRoot).Bool("reachable", d.reachable);
  r.TextOrNull("start", d.start).TextOrNull("end", d.end).TextOrNull("clock", d.clock);
  r.TextOrNull("day", d.day);
  r.Int("durationMs", s.durationMs).Int("movingMs", s.movingMs);
  r.Number("distanceM", s.distanceM, 1);
  r.Number("maxSpeedKmh", Kmh(s.maxSpeedMps), 2).Number("meanSpeedKmh", Kmh(s.meanSpeedMps), 2);
  std::vector<std::string> cameras;
  // Splits the comma list: "A,B" gives A and B, "A," gives only A, "A,,B" keeps an empty name in
  // the middle, and an empty string gives none.
  for (std::size_t from = 0; from < d.cameras.size();) {
    std::size_t comma = d.cameras.find(',', from);
    if (comma == std::string::npos) comma = d.cameras.size();
    cameras.push_back(d.cameras.substr(from, comma - from));
    from = comma + 1;
  }
  r.Texts("cameras", cameras).Int("fixes", s.fixes);
  r.Object("eventCounts", EventCounts(s));
  r.Text("firstRecording", Absolute(d.cardRoot, d.firstRecording)).Int("moments", moments);
  // Without a route the record has no geometry.
  if (!route) return r;
  std::vector<std::vector<Record::LonLat>> lines;
  for (const RoutePoint& p : *route) {
    // A new line starts at the first point and at each point marked gapBefore; lines of fewer than
    // two points are then dropped.
    if (lines.empty() || p.gapBefore) lines.emplace_back();
    lines.back().push_back({p.longitude, p.latitude});
  }
  std::erase_if(lines, [](const auto& l) { return l.size() < 2; });
  r.SetLines(std::move(lines));
  return r;
}

Record MomentRecord(const DriveSummary& d, const LibraryMoment& m) {
  Record r;
  r.Int("schemaVersion", 1).Text("type", "moment").Int("drive", d.id).Int("card", d.cardId);
  r.Text("cardName", d.cardName).Bool("reachable", d.reachable).Text("kind", m.kind);
  r.Int("driveMs", m.driveMs).TextOrNull("time", m.time);
  r.Number("latitude", m.latitude, 7).Number("longitude", m.longitude, 7);
  r.Number("distanceM", m.distanceM, 1);
  r.TextOrNull("recording", Absolute(d.cardRoot, m.recording)).Int("recordingMs", m.recordingMs);
  // A point geometry is set only when both coordinates are known.
  if (m.latitude && m.longitude) r.SetPoint({*m.longitude, *m.latitude});
  return r;
}

Record StatsRecord(const StatsRow& row) {
  const DriveStatistics& s = row.stats;
  Record r;
  r.Int("schemaVersion", 1).Text("type", "stats").Text("period", row.period);
  r.Int("drives", row.drives).Number("distanceM", s.distanceM, 1);
  r.Int("durationMs", s.durationMs).Int("movingMs", s.movingMs);
  r.Number("maxSpeedKmh", Kmh(s.maxSpeedMps), 2).Number("meanSpeedKmh", Kmh(s.meanSpeedMps), 2);
  r.Object("eventCounts", EventCounts(s));
  return r;
}

VANTREL_CLI_COMMAND(library, "library",
                    "library add|list|find|stats|export|forget|hash [--db DB] ...   every drive"
                    " of many cards in one library (vantrel-cli library --help)",
                    RunLibrary);

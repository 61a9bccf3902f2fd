// vantrel-cli info [--json|--jsonl] PATH...: what the parser learns about
// each recording, of files or every recording below a folder.
extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalog/DriveMoments.h"
#include "cli/CliCommand.h"
#include "cli/core/CardRecords.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Everything info learns about one recording: the container parse, and the telemetry when it was
// read.
struct FileResult {
  std::string path;
  RecordingFacts facts;
  Track track;  // read only when the parse is ok
  // 0 or -1 reflects only the container parse, not whether the telemetry could be read.
  int Result() const { return facts.Ok() ? 0 : -1; }
  // A recording read whole that holds no GPS or G-sensor data at all.
  bool NoTelemetry() const {
    // Needs the parse and the read to succeed, the track to be empty, and the container to list no
    // fixes and no samples.
    return facts.Ok() && track.Ok() && track.Empty() && facts.listedFixes == 0 &&
           facts.listedSamples == 0;
  }
};

FileResult ParseOne(const std::string& path) {
  FileResult r;
  r.path = path;
  r.facts = ParseRecording(path);
  // A data track's counts come from its sample table; its packets are
  // not read for them.
  if (r.facts.Ok() && !CountedUnread(r.facts)) r.track = ReadTelemetry(path, r.facts);
  // A container that names no start takes it from a further source's
  // fixes, else from its creation time (a camera without GPS).
  RecordingFacts& facts = r.facts;
  // A track layout beginning with "zel-" skips this telemetry fallback; the prefix test is rfind
  // at position 0.
  if (facts.startTime == 0 && r.track.layout.rfind("zel-", 0) != 0) {
    // A zero result means the track's start is unknown, so the origin stays as it was.
    facts.startTime = CalendarOf(r.track.start);
    if (facts.startTime != 0) facts.startOrigin = StartOrigin::kTelemetry;
  }
  // The container's creation time is the last resort, tried only after the telemetry gave no
  // start.
  if (facts.startTime == 0 && facts.containerCreated != 0) {
    facts.startTime = facts.containerCreated;
    facts.startOrigin = StartOrigin::kContainer;
  }
  return r;
}

// The parse's status, or when the parse is ok and reading the telemetry
// failed, that failure.
std::pair<ParseStatus, std::string> Outcome(const FileResult& r) {
  // When the parse failed the telemetry was never read, so the parse's own status and error are
  // reported.
  if (!r.facts.Ok()) return {r.facts.status, r.facts.error};
  return {r.track.status, r.track.error};
}

void PrintText(const FileResult& r) {
  const auto [status, error] = Outcome(r);
  std::printf("path: %s\nparser: %s\nresult: %d\n", r.path.c_str(), ParserKindName(r.facts.layout),
              r.Result());
  std::printf("status: %s\n", ParseStatusName(status));
  if (!error.empty()) std::printf("error: %s\n", error.c_str());
  std::printf("%s", FactsText(r.facts, r.track).c_str());
  if (r.facts.Ok()) {
    std::printf("source: %s\n", TrackSourceName(r.track).c_str());
    if (!r.track.layout.empty()) std::printf("layout: %s\n", TrackLayoutName(r.track).c_str());
    if (r.track.start.Known())
      std::printf("trackStart: %s\n", FormatTrackClockPrecise(r.track.start).c_str());
    std::printf("startFrom: %s\n", StartOriginName(r.facts.startOrigin));
    if (r.NoTelemetry())
      std::printf("telemetry: none (no GPS or G-sensor data in this recording)\n");
  }
  // Printed outside the Ok block, so it follows whatever the track holds even after a failed
  // parse.
  if (r.track.cutOff) std::printf("cutOff: the payload runs past the end of the file\n");
}

// An empty text becomes JSON null instead of an empty string.
std::string Nullable(const std::string& text) { return text.empty() ? "null" : JsonQuote(text); }

std::string JsonOf(const FileResult& r) {
  const auto [outcome, error] = Outcome(r);
  // A failed parse gets an unknown clock, so start and clock come out null.
  const TrackClock clock = r.facts.Ok() ? RecordingStartClock(r.facts, r.track) : TrackClock{};
  const std::string start = FormatTrackClockIso(clock);
  std::error_code ec;
  // Uses the error_code overload; if the absolute path cannot be formed, the path is printed as
  // given.
  const std::string absolute = std::filesystem::absolute(r.path, ec).lexically_normal().string();
  return "{\"path\":" + JsonQuote(ec ? r.path : absolute) + ",\"parser\":\"" +
         ParserKindName(r.facts.layout) + "\",\"result\":" + std::to_string(r.Result()) + "," +
         FactsJsonMembers(r.facts, &r.track) + ",\"status\":\"" + ParseStatusName(outcome) +
         "\",\"error\":" + JsonQuote(error) + ",\"cutOff\":" + (r.track.cutOff ? "true" : "false") +
         ",\"startFrom\":\"" + StartOriginName(r.facts.startOrigin) +
         "\",\"telemetry\":" + (r.facts.Ok() && !r.NoTelemetry() ? "true" : "false") +
         ",\"start\":" + Nullable(start) + ",\"clock\":" + Nullable(ClockKindName(clock)) +
         ",\"schemaVersion\":" + std::to_string(kSchemaVersion) + "}";
}

const char kUsage[] = "usage: vantrel-cli info [--json|--jsonl] PATH...\n";

int RunInfo(const std::vector<std::string>& args) {
  ListingArgs o;
  std::string argError;
  // CSV and -j above 1 are rejected; without a parser message the reason names both.
  if (!ParseListingArgs(args, false, o, argError) || o.format == OutputFormat::kCsv ||
      o.jobs != 1) {
    std::fprintf(stderr, "vantrel-cli info: %s\n%s",
                 argError.empty() ? "no CSV form and no -j here" : argError.c_str(), kUsage);
    return 2;
  }
  int status = 0;
  std::size_t printed = 0;
  const bool json = o.format == OutputFormat::kJson;
  if (json) std::printf("[");
  for (const std::string& path : o.paths) {
    std::error_code ec;
    // A path that does not exist is reported and sets exit 1, and the remaining paths are still
    // read.
    if (!std::filesystem::exists(path, ec)) {
      std::fprintf(stderr, "info: %s: no such file or folder\n", path.c_str());
      status = 1;
      continue;
    }
    const std::vector<std::string> files = RecordingsBelow(path);
    // A folder with no recordings is only noted and does not change the exit status.
    if (files.empty()) std::fprintf(stderr, "info: %s: no recordings below it\n", path.c_str());
    for (const std::string& file : files) {
      const FileResult r = ParseOne(file);
      const auto [outcome, error] = Outcome(r);
      // A failed recording is reported on stderr and sets exit 1, but its record is still printed
      // below.
      if (outcome != ParseStatus::kOk) {
        std::fprintf(stderr, "info: %s: %s (%s parser): %s\n", file.c_str(),
                     ParseStatusName(outcome), ParserKindName(r.facts.layout), error.c_str());
        status = 1;
      }
      if (o.format == OutputFormat::kText) {
        if (printed) std::printf("\n");
        PrintText(r);
      } else {
        // In the JSON array each record after the first is preceded by ",\n"; JSON Lines puts one
        // record on each line.
        std::printf("%s%s", json ? (printed ? ",\n" : "\n") : "", JsonOf(r).c_str());
        if (!json) std::printf("\n");
      }
      ++printed;
      // Flushing after each recording lets its output appear before the next, possibly slow,
      // parse.
      std::fflush(stdout);
    }
  }
  if (json) std::printf("%s]\n", printed ? "\n" : "");
  return status;
}

}  // namespace

VANTREL_CLI_COMMAND(info, "info",
                    "info [--json|--jsonl] PATH...   parser, result and facts of recordings",
                    RunInfo);

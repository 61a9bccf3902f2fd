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
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/TelemetryUtil.h"

namespace {

struct FileResult {
  std::string path;
  ParserKind kind = ParserKind::kBox;
  ParseResult parsed;
  Track track;  // read only when the parse is ok
  // Where the start came from: "records" (the camera's own), "telemetry"
  // (another camera's fixes), "container" (the movie's creation time) or
  // "none".
  const char* startFrom = "none";
  int Result() const { return parsed.Ok() ? 0 : -1; }
  // A recording read whole that holds no GPS or G-sensor data at all.
  bool NoTelemetry() const {
    const MediaInfo& i = parsed.info;
    return parsed.Ok() && track.Ok() && track.Empty() && i.trackFixCount == 0 &&
           i.trackSampleCount == 0;
  }
};

FileResult ParseOne(const std::string& path) {
  FileResult r;
  r.path = path;
  r.kind = ChooseParser(path);
  r.parsed = CreateParser(r.kind)->ParseFile(path);
  // A data track's counts come from its sample table; its packets are
  // not read for them.
  const MediaInfo& i = r.parsed.info;
  const bool trackCounted = i.gpsFixes.empty() && (i.trackFixCount || i.trackSampleCount);
  if (r.parsed.Ok() && !trackCounted) r.track = ReadTelemetry(path, r.parsed.info);
  // A container that names no start takes it from a further source's
  // fixes, else from its creation time (a camera without GPS).
  MediaInfo& info = r.parsed.info;
  if (info.startTime != 0) r.startFrom = "records";
  if (info.startTime == 0 && r.track.layout.rfind("zel-", 0) != 0) {
    info.startTime = CalendarOf(r.track.start);
    if (info.startTime != 0) r.startFrom = "telemetry";
  }
  if (info.startTime == 0 && info.containerStartTime != 0) {
    info.startTime = info.containerStartTime;
    r.startFrom = "container";
  }
  return r;
}

// The parse's status, or when the parse is ok and reading the telemetry
// failed, that failure.
std::pair<ParseStatus, std::string> Outcome(const FileResult& r) {
  if (!r.parsed.Ok()) return {r.parsed.status, r.parsed.error};
  return {r.track.status, r.track.error};
}

void PrintText(const FileResult& r) {
  const MediaInfo& i = r.parsed.info;
  auto attr = [](const std::array<std::uint8_t, 4>& a) {
    return std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]) + " " +
           std::to_string(a[3]);
  };
  const auto [status, error] = Outcome(r);
  std::printf("path: %s\nparser: %s\nresult: %d\n", r.path.c_str(), ParserKindName(r.kind),
              r.Result());
  std::printf("status: %s\n", ParseStatusName(status));
  if (!error.empty()) std::printf("error: %s\n", error.c_str());
  std::printf("gpsOffset: %llu\ngpsSize: %u\n", static_cast<unsigned long long>(i.gpsOffset),
              i.gpsSize);
  std::printf("gsensorOffset: %llu\ngsensorSize: %u\n",
              static_cast<unsigned long long>(i.gsensorOffset), i.gsensorSize);
  std::printf("width: %u\nheight: %u\n", i.width, i.height);
  std::printf("startTime: %lld\nstartTimeLocal: %s\n", static_cast<long long>(i.startTime),
              FormatLocalIso(i.startTime).c_str());
  std::printf("length: %lld\ndurationMs: %u\nfileSize: %llu\n", static_cast<long long>(i.length),
              i.durationMs, static_cast<unsigned long long>(i.fileSize));
  std::printf("gpsAttr: %s\ngsensorAttr: %s\n", attr(i.gpsAttr).c_str(),
              attr(i.gsensorAttr).c_str());
  const bool counted = r.track.Empty() && (i.trackFixCount || i.trackSampleCount);
  std::printf("gpsFixCount: %zu\ngsensorSampleCount: %zu\n",
              counted ? std::size_t{i.trackFixCount} : r.track.fixes.size(),
              counted ? std::size_t{i.trackSampleCount} : r.track.accel.size());
  if (r.parsed.Ok()) {
    std::printf("source: %s\n", TrackSourceName(r.track).c_str());
    if (!r.track.layout.empty()) std::printf("layout: %s\n", TrackLayoutName(r.track).c_str());
    if (r.track.start.Known())
      std::printf("trackStart: %s\n", FormatTrackClockPrecise(r.track.start).c_str());
    std::printf("startFrom: %s\n", r.startFrom);
    if (r.NoTelemetry())
      std::printf("telemetry: none (no GPS or G-sensor data in this recording)\n");
  }
  if (r.track.cutOff) std::printf("cutOff: the payload runs past the end of the file\n");
}

std::string Nullable(const std::string& text) { return text.empty() ? "null" : JsonQuote(text); }

std::string JsonOf(const FileResult& r) {
  const auto [outcome, error] = Outcome(r);
  const TrackClock clock =
      r.parsed.Ok() ? RecordingStartClock(r.parsed.info, r.track) : TrackClock{};
  const std::string start = FormatTrackClockIso(clock);
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(r.path, ec).lexically_normal().string();
  return "{\"path\":" + JsonQuote(ec ? r.path : absolute) + ",\"parser\":\"" +
         ParserKindName(r.kind) + "\",\"result\":" + std::to_string(r.Result()) + "," +
         MediaInfoJsonMembers(r.parsed.info, &r.track) + ",\"status\":\"" +
         ParseStatusName(outcome) + "\",\"error\":" + JsonQuote(error) +
         ",\"cutOff\":" + (r.track.cutOff ? "true" : "false") + ",\"startFrom\":\"" + r.startFrom +
         "\",\"telemetry\":" + (r.parsed.Ok() && !r.NoTelemetry() ? "true" : "false") +
         ",\"start\":" + Nullable(start) + ",\"clock\":" + Nullable(ClockKindName(clock)) +
         ",\"schemaVersion\":" + std::to_string(kSchemaVersion) + "}";
}

const char kUsage[] = "usage: vantrel-cli info [--json|--jsonl] PATH...\n";

int RunInfo(const std::vector<std::string>& args) {
  ListingArgs o;
  std::string argError;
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
    if (!std::filesystem::exists(path, ec)) {
      std::fprintf(stderr, "info: %s: no such file or folder\n", path.c_str());
      status = 1;
      continue;
    }
    const std::vector<std::string> files = RecordingsBelow(path);
    if (files.empty()) std::fprintf(stderr, "info: %s: no recordings below it\n", path.c_str());
    for (const std::string& file : files) {
      const FileResult r = ParseOne(file);
      const auto [outcome, error] = Outcome(r);
      if (outcome != ParseStatus::kOk) {
        std::fprintf(stderr, "info: %s: %s (%s parser): %s\n", file.c_str(),
                     ParseStatusName(outcome), ParserKindName(r.kind), error.c_str());
        status = 1;
      }
      if (o.format == OutputFormat::kText) {
        if (printed) std::printf("\n");
        PrintText(r);
      } else {
        std::printf("%s%s", json ? (printed ? ",\n" : "\n") : "", JsonOf(r).c_str());
        if (!json) std::printf("\n");
      }
      ++printed;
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

// vantrel-cli info [--json] FILE...: what the parser learns about each file.
extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliCommand.h"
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

int RunInfo(const std::vector<std::string>& args) {
  // Our own message says which file failed; the demuxer's chatter would
  // only mix into the output.
  av_log_set_level(AV_LOG_QUIET);
  bool json = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      std::fprintf(stderr, "info: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (a != "--") {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: vantrel-cli info [--json] FILE...\n");
    return 2;
  }
  int status = 0;
  if (json) std::printf("[");
  for (std::size_t n = 0; n < files.size(); ++n) {
    const FileResult r = ParseOne(files[n]);
    const auto [outcome, error] = Outcome(r);
    if (outcome != ParseStatus::kOk) {
      std::fprintf(stderr, "info: %s: %s (%s parser): %s\n", files[n].c_str(),
                   ParseStatusName(outcome), ParserKindName(r.kind), error.c_str());
      status = 1;
    }
    if (json) {
      std::printf(
          "%s{\"path\":%s,\"parser\":\"%s\",\"result\":%d,%s,\"status\":\"%s\",\"error\":%s,"
          "\"cutOff\":%s,\"startFrom\":\"%s\",\"telemetry\":%s}",
          n ? ",\n" : "\n", JsonQuote(r.path).c_str(), ParserKindName(r.kind), r.Result(),
          MediaInfoJsonMembers(r.parsed.info, &r.track).c_str(), ParseStatusName(outcome),
          JsonQuote(error).c_str(), r.track.cutOff ? "true" : "false", r.startFrom,
          r.parsed.Ok() && !r.NoTelemetry() ? "true" : "false");
    } else {
      if (n) std::printf("\n");
      PrintText(r);
    }
  }
  if (json) std::printf("\n]\n");
  return status;
}

}  // namespace

VANTREL_CLI_COMMAND(info, "info", "info [--json] FILE...   parser, result and facts of recordings",
                    RunInfo);

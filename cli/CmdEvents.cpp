// vantrel-cli events [--json] PATH...: the driving events of recordings,
// files or every recording below a folder.
extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "catalog/DrivingEvents.h"
#include "catalog/EventListing.h"
#include "cli/CliCommand.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/TelemetryUtil.h"

namespace {

struct FileEvents {
  CalendarTime startTime = 0;
  std::vector<DrivingEvent> events;
};

// False with a message on stderr when the file cannot be read.
bool ReadEvents(const std::string& path, FileEvents& out) {
  const ParseResult parsed = CreateParser(ChooseParser(path))->ParseFile(path);
  if (!parsed.Ok()) {
    std::fprintf(stderr, "events: %s: %s: %s\n", path.c_str(), ParseStatusName(parsed.status),
                 parsed.error.c_str());
    return false;
  }
  const Track track = ReadTelemetry(path, parsed.info);
  if (!track.Ok()) {
    std::fprintf(stderr, "events: %s: %s: %s\n", path.c_str(), ParseStatusName(track.status),
                 track.error.c_str());
    return false;
  }
  if (!track.accel.empty() && !track.accelTimed)
    std::fprintf(stderr, "events: %s: the G-sensor samples carry no timing; none searched\n",
                 path.c_str());
  out.startTime = parsed.info.startTime;
  out.events = DetectDrivingEvents(track);
  return true;
}

// km/h to 0.01 from m/s.
std::string JsonSpeed(const std::optional<double>& mps) {
  return mps && std::isfinite(*mps) ? FormatFixedC(*mps * 3.6, 2) : "null";
}

std::string TextSpeed(const std::optional<double>& mps) {
  return mps && std::isfinite(*mps) ? std::to_string(std::lround(*mps * 3.6)) : "-";
}

void PrintJson(const std::string& path, const FileEvents& f, bool& first) {
  const std::string quoted = JsonQuote(path);
  for (const DrivingEvent& e : f.events) {
    const std::string time =
        f.startTime ? std::to_string(f.startTime + e.timeMs / 1000) : std::string("null");
    std::printf(
        "%s{\"path\":%s,\"timeMs\":%lld,\"time\":%s,\"kind\":\"%s\",\"peakG\":%.3f,"
        "\"speedBeforeKmh\":%s,\"speedAfterKmh\":%s}",
        first ? "\n" : ",\n", quoted.c_str(), static_cast<long long>(e.timeMs), time.c_str(),
        DrivingEventKindName(e.kind), e.peakG, JsonSpeed(e.speedBeforeMps).c_str(),
        JsonSpeed(e.speedAfterMps).c_str());
    first = false;
  }
}

// PATH  +mm:ss.t  local date and time  kind  peak G  speed before -> after
void PrintText(const std::string& path, const FileEvents& f) {
  for (const DrivingEvent& e : f.events) {
    const long long tenths = e.timeMs / 100;
    const std::string when = f.startTime ? FormatLocalDateTime(f.startTime + e.timeMs / 1000) : "-";
    std::printf("%s\t+%02lld:%02lld.%lld\t%s\t%s\t%.2f G\t%s -> %s km/h\n", path.c_str(),
                tenths / 600, tenths / 10 % 60, tenths % 10, when.c_str(),
                DrivingEventKindName(e.kind), e.peakG, TextSpeed(e.speedBeforeMps).c_str(),
                TextSpeed(e.speedAfterMps).c_str());
  }
}

int RunEvents(const std::vector<std::string>& args) {
  // Our own message names the file that failed; the demuxer's would only
  // mix into the output.
  av_log_set_level(AV_LOG_QUIET);
  bool json = false;
  std::vector<std::string> paths;
  for (const auto& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      std::fprintf(stderr, "events: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (a != "--") {
      paths.push_back(a);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: vantrel-cli events [--json] PATH...\n");
    return 2;
  }
  int status = 0;
  bool first = true;
  if (json) std::printf("[");
  for (const std::string& path : paths) {
    for (const std::string& file : RecordingsUnder(path)) {
      FileEvents f;
      if (!ReadEvents(file, f)) {
        status = 1;
        continue;
      }
      if (json) PrintJson(file, f, first);
      else PrintText(file, f);
    }
  }
  if (json) std::printf("%s]\n", first ? "" : "\n");
  return status;
}

}  // namespace

VANTREL_CLI_COMMAND(events, "events",
                    "events [--json] PATH...   driving events of recordings (files or folders)",
                    RunEvents);

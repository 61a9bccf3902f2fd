// vantrel-cli fixes [--json] FILE: the GPS fixes of a recording in full
// precision, as CSV or JSON.
extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// A number with `decimals` decimals in the C locale; `absent` when the
// source gives none.
std::string Fixed(const std::optional<double>& v, int decimals, const char* absent) {
  if (!v || !std::isfinite(*v)) return absent;
  return FormatFixedC(*v, decimals);
}

const char* StateName(FixState state) {
  switch (state) {
    case FixState::kValid: return "valid";
    case FixState::k2D: return "2d";
    case FixState::k3D: return "3d";
    case FixState::kNone: break;
  }
  return "none";
}

const char* ClockName(const TrackClock& clock) {
  switch (clock.kind) {
    case TrackClock::Kind::kUtc: return "utc";
    case TrackClock::Kind::kLocal: return "local";
    case TrackClock::Kind::kNone: break;
  }
  return "none";
}

std::optional<double> Latitude(const TrackFix& f) {
  return f.position ? std::optional<double>(f.position->latitude) : std::nullopt;
}
std::optional<double> Longitude(const TrackFix& f) {
  return f.position ? std::optional<double>(f.position->longitude) : std::nullopt;
}
std::optional<double> SpeedKmh(const TrackFix& f) {
  return f.speedMps ? std::optional<double>(*f.speedMps * 3.6) : std::nullopt;
}

void PrintCsv(const Track& track) {
  std::printf("index,valid,latitude,longitude,altitude,speed_kmh,heading_deg,datetime\n");
  for (std::size_t i = 0; i < track.fixes.size(); ++i) {
    const TrackFix& f = track.fixes[i];
    std::printf("%zu,%d,%s,%s,%s,%s,%s,%s\n", i, f.Valid() ? 1 : 0,
                Fixed(Latitude(f), 7, "").c_str(), Fixed(Longitude(f), 7, "").c_str(),
                Fixed(f.altitudeM, 1, "").c_str(), Fixed(SpeedKmh(f), 2, "").c_str(),
                Fixed(f.headingDeg, 1, "").c_str(), FormatTrackClockPrecise(f.time).c_str());
  }
}

void PrintJson(const Track& track) {
  std::printf("[");
  for (std::size_t i = 0; i < track.fixes.size(); ++i) {
    const TrackFix& f = track.fixes[i];
    const std::string offset =
        f.time.offsetMinutes ? std::to_string(*f.time.offsetMinutes) : "null";
    const std::string sats = f.satellites ? std::to_string(*f.satellites) : "null";
    std::printf(
        "%s{\"index\":%zu,\"offsetMs\":%s,\"state\":\"%s\",\"latitude\":%s,\"longitude\":%s,"
        "\"altitudeM\":%s,\"speedMps\":%s,\"headingDeg\":%s,\"satellites\":%s,\"dop\":%s,"
        "\"clock\":\"%s\",\"timeMs\":%s,\"utcOffsetMinutes\":%s,\"time\":%s}",
        i ? ",\n" : "\n", i, Fixed(f.offsetMs, 3, "null").c_str(), StateName(f.state),
        Fixed(Latitude(f), 7, "null").c_str(), Fixed(Longitude(f), 7, "null").c_str(),
        Fixed(f.altitudeM, 1, "null").c_str(), Fixed(f.speedMps, 3, "null").c_str(),
        Fixed(f.headingDeg, 1, "null").c_str(), sats.c_str(), Fixed(f.dop, 2, "null").c_str(),
        ClockName(f.time), f.time.Known() ? std::to_string(f.time.ms).c_str() : "null",
        offset.c_str(),
        f.time.Known() ? JsonQuote(FormatTrackClockPrecise(f.time)).c_str() : "null");
  }
  std::printf("%s]\n", track.fixes.empty() ? "" : "\n");
}

int RunFixes(const std::vector<std::string>& args) {
  // Our own message says which file failed; the demuxer's chatter would
  // only mix into the output.
  av_log_set_level(AV_LOG_QUIET);
  bool json = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      std::fprintf(stderr, "fixes: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (a != "--") {
      files.push_back(a);
    }
  }
  if (files.size() != 1) {
    std::fprintf(stderr, "usage: vantrel-cli fixes [--json] FILE\n");
    return 2;
  }
  const std::string& path = files[0];
  const ParseResult parsed = CreateParser(ChooseParser(path))->ParseFile(path);
  if (!parsed.Ok()) {
    std::fprintf(stderr, "fixes: %s: %s: %s\n", path.c_str(), ParseStatusName(parsed.status),
                 parsed.error.c_str());
    return 1;
  }
  const Track track = ReadTelemetry(path, parsed.info);
  if (!track.Ok()) {
    std::fprintf(stderr, "fixes: %s: cannot read the GPS payload: %s\n", path.c_str(),
                 track.error.c_str());
    return 1;
  }
  if (json) PrintJson(track);
  else PrintCsv(track);
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND(
    fixes, "fixes",
    "fixes [--json] FILE   the GPS fixes of a recording in full precision: CSV (degrees to 7\n"
    "                        decimals, altitude m, speed km/h, heading degrees, the fix's time to\n"
    "                        the ms with its offset from UTC where known), or with --json one\n"
    "                        object per fix: index, offsetMs (into the recording), state\n"
    "                        (none|valid|2d|3d), latitude, longitude (degrees), altitudeM,\n"
    "                        speedMps, headingDeg, satellites, dop, clock (utc|local|none),\n"
    "                        timeMs (ms since 1970: UTC, or the camera's wall clock for local),\n"
    "                        utcOffsetMinutes and time (as text); null where the source gives none",
    RunFixes);

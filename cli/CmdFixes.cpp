// vantrel-cli fixes FILE: the GPS fixes of a recording in full precision,
// as CSV, JSON, JSON Lines, or the route as GeoJSON.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/core/CardRecords.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/TelemetryUtil.h"
#include "telemetry/TrackFile.h"

namespace {

// A number with `decimals` decimals in the C locale; `absent` when the
// source gives none.
std::string Fixed(const std::optional<double>& v, int decimals, const char* absent) {
  // A missing value and a non-finite one (NaN or infinity) both give `absent`, so JSON gets null
  // and CSV an empty cell rather than text such as "nan"; only finite numbers reach FormatFixedC
  // with the requested decimals.
  if (!v || !std::isfinite(*v)) return absent;
  return FormatFixedC(*v, decimals);
}

// kNone breaks out of the switch to the shared "none", and so does any value outside the listed
// cases.
const char* StateName(FixState state) {
  switch (state) {
    case FixState::kValid: return "valid";
    case FixState::k2D: return "2d";
    case FixState::k3D: return "3d";
    case FixState::kNone: break;
  }
  return "none";
}

// Kind::kNone and any unlisted kind share the "none" after the switch, matching the clock values
// listed in the command's help text.
const char* ClockName(const TrackClock& clock) {
  switch (clock.kind) {
    case TrackClock::Kind::kUtc: return "utc";
    case TrackClock::Kind::kLocal: return "local";
    case TrackClock::Kind::kNone: break;
  }
  return "none";
}

// Latitude and Longitude are both empty when a fix carries no position, so their columns or
// members go blank or null together.
std::optional<double> Latitude(const TrackFix& f) {
  return f.position ? std::optional<double>(f.position->latitude) : std::nullopt;
}
std::optional<double> Longitude(const TrackFix& f) {
  return f.position ? std::optional<double>(f.position->longitude) : std::nullopt;
}
// Converts m/s to km/h by the factor 3.6: 10 m/s gives 36 km/h; the CSV shows this, while the JSON
// keeps speedMps unconverted.
std::optional<double> SpeedKmh(const TrackFix& f) {
  return f.speedMps ? std::optional<double>(*f.speedMps * 3.6) : std::nullopt;
}

// One row per fix in track order, invalid fixes included, so `index` matches the JSON index;
// `valid` is 1 or 0 from Valid(), and absent values leave empty cells.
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

// The object always ends in '}', which PrintJson relies on to splice the car-signal members in
// before it; offsetMinutes and satellites print as integers or null, and timeMs and time are null
// when the clock is unknown.
std::string FixJson(std::size_t i, const TrackFix& f) {
  const std::string offset = f.time.offsetMinutes ? std::to_string(*f.time.offsetMinutes) : "null";
  const std::string sats = f.satellites ? std::to_string(*f.satellites) : "null";
  // 96 bytes hold the fixed prefix plus the at most 20 digits a 64-bit size_t can take.
  char head[96];
  std::snprintf(head, sizeof head, "{\"index\":%zu,\"offsetMs\":", i);
  return head + Fixed(f.offsetMs, 3, "null") + ",\"state\":\"" + StateName(f.state) +
         "\",\"latitude\":" + Fixed(Latitude(f), 7, "null") +
         ",\"longitude\":" + Fixed(Longitude(f), 7, "null") +
         ",\"altitudeM\":" + Fixed(f.altitudeM, 1, "null") +
         ",\"speedMps\":" + Fixed(f.speedMps, 3, "null") +
         ",\"headingDeg\":" + Fixed(f.headingDeg, 1, "null") + ",\"satellites\":" + sats +
         ",\"dop\":" + Fixed(f.dop, 2, "null") + ",\"clock\":\"" + ClockName(f.time) +
         "\",\"timeMs\":" + (f.time.Known() ? std::to_string(f.time.ms) : "null") +
         ",\"utcOffsetMinutes\":" + offset +
         ",\"time\":" + (f.time.Known() ? JsonQuote(FormatTrackClockPrecise(f.time)) : "null") +
         "}";
}

// Three states: an empty optional gives null, otherwise true or false.
std::string Flag(const std::optional<bool>& v) { return !v ? "null" : *v ? "true" : "false"; }

// The car's signals at a fix, as members to add to its object: only for a
// track that carries them, so other tracks' records keep their members.
std::string SignalMembers(const Track& track, const TrackFix& f) {
  // Tracks without car signals add no members, so their records keep exactly the fixed set of
  // fields.
  if (track.carSignals.empty()) return {};
  // The signal sample is looked up by the fix's offset into the recording; a negative index means
  // no sample applies, and a default-constructed sample stands in so the same members still
  // appear.
  const int at = track.SignalIndexAt(f.offsetMs);
  const CarSignalSample none;
  const CarSignalSample& s = at >= 0 ? track.carSignals[static_cast<std::size_t>(at)] : none;
  // Each member begins with a comma, so the text is meant to follow the object's last existing
  // member.
  return ",\"gear\":" + (s.gear ? JsonQuote(CarGearWord(*s.gear)) : "null") +
         ",\"acceleratorPercent\":" + Fixed(s.acceleratorPercent, 1, "null") +
         ",\"steeringWheelDeg\":" + Fixed(s.steeringWheelDeg, 1, "null") +
         ",\"brake\":" + Flag(s.brake) + ",\"blinkerLeft\":" + Flag(s.blinkerLeft) +
         ",\"blinkerRight\":" + Flag(s.blinkerRight) +
         ",\"assist\":" + (s.assist ? JsonQuote(DriverAssistWord(*s.assist)) : "null");
}

// `lines` picks JSON Lines, one object per line with no brackets; otherwise a single JSON array is
// printed.
void PrintJson(const Track& track, bool lines) {
  if (!lines) std::printf("[");
  for (std::size_t i = 0; i < track.fixes.size(); ++i) {
    std::string fix = FixJson(i, track.fixes[i]);
    // Inserting at size()-1 puts the signal members just before FixJson's closing brace.
    fix.insert(fix.size() - 1, SignalMembers(track, track.fixes[i]));
    if (lines) std::printf("%s\n", fix.c_str());
    else std::printf("%s%s", i ? ",\n" : "\n", fix.c_str());
  }
  // Two fixes print "[\n{..},\n{..}\n]"; with no fixes this closes to "[]".
  if (!lines) std::printf("%s]\n", track.fixes.empty() ? "" : "\n");
}

// The route as one GeoJSON feature: the valid fixes as lines, broken
// where the fix was lost.
void PrintGeoJson(const std::string& path, const Track& track) {
  // Starts with one empty segment, so the first valid fix has a line to join.
  std::vector<std::vector<Record::LonLat>> lines(1);
  int valid = 0;
  for (const TrackFix& f : track.fixes) {
    // A lost fix opens a new segment only when the current one has points, so a run of lost fixes
    // leaves at most one empty segment.
    if (!f.Valid()) {
      if (!lines.back().empty()) lines.emplace_back();
      continue;
    }
    // GeoJSON orders coordinates longitude first, then latitude.
    lines.back().push_back({f.position->longitude, f.position->latitude});
    ++valid;
  }
  // A segment with fewer than two points cannot form a line: fixes valid, lost, valid, valid give
  // segments of 1 and 2 points, and only the second is kept.
  std::erase_if(lines, [](const auto& l) { return l.size() < 2; });
  Record r;
  r.Int("schemaVersion", kSchemaVersion).Text("type", "route");
  r.Text("path", std::filesystem::absolute(path).lexically_normal().string());
  // `fixes` counts every fix and `validFixes` each valid one, including fixes whose short segments
  // were dropped from the lines.
  r.Int("fixes", static_cast<std::int64_t>(track.fixes.size())).Int("validFixes", valid);
  r.TextOrNull("start", FormatTrackClockIso(track.start))
      .TextOrNull("clock", ClockKindName(track.start));
  r.SetLines(std::move(lines));
  RecordStream stream(OutputFormat::kGeoJson, stdout);
  stream.Write(r);
  stream.Finish();
}

int RunFixes(const std::vector<std::string>& args) {
  ListingArgs o;
  std::string error;
  // The command takes exactly one FILE and no -j above 1; anything else prints usage and exits 2.
  if (!ParseListingArgs(args, true, o, error) || o.paths.size() != 1 || o.jobs != 1) {
    std::fprintf(stderr,
                 "usage: vantrel-cli fixes [--csv|--json|--jsonl|--geojson]"
                 " [--track FILE [--offset S]] FILE\n");
    return 2;
  }
  const std::vector<std::string>& files = o.paths;
  const std::string& path = files[0];
  // The container is parsed first; a failed parse ends with exit 1 before any telemetry is read.
  const RecordingFacts facts = ParseRecording(path);
  if (!facts.Ok()) {
    std::fprintf(stderr, "fixes: %s: %s: %s\n", path.c_str(), ParseStatusName(facts.status),
                 facts.error.c_str());
    return 1;
  }
  // With --track, the fixes come from the chosen track file instead of the recording's own
  // telemetry.
  const Track track =
      o.track ? ReadTelemetryWithTrackFile(path, facts, *o.track) : ReadTelemetry(path, facts);
  // Notes are printed before the Ok check, so they still appear when reading the payload fails.
  for (const TrackNote& note : track.notes)
    std::fprintf(stderr, "fixes: %s\n", TrackNoteText(note).c_str());
  if (!track.Ok()) {
    std::fprintf(stderr, "fixes: %s: cannot read the GPS payload: %s\n", path.c_str(),
                 track.error.c_str());
    return 1;
  }
  // Plain text has no form of its own here and prints the CSV.
  switch (o.format) {
    case OutputFormat::kJson:
    case OutputFormat::kJsonl: PrintJson(track, o.format == OutputFormat::kJsonl); break;
    case OutputFormat::kGeoJson: PrintGeoJson(path, track); break;
    case OutputFormat::kText:
    case OutputFormat::kCsv: PrintCsv(track); break;
  }
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND(
    fixes, "fixes",
    "fixes [--csv|--json|--jsonl|--geojson] [--track FILE [--offset S]] FILE   the GPS fixes\n"
    "                        of a recording (or of the track file chosen for it) in full\n"
    "                        precision: CSV (degrees to 7\n"
    "                        decimals, altitude m, speed km/h, heading degrees, the fix's time to\n"
    "                        the ms with its offset from UTC where known), or with --json one\n"
    "                        object per fix: index, offsetMs (into the recording), state\n"
    "                        (none|valid|2d|3d), latitude, longitude (degrees), altitudeM,\n"
    "                        speedMps, headingDeg, satellites, dop, clock (utc|local|none),\n"
    "                        timeMs (ms since 1970: UTC, or the camera's wall clock for local),\n"
    "                        utcOffsetMinutes and time (as text); null where the source gives\n"
    "                        none; --jsonl the same one per line; --geojson the route as lines",
    RunFixes);

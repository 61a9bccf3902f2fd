// vantrel-cli drives PATH...: one summary per drive of each card: start,
// end, duration, distance, speeds, events by kind, channels; with
// --geojson each drive's route as a line.
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/DriveTelemetry.h"
#include "cli/CliCommand.h"
#include "cli/core/CardRecords.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/TelemetryUtil.h"

namespace {

const char kUsage[] =
    "usage: vantrel-cli drives [--json|--jsonl|--csv|--geojson] [-j N]\n       [--track FILE "
    "[--offset S]] PATH...\n";

std::string Fixed(std::optional<double> v, int decimals) {
  return v ? FormatFixedC(*v, decimals) : std::string("-");
}

// card  drive  start  duration s  km  max km/h  mean km/h  events
std::string TextLine(const Card& card, const DriveData& d) {
  const DriveFigures& f = d.figures;
  const auto kmh = [](std::optional<double> mps) {
    return mps ? std::optional<double>(*mps * 3.6) : std::nullopt;
  };
  const std::string start = FormatTrackClockIso(f.start);
  return card.root + "\t" + std::to_string(d.number) + "\t" + (start.empty() ? "-" : start) + "\t" +
         std::to_string(f.durationMs / 1000) + " s\t" + FormatFixedC(f.distanceM / 1000, 2) +
         " km\t" + Fixed(kmh(f.maxSpeedMps), 1) + "\t" + Fixed(kmh(f.meanSpeedMps), 1) + " km/h\t" +
         std::to_string(d.moments.size()) + " events\n";
}

InputResult DrivesOf(const std::string& path, const ListingArgs& args) {
  const OutputFormat format = args.format;
  InputResult result;
  Card card;
  if (!OpenCard(path, card, result.errors, args.track)) {
    result.errors = "drives: " + result.errors + "\n";
    result.status = 1;
    return result;
  }
  DriveTelemetry telemetry(*card.catalog);
  const std::vector<DriveData> drives = ReadDrives(card, telemetry);
  std::string messages = UnreadableMessages(card, "drives");
  // An unreadable file or track fails the input; a warning or a note on
  // what a reader passed over does not.
  const bool unreadable = !messages.empty();
  const bool failed = TelemetryMessages(card, telemetry, "drives", messages) || unreadable;
  result.errors = messages;
  result.status = failed ? 1 : 0;
  for (const DriveData& d : drives) {
    if (format == OutputFormat::kText) result.text += TextLine(card, d);
    else result.records.push_back(DriveRecord(card, d, format == OutputFormat::kGeoJson));
  }
  return result;
}

int RunDrives(const std::vector<std::string>& args) {
  return RunListing("drives", kUsage, args, DrivesOf);
}

}  // namespace

VANTREL_CLI_COMMAND(drives, "drives",
                    "drives [--json|--jsonl|--csv|--geojson] [-j N] [--track FILE [--offset S]] "
                    "PATH...   a summary of each"
                    " drive of cards, folders or files",
                    RunDrives);

// vantrel-cli events PATH...: the driving events of cards, folders or
// files, once per moment of a drive (the front and the rear camera of a
// minute feel the same braking), with where and how fast it happened.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CarNames.h"
#include "catalog/DriveTelemetry.h"
#include "cli/CliCommand.h"
#include "cli/core/CardRecords.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/TelemetryUtil.h"

namespace {

const char kUsage[] =
    "usage: vantrel-cli events [--json|--jsonl|--csv|--geojson] [-j N]\n       [--track FILE "
    "[--offset S]] PATH...\n";

std::string TextSpeed(const std::optional<double>& mps) {
  return mps ? std::to_string(std::lround(*mps * 3.6)) : "-";
}

// N  PATH  +mm:ss.t  local date and time  kind  peak G  speed before -> after; N
// numbers the card's events from 0, as --json's `event` and `export --event`
// and `report --event` take them.
std::string TextLine(const Card& card, const DriveMoment& m, int number) {
  const DrivingEvent& e = m.event;
  const long long tenths = e.timeMs / 100;
  const std::string when = FormatTrackClock(m.clock, "%Y-%m-%d %H:%M:%S");
  char line[256];
  std::snprintf(line, sizeof line, "\t+%02lld:%02lld.%lld\t%s\t%s\t%.2f G\t%s -> %s km/h\n",
                tenths / 600, tenths / 10 % 60, tenths % 10, when.empty() ? "-" : when.c_str(),
                DrivingEventKindName(e.kind), e.peakG, TextSpeed(e.speedBeforeMps).c_str(),
                TextSpeed(e.speedAfterMps).c_str());
  std::string text = std::to_string(number) + "\t" +
                     card.catalog->Entries()[static_cast<std::size_t>(m.entry)].FullPath() + line;
  // A car's saved event says why, in words.
  if (!e.reason.empty()) text.insert(text.size() - 1, "\t" + CarReasonWords(e.reason, 0x0409));
  return text;
}

InputResult EventsOf(const std::string& path, const ListingArgs& args) {
  const OutputFormat format = args.format;
  InputResult result;
  Card card;
  if (!OpenCard(path, card, result.errors, args.track)) {
    result.errors = "events: " + result.errors + "\n";
    result.status = 1;
    return result;
  }
  DriveTelemetry telemetry(*card.catalog);
  const std::vector<DriveData> drives = ReadDrives(card, telemetry);
  std::string messages = UnreadableMessages(card, "events");
  // An unreadable file or track fails the input; a warning or a note on
  // what a reader passed over does not.
  const bool unreadable = !messages.empty();
  const bool failed = TelemetryMessages(card, telemetry, "events", messages) || unreadable;
  result.errors = messages;
  result.status = failed ? 1 : 0;
  int number = 0;
  for (const DriveData& d : drives) {
    if (format == OutputFormat::kText) {
      for (const DriveMoment& m : d.moments) result.text += TextLine(card, m, number++);
      continue;
    }
    for (Record& r : EventRecords(card, d, number)) result.records.push_back(std::move(r));
    number += static_cast<int>(d.moments.size());
  }
  return result;
}

int RunEvents(const std::vector<std::string>& args) {
  return RunListing("events", kUsage, args, EventsOf);
}

}  // namespace

VANTREL_CLI_COMMAND(events, "events",
                    "events [--json|--jsonl|--csv|--geojson] [-j N] [--track FILE [--offset S]] "
                    "PATH...   driving events of"
                    " cards, folders or files, once per moment of a drive",
                    RunEvents);

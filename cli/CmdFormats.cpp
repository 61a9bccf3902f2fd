// vantrel-cli formats [--json]: the telemetry layouts read, with their
// variants, the cameras that write them and what each gives.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "telemetry/CameraLayouts.h"
#include "telemetry/MediaInfoJson.h"

namespace {

void PrintText() {
  for (const CameraLayout& l : CameraLayouts()) {
    std::printf("%s\n", l.id);
    // Tests the first character, so a layout with an empty variants string gets no variants line
    // in text, while the JSON always carries the member.
    if (*l.variants) std::printf("  variants: %s\n", l.variants);
    std::printf("  cameras: %s\n  gives: %s\n  checked against: %s\n", l.families,
                GivesText(l.gives).c_str(), l.checkedAgainst);
  }
}

// `first` keeps the comma off the first entry, giving "[\n{..},\n{..}\n]".
void PrintJson() {
  std::printf("[");
  bool first = true;
  for (const CameraLayout& l : CameraLayouts()) {
    std::printf(
        "%s\n{\"layout\":%s,\"variants\":%s,\"cameras\":%s,\"gives\":%s,\"checkedAgainst\":%s}",
        first ? "" : ",", JsonQuote(l.id).c_str(), JsonQuote(l.variants).c_str(),
        JsonQuote(l.families).c_str(), JsonQuote(GivesText(l.gives)).c_str(),
        JsonQuote(l.checkedAgainst).c_str());
    first = false;
  }
  std::printf("\n]\n");
}

int RunFormats(const std::vector<std::string>& args) {
  bool json = false;
  // Every argument must be --json (repeats allowed); anything else prints usage and exits 2.
  for (const auto& a : args) {
    if (a != "--json") {
      std::fprintf(stderr, "usage: vantrel-cli formats [--json]\n");
      return 2;
    }
    json = true;
  }
  if (json) PrintJson();
  else PrintText();
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND(formats, "formats",
                    "formats [--json]       telemetry layouts read and what each gives",
                    RunFormats);

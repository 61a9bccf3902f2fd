// vantrel-cli repair FILE [--template FILE] [--out FILE]: a recording cut
// off by a power loss, repaired into a new file.
extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "repair/RecordingRepair.h"

namespace {

constexpr char kUsage[] = "usage: vantrel-cli repair FILE [--template FILE] [--out FILE]\n";

int RunRepair(const std::vector<std::string>& args) {
  // Sizing audio frames makes the decoder talk; our messages say enough.
  av_log_set_level(AV_LOG_QUIET);
  RepairRequest request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--template" || a == "--out";
    if (valued && i + 1 < args.size() && !args[i + 1].empty()) {
      (a == "--template" ? request.templatePath : request.output) = args[++i];
    } else if (!valued && !a.empty() && a[0] != '-' && request.input.empty()) {
      request.input = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (request.input.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const RepairResult r = RepairRecording(request);
  if (!r.ok) {
    std::fprintf(stderr, "repair: %s\n", r.error.c_str());
    return 1;
  }
  const RepairPlan& f = r.facts;
  std::printf("repaired: %s\n", r.output.c_str());
  if (!r.templateUsed.empty()) std::printf("template: %s\n", r.templateUsed.c_str());
  std::printf("durationMs: %u\npictures: %zu\naudioFrames: %zu\ndataSamples: %zu\n", f.durationMs,
              f.pictures, f.audioFrames, f.dataSamples);
  std::printf("mediaBytes: %llu\nrecoveredBytes: %llu\n",
              static_cast<unsigned long long>(f.mediaBytes),
              static_cast<unsigned long long>(f.recoveredBytes));
  if (r.keptAll) return 0;
  // Written, but not all the recording held: a script must not take it as whole.
  std::fprintf(stderr,
               "repair: kept only %d %% of the media data held before the cut (%zu pictures, "
               "%.1f s); the rest could not be read\n",
               static_cast<int>(f.KeptShare() * 100), f.pictures, f.durationMs / 1000.0);
  return 1;
}

}  // namespace

VANTREL_CLI_COMMAND(
    repair, "repair",
    "repair FILE [--template FILE] [--out FILE]   a recording cut off by a power loss, "
    "into a new file",
    RunRepair);

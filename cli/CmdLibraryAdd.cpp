// vantrel-cli library add PATH... [-j N]: reads cards into the library; a
// card read again is updated (new drives added, recordings it no longer
// holds marked missing), never doubled.
#include <cstdio>

#include "cli/LibraryCommand.h"
#include "cli/core/RecordOutput.h"
#include "library/CardIndexer.h"

namespace {

int RunAdd(const std::string& db, const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  int jobs = 1;
  std::string error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A true return means -j was handled; an error set alongside it means a bad value, exit 2.
    if (ParseJobsFlag(args, i, jobs, error)) {
      if (!error.empty()) return LibraryUsageError("add", error);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return LibraryUsageError("add", "unknown option '" + args[i] + "'");
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) return LibraryUsageError("add", "no PATH given");
  return WithLibrary("add", db, [&](Library& library) {
    int status = 0;
    // Called once per card; a card that could not be read is reported, sets exit 1, and the other
    // cards go on.
    IndexCards(paths, jobs, [&](const std::string& path, IndexedCard* card, const std::string& e) {
      if (!card) {
        std::fprintf(stderr, "vantrel-cli library add: %s\n", e.c_str());
        status = 1;
        return;
      }
      // Add merges into a card already known, adding new drives and marking recordings it no
      // longer holds missing.
      const AddResult r = library.Add(*card);
      std::printf(
          "%s\t%s\tcard %lld (%s)\t%d drives added, %d updated\t%d recordings added,"
          " %d missing\n",
          path.c_str(), r.newCard ? "new" : "known", static_cast<long long>(r.cardId),
          card->fingerprint.substr(0, 12).c_str(), r.drivesAdded, r.drivesUpdated,
          r.recordingsAdded, r.recordingsMissing);
      // Flushed per card, so each result shows as soon as that card is done.
      std::fflush(stdout);
    });
    return status;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(add, "add", "add [-j N] PATH...   read cards or folders into the library",
                        RunAdd);

// vantrel-cli library forget CARD: takes a card and its drives out of the
// library (the recordings on the card are not touched).
#include <cstdio>

#include "cli/LibraryCommand.h"

namespace {

int RunForget(const std::string& db, const std::vector<std::string>& args) {
  if (args.size() != 1) return LibraryUsageError("forget", "name one CARD");
  return WithLibrary("forget", db, [&](Library& library) {
    const CardSummary card = library.Forget(args[0]);
    std::printf("forgot card %lld (%s, %s): %d drives, %d recordings\n",
                static_cast<long long>(card.id), card.fingerprint.substr(0, 12).c_str(),
                card.root.c_str(), card.drives, card.recordings);
    return 0;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(forget, "forget",
                        "forget CARD   take a card (number, fingerprint, name or folder) and its"
                        " drives out of the library",
                        RunForget);

// vantrel-cli library hash CARD: the SHA-256 of the card's recordings that
// are reachable and have none yet, kept in the library.
#include <cstdio>

#include "cli/LibraryCommand.h"

namespace {

int RunHash(const std::string& db, const std::vector<std::string>& args) {
  if (args.size() != 1) return LibraryUsageError("hash", "name one CARD");
  return WithLibrary("hash", db, [&](Library& library) {
    std::printf("%d recordings hashed\n", library.HashRecordings(args[0]));
    return 0;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(hash, "hash", "hash CARD   the SHA-256 of the card's recordings", RunHash);

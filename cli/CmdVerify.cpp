// vantrel-cli verify DIR: hashes again what a report's manifest lists and
// says what is unchanged, changed or missing.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "report/Manifest.h"

namespace {

// "CHANGED" is printed in capitals so that it stands out in the list. A value outside the three
// states gets "".
const char* StateName(FileState s) {
  switch (s) {
    case FileState::kUnchanged: return "unchanged";
    case FileState::kChanged: return "CHANGED";
    case FileState::kMissing: return "missing";
  }
  return "";
}

int RunVerify(const std::vector<std::string>& args) {
  // Exactly one argument is taken, and it must not look like an option.
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
    std::fprintf(stderr, "usage: vantrel-cli verify DIR\n");
    return 2;
  }
  Manifest manifest;
  std::string error;
  // A manifest that cannot be read gives exit code 2, the same as a wrong command line, not the 1
  // of a failed check.
  if (!ReadManifest(args[0], manifest, error)) {
    std::fprintf(stderr, "vantrel-cli verify: %s\n", error.c_str());
    return 2;
  }
  const std::vector<CheckedFile> checked = CheckManifest(args[0], manifest);
  int changed = 0, missing = 0;
  for (const CheckedFile& c : checked) {
    // %-9s pads the state to 9 characters, and "report  " has the width of "original", so the
    // paths line up.
    std::printf("%-9s  %s  %s\n", StateName(c.state), c.original ? "original" : "report  ",
                c.path.c_str());
    changed += c.state == FileState::kChanged ? 1 : 0;
    missing += c.state == FileState::kMissing ? 1 : 0;
  }
  // Whether the check passes is decided by CheckPassed, not by the two counts printed below.
  const bool passed = CheckPassed(checked);
  std::printf("%s: %zu listed, %d changed, %d missing (report made %s)\n",
              passed ? "verified" : "NOT verified", checked.size(), changed, missing,
              manifest.created.c_str());
  // 0 only when verified, so a script can test the exit code alone.
  return passed ? 0 : 1;
}

}  // namespace

VANTREL_CLI_COMMAND(verify, "verify",
                    "verify DIR   checks a report folder and its originals against its manifest",
                    RunVerify);

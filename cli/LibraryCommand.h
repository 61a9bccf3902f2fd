#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/core/Record.h"
#include "library/Library.h"

// The sub-commands of `vantrel-cli library`; each is a file of its own
// (CmdLibrary*.cpp) that registers itself, as the commands do.
struct LibrarySubcommand {
  const char* name;
  const char* usage;  // one line, after "library "
  // `db` is --db's value (empty: the default file); returns the exit code.
  int (*run)(const std::string& db, const std::vector<std::string>& args);
};

int RegisterLibrarySubcommand(const LibrarySubcommand& command);
const std::vector<LibrarySubcommand>& LibrarySubcommands();

#define VANTREL_LIBRARY_COMMAND(ident, name, usage, fn) \
  static const int ident##_library_registered = RegisterLibrarySubcommand({name, usage, fn})

// Opens the library and runs `work` on it; a LibraryError is a message on
// stderr and exit code 1.
int WithLibrary(const char* command, const std::string& db,
                const std::function<int(Library&)>& work);
// A wrong command line: the message and the sub-command's usage, code 2.
int LibraryUsageError(const char* command, const std::string& message);

// The records the sub-commands print (docs/cli-json.md).
Record CardRecord(const CardSummary& card);
// `route`: the drive's route as its geometry (GeoJSON).
Record LibraryDriveRecord(const DriveSummary& drive, int moments,
                          const std::vector<RoutePoint>* route);
Record MomentRecord(const DriveSummary& drive, const LibraryMoment& moment);
Record StatsRecord(const StatsRow& row);

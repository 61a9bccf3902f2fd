extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "platform/Version.h"

namespace vantrel::cli {

// A function-local static is built on its first call, so registration from another file's static
// initializer finds the table already constructed.
static std::vector<CliCommand>& Table() {
  static std::vector<CliCommand> table;
  return table;
}

int RegisterCliCommand(const CliCommand& command) {
  // No check for duplicate names; main runs the first registered command whose name matches.
  Table().push_back(command);
  // The return value is the table's size after appending.
  return static_cast<int>(Table().size());
}

const std::vector<CliCommand>& CliCommands() { return Table(); }

}  // namespace vantrel::cli

namespace {

// FFmpeg's messages reach stderr only at the level a command asks for
// (none by default: our own messages name the file that failed), each
// marked as the library's, so stdout carries nothing but the output.
void RouteAvLog(void* context, int level, const char* format, va_list args) {
  // av_log_set_level decides what passes; main sets it to quiet, so nothing prints unless a
  // command raises the level.
  if (level > av_log_get_level()) return;
  char line[1024];
  int printPrefix = 1;
  // Long messages are cut to the 1024-byte buffer.
  av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
  std::fprintf(stderr, "vantrel-cli: libav: %s", line);
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: vantrel-cli --version | COMMAND [ARGS...]\n\ncommands:\n");
  // A copy, so sorting by name for display leaves the table's registration order unchanged.
  auto commands = vantrel::cli::CliCommands();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& c : commands) std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  // Quiet and routed before any command runs, so libav output never reaches stdout.
  av_log_set_level(AV_LOG_QUIET);
  av_log_set_callback(RouteAvLog);
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--version" || first == "-V") {
    std::printf("%s %s\n", vantrel::kProductName, vantrel::kProductVersion);
    return 0;
  }
  if (first == "--help" || first == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& c : vantrel::cli::CliCommands()) {
    // Everything after the command name goes to the command, and its return value becomes the exit
    // code.
    if (first == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "vantrel-cli: unknown command '%s'\n", first.c_str());
  PrintUsage(stderr);
  // 2 for an unknown command, as for a missing one; a usage error is told apart from a command's
  // own failures.
  return 2;
}

// vantrel-cli library list [--json|--jsonl|--csv]: the cards in the library.
#include <cstdio>

#include "cli/LibraryCommand.h"
#include "cli/core/RecordOutput.h"

namespace {

int RunList(const std::string& db, const std::vector<std::string>& args) {
  OutputFormat format = OutputFormat::kText;
  // Every argument must be a format flag that ParseFormatFlag accepts. GeoJSON is refused here
  // even when the flag is known, so it is reported as an unknown option.
  for (const std::string& a : args)
    if (!ParseFormatFlag(a, format) || format == OutputFormat::kGeoJson)
      return LibraryUsageError("list", "unknown option '" + a + "'");
  return WithLibrary("list", db, [&](Library& library) {
    // The stream is made for every format, text included, but it is only written to and finished
    // for the record formats.
    RecordStream stream(format, stdout);
    for (const CardSummary& c : library.Cards()) {
      if (format != OutputFormat::kText) {
        stream.Write(CardRecord(c));
        continue;
      }
      // Text form: one tab-separated line per card, with the fingerprint cut to its first 12
      // characters.
      std::printf("%lld\t%s\t%s\t%s\t%d drives\t%d recordings\t%d missing\t%s\n",
                  static_cast<long long>(c.id), c.fingerprint.substr(0, 12).c_str(), c.name.c_str(),
                  c.root.c_str(), c.drives, c.recordings, c.missing,
                  c.reachable ? "reachable" : "not reachable");
    }
    // Only the record formats need closing; the text lines are complete once printed.
    if (format != OutputFormat::kText) stream.Finish();
    return 0;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(list, "list", "list [--json|--jsonl|--csv]   the cards in the library",
                        RunList);

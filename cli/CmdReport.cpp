// vantrel-cli report: an incident report folder (PDF, clip, GPX, manifest)
// around an event or a moment.
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Languages.h"
#include "app/StringTable.h"
#include "cli/CliCommand.h"
#include "report/IncidentReport.h"
#include "report/ReportTiles.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The full help that Usage prints after a reason.
const char kUsage[] =
    "usage: vantrel-cli report PATH (--event N | --at 'YYYY-MM-DD HH:MM:SS')\n"
    "           [--before S] [--after S] [--lang CODE] [--paper a4|letter] [--no-clip]\n"
    "           [--tiles URL|none] --out DIR\n"
    "N numbers events as `vantrel-cli events PATH` lists them, from 0. Defaults: 20 s\n"
    "before, 10 s after, the system's language (CODE: ENG, GER, JPN, ...) and paper.\n"
    "--tiles: map tiles under the route, an XYZ template with {z} {x} {y} over\n"
    "http://, https:// or file:// (default: OpenStreetMap's standard tiles,\n"
    "https://tile.openstreetmap.org/{z}/{x}/{y}.png); none: the route alone.\n";

// Prints the reason, when there is one, and then the usage. Returns 2, the exit code for a wrong
// command line.
int Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "vantrel-cli report: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// A whole number from 0 to `most`.
bool ParseCount(const std::string& text, long most, int& out) {
  // strtol's end pointer shows where the digits stopped. Any character left after them fails the
  // check below: "12s" is refused.
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // An empty text is refused, as are negative numbers and numbers above `most`. strtol itself
  // skips leading white space and takes a "+" sign.
  if (text.empty() || *end || v < 0 || v > most) return false;
  // v lies between 0 and `most`, and the callers keep `most` within int.
  out = static_cast<int>(v);
  return true;
}

// Seconds before or after the moment: up to an hour.
bool ParseSeconds(const std::string& text, int& out) { return ParseCount(text, 3600, out); }

// The locale that decides the paper, as the C library picks it: LC_ALL,
// else LC_PAPER, else LANG.
std::string PaperLocale() {
  // The variables are tried in this order, and one that is set but empty counts as unset.
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  // With none of them set, the "C" locale decides the paper.
  return "C";
}

bool ParseArgs(const std::vector<std::string>& args, ReportRequest& r, std::string& error) {
  bool haveAt = false;
  // The language and paper defaults are set before the loop, so --lang and --paper override them.
  r.languageId = SystemLanguageId();
  r.paper = PaperOfLocale(PaperLocale());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that ends the list has no value, so it falls through to the last branch as an
    // unexpected argument.
    const bool hasValue = i + 1 < args.size();
    if (a == "--event" && hasValue) {
      int n = 0;
      // Event numbers run from 0 to 1<<30. A bad value sets the error, and the loop returns at its
      // end.
      if (!ParseCount(args[++i], 1 << 30, n)) error = "bad --event '" + args[i] + "'";
      // Setting eventNumber is what counts as "--event given" in the one-of check after the loop.
      // A second --event replaces the first.
      r.eventNumber = n;
    } else if (a == "--at" && hasValue) {
      CalendarTime at = 0;
      // haveAt follows the last --at, so a later valid --at clears an earlier failure only if the
      // loop got that far.
      haveAt = ParseLocalClock(args[++i], at);
      if (!haveAt) error = "bad --at '" + args[i] + "'";
      // ParseLocalClock gives seconds, and the request wants milliseconds: 90 s becomes 90000 ms.
      r.atMs = at * 1000;
    } else if (a == "--before" && hasValue) {
      if (!ParseSeconds(args[++i], r.beforeSeconds)) error = "bad --before '" + args[i] + "'";
    } else if (a == "--after" && hasValue) {
      if (!ParseSeconds(args[++i], r.afterSeconds)) error = "bad --after '" + args[i] + "'";
    } else if (a == "--lang" && hasValue) {
      const int row = FindLanguage(args[++i]);
      if (row < 0) error = "unknown language '" + args[i] + "'";
      else r.languageId = g_languages[static_cast<std::size_t>(row)].LanguageId();
    } else if (a == "--paper" && hasValue) {
      const std::string& p = args[++i];
      if (p == "a4") r.paper = PaperSize::kA4;
      else if (p == "letter") r.paper = PaperSize::kLetter;
      else error = "bad --paper '" + p + "'";
    } else if (a == "--no-clip") {
      r.clip = false;
    } else if (a == "--tiles" && hasValue) {
      // UrlOfSetting gives an empty URL both for "none" and for a value it rejects, so an empty
      // result is an error only when the text was not "none".
      r.tileUrl = ReportTiles::UrlOfSetting(args[++i]);
      if (r.tileUrl.empty() && args[i] != "none") error = "bad --tiles '" + args[i] + "'";
    } else if (a == "--out" && hasValue) {
      r.outDir = args[++i];
    } else if (a.rfind("--", 0) != 0 && r.source.empty()) {
      r.source = a;
    } else {
      error = "unexpected argument '" + a + "'";
    }
    // Parsing stops at the first error, so only that error is reported.
    if (!error.empty()) return false;
  }
  // haveAt equal to eventNumber.has_value() means both --event and --at were given, or neither
  // was. Exactly one of them must be given.
  if (r.source.empty() || r.outDir.empty() || haveAt == r.eventNumber.has_value()) {
    error = "PATH, one of --event and --at, and --out are needed";
    return false;
  }
  return true;
}

int RunReport(const std::vector<std::string>& args) {
  ReportRequest request;
  std::string error;
  if (!ParseArgs(args, request, error)) return Usage(error);
  // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
  // the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Only libav's errors are printed; its warnings and information are not.
  av_log_set_level(AV_LOG_ERROR);
  // The PDF needs fonts, not a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps argc by reference and uses argv, so both stay alive in this scope as
  // long as `app` does.
  int argc = 1;
  char name[] = "vantrel-cli";
  char* argv[] = {name, nullptr};
  // The application object must exist before MakeIncidentReport draws the PDF with Qt.
  QGuiApplication app(argc, argv);
  const ReportResult result = MakeIncidentReport(request);
  // Notices are printed even when the report fails, and they come before the error.
  for (const ExportMessage& n : result.notices)
    std::fprintf(stderr, "note: %s\n", n.English().c_str());
  if (!result.ok) {
    std::fprintf(stderr, "vantrel-cli report: %s\n", result.error.English().c_str());
    return 1;
  }
  // On success, each written file's path goes to stdout, one per line, for scripts to pick up.
  for (const std::string& f : result.files) std::printf("%s\n", f.c_str());
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND(report, "report",
                    "report PATH (--event N | --at T) [--before S] [--after S] [--lang CODE] "
                    "[--tiles URL|none] --out DIR   an incident report: PDF, clip, GPX and "
                    "manifest",
                    RunReport);

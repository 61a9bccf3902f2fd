// vantrel-cli export: a span of a drive to an MP4 clip and its GPX track.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/DriveTelemetry.h"
#include "cli/CliCommand.h"
#include "cli/core/CardRecords.h"
#include "cli/core/TimeArgs.h"
#include "export/ClipExport.h"
#include "export/ExportSource.h"
#include "telemetry/TelemetryUtil.h"

#ifdef VANTREL_WITH_PAINTER
#include <QGuiApplication>

#include "painter/OverlayPainter.h"
#endif

extern "C" {
#include <libavutil/log.h>
}

namespace {

const char kUsage[] =
    "usage: vantrel-cli export PATH --start T --end T [--drive N] --out FILE.mp4\n"
    "       vantrel-cli export PATH --event N [--before S] [--after S] --out FILE.mp4\n"
    "           [--layout front|rear|interior|side|side-by-side|pip|grid|large-strip|each]\n"
    "           [--overlay [minimal|full]] [--mph] [--copy]\n"
    "           [--preset X264PRESET]\n"
    "T is 'YYYY-MM-DD HH:MM:SS' (or with a T), a clock time HH:MM[:SS] on the drive's day,\n"
    "or +[H:]M:SS / +S from the start of drive N; drives and events are numbered as\n"
    "'vantrel-cli drives PATH' and 'vantrel-cli events PATH' list them (--before and\n"
    "--after: seconds around the event, 10 each by default).\n"
    "PATH is a card or folder, or one recording: the drive it belongs to on its card,\n"
    "with the other cameras from the folders beside its own (as .../Movie/F and .../Movie/R).\n"
    "grid and large-strip show every camera of the span in one picture; each copies every\n"
    "camera unchanged into a file of its own (FILE-front.mp4, FILE-rear.mp4, ...).\n"
    "--overlay burns in the instruments: minimal (clock and speed) or full (clock, speed,\n"
    "heading, G meter and route; the default).\n";

// Command-line mistakes return 2, which separates them from run failures, which return 1.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "vantrel-cli export: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// What the command line asks for, before the times are resolved on the card.
struct ExportArgs {
  std::string source;
  std::optional<TimeArg> start, end;
  // -1 means not given: drive then takes no part in resolving, and event -1 selects the
  // --start/--end mode.
  int drive = -1;
  int event = -1;
  // The default window is 10 s before and 10 s after an event.
  int beforeS = 10, afterS = 10;
};

// Only plain digits are accepted, at most six, so stoi cannot overflow and no sign gets through.
// For example, "007" gives 7, while "" and "-1" are rejected.
bool ParseCount(const std::string& text, int& out) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoi(text);
  return true;
}

bool ParseArgs(const std::vector<std::string>& args, ExportRequest& r, ExportArgs& x,
               std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    TimeArg time;
    if (a == "--overlay" || a.rfind("--overlay=", 0) == 0) {
      r.overlay = true;
      // "--overlay=" is 10 characters, so "--overlay=minimal" yields "minimal"; a bare "--overlay"
      // yields an empty preset.
      std::string preset = a.size() > 10 ? a.substr(10) : std::string();
      // The next argument is taken only when it is a preset word, so a following PATH is not
      // swallowed.
      if (preset.empty() && hasValue && (args[i + 1] == "minimal" || args[i + 1] == "full"))
        preset = args[++i];
      // "full" or no word leaves overlayPreset as it is; any other word is an error.
      if (preset == "minimal") r.overlayPreset = OverlayPreset::kMinimal;
      else if (!preset.empty() && preset != "full") error = "bad --overlay '" + preset + "'";
    } else if (a == "--copy") r.copy = true;
    else if (a == "--mph") r.mph = true;
    else if ((a == "--start" || a == "--end") && hasValue) {
      // The time is stored even when parsing fails, but the error stops the loop before it is
      // used.
      if (!ParseTimeArg(args[++i], time)) error = "bad " + a + " '" + args[i] + "'";
      (a == "--start" ? x.start : x.end) = time;
    } else if (a == "--drive" && hasValue) {
      if (!ParseCount(args[++i], x.drive)) error = "bad --drive '" + args[i] + "'";
    } else if (a == "--event" && hasValue) {
      if (!ParseCount(args[++i], x.event)) error = "bad --event '" + args[i] + "'";
    } else if ((a == "--before" || a == "--after") && hasValue) {
      if (!ParseCount(args[++i], a == "--before" ? x.beforeS : x.afterS))
        error = "bad " + a + " '" + args[i] + "'";
    } else if (a == "--layout" && hasValue) {
      if (!ParseExportLayout(args[++i], r.layout)) error = "bad --layout '" + args[i] + "'";
    } else if (a == "--out" && hasValue) r.outPath = args[++i];
    else if (a == "--preset" && hasValue) r.preset = args[++i];
    else if (a.rfind("--", 0) != 0 && x.source.empty()) x.source = a;
    else error = "unexpected argument '" + a + "'";
    if (!error.empty()) return false;
  }
  // Exactly one mode must be complete: both --start and --end without --event, or --event without
  // either; --start alone fails.
  const bool bySpan = x.start && x.end && x.event < 0;
  const bool byEvent = x.event >= 0 && !x.start && !x.end;
  if (x.source.empty() || !(bySpan || byEvent) || r.outPath.empty()) {
    error = "PATH, --out and either --start and --end or --event are needed";
    return false;
  }
  return true;
}

// The span's calendar times from the card the source names, read as
// `drives PATH` and `events PATH` read it.
bool ResolveSpan(const ExportArgs& x, ExportRequest& r, std::string& error) {
  Card card;
  if (!OpenCard(x.source, card, error)) return false;
  // Events are numbered across all drives in reading order, the same numbering the events command
  // prints.
  if (x.event >= 0) {
    DriveTelemetry telemetry(*card.catalog);
    int number = 0;
    for (const DriveData& d : ReadDrives(card, telemetry)) {
      for (const DriveMoment& m : d.moments) {
        if (number++ != x.event) continue;
        const CalendarTime t = CalendarOf(m.clock);
        // An event without a calendar time ends the search; later numbers never match, so the
        // error below is reported.
        if (t == 0) break;
        r.start = t - x.beforeS;
        // At least 1 s after, so --after 0 still gives a span: an event at t with --before 0 gives
        // [t, t+1].
        r.end = t + std::max(x.afterS, 1);
        return true;
      }
    }
    error = "no event " + std::to_string(x.event) + " with a time in " + x.source;
    return false;
  }
  std::vector<DriveSpan> spans;
  for (std::size_t g = 0; g < card.catalog->Groups().size(); ++g) {
    const DriveLayout layout = MakeDriveLayout(*card.catalog, static_cast<int>(g), false);
    if (!layout.Empty()) spans.push_back({layout.pieces.front().startTime, layout.LengthMs()});
  }
  if (!ResolveTimeArg(*x.start, spans, x.drive, r.start, error) ||
      !ResolveTimeArg(*x.end, spans, x.drive, r.end, error))
    return false;
  // Times are checked on resolved calendar values, so a reversed or zero-length span is refused
  // here.
  if (r.end <= r.start) {
    error = "the end is not after the start";
    return false;
  }
  return true;
}

#ifdef VANTREL_WITH_PAINTER
// The overlay drawn by the painter layer, which needs Qt's fonts but never
// a display: the offscreen platform.
std::unique_ptr<QGuiApplication> UsePainter(ExportRequest& request) {
  // Offscreen is set only if the user chose no platform, so an explicit QT_QPA_PLATFORM is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notes about the desktop session (no runtime folder, ...) mean
  // nothing to a command without a window; its errors still show.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "vantrel-cli: %s\n", qPrintable(text));
  });
  // Static because QGuiApplication needs argc and argv to stay valid for its whole lifetime.
  static int argc = 1;
  static char name[] = "vantrel-cli";
  static char* argv[] = {name, nullptr};
  request.overlayRenderer = OverlayPainterFactory();
  return std::make_unique<QGuiApplication>(argc, argv);
}
#endif

// Prints the message in English and returns 1, the run-failure status.
int Fail(const ExportMessage& message) {
  std::fprintf(stderr, "vantrel-cli export: %s\n", message.English().c_str());
  return 1;
}

// Parses, resolves the span on the card, finds the drive, then exports. Paths go to stdout one per
// line, while notes and errors go to stderr.
int RunExport(const std::vector<std::string>& args) {
  ExportRequest request;
  ExportArgs x;
  std::string error;
  if (!ParseArgs(args, request, x, error)) return Usage(error.c_str());
  if (!ResolveSpan(x, request, error)) {
    std::fprintf(stderr, "vantrel-cli export: %s\n", error.c_str());
    return 1;
  }
  const std::string& source = x.source;
  // A file size limit must fail the write (and the export) instead of
  // killing the process, which would leave the temporary file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // Limits FFmpeg's own logging to errors, so the output holds only the command's lines.
  av_log_set_level(AV_LOG_ERROR);
  ExportMessage problem;
  // Fills request.drive from the resolved start time before the export runs.
  if (!FindExportDrive(source, request.start, request.drive, problem)) return Fail(problem);
#ifdef VANTREL_WITH_PAINTER
  // Held until RunExport returns, so the Qt application outlives ExportClip; without an overlay
  // none is created.
  const std::unique_ptr<QGuiApplication> fonts = request.overlay ? UsePainter(request) : nullptr;
#endif
  const ExportResult result = ExportClip(request);
  for (const ExportMessage& n : result.notices)
    std::fprintf(stderr, "note: %s\n", n.English().c_str());
  if (!result.ok) return Fail(result.error);
  for (const std::string& video : result.videoPaths) std::printf("%s\n", video.c_str());
  if (!result.gpxPath.empty()) std::printf("%s\n", result.gpxPath.c_str());
  return 0;
}

}  // namespace

// Registers RunExport under the command name "export", with the one-line help shown in the command
// list.
VANTREL_CLI_COMMAND(
    exportClip, "export",
    "export PATH --start T --end T | --event N [--layout L] [--overlay [minimal|full]] [--copy] "
    "--out FILE.mp4"
    "   a span of a drive as an MP4 clip and GPX track",
    RunExport);

// vantrel-cli export: a span of a drive to an MP4 clip and its GPX track.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "export/ClipExport.h"
#include "export/ExportSource.h"

#ifdef VANTREL_WITH_PAINTER
#include <QGuiApplication>

#include "painter/OverlayPainter.h"
#endif

extern "C" {
#include <libavutil/log.h>
}

namespace {

const char kUsage[] =
    "usage: vantrel-cli export PATH --start 'YYYY-MM-DD HH:MM:SS' --end 'YYYY-MM-DD HH:MM:SS'\n"
    "           [--layout front|rear|side-by-side|pip] [--overlay [minimal|full]] [--mph] "
    "[--copy]\n"
    "           [--preset X264PRESET] --out FILE.mp4\n"
    "PATH is a card or folder, or one recording: the drive it belongs to on its card,\n"
    "with the rear camera from the folder beside its own (as .../Movie/F and .../Movie/R).\n"
    "--overlay burns in the instruments: minimal (clock and speed) or full (clock, speed,\n"
    "heading, G meter and route; the default).\n";

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "vantrel-cli export: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

bool ParseArgs(const std::vector<std::string>& args, ExportRequest& r, std::string& source,
               std::string& error) {
  bool haveStart = false, haveEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--overlay" || a.rfind("--overlay=", 0) == 0) {
      r.overlay = true;
      std::string preset = a.size() > 10 ? a.substr(10) : std::string();
      if (preset.empty() && hasValue && (args[i + 1] == "minimal" || args[i + 1] == "full"))
        preset = args[++i];
      if (preset == "minimal") r.overlayPreset = OverlayPreset::kMinimal;
      else if (!preset.empty() && preset != "full") error = "bad --overlay '" + preset + "'";
    } else if (a == "--copy") r.copy = true;
    else if (a == "--mph") r.mph = true;
    else if (a == "--start" && hasValue) {
      haveStart = ParseLocalClock(args[++i], r.start);
      if (!haveStart) error = "bad --start '" + args[i] + "'";
    } else if (a == "--end" && hasValue) {
      haveEnd = ParseLocalClock(args[++i], r.end);
      if (!haveEnd) error = "bad --end '" + args[i] + "'";
    } else if (a == "--layout" && hasValue) {
      if (!ParseExportLayout(args[++i], r.layout)) error = "bad --layout '" + args[i] + "'";
    } else if (a == "--out" && hasValue) r.outPath = args[++i];
    else if (a == "--preset" && hasValue) r.preset = args[++i];
    else if (a.rfind("--", 0) != 0 && source.empty()) source = a;
    else error = "unexpected argument '" + a + "'";
    if (!error.empty()) return false;
  }
  if (source.empty() || !haveStart || !haveEnd || r.outPath.empty()) {
    error = "PATH, --start, --end and --out are needed";
    return false;
  }
  return true;
}

#ifdef VANTREL_WITH_PAINTER
// The overlay drawn by the painter layer, which needs Qt's fonts but never
// a display: the offscreen platform.
std::unique_ptr<QGuiApplication> UsePainter(ExportRequest& request) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notes about the desktop session (no runtime folder, ...) mean
  // nothing to a command without a window; its errors still show.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "vantrel-cli: %s\n", qPrintable(text));
  });
  static int argc = 1;
  static char name[] = "vantrel-cli";
  static char* argv[] = {name, nullptr};
  request.overlayRenderer = OverlayPainterFactory();
  return std::make_unique<QGuiApplication>(argc, argv);
}
#endif

int Fail(const ExportMessage& message) {
  std::fprintf(stderr, "vantrel-cli export: %s\n", message.English().c_str());
  return 1;
}

int RunExport(const std::vector<std::string>& args) {
  ExportRequest request;
  std::string source, error;
  if (!ParseArgs(args, request, source, error)) return Usage(error.c_str());
  // A file size limit must fail the write (and the export) instead of
  // killing the process, which would leave the temporary file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  av_log_set_level(AV_LOG_ERROR);
  ExportMessage problem;
  if (!FindExportDrive(source, request.start, request.drive, problem)) return Fail(problem);
#ifdef VANTREL_WITH_PAINTER
  const std::unique_ptr<QGuiApplication> fonts = request.overlay ? UsePainter(request) : nullptr;
#endif
  const ExportResult result = ExportClip(request);
  for (const ExportMessage& n : result.notices)
    std::fprintf(stderr, "note: %s\n", n.English().c_str());
  if (!result.ok) return Fail(result.error);
  std::printf("%s\n", result.videoPath.c_str());
  if (!result.gpxPath.empty()) std::printf("%s\n", result.gpxPath.c_str());
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND(
    exportClip, "export",
    "export PATH --start T --end T [--layout L] [--overlay [minimal|full]] [--copy] --out FILE.mp4"
    "   a span of a drive as an MP4 clip and GPX track",
    RunExport);

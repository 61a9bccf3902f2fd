// bench_export [SECONDS_PER_FILE]: makes a 720p two-camera drive of three
// recordings once, then times exports of a span across both boundaries and
// prints each as a multiple of real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/ClipExport.h"
#include "export/ExportSource.h"
#include "tools/recgen/RecordingGenerator.h"

#ifdef VANTREL_WITH_PAINTER
#include <QGuiApplication>

#include "painter/OverlayPainter.h"
#endif

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // Only errors from the libav libraries reach the terminal, so their messages do not interleave
  // with the timing lines.
  av_log_set_level(AV_LOG_ERROR);
#ifdef VANTREL_WITH_PAINTER
  // The offscreen platform lets the QGuiApplication start without a display; that object has to
  // exist before the overlay painter draws text.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication fonts(argc, argv);
#endif
  // Seconds per recording, 20 when no argument is given.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const fs::path data = VANTREL_BENCH_DATA;
  const fs::path card = data / ("card720-" + std::to_string(seconds));
  // The card is generated only when its folder is missing, and its name carries the length, so
  // each length is made once and reused by later runs.
  if (!fs::exists(card)) {
    recgen::CardRecipe recipe;
    recipe.count = 3;
    recipe.secondsPerFile = seconds;
    recipe.realVideo = true;
    recipe.width = 1280;
    recipe.height = 720;
    recipe.rear = true;
    std::string error;
    if (!recgen::WriteCard(recipe, card, nullptr, &error)) {
      std::fprintf(stderr, "bench_export: %s\n", error.c_str());
      return 1;
    }
  }
  struct Case {
    const char* name;
    ExportLayout layout;
    bool copy, overlay;
  } cases[] = {
      {"copy front", ExportLayout::kFront, true, false},
      {"composed front + overlay", ExportLayout::kFront, false, true},
      {"composed pip + overlay", ExportLayout::kPictureInPicture, false, true},
      {"composed side-by-side + overlay", ExportLayout::kSideBySide, false, true},
  };
  for (const Case& c : cases) {
    ExportRequest r;
    // From half way through the first recording to half way through the third.
    r.start = 1715934600 + seconds / 2;  // 2024-05-17 08:30:00 UTC (run with TZ=UTC)
    // Three recordings of `seconds` each meet at `seconds` and `2 * seconds`; a span from seconds
    // / 2 to 2.5 * seconds crosses both, e.g. 10 s to 50 s for 20-second recordings.
    r.end = r.start + 2 * seconds;
    ExportMessage problem;
    if (!FindExportDrive(card.string(), r.start, r.drive, problem)) {
      std::fprintf(stderr, "bench_export: %s\n", problem.English().c_str());
      return 1;
    }
    r.layout = c.layout;
    r.copy = c.copy;
    r.overlay = c.overlay;
#ifdef VANTREL_WITH_PAINTER
    r.overlayRenderer = OverlayPainterFactory();
#endif
    // Every case writes the same file, so each export replaces the one before it.
    r.outPath = (data / "bench-clip.mp4").string();
    const auto t0 = std::chrono::steady_clock::now();
    const ExportResult result = ExportClip(r);
    // Wall time of the whole ExportClip call, opening and finishing the file included.
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!result.ok) {
      std::fprintf(stderr, "bench_export: %s: %s\n", c.name, result.error.English().c_str());
      return 1;
    }
    // Video seconds over wall seconds: 40 s of video exported in 8 s prints 5.0x real time.
    std::printf("%-34s %6.1f s of video in %6.2f s: %6.1fx real time\n", c.name, result.seconds,
                took, result.seconds / took);
  }
  return 0;
}

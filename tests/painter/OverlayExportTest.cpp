// The full overlay of an exported 1280x720 clip read back by OCR
// (tesseract) in English and German, of a MOV and an AVI: its clock equals
// the clock the generator burned into the camera's picture, frame by frame
// across second boundaries, and its speed is the recording's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dialogs/ExportDlg.h"
#include "export/ClipExport.h"
#include "export/ExportSource.h"
#include "painter/OverlayPainter.h"
#include "report/ReportStills.h"
#include "telemetry/ReadTelemetry.h"
#include "tools/recgen/RecordingGenerator.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}

bool Light(QRgb c) { return qRed(c) > 190 && qGreen(c) > 190 && qBlue(c) > 100; }
bool Yellow(QRgb c) { return qRed(c) > 170 && qGreen(c) > 170 && qBlue(c) < 110; }

// The text's colour (the overlay's white and light yellow, the camera's yellow) as black
// on white, twice the size: what tesseract reads best.
std::string Ocr(const QImage& frame, const QRect& area, bool (*ink)(QRgb), const char* language,
                const fs::path& scratch) {
  const QImage source = frame.copy(area).convertToFormat(QImage::Format_RGB32);
  QImage crop(source.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < crop.height(); ++y) {
    uchar* row = crop.scanLine(y);
    for (int x = 0; x < crop.width(); ++x) row[x] = ink(source.pixel(x, y)) ? 0 : 255;
  }
  crop = crop.scaled(crop.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const fs::path png = scratch / "ocr.png";
  if (!crop.save(QString::fromStdString(png.string()))) return {};
  return Shell("tesseract '" + png.string() + "' - --psm 6 -l " + language + " 2>/dev/null");
}

std::string Match(const std::string& text, const char* pattern, int group = 0) {
  const auto m = QRegularExpression(pattern).match(QString::fromStdString(text));
  return m.hasMatch() ? m.captured(group).toStdString() : std::string();
}

class OverlayExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_ERROR);
    s_root = fs::temp_directory_path() / ("vantrel-overlay-" + std::to_string(getpid()));
    fs::remove_all(s_root);
    recgen::CardRecipe card;
    card.count = 1;
    card.secondsPerFile = 4;
    card.realVideo = true;
    card.width = 1280;
    card.height = 720;
    card.containers = {recgen::Container::kMov};
    std::string error;
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "card", nullptr, &error)) << error;
    // An AVI stores no showing times: its pictures held back for B-frames
    // must still get the clock of their own time.
    card.containers = {recgen::Container::kAvi};
    ASSERT_TRUE(recgen::WriteCard(card, s_root / "avi", nullptr, &error)) << error;
  }
  static void TearDownTestSuite() { fs::remove_all(s_root); }
  static fs::path s_root;
};

fs::path OverlayExportTest::s_root;

TEST_F(OverlayExportTest, OcrReadsTheCameraClockAndSpeedInEnglishAndGerman) {
  ASSERT_FALSE(Shell("command -v tesseract").empty()) << "tesseract-ocr is needed";
  const struct {
    const char* card;
    const char* ocrLanguage;
    std::uint16_t languageId;
  } languages[] = {{"card", "eng", 0x0409}, {"card", "deu", 0x0407}, {"avi", "eng", 0x0409}};
  for (const auto& lang : languages) {
    SCOPED_TRACE(std::string(lang.card) + " " + lang.ocrLanguage);
    ExportRequest r;
    ExportMessage error;
    ASSERT_TRUE(ParseLocalClock("2024-05-17 08:30:00", r.start));
    ASSERT_TRUE(ParseLocalClock("2024-05-17 08:30:03", r.end));
    ASSERT_TRUE(FindExportDrive((s_root / lang.card).string(), r.start, r.drive, error));
    r.outPath =
        (s_root / (std::string("clip-") + lang.card + "-" + lang.ocrLanguage + ".mp4")).string();
    r.preset = "ultrafast";
    r.overlay = true;
    r.overlayLanguage = lang.languageId;
    r.overlayRenderer = OverlayPainterFactory();
    const ExportResult result = ExportClip(r);
    ASSERT_TRUE(result.ok) << result.error.English();

    // Where the block lies for this language and picture.
    OverlayPainter layout;
    OverlayScene scene;
    scene.width = 1280;
    scene.height = 720;
    scene.pictures = {{0, 0, 1280, 720, 0, false}};
    scene.languageId = lang.languageId;
    ASSERT_TRUE(layout.Begin(scene));
    ASSERT_GE(layout.Block().height(), 2 * 0.04 * 720);  // two rows of text of at least 4 %

    const Track track = ReadTelemetry(r.drive.front().frontPath, r.drive.front().frontFacts);
    // 15 pictures a second: the last of a second and the first of the next.
    for (int n : {14, 15, 29, 30}) {
      SCOPED_TRACE(n);
      const fs::path png = s_root / "frame.png";
      Shell("ffmpeg -v error -y -i '" + r.outPath + "' -vf 'select=eq(n\\," + std::to_string(n) +
            ")' -frames:v 1 '" + png.string() + "'");
      const QImage frame(QString::fromStdString(png.string()));
      ASSERT_FALSE(frame.isNull());
      const std::string overlay = Ocr(frame, layout.Block(), Light, lang.ocrLanguage, s_root);
      const std::string camera = Ocr(frame, QRect(0, 640, 640, 80), Yellow, "eng", s_root);
      const char* clock = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
      const std::string shown = Match(overlay, clock);
      EXPECT_EQ(shown, Match(camera, clock)) << overlay << "\n" << camera;
      char expected[32];
      std::snprintf(expected, sizeof expected, "2024-05-17 08:30:%02d", n / 15);
      EXPECT_EQ(shown, expected) << overlay;
      const int fix = track.FixIndexAt(n * 1000.0 / 15);
      ASSERT_GE(fix, 0);
      const long kmh = std::lround(*track.fixes[static_cast<std::size_t>(fix)].speedMps * 3.6);
      EXPECT_EQ(Match(overlay, R"((\d+) ?km/h)", 1), std::to_string(kmh)) << overlay;
    }
  }
}

// A report's still at a whole second shows the camera's clock of that
// second, also from an AVI (whose pictures held back for B-frames were
// taken for later ones: the stills were a second behind their labels).
TEST_F(OverlayExportTest, AReportStillShowsTheClockOfItsTime) {
  ASSERT_FALSE(Shell("command -v tesseract").empty()) << "tesseract-ocr is needed";
  ExportRecording avi;
  ExportMessage error;
  CalendarTime start = 0;
  ASSERT_TRUE(ParseLocalClock("2024-05-17 08:30:00", start));
  std::vector<ExportRecording> drive;
  ASSERT_TRUE(FindExportDrive((s_root / "avi").string(), start, drive, error));
  for (int second : {1, 2, 3}) {
    SCOPED_TRACE(second);
    const QImage still = DecodePictureAt(drive.front().frontPath, second * 1000, 1280);
    ASSERT_FALSE(still.isNull());
    const std::string camera = Ocr(still, QRect(0, 640, 640, 80), Yellow, "eng", s_root);
    char expected[32];
    std::snprintf(expected, sizeof expected, "2024-05-17 08:30:%02d", second);
    EXPECT_EQ(Match(camera, R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), expected) << camera;
  }
}

// The dialog's preview is the span's first picture as the export makes
// it: the layout's shape, the overlay drawn or not, minimal or full.
TEST_F(OverlayExportTest, TheDialogPreviewsTheChosenLayoutAndPreset) {
  ExportRequest r;
  ExportMessage error;
  ASSERT_TRUE(ParseLocalClock("2024-05-17 08:30:01", r.start));
  ASSERT_TRUE(ParseLocalClock("2024-05-17 08:30:03", r.end));
  ASSERT_TRUE(FindExportDrive((s_root / "card").string(), r.start, r.drive, error));
  ExportDlg dialog(QStringLiteral("span"), QStringLiteral("/tmp/x.mp4"), false);
  dialog.SetPreviewRequest(r);
  const auto picture = [&] {
    QCoreApplication::processEvents();  // the preview follows a change once it settled
    return dialog.Preview()->pixmap().toImage();
  };
  const QImage plain = picture();
  ASSERT_FALSE(plain.isNull());
  EXPECT_NEAR(double(plain.width()) / plain.height(), 16.0 / 9, 0.02);
  dialog.OverlayBox()->setChecked(true);
  const QImage full = picture();
  dialog.PresetBox()->setCurrentIndex(1);
  const QImage minimal = picture();
  EXPECT_NE(full, plain);
  EXPECT_NE(minimal, full);
  // The route inset lies right of the minimal block: there the minimal
  // picture is the plain one.
  const QRect insetArea(full.width() * 2 / 3, full.height() / 20, full.width() / 8,
                        full.height() / 8);
  EXPECT_EQ(minimal.copy(insetArea), plain.copy(insetArea));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

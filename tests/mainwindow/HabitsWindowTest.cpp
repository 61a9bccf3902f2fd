// What users of other players expect, in the real window under X: frame
// keys, zoom into the picture and snapshots of what is shown with the
// facts of their moment, checked with tesseract and ExifTool.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>

#include "app/AppSettings.h"
#include "controls/DriveTimeline.h"
#include "controls/GdipButton.h"
#include "controls/QorToolTipCtrl.h"
#include "controls/VideoStatic.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/TimelinePreview.h"
#include "mainwindow/ZELDlg.h"
#include "platform/PrivateProfile.h"
#include "program/ZELApp.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

fs::path g_workDir;
fs::path g_card;   // two minutes of a front and a rear camera, 15 fps
fs::path g_long;   // a drive of two 12-second recordings
fs::path g_plate;  // one recording with a small number plate, 25 fps
std::vector<TrackFix> g_plateRoute;
constexpr const char* kPlate = "AB-123-CD";

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

// Runs a program; its standard output, empty when it fails.
QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A key as the user presses it: the window is active first, so its
// shortcuts answer.
void Press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
  QTest::keyClick(&window, Qt::Key(key), modifiers);
}

QString Ocr(const QString& picture) {
  return Run(QStringLiteral("tesseract"), {picture, QStringLiteral("-")}).remove(QLatin1Char(' '));
}

QJsonObject ExifOf(const QString& file) {
  const QString out = Run(QStringLiteral("exiftool"), {"-json", "-n", file});
  return QJsonDocument::fromJson(out.toUtf8()).array().at(0).toObject();
}

class HabitsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display";
    if (g_card.empty() || g_plate.empty()) GTEST_SKIP() << "the recordings could not be made";
    // Each test starts its drives from their beginning: a drive an earlier
    // test left (later, on a loaded machine) would otherwise resume there.
    WritePrivateProfileString("RESUME", "DRIVES", "", GetSettings().GetIniPath());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ASSERT_TRUE(dlg.Channel(1).IsAvailable()) << "the media-player library did not load";
  }

  // Opens `path` and waits until channel 1 plays past `ms` (and channel 2
  // too when `rear`), then pauses with Space.
  void PlayThenPause(const fs::path& path, std::int64_t ms, bool rear) {
    ASSERT_GE(dlg.OpenMediaPath(QString::fromStdString(path.string())), 1);
    // A generous deadline: a loaded machine may take long to start playing.
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning() && dlg.Channel(1).GetTime() > ms; }, 60000))
        << "scanning " << dlg.IsScanning() << ", " << dlg.Channel(1).Path() << " at "
        << dlg.Channel(1).GetTime() << ", playing " << dlg.Playback().IsPlaying() << ", drive "
        << dlg.Playback().CurrentDrive() << " at " << dlg.Playback().DrivePositionMs();
    if (rear) {
      ASSERT_TRUE(WaitFor([&] { return dlg.Channel(2).GetTime() > ms; }, 60000));
    }
    Press(dlg, Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsPlaying(); }));
  }

  void PointAt(int channel, QPointF fraction) {
    CVideoStatic* surface = dlg.VideoSurface(channel);
    QCursor::setPos(surface->mapToGlobal(
        QPoint(int(surface->width() * fraction.x()), int(surface->height() * fraction.y()))));
    ASSERT_TRUE(
        WaitFor([&] { return surface->rect().contains(surface->mapFromGlobal(QCursor::pos())); }));
  }

  CZELDlg dlg;
};

// "." and "," pause, then move the position the bus reports by one frame
// interval (15 fps: 66.7 ms) per key; both channels' pictures follow.
TEST_F(HabitsWindowTest, FrameKeysMoveEveryChannelOneFrame) {
  ASSERT_NO_FATAL_FAILURE(PlayThenPause(g_card, 800, true));
  std::int64_t before = dlg.Playback().PositionMs();
  const double interval = 1000.0 / 15;
  for (char key : {'.', '.', '.', ',', '.'}) {
    Press(dlg, key);
    const std::int64_t now = dlg.Playback().PositionMs();
    EXPECT_NEAR(static_cast<double>(now - before), key == '.' ? interval : -interval, 1.0) << key;
    EXPECT_EQ(dlg.Playback().CompanionPositionMs(), now);
    before = now;
  }
  EXPECT_FALSE(dlg.Playback().IsPlaying());
  // The players themselves arrive within a frame of the stepped time.
  for (int channel : {1, 2})
    EXPECT_TRUE(WaitFor(
        [&] {
          return static_cast<double>(std::abs(dlg.Channel(channel).GetTime() - before)) <= interval;
        },
        10000))
        << channel << ": " << dlg.Channel(channel).GetTime() << " for " << before;
  // Paused, the timeline shows the millisecond.
  EXPECT_TRUE(dlg.Timeline()->Model().ElapsedText().find('.') != std::string::npos)
      << dlg.Timeline()->Model().ElapsedText();
  Press(dlg, Qt::Key_Space);
  EXPECT_TRUE(WaitFor([&] { return dlg.Playback().PositionMs() > before + 200; }));
}

// Z at the pointer zooms the picture under it; a snapshot then holds the
// part shown at the recording's size, where OCR reads the plate it cannot
// read in the whole picture. 0 shows the whole picture again.
TEST_F(HabitsWindowTest, ZoomedSnapshotMakesTheSmallPlateReadable) {
  ASSERT_NO_FATAL_FAILURE(PlayThenPause(g_plate, 1500, false));
  const QString whole = QString::fromStdString((g_workDir / "whole.png").string());
  const QString zoomed = QString::fromStdString((g_workDir / "zoomed.png").string());
  ASSERT_EQ(dlg.FileCommands().SnapshotTo(whole), 1);

  ASSERT_NO_FATAL_FAILURE(PointAt(1, {0.5, 0.5}));
  for (int i = 0; i < 7; ++i) Press(dlg, Qt::Key_Z);
  EXPECT_NEAR(dlg.Zoom(1).Scale(), std::pow(1.25, 7), 1e-6);
  EXPECT_FALSE(dlg.Zoom(2).Zoomed()) << "only the picture under the pointer";
  ASSERT_EQ(dlg.FileCommands().SnapshotTo(zoomed), 1);
  EXPECT_EQ(QImage(zoomed).size(), QSize(1280, 720));

  EXPECT_FALSE(Ocr(whole).contains(QLatin1String(kPlate))) << Ocr(whole).toStdString();
  EXPECT_TRUE(Ocr(zoomed).contains(QLatin1String(kPlate))) << Ocr(zoomed).toStdString();

  // A wheel notch back and a drag pan; 0 and a double-click reset.
  Press(dlg, Qt::Key_Z, Qt::ShiftModifier);
  EXPECT_NEAR(dlg.Zoom(1).Scale(), std::pow(1.25, 6), 1e-6);
  const double x = dlg.Zoom(1).X();
  emit dlg.VideoSurface(1)->dragged(QPointF(0.1, 0));
  EXPECT_LT(dlg.Zoom(1).X(), x);
  Press(dlg, Qt::Key_0);
  EXPECT_FALSE(dlg.Zoom(1).Zoomed());
}

// A zoom made before the picture's size is known (the recording still
// opening) crops the picture once it is.
TEST_F(HabitsWindowTest, AZoomMadeBeforeThePictureIsKnownIsApplied) {
  ASSERT_NO_FATAL_FAILURE(PointAt(1, {0.25, 0.25}));
  Press(dlg, Qt::Key_Z);
  Press(dlg, Qt::Key_Z);
  EXPECT_TRUE(dlg.Channel(1).Crop().empty());
  ASSERT_GE(dlg.OpenMediaPath(QString::fromStdString(g_plate.string())), 1);
  const std::string wanted = dlg.Zoom(1).CropGeometry(1280, 720);
  EXPECT_FALSE(wanted.empty());
  EXPECT_TRUE(WaitFor([&] { return dlg.Channel(1).Crop() == wanted; }))
      << dlg.Channel(1).Crop() << " for " << wanted;
  Press(dlg, Qt::Key_0);
  EXPECT_TRUE(dlg.Channel(1).Crop().empty());
}

// The EXIF of a JPEG snapshot, read by ExifTool, gives the fix of the
// moment shown; a PNG carries the same as text.
TEST_F(HabitsWindowTest, SnapshotsCarryTheFixOfTheirMoment) {
  ASSERT_NO_FATAL_FAILURE(PlayThenPause(g_plate, 2300, false));
  const std::int64_t ms = dlg.Playback().PositionMs();
  const TrackFix& fix = g_plateRoute.at(static_cast<std::size_t>(ms / 1000));
  const QString jpeg = QString::fromStdString((g_workDir / "moment.jpg").string());
  const QString png = QString::fromStdString((g_workDir / "moment.png").string());
  ASSERT_EQ(dlg.FileCommands().SnapshotTo(jpeg), 1);
  ASSERT_EQ(dlg.FileCommands().SnapshotTo(png), 1);

  const QJsonObject exif = ExifOf(jpeg);
  EXPECT_NEAR(exif["GPSLatitude"].toDouble(), fix.position->latitude, 1e-5);
  EXPECT_NEAR(exif["GPSLongitude"].toDouble(), fix.position->longitude, 1e-5);
  EXPECT_NEAR(exif["GPSSpeed"].toDouble(), fix.SpeedKmh(), 1.0);
  EXPECT_EQ(exif["GPSSpeedRef"].toString(), QStringLiteral("K"));
  EXPECT_NEAR(exif["GPSImgDirection"].toDouble(), *fix.headingDeg, 2.0);
  EXPECT_NEAR(exif["GPSAltitude"].toDouble(), *fix.altitudeM, 1.0);
  // The camera's wall clock, carried on to the moment; no zone is known.
  const QString expected = QDateTime::fromSecsSinceEpoch(fix.time.ms / 1000, Qt::UTC)
                               .toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
  EXPECT_EQ(exif["DateTimeOriginal"].toString(), expected);
  EXPECT_FALSE(exif.contains(QStringLiteral("OffsetTimeOriginal")));

  const QJsonObject text = ExifOf(png);
  EXPECT_NEAR(text["GPSLatitude"].toVariant().toDouble(), fix.position->latitude, 1e-5);
  EXPECT_NEAR(text["GPSSpeed"].toVariant().toDouble(), fix.SpeedKmh(), 1.0);
  EXPECT_EQ(text["CreationTime"].toString().left(19),
            QString(expected).replace(4, 1, '-').replace(7, 1, '-').replace(10, 1, 'T'));
}

// F1 lists every key the window answers to; every icon button has a
// tooltip, and the loop button's says whether it is on.
TEST_F(HabitsWindowTest, HelpListsEveryKeyAndEveryButtonHasATip) {
  Press(dlg, Qt::Key_F1);
  QMessageBox* help = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        help = dlg.findChild<QMessageBox*>(QStringLiteral("keyHelp"));
        return help && help->isVisible();
      },
      5000));
  QString listed = help->text();
  // The help writes arrows and page keys as they are printed on keyboards.
  listed.replace(QStringLiteral("\u2190"), QStringLiteral("Left"))
      .replace(QStringLiteral("\u2192"), QStringLiteral("Right"))
      .replace(QStringLiteral("\u2212"), QStringLiteral("-"))
      .replace(QStringLiteral("Page Up"), QStringLiteral("PgUp"))
      .replace(QStringLiteral("Page Down"), QStringLiteral("PgDown"));
  for (const QShortcut* shortcut : dlg.findChildren<QShortcut*>()) {
    const QString key = shortcut->key().toString(QKeySequence::PortableText);
    EXPECT_TRUE(listed.contains(QStringLiteral("<b>") + key) ||
                listed.contains(QStringLiteral(" ") + key + QStringLiteral(" ")) ||
                listed.contains(QStringLiteral(" ") + key + QStringLiteral("</b>")) ||
                listed.contains(key + QStringLiteral(",")))
        << key.toStdString() << " is not in the help";
  }
  help->close();

  for (CGdipButton* button : dlg.findChildren<CGdipButton*>())
    EXPECT_FALSE(dlg.ToolTips()->ToolText(button).isEmpty()) << button->objectName().toStdString();
  auto* loop = static_cast<CGdipButton*>(dlg.Control(kIdLoop));
  const QString on = dlg.ToolTips()->ToolText(loop);
  loop->click();
  EXPECT_TRUE(loop->IsAlternate());
  EXPECT_NE(dlg.ToolTips()->ToolText(loop), on);
  loop->click();
  EXPECT_FALSE(loop->IsAlternate());
  EXPECT_EQ(dlg.ToolTips()->ToolText(loop), on);
}

// L sets A, then B: playback goes back to A when it reaches B, and the
// timeline shows the span; a third L ends the loop.
TEST_F(HabitsWindowTest, LoopKeyRepeatsTheSpanShownOnTheTimeline) {
  ASSERT_GE(dlg.OpenMediaPath(QString::fromStdString(g_card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().DrivePositionMs() > 300; }));
  Press(dlg, Qt::Key_L);
  const std::int64_t a = dlg.Loop().A();
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().DrivePositionMs() > a + 1200; }));
  Press(dlg, Qt::Key_L);
  const std::int64_t b = dlg.Loop().B();
  EXPECT_GT(b, a);
  EXPECT_EQ(dlg.Timeline()->Model().LoopA(), a);
  EXPECT_EQ(dlg.Timeline()->Model().LoopB(), b);
  // Back near A, and it never runs far past B.
  std::int64_t latest = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::int64_t now = dlg.Playback().DrivePositionMs();
        latest = std::max(latest, now);
        return now < b - 600;
      },
      10000));
  EXPECT_LT(latest, b + 1500);
  Press(dlg, Qt::Key_L);
  EXPECT_FALSE(dlg.Loop().Active());
  EXPECT_EQ(dlg.Timeline()->Model().LoopA(), DriveTimelineModel::kNoMark);
}

// A drive opened again starts where it was left; Home starts it over.
TEST_F(HabitsWindowTest, ADriveOpenedAgainResumesWhereItWasLeft) {
  std::int64_t left = 0;
  {
    CZELDlg first;
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_GE(first.OpenMediaPath(QString::fromStdString(g_long.string())), 1);
    ASSERT_TRUE(WaitFor([&] { return first.Playback().DrivePositionMs() > 200; }));
    Press(first, Qt::Key_Right);
    Press(first, Qt::Key_Right);
    ASSERT_TRUE(WaitFor([&] { return first.Playback().DrivePositionMs() > 10'500; }));
    left = first.Playback().DrivePositionMs();
    first.close();
  }
  ASSERT_GE(dlg.OpenMediaPath(QString::fromStdString(g_long.string())), 1);
  EXPECT_TRUE(WaitFor([&] {
    const std::int64_t now = dlg.Playback().DrivePositionMs();
    return now > 10'000 && now < left + 3000;
  })) << dlg.Playback().DrivePositionMs();
  Press(dlg, Qt::Key_Home);
  EXPECT_TRUE(WaitFor([&] { return dlg.Playback().DrivePositionMs() < 3000; }));
}

// Hovering the drive timeline shows the picture of that moment with its
// clock time and speed; a second hover there decodes nothing.
TEST_F(HabitsWindowTest, HoveringTheTimelineShowsThePictureOfThatMoment) {
  ASSERT_NO_FATAL_FAILURE(PlayThenPause(g_card, 300, false));
  DriveTimeline* timeline = dlg.Timeline();
  const QPoint at(timeline->width() * 3 / 4, timeline->height() / 2);
  QTest::mouseMove(timeline, at);
  TimelinePreview* preview = dlg.Preview();
  ASSERT_TRUE(WaitFor([&] { return preview->isVisible(); }, 5000));
  EXPECT_EQ(preview->Picture().width(), TimelinePreview::kWidth);
  const int decodes = preview->Decodes();
  EXPECT_EQ(decodes, 1);
  QTest::mouseMove(timeline, at + QPoint(0, 1));
  EXPECT_EQ(preview->Decodes(), decodes);
  QTest::mouseMove(&dlg, QPoint(5, 5));
  EXPECT_TRUE(WaitFor([&] { return !preview->isVisible(); }, 5000));
}

// The block is written again at once when the clock's second changes,
// else at most every quarter second and only when it looks different; two
// files in turn, so the library never reads one being written.
TEST(PictureData, WritesTheBlockOnlyWhenItChanges) {
  PictureData data;
  TrackFix fix;
  fix.state = FixState::kValid;
  fix.speedMps = 10;
  fix.headingDeg = 90;
  OverlayMoment m;
  m.clock = "2024-05-17 08:30:00";
  m.fix = &fix;
  const QSize video(1280, 720);
  const auto first = data.Update(m, video, false, 1000);
  ASSERT_TRUE(first);
  EXPECT_EQ(QImage(first->file).size(), data.Shown().size());
  EXPECT_GT(first->x, 0);
  EXPECT_GT(first->y, 0);
  EXPECT_FALSE(data.Update(m, video, false, 1100));  // nothing changed
  fix.speedMps = 20;
  EXPECT_FALSE(data.Update(m, video, false, 1100));  // too soon
  const auto faster = data.Update(m, video, false, 1300);
  ASSERT_TRUE(faster);
  EXPECT_NE(faster->file, first->file);
  m.clock = "2024-05-17 08:30:01";
  EXPECT_TRUE(data.Update(m, video, false, 1310));     // a new second at once
  EXPECT_FALSE(data.Update(m, video, false, 5000));    // the same again
  EXPECT_FALSE(data.Update(m, QSize(), false, 6000));  // no picture size yet
  EXPECT_TRUE(data.Update(m, video, true, 6000));      // mph: drawn anew
}

// D draws the clock, speed and heading over the large picture, paused or
// playing, where OCR reads the clock off the screen; D again takes it away.
// The choice is kept in the settings.
TEST_F(HabitsWindowTest, DataOnThePictureIsReadableOnTheScreen) {
  // The whole screen, as someone reading the picture would have it.
  dlg.setGeometry(dlg.screen()->availableGeometry());
  ASSERT_NO_FATAL_FAILURE(PlayThenPause(g_plate, 1500, false));
  ASSERT_FALSE(dlg.PictureDataOn()) << "off by default";
  const std::string ini = GetSettings().GetIniPath();
  const QString clock =
      QString::fromStdString(dlg.Timeline()->Model().ClockText(dlg.Playback().DrivePositionMs()));
  ASSERT_FALSE(clock.isEmpty());
  const QString shot = QString::fromStdString((g_workDir / "screen.png").string());
  // Where the block lies as the screen shows it (the picture is scaled to
  // its surface), four times the size for OCR. The recording has a clock of its
  // own burnt in at the bottom: only the block's place is read.
  const auto screenText = [&] {
    CVideoStatic* surface = dlg.VideoSurface(1);
    // From the root window: what the X server shows there, whichever of
    // its windows (the library's, the label's) draws it.
    const QPoint at = surface->mapToGlobal(QPoint(0, 0));
    const QImage grab =
        dlg.screen()->grabWindow(0, at.x(), at.y(), surface->width(), surface->height()).toImage();
    const QRect where = dlg.PictureDataShown().Where();
    const double scale = std::min(grab.width() / 1280.0, grab.height() / 720.0);
    const QPointF origin((grab.width() - 1280 * scale) / 2, (grab.height() - 720 * scale) / 2);
    const QRect onScreen =
        QRectF(origin + QPointF(where.topLeft()) * scale, QSizeF(where.size()) * scale)
            .toAlignedRect();
    // Light text on a dark block reads best turned into dark text on light.
    QImage block = grab.copy(onScreen).convertToFormat(QImage::Format_Grayscale8);
    block.invertPixels();
    block.scaled(onScreen.size() * 4, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(shot);
    return Ocr(shot);
  };
  Press(dlg, Qt::Key_D);
  EXPECT_TRUE(dlg.PictureDataOn());
  EXPECT_EQ(GetPrivateProfileInt("UI", "PICTURE_DATA", 0, ini), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.PictureDataChannel() == 1; }));
  const QSize block = dlg.PictureDataShown().Shown().size();
  EXPECT_GT(block.width(), 1280 / 4);
  EXPECT_LT(block.width(), 1280 * 3 / 4);  // a block over part of the picture only
  QString seen;
  // The minutes and seconds (the recording's own caption shows through the
  // block's translucent backing at its left) and the speed of the fix shown.
  const TrackFix& fix =
      g_plateRoute.at(static_cast<std::size_t>(dlg.Playback().PositionMs() / 1000));
  const QString speed = QStringLiteral("%1km/h").arg(std::lround(fix.SpeedKmh()));
  EXPECT_TRUE(WaitFor([&] {
    seen = screenText();
    return seen.contains(clock.right(5)) && seen.contains(speed);
  })) << "read "
      << seen.toStdString() << ", wanted " << clock.toStdString() << " and " << speed.toStdString();

  Press(dlg, Qt::Key_D);
  EXPECT_FALSE(dlg.PictureDataOn());
  EXPECT_EQ(dlg.PictureDataChannel(), 0);
  EXPECT_EQ(GetPrivateProfileInt("UI", "PICTURE_DATA", 1, ini), 0);
  EXPECT_TRUE(WaitFor([&] { return !(seen = screenText()).contains(speed); }))
      << seen.toStdString();
}

// The first run opens at four fifths of the screen, not the smallest
// size; a window closed maximised opens maximised.
TEST_F(HabitsWindowTest, FirstRunFitsTheScreenAndMaximisedIsKept) {
  const std::string& ini = GetSettings().GetIniPath();
  ASSERT_TRUE(WritePrivateProfileString("WINPOS", "RIGHT", "-1", ini));  // never saved
  {
    CZELDlg fresh;
    const QRect screen = fresh.screen()->geometry();
    EXPECT_EQ(fresh.width(), std::max(screen.width() * 4 / 5, kMinWindowWidth));
    EXPECT_FALSE(fresh.IsMaximizedMode());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    fresh.ToggleMaximize();
    fresh.close();
  }
  {
    CZELDlg again;
    EXPECT_TRUE(again.IsMaximizedMode());
    again.SetSmallSize();
    again.close();
  }
  CZELDlg small;
  EXPECT_FALSE(small.IsMaximizedMode());
  EXPECT_EQ(small.size(), QSize(kMinWindowWidth, kMinWindowHeight));
}

bool MakeRecordings() {
  recgen::CardRecipe card;
  card.count = 2;
  card.rear = true;
  card.containers = {recgen::Container::kMov};
  card.secondsPerFile = 3;
  card.realVideo = true;
  card.width = 320;
  card.height = 180;
  std::string error;
  if (!recgen::WriteCard(card, g_card, nullptr, &error)) {
    std::fprintf(stderr, "card: %s\n", error.c_str());
    return false;
  }
  card.secondsPerFile = 12;
  if (!recgen::WriteCard(card, g_long, nullptr, &error)) {
    std::fprintf(stderr, "long card: %s\n", error.c_str());
    return false;
  }
  recgen::RouteProfile profile;
  profile.latitude = 48.8584;
  profile.longitude = 2.2945;
  profile.start = recgen::DateTime{2024, 7, 1, 10, 20, 30};
  profile.count = 4;
  profile.speedKmh = 43;
  profile.headingDeg = 128;
  profile.altitude = 35;
  recgen::RecordingRecipe rec;
  rec.container = recgen::Container::kMov;
  rec.realVideo = true;
  rec.width = 1280;
  rec.height = 720;
  rec.fps = 25;
  rec.videoKbps = 2000;
  rec.durationMs = 4000;
  rec.plate = kPlate;
  rec.plateSize = 9;
  rec.route = g_plateRoute = recgen::MakeRoute(profile);
  if (!recgen::WriteRecording(rec, g_plate, nullptr, &error)) {
    std::fprintf(stderr, "plate: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("VANTREL_VLC_ARGS", "--aout=dummy", 0);
  g_workDir = fs::temp_directory_path() / ("vantrel-habits-" + std::to_string(::getpid()));
  fs::create_directories(g_workDir / "single");
  // The settings file lives in the current directory.
  fs::current_path(g_workDir);
  g_card = g_workDir / "card";
  g_long = g_workDir / "long";
  g_plate = g_workDir / "single" / "MOV_0001F.MOV";
  if (!MakeRecordings()) g_card.clear();

  CZELApp::PrepareProcess();
  QApplication app(argc, argv);
  CZELApp::InstallCoreSeams();
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(g_workDir, ec);
  return result;
}

// A two-camera card played as a user meets it, watched from outside the
// process over the D-Bus session bus: the real media-player library into X
// windows, the MPRIS service on a private bus (dbus-run-session), and the
// stock clients gdbus and playerctl driving and sampling the player.
//
// The card has one drive of three short recordings, front and rear in one
// folder with _F/_R suffixes; the middle minute has no rear recording. A
// second card keeps the cameras in F/ and R/ folders and has a rear without
// its front. Cards of three and four cameras, each in two namings, play in
// step, export and take a snapshot of every camera; so does a car's USB drive
// of six cameras, with the car's own signals beside the instruments.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QLabel>

#include "PlayerTestSupport.h"
#include "app/ChannelNames.h"
#include "controls/CarSignalsCtrl.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "export/ClipExport.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/ZELDlg.h"
#include "support/ScreenCheck.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

fs::path g_work;

using e2e::WaitFor;

bool MakeRecording(const fs::path& file, const std::string& start, const std::string& label) {
  return e2e::MakeRecording(file, start,
                            {QStringLiteral("--size"), QStringLiteral("640x360"),
                             QStringLiteral("--label"), QString::fromStdString(label)});
}

std::string FileUrl(const fs::path& p) {
  return QUrl::fromLocalFile(QString::fromStdString(p.string()))
      .toString(QUrl::FullyEncoded)
      .toStdString();
}

// One look at the player from outside: channel 1's recording and position,
// channel 2's recording and position, as the bus reports them.
struct Sample {
  qint64 atMs = 0;
  std::string url, companionUrl, status;
  qint64 position = -1, companionPosition = -1;
  // Every channel beside channel 1, in camera order.
  std::vector<std::string> companionUrls;
  std::vector<qint64> companionPositions;
};

QString Capture(const QString& text, const QString& pattern) {
  const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The items of an array property as gdbus prints it: <['a', 'b']>,
// <[int64 1, 2]> or <@as []>.
QStringList ArrayItems(const QString& text, const QString& name) {
  const QString items =
      Capture(text, "'" + name + QStringLiteral("': <(?:@a\\w )?\\[([^\\]]*)\\]>"));
  QStringList out;
  for (QString item : items.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
    item.remove(QStringLiteral("int64 "));
    if (item.startsWith(u'\'')) item = item.mid(1, item.size() - 2);
    out << item;
  }
  return out;
}

// Samples the player every 150 ms through gdbus while the event loop runs
// (the service answers on this thread, also inside modal dialogs).
class BusSampler {
 public:
  BusSampler() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Next(); });
    QObject::connect(&m_process, &QProcess::finished, [this] { Finished(); });
    m_clock.start();
    m_timer.start(150);
  }
  const std::vector<Sample>& Samples() const { return m_samples; }

 private:
  void Next() {
    if (m_process.state() != QProcess::NotRunning) return;
    // Both interfaces in one client run: two calls, each between two clock
    // readings, so the time between them can be taken out (on a loaded
    // machine a client takes tens of milliseconds to start).
    const QString call = QStringLiteral(
        "gdbus call --session --dest org.mpris.MediaPlayer2.vantrel --object-path "
        "/org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.GetAll %1");
    const QString clock = QStringLiteral("date +T%s%N");
    m_process.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         clock + " && " + call.arg(QStringLiteral("org.mpris.MediaPlayer2.Player")) + " && " +
             clock + " && " + call.arg(QStringLiteral("org.vantrel.Drive")) + " && " + clock});
  }
  void Finished() {
    const QString out = QString::fromUtf8(m_process.readAllStandardOutput());
    Sample s;
    s.atMs = m_clock.elapsed();
    s.status = Capture(out, QStringLiteral("'PlaybackStatus': <'([^']*)'>")).toStdString();
    s.url = Capture(out, QStringLiteral("'xesam:url': <'([^']*)'>")).toStdString();
    s.companionUrl = Capture(out, QStringLiteral("'CompanionUrl': <'([^']*)'>")).toStdString();
    const QString p = Capture(out, QStringLiteral("'Position': <int64 (-?\\d+)>"));
    const QString c = Capture(out, QStringLiteral("'CompanionPosition': <int64 (-?\\d+)>"));
    if (!p.isEmpty()) s.position = p.toLongLong() / 1000;
    if (!c.isEmpty()) s.companionPosition = c.toLongLong() / 1000;
    for (const QString& url : ArrayItems(out, QStringLiteral("CompanionUrls")))
      s.companionUrls.push_back(url.toStdString());
    for (const QString& us : ArrayItems(out, QStringLiteral("CompanionPositions")))
      s.companionPositions.push_back(us.toLongLong() / 1000);
    // Channel 2 was asked later than channel 1: bring its position back to
    // the moment channel 1 was asked, at the playing rate.
    std::vector<qint64> clocks;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("(?m)^T(\\d+)$")).globalMatch(out);
    while (it.hasNext()) clocks.push_back(it.next().captured(1).toLongLong());
    const double rate = Capture(out, QStringLiteral("'Rate': <([0-9.]+)>")).toDouble();
    if (clocks.size() == 3 && s.companionPosition >= 0 && s.status == "Playing") {
      const double betweenMs =
          static_cast<double>((clocks[1] + clocks[2]) - (clocks[0] + clocks[1])) / 2.0 / 1e6;
      const auto shift = static_cast<qint64>(betweenMs * (rate > 0 ? rate : 1.0));
      s.companionPosition -= shift;
      for (qint64& position : s.companionPositions)
        if (position > 0) position -= shift;
    }
    if (!s.status.empty()) m_samples.push_back(s);
  }

  QTimer m_timer;
  QProcess m_process;
  QElapsedTimer m_clock;
  std::vector<Sample> m_samples;
};

// Cancels every dialog other than the main window half a second after it
// shows, as a user who changed their mind.
class DialogCanceller {
 public:
  explicit DialogCanceller(QWidget* main) : m_main(main) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (!d || d == m_main || !d->isVisible()) continue;
        if (!m_seen.contains(d)) {
          m_seen.insert(d, 0);
          continue;
        }
        if (++m_seen[d] >= 5) {
          d->reject();
          ++cancelled;
        }
      }
    });
    m_timer.start(100);
  }
  int cancelled = 0;

 private:
  QWidget* m_main;
  QTimer m_timer;
  QMap<QDialog*, int> m_seen;
};

int RunClient(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) return -1;
  return p.exitCode();
}

class DriveE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus";
  }
};

// The recordings channel 1 played, in order, each once.
std::vector<std::string> PlayedInOrder(const std::vector<Sample>& samples) {
  std::vector<std::string> played;
  for (const Sample& s : samples) {
    if (s.url.empty() || s.status != "Playing") continue;
    if (played.empty() || played.back() != s.url) played.push_back(s.url);
  }
  return played;
}

TEST_F(DriveE2ETest, ADrivePlaysAsOneWithTheRearInStep) {
  const fs::path card = g_work / "suffix";
  const fs::path f1 = card / "20240601_083000_F.MOV", r1 = card / "20240601_083000_R.MOV";
  const fs::path f2 = card / "20240601_083007_F.MOV";
  const fs::path f3 = card / "20240601_083014_F.MOV", r3 = card / "20240601_083014_R.MOV";
  ASSERT_TRUE(MakeRecording(f1, "2024-06-01 08:30:00", "F1"));
  ASSERT_TRUE(MakeRecording(r1, "2024-06-01 08:30:00", "R1"));
  ASSERT_TRUE(MakeRecording(f2, "2024-06-01 08:30:07", "F2"));
  ASSERT_TRUE(MakeRecording(f3, "2024-06-01 08:30:14", "F3"));
  ASSERT_TRUE(MakeRecording(r3, "2024-06-01 08:30:14", "R3"));

  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_TRUE(dlg.Channel(1).IsAvailable()) << "the media-player library did not load";
  BusSampler sampler;
  DialogCanceller canceller(&dlg);
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }, 20000));
  ASSERT_EQ(dlg.Catalog().Groups().size(), 1u) << "one drive";
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 10000));

  // A rate change, a seek, a snapshot and Open -> Cancel while it plays.
  const QString player = QStringLiteral("--player=vantrel");
  const QString setRate = QStringLiteral(
      "gdbus call --session --dest org.mpris.MediaPlayer2.vantrel --object-path "
      "/org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Set "
      "org.mpris.MediaPlayer2.Player Rate \"<%1>\"");
  WaitFor([] { return false; }, 1500);
  EXPECT_EQ(RunClient(QStringLiteral("sh"), {QStringLiteral("-c"), setRate.arg(2.0)}), 0);
  WaitFor([] { return false; }, 1500);
  EXPECT_EQ(RunClient(QStringLiteral("sh"), {QStringLiteral("-c"), setRate.arg(1.0)}), 0);
  EXPECT_EQ(RunClient(QStringLiteral("playerctl"),
                      {player, QStringLiteral("position"), QStringLiteral("1")}),
            0);
  WaitFor([] { return false; }, 1500);
  QTimer::singleShot(0, [&] { static_cast<QAbstractButton*>(dlg.Control(kIdSnap))->click(); });
  WaitFor([&] { return canceller.cancelled >= 1; }, 5000);
  WaitFor([] { return false; }, 1000);
  QTimer::singleShot(0, [&] { static_cast<QAbstractButton*>(dlg.Control(kIdOpen))->click(); });
  WaitFor([&] { return canceller.cancelled >= 2; }, 5000);
  EXPECT_TRUE(dlg.Playback().IsPlaying()) << "Open -> Cancel leaves playback as it was";

  // The rest of the drive plays by itself; then it waits at its start.
  ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsPlaying(); }, 40000));
  WaitFor([] { return false; }, 500);
  const std::vector<Sample>& samples = sampler.Samples();
  EXPECT_EQ(PlayedInOrder(samples),
            (std::vector<std::string>{FileUrl(f1), FileUrl(f2), FileUrl(f3)}));

  // The two interfaces are asked one after the other, so a sample taken
  // just as one recording hands over to the next may pair the two; any
  // other mismatch is a wrong companion.
  int inStep = 0, compared = 0, wrongRear = 0;
  std::string drifts;
  for (const Sample& s : samples) {
    if (s.status != "Playing") continue;
    const std::string rear = s.url == FileUrl(f1)   ? FileUrl(r1)
                             : s.url == FileUrl(f3) ? FileUrl(r3)
                                                    : "";
    if (s.companionUrl != rear) {
      ++wrongRear;
      continue;
    }
    if (rear.empty() || s.position < 0 || s.companionPosition < 0) continue;
    ++compared;
    const qint64 drift = s.companionPosition - s.position;
    drifts += " " + std::to_string(drift);
    if (std::llabs(drift) <= 300) ++inStep;
  }
  EXPECT_LE(wrongRear, 2);
  ASSERT_GE(compared, 20);
  EXPECT_GE(inStep * 10, compared * 9)
      << inStep << " of " << compared << " samples within 300 ms; drifts (ms):" << drifts;
  std::printf("drive e2e: %d of %d samples within 300 ms\n", inStep, compared);
}

TEST_F(DriveE2ETest, CameraFoldersAndALoneRearPlayOnTheFirstChannel) {
  const fs::path card = g_work / "folders";
  const fs::path f1 = card / "F" / "20240601_090000F.MOV", r1 = card / "R" / "20240601_090000R.MOV";
  const fs::path r2 = card / "R" / "20240601_090007R.MOV";
  ASSERT_TRUE(MakeRecording(f1, "2024-06-01 09:00:00", "F1"));
  ASSERT_TRUE(MakeRecording(r1, "2024-06-01 09:00:00", "R1"));
  ASSERT_TRUE(MakeRecording(r2, "2024-06-01 09:00:07", "R2"));

  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  BusSampler sampler;
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 10000));
  ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsPlaying(); }, 30000));
  EXPECT_EQ(PlayedInOrder(sampler.Samples()), (std::vector<std::string>{FileUrl(f1), FileUrl(r2)}));

  // A card with a rear recording only: the large picture says it is the rear.
  const fs::path rearOnly = g_work / "rear-only" / "R" / "20240601_100000R.MOV";
  ASSERT_TRUE(MakeRecording(rearOnly, "2024-06-01 10:00:00", "R"));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(rearOnly.parent_path().string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).Path() == rearOnly.string(); }, 10000));
  EXPECT_TRUE(WaitFor(
      [&] { return dlg.ChannelLabel(1).toStdString() == ChannelName(Camera::kRear); }, 5000));
}

// A command's exit code and what it printed.
int RunTool(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(120000)) return -1;
  if (out) *out = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QSize VideoSize(const fs::path& file) {
  QString out;
  RunTool(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
           QStringLiteral("v:0"), QStringLiteral("-show_entries"),
           QStringLiteral("stream=width,height"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
           QString::fromStdString(file.string())},
          &out);
  const QStringList wh = out.trimmed().split(u',');
  return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// Per channel, how many samples put it within 300 ms of channel 1, of how
// many compared; and the samples whose channels were not the minute's.
struct StepCount {
  std::vector<int> inStep, compared;
  int wrong = 0;
  std::string drifts;
};

StepCount CountInStep(const std::vector<Sample>& samples,
                      const std::map<std::string, std::vector<std::string>>& others) {
  StepCount n;
  for (const Sample& s : samples) {
    const auto expected = others.find(s.url);
    if (s.status != "Playing" || expected == others.end()) continue;
    if (s.companionUrls != expected->second) {
      ++n.wrong;
      continue;
    }
    n.inStep.resize(s.companionUrls.size());
    n.compared.resize(s.companionUrls.size());
    for (std::size_t k = 0; k < s.companionUrls.size() && k < s.companionPositions.size(); ++k) {
      if (s.position <= 0 || s.companionPositions[k] <= 0) continue;
      const qint64 drift = s.companionPositions[k] - s.position;
      n.drifts += " " + std::to_string(k + 2) + ":" + std::to_string(drift);
      ++n.compared[k];
      if (std::llabs(drift) <= 300) ++n.inStep[k];
    }
  }
  return n;
}

TEST_F(DriveE2ETest, ThreeAndFourCameraCardsPlayInStepExportAndSnapshot) {
  using recgen::ChannelNaming;
  const struct {
    const char* tag;
    int channels;
    const char* naming;
    ChannelNaming kind;
    QSize snapshot;
  } cards[] = {{"mode3", 3, "mode", ChannelNaming::kModeLetters, {480, 180}},
               {"words3", 3, "words", ChannelNaming::kWordFolders, {480, 180}},
               {"suffix4", 4, "suffix", ChannelNaming::kLetterSuffix, {640, 360}},
               {"numbers4", 4, "numbers", ChannelNaming::kNumberFolders, {640, 360}}};
  const QString gen = QStringLiteral(VANTREL_BINARY_DIR "/tools/recgen/vantrel-gen");
  const QString cli = QStringLiteral(VANTREL_BINARY_DIR "/cli/vantrel-cli");
  for (const auto& card : cards) {
    SCOPED_TRACE(card.tag);
    const fs::path dir = g_work / card.tag;
    QString out;
    ASSERT_EQ(RunTool(gen,
                      {QStringLiteral("card"), QString::fromStdString(dir.string()),
                       QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--channels"),
                       QString::number(card.channels), QStringLiteral("--naming"),
                       QLatin1String(card.naming), QStringLiteral("--video"),
                       QStringLiteral("--seconds"), QStringLiteral("6")},
                      &out),
              0)
        << out.toStdString();
    // What each front recording has beside it, camera by camera.
    std::map<std::string, std::vector<std::string>> others;
    std::vector<std::string> fronts;
    const recgen::DateTime start{2024, 5, 17, 8, 30, 0};
    for (int m = 0; m < 2; ++m) {
      std::vector<std::string> urls;
      for (int c = 0; c < card.channels; ++c) {
        std::string folder, name;
        ASSERT_TRUE(recgen::ChannelRecordingName(card.kind, recgen::Container::kAvi, m + 1,
                                                 start.Plus(6 * m), false, c, folder, name));
        urls.push_back(FileUrl(dir / "DCIM/Movie" / folder / name));
      }
      fronts.push_back(urls.front());
      others[urls.front()] = std::vector<std::string>(urls.begin() + 1, urls.end());
    }

    CZELDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    BusSampler sampler;
    ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(dir.string())), 1);
    ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 20000));
    EXPECT_EQ(dlg.Catalog().Groups().size(), 1u);
    EXPECT_EQ(dlg.Playback().ChannelCount(), card.channels);
    ASSERT_TRUE(WaitFor([&] { return !dlg.ChannelLabel(3).isEmpty(); }, 10000));
    EXPECT_EQ(dlg.ChannelLabel(3).toStdString(), ChannelName(Camera::kInterior));

    // The window on the screen with every camera: each part painted, and
    // every picture showing its video (not the surface's black) with its name.
    QImage shot;
    EXPECT_EQ(screencheck::WaitUntilPainted(dlg, 15000, &shot), "") << card.tag;
    const auto picturePainted = [&](int channel) {
      const QWidget* surface = dlg.VideoSurface(channel);
      return screencheck::Painted(shot, QRect(surface->mapToGlobal(QPoint(0, 0)), surface->size()));
    };
    // The first pictures may come after the window's parts on a busy machine.
    WaitFor(
        [&] {
          shot = screencheck::GrabScreen();
          for (int channel = 1; channel <= card.channels; ++channel)
            if (!picturePainted(channel)) return false;
          return true;
        },
        20000);
    for (int channel = 1; channel <= card.channels; ++channel)
      EXPECT_TRUE(picturePainted(channel)) << card.tag << " picture " << channel;
    QDir().mkpath(QStringLiteral(VANTREL_BINARY_DIR "/screenshots"));
    shot.copy(dlg.frameGeometry())
        .save(QStringLiteral(VANTREL_BINARY_DIR "/screenshots/drive-%1.png").arg(card.tag));

    // Every camera in one picture, arranged as the window shows them.
    const QString still =
        QString::fromStdString((g_work / (std::string(card.tag) + ".png")).string());
    EXPECT_TRUE(WaitFor(
        [&] {
          return dlg.FileCommands().SnapshotTo(still, true) == 1 &&
                 QImage(still).size() == card.snapshot;
        },
        10000))
        << QImage(still).width() << "x" << QImage(still).height();
    // Full screen keeps the arrangement: every picture on the screen.
    if (card.channels == 4) {
      dlg.ToggleFullScreen(QPoint(-1, -1));
      ASSERT_TRUE(dlg.IsFullScreenMode());
      const QRect screen(dlg.mapFromGlobal(dlg.screen()->geometry().topLeft()),
                         dlg.screen()->geometry().size());
      for (int channel = 1; channel <= 4; ++channel) {
        EXPECT_TRUE(dlg.VideoSurface(channel)->isVisible()) << channel;
        EXPECT_TRUE(screen.contains(dlg.VideoPanel(channel)->geometry())) << channel;
        EXPECT_EQ(dlg.VideoPanel(channel)->width(), dlg.VideoPanel(1)->width()) << channel;
      }
      EXPECT_GT(dlg.VideoPanel(1)->width(), screen.width() / 3);
      dlg.ToggleFullScreen(QPoint(-1, -1));
      EXPECT_FALSE(dlg.IsFullScreenMode());
    }
    // The rear made the large picture: its panel grows past the front's.
    if (card.channels == 3) {
      dlg.activateWindow();
      if (QTest::qWaitForWindowActive(&dlg, 20000)) {
        QTest::keyClick(&dlg, Qt::Key_2);
        EXPECT_GT(dlg.VideoPanel(2)->width(), dlg.VideoPanel(1)->width());
      }
    }

    ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsPlaying(); }, 40000));
    const std::vector<Sample>& samples = sampler.Samples();
    EXPECT_EQ(PlayedInOrder(samples), fronts);
    const StepCount n = CountInStep(samples, others);
    EXPECT_LE(n.wrong, 2);
    ASSERT_EQ(n.compared.size(), static_cast<std::size_t>(card.channels - 1));
    for (std::size_t k = 0; k < n.compared.size(); ++k) {
      EXPECT_GE(n.compared[k], 15) << "channel " << k + 2;
      EXPECT_GE(n.inStep[k] * 10, n.compared[k] * 9)
          << "channel " << k + 2 << ": " << n.inStep[k] << " of " << n.compared[k]
          << " samples within 300 ms; drifts (ms):" << n.drifts;
      std::printf("%s channel %zu: %d of %d samples within 300 ms\n", card.tag, k + 2, n.inStep[k],
                  n.compared[k]);
    }
    dlg.close();

    // The drive exported as a grid and as one file per camera.
    const QString from = QStringLiteral("2024-05-17 08:30:01"),
                  to = QStringLiteral("2024-05-17 08:30:09");
    const fs::path grid = g_work / (std::string(card.tag) + "-grid.mp4");
    const fs::path each = g_work / (std::string(card.tag) + "-each.mp4");
    ASSERT_EQ(RunTool(cli,
                      {QStringLiteral("export"), QString::fromStdString(dir.string()),
                       QStringLiteral("--start"), from, QStringLiteral("--end"), to,
                       QStringLiteral("--layout"), QStringLiteral("grid"),
                       QStringLiteral("--preset"), QStringLiteral("ultrafast"),
                       QStringLiteral("--out"), QString::fromStdString(grid.string())},
                      &out),
              0)
        << out.toStdString();
    EXPECT_EQ(VideoSize(grid), QSize(640, 360));
    ASSERT_EQ(RunTool(cli,
                      {QStringLiteral("export"), QString::fromStdString(dir.string()),
                       QStringLiteral("--start"), from, QStringLiteral("--end"), to,
                       QStringLiteral("--layout"), QStringLiteral("each"), QStringLiteral("--out"),
                       QString::fromStdString(each.string())},
                      &out),
              0)
        << out.toStdString();
    for (int c = 0; c < card.channels; ++c)
      EXPECT_EQ(VideoSize(CameraFilePath(each.string(), kAllCameras[c])), QSize(320, 180)) << c;
  }
}

// A car's USB drive of six cameras: every picture in its place on the
// screen with its name, the car's own signals beside the instruments, keys
// 5 and 6, full screen and the snapshot with every camera, the logo where a
// camera's minute is missing, and the five cameras beside the front in step
// on the bus.
TEST_F(DriveE2ETest, SixCamerasOfACarPlayInStepWithTheCarsSignals) {
  const fs::path dir = g_work / "tesla6";
  QString out;
  ASSERT_EQ(RunTool(QStringLiteral(VANTREL_BINARY_DIR "/tools/recgen/vantrel-gen"),
                    {QStringLiteral("card"), QString::fromStdString(dir.string()),
                     QStringLiteral("--tesla"), QStringLiteral("--count"), QStringLiteral("2"),
                     QStringLiteral("--seconds"), QStringLiteral("8")},
                    &out),
            0)
      << out.toStdString();
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  BusSampler sampler;
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString((dir / "TeslaCam/RecentClips").string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 20000));
  ASSERT_EQ(dlg.Playback().ChannelCount(), 6);
  ASSERT_TRUE(WaitFor([&] { return !dlg.ChannelLabel(6).isEmpty(); }, 10000));
  std::set<QString> labels;
  for (int channel = 1; channel <= 6; ++channel) labels.insert(dlg.ChannelLabel(channel));
  EXPECT_EQ(labels.size(), 6u);

  // On the screen: every part of the window, every picture and the row of
  // the car's signals painted.
  QImage shot;
  EXPECT_EQ(screencheck::WaitUntilPainted(dlg, 15000, &shot), "");
  const auto painted = [&](const QWidget* w) {
    return w->isVisible() &&
           screencheck::Painted(shot, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  };
  const QWidget* signalsRow = dlg.Drive().CarSignals();
  WaitFor(
      [&] {
        shot = screencheck::GrabScreen();
        for (int channel = 1; channel <= 6; ++channel)
          if (!painted(dlg.VideoSurface(channel))) return false;
        return painted(signalsRow) && dlg.Drive().CarSignals()->Shown().has_value();
      },
      20000);
  for (int channel = 1; channel <= 6; ++channel)
    EXPECT_TRUE(painted(dlg.VideoSurface(channel))) << "picture " << channel;
  EXPECT_TRUE(painted(signalsRow));
  EXPECT_TRUE(dlg.Drive().CarSignals()->Shown().has_value());
  QDir().mkpath(QStringLiteral(VANTREL_BINARY_DIR "/screenshots"));
  shot.copy(dlg.frameGeometry())
      .save(QStringLiteral(VANTREL_BINARY_DIR "/screenshots/drive-six.png"));

  // 5 and 6 make that camera the large picture.
  dlg.activateWindow();
  if (QTest::qWaitForWindowActive(&dlg, 20000)) {
    for (int channel : {5, 6}) {
      QTest::keyClick(&dlg, Qt::Key(Qt::Key_0 + channel));
      EXPECT_GT(dlg.VideoPanel(channel)->width(), dlg.VideoPanel(1)->width()) << channel;
    }
    QTest::keyClick(&dlg, Qt::Key_1);
  }
  // Full screen keeps every picture on the screen.
  dlg.ToggleFullScreen(QPoint(-1, -1));
  ASSERT_TRUE(dlg.IsFullScreenMode());
  const QRect screen(dlg.mapFromGlobal(dlg.screen()->geometry().topLeft()),
                     dlg.screen()->geometry().size());
  for (int channel = 1; channel <= 6; ++channel) {
    EXPECT_TRUE(dlg.VideoSurface(channel)->isVisible()) << channel;
    EXPECT_TRUE(screen.contains(dlg.VideoPanel(channel)->geometry())) << channel;
  }
  EXPECT_FALSE(signalsRow->isVisible());
  dlg.ToggleFullScreen(QPoint(-1, -1));
  EXPECT_FALSE(dlg.IsFullScreenMode());
  EXPECT_TRUE(WaitFor([&] { return signalsRow->isVisible(); }, 5000));
  // Every camera in one still.
  const QString still = QString::fromStdString((g_work / "tesla6.png").string());
  EXPECT_TRUE(WaitFor(
      [&] { return dlg.FileCommands().SnapshotTo(still, true) == 1 && !QImage(still).isNull(); },
      10000));
  // The front at its size, the others at half around it: 160x120 pictures.
  EXPECT_EQ(QImage(still).size(), QSize(320, 180));

  // The second minute has no left pillar: its place shows the logo.
  int leftPillar = 0;
  for (int channel = 1; channel <= 6; ++channel)
    if (dlg.ChannelLabel(channel).toStdString() == ChannelName(Camera::kLeftPillar))
      leftPillar = channel;
  ASSERT_NE(leftPillar, 0);
  EXPECT_TRUE(WaitFor([&] { return dlg.Pictures().PanelShowsLogo(leftPillar); }, 30000));

  // In step: each camera beside the front is its minute's, within 300 ms of
  // the front in nine samples of ten.
  ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsPlaying(); }, 60000));
  const auto minuteOf = [](const std::string& url) {
    const std::string name = url.substr(url.rfind('/') + 1);
    return name.substr(0, name.rfind('-'));
  };
  std::map<std::size_t, std::pair<int, int>> steps;  // per channel: in step, compared
  int wrongMinute = 0;
  for (const Sample& s : sampler.Samples()) {
    if (s.status != "Playing" || s.position <= 0) continue;
    for (std::size_t k = 0; k < s.companionUrls.size() && k < s.companionPositions.size(); ++k) {
      if (s.companionUrls[k].empty() || s.companionPositions[k] <= 0) continue;
      if (minuteOf(s.companionUrls[k]) != minuteOf(s.url)) ++wrongMinute;
      auto& [inStep, compared] = steps[k];
      ++compared;
      if (std::llabs(s.companionPositions[k] - s.position) <= 300) ++inStep;
    }
  }
  EXPECT_LE(wrongMinute, 5);
  EXPECT_EQ(steps.size(), 5u);
  for (const auto& [k, n] : steps) {
    EXPECT_GE(n.second, 15) << "channel " << k + 2;
    EXPECT_GE(n.first * 10, n.second * 9)
        << "channel " << k + 2 << ": " << n.first << " of " << n.second << " samples within 300 ms";
    std::printf("six cameras, channel %zu: %d of %d samples within 300 ms\n", k + 2, n.first,
                n.second);
  }
  dlg.close();
}

// Recordings of a 4K-style camera, coded H.265: they play through as one
// drive and the picture is there to save.
TEST_F(DriveE2ETest, H265RecordingsPlayAndGiveASnapshot) {
  const fs::path card = g_work / "hevc";
  const fs::path f1 = card / "20240601_100000_F.MOV", f2 = card / "20240601_100007_F.MOV";
  const QStringList hevc = {QStringLiteral("--hevc"), QStringLiteral("--size"),
                            QStringLiteral("640x360")};
  ASSERT_TRUE(e2e::MakeRecording(f1, "2024-06-01 10:00:00", hevc));
  ASSERT_TRUE(e2e::MakeRecording(f2, "2024-06-01 10:00:07", hevc));

  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  BusSampler sampler;
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }, 20000));
  ASSERT_EQ(dlg.Catalog().Groups().size(), 1u) << "one drive";
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 10000));
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).GetTime() > 1500; }, 10000));
  const fs::path snap = g_work / "hevc-snapshot.png";
  ASSERT_EQ(dlg.Channel(1).TakeSnapshot(snap.string(), 0), 0);
  ASSERT_TRUE(
      WaitFor([&] { return QImage(QString::fromStdString(snap.string())).width() == 640; }, 10000))
      << "no decoded picture saved";
  ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsPlaying(); }, 30000));
  EXPECT_EQ(PlayedInOrder(sampler.Samples()), (std::vector<std::string>{FileUrl(f1), FileUrl(f2)}));
}

}  // namespace

int main(int argc, char** argv) { return e2e::RunPlayerTests(argc, argv, "drive-e2e", g_work); }

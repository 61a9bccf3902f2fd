// The player started as a user starts it: the program itself on the demo
// card, with none of the rendering variables the other suites set, its
// window grabbed from the X server by another program (`import -window
// root`), as a person would see it. Every part around the pictures must be
// painted there, not only the video; and stderr must not fill with a
// message repeated for every frame drawn.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "PlayerTestSupport.h"

namespace fs = std::filesystem;

namespace {

fs::path g_work;

// Where the window lies on the screen, from the X server's own account:
// the largest of the root's children named after the program (Qt's
// hidden helper windows carry the name too).
QRect WindowOnScreen() {
  QProcess info;
  info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  if (!info.waitForFinished(10000) || info.exitCode() != 0) return {};
  const QRegularExpression re(QStringLiteral(
      "\"VANTREL\": \\(.*\\)\\s+(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
  QRect largest;
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
    const auto m = re.match(line);
    if (!m.hasMatch()) continue;
    const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                  m.captured(2).toInt());
    if (r.width() * r.height() > largest.width() * largest.height()) largest = r;
  }
  return largest.width() > 300 && largest.height() > 200 ? largest : QRect();
}

// The whole screen as the X server holds it, grabbed by ImageMagick.
QImage GrabRoot() {
  QProcess grab;
  grab.start(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"),
                                        QStringLiteral("root"), QStringLiteral("png:-")});
  if (!grab.waitForFinished(20000) || grab.exitCode() != 0) return {};
  return QImage::fromData(grab.readAllStandardOutput(), "PNG")
      .convertToFormat(QImage::Format_RGB32);
}

// Lit pixels (above the skin's near-black) and more than two colours.
bool Painted(const QImage& screen, const QRect& region) {
  const QRect r = region.intersected(screen.rect());
  if (r.isEmpty()) return false;
  std::map<QRgb, int> colours;
  long lit = 0;
  long seen = 0;
  for (int y = r.top(); y <= r.bottom(); y += 2) {
    for (int x = r.left(); x <= r.right(); x += 2) {
      const QRgb c = screen.pixel(x, y);
      ++seen;
      if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 48) ++lit;
      if (colours.size() < 8) ++colours[c & 0xf0f0f0];
    }
  }
  return colours.size() > 2 && lit * 250 >= seen;
}

// The parts around the pictures in the layout a new window has (shares of
// the window; see the README's description of the window): the map and
// the file list on the right, the G-sensor chart and the drive list under
// the pictures, the command buttons along the bottom.
struct Region {
  const char* name;
  double left, top, right, bottom;
};
constexpr Region kRegions[] = {
    {"map", 0.80, 0.10, 0.98, 0.35},
    {"file list", 0.80, 0.45, 0.98, 0.85},
    {"G-sensor chart", 0.02, 0.50, 0.75, 0.60},
    {"drive list", 0.02, 0.65, 0.75, 0.80},
    {"buttons", 0.02, 0.90, 0.40, 0.97},
    {"pictures", 0.02, 0.12, 0.75, 0.45},
};

QRect Part(const QRect& window, const Region& r) {
  const auto x = [&](double f) { return window.x() + static_cast<int>(f * window.width()); };
  const auto y = [&](double f) { return window.y() + static_cast<int>(f * window.height()); };
  return QRect(QPoint(x(r.left), y(r.top)), QPoint(x(r.right), y(r.bottom)));
}

std::string Unpainted(const QImage& screen, const QRect& window) {
  std::string missing;
  for (const Region& r : kRegions)
    if (!Painted(screen, Part(window, r)))
      missing += std::string(missing.empty() ? "" : ", ") + r.name;
  return missing;
}

// The environment a user's shell gives: none of the variables that change
// how the window is drawn.
QProcessEnvironment UserEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_QUICK_BACKEND", "QSG_RHI_BACKEND",
                           "QT_XCB_GL_INTEGRATION", "LIBGL_ALWAYS_SOFTWARE", "QT_OPENGL",
                           "QSG_INFO", "QT_LOGGING_RULES"})
    env.remove(QString::fromLatin1(name));
  // As scripts/run.sh starts it.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  if (::geteuid() == 0)
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  return env;
}

TEST(StartAsUser, TheWholeWindowIsOnTheScreen) {
  if (!qEnvironmentVariableIsSet("DISPLAY")) GTEST_SKIP() << "needs an X display";
  const fs::path card = VANTREL_BINARY_DIR "/tests/e2e/screenshot-card";
  std::string error;
  ASSERT_TRUE(e2e::CurrentDemoCard(card, error)) << error;

  const QString errors = QString::fromStdString((g_work / "stderr.txt").string());
  QProcess player;
  player.setProcessEnvironment(UserEnvironment());
  player.setWorkingDirectory(QString::fromStdString(g_work.string()));
  player.setStandardErrorFile(errors);
  player.setStandardOutputFile(QProcess::nullDevice());
  player.start(QStringLiteral(VANTREL_BINARY_DIR "/program/vantrel"),
               {QString::fromStdString(card.string())});
  ASSERT_TRUE(player.waitForStarted(10000));

  // Up, playing, and every part painted: on a loaded machine that takes a while.
  QDeadlineTimer deadline(90000);
  QRect window;
  QImage screen;
  std::string missing = "the window";
  while (!deadline.hasExpired() && player.state() == QProcess::Running) {
    window = WindowOnScreen();
    if (window.isValid()) {
      screen = GrabRoot();
      missing = Unpainted(screen, window);
      if (missing.empty()) break;
    }
    QThread::msleep(250);
  }
  const QString shots = QStringLiteral(VANTREL_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  const bool withGl = !qEnvironmentVariableIsSet("VANTREL_EXPECT_NO_GLX");
  if (!screen.isNull())
    screen.save(shots + (withGl ? "/start-as-user.png" : "/start-as-user-no-glx.png"));
  EXPECT_EQ(missing, "") << "not painted on the screen";

  // A while longer it stays whole (a failing composition can come later).
  QDeadlineTimer still(4000);
  while (missing.empty() && !still.hasExpired() && player.state() == QProcess::Running) {
    missing = Unpainted(GrabRoot(), window);
    QThread::msleep(250);
  }
  EXPECT_EQ(missing, "") << "no longer painted on the screen";
  EXPECT_EQ(player.state(), QProcess::Running) << "the player ended by itself";
  player.terminate();
  if (!player.waitForFinished(10000)) player.kill();
  player.waitForFinished(5000);

  QFile file(errors);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  std::map<QString, int> counts;
  for (const QString& line : lines) ++counts[line];
  for (const auto& [line, count] : counts)
    EXPECT_LE(count, 6) << "repeated on stderr: " << line.toStdString();
  EXPECT_LT(lines.size(), 40) << "lines on stderr";
  // It says once how it draws.
  const QString said =
      withGl ? QStringLiteral("vantrel: drawing with OpenGL")
             : QStringLiteral("vantrel: the display offers no OpenGL (GLX): drawing in software");
  EXPECT_EQ(counts[said], 1) << "stderr:\n" << lines.join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  g_work = fs::temp_directory_path() / ("vantrel-start-" + std::to_string(::getpid()));
  fs::create_directories(g_work);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(g_work, ec);
  return result;
}

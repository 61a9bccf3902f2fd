/*
 * Runs the player's tests inside a QApplication that RunPlayerTests builds, so the other helpers
 * here need that application alive. WaitFor and PressKey drive its event loop. MakeRecording and
 * MakeDemoCard start the build's generator and demo script as child processes and block until they
 * end. CurrentDemoCard compares modification times to choose between keeping the card and calling
 * MakeDemoCard. RunPlayerTests sets environment variables before the application exists, moves the
 * process into its working folder, and removes that folder once RUN_ALL_TESTS returns.
 */
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <cstdlib>

#include "platform/Environment.h"
#include "program/ZELApp.h"

namespace fs = std::filesystem;

namespace e2e {

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // `done` is checked before the clock, so a condition that already holds returns true at once,
  // even with timeoutMs 0. Otherwise each turn handles up to 20 ms of events, then sleeps 5 ms.
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

bool PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers) {
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window, 20000)) return false;
  // The int key is cast to Qt::Key as it stands, so callers pass Qt::Key values.
  QTest::keyClick(&window, static_cast<Qt::Key>(key), modifiers);
  return true;
}

bool MakeRecording(const fs::path& file, const std::string& start, const QStringList& extra) {
  fs::create_directories(file.parent_path());
  QProcess gen;
  gen.start(
      QStringLiteral(VANTREL_BINARY_DIR "/tools/recgen/vantrel-gen"),
      QStringList{QStringLiteral("mov"), QString::fromStdString(file.string()),
                  QStringLiteral("--video"), QStringLiteral("--duration"), QStringLiteral("7000"),
                  QStringLiteral("--start"), QString::fromStdString(start)} +
          extra);
  // False when the generator cannot start, runs past 60 s or exits non-zero.
  return gen.waitForFinished(60000) && gen.exitCode() == 0;
}

bool MakeDemoCard(const fs::path& out, std::string& error) {
  std::error_code ec;
  // Owner permissions are added first because entries in read-only folders cannot be removed.
  // Errors go to ec and end the walk instead of throwing, so a missing `out` just skips to
  // remove_all.
  for (fs::recursive_directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(out, ec);
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VANTREL_BUILD_DIR"), QStringLiteral(VANTREL_BINARY_DIR));
  process.setProcessEnvironment(env);
  // Merged channels put both stdout and stderr into the readAll used for `error`.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("bash"),
                {QStringLiteral(VANTREL_SOURCE_DIR "/tools/make-demo-card.sh"),
                 QString::fromStdString(out.string())});
  if (process.waitForFinished(240000) && process.exitStatus() == QProcess::NormalExit &&
      process.exitCode() == 0)
    return true;
  error = "make-demo-card.sh failed: " + process.readAll().toStdString();
  return false;
}

bool CurrentDemoCard(const fs::path& out, std::string& error) {
  const fs::path script = VANTREL_SOURCE_DIR "/tools/make-demo-card.sh";
  const fs::path generator = VANTREL_BINARY_DIR "/tools/recgen/vantrel-gen";
  std::error_code ec;
  // A missing card sets ec here and leads to MakeDemoCard. An existing card is kept only when it
  // is strictly newer than both the script and the generator.
  const auto made = fs::last_write_time(out, ec);
  if (!ec && made > fs::last_write_time(script, ec) && made > fs::last_write_time(generator, ec))
    return true;
  return MakeDemoCard(out, error);
}

int RunPlayerTests(int argc, char** argv, const char* tag, fs::path& work,
                   const std::function<void()>& prepare) {
  ::testing::InitGoogleTest(&argc, argv);
  // Overwrite flag 0: a value already set by the caller wins.
  setenv("VANTREL_VLC_ARGS", "--aout=dummy", 0);
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The process id in the name keeps concurrent suites with the same tag apart.
  work = fs::temp_directory_path() /
         (std::string("vantrel-") + tag + "-" + std::to_string(::getpid()));
  fs::create_directories(work / "Documents");
  // The settings file lives in the current folder.
  fs::current_path(work);
  // PrepareProcess runs before the QApplication is constructed, and InstallCoreSeams after it.
  CZELApp::PrepareProcess();
  QApplication app(argc, argv);
  CZELApp::InstallCoreSeams();
  const std::string documents = (work / "Documents").string();
  // The folder string is captured by value, so the provider does not depend on this stack frame's
  // variable.
  SetDocumentsFolderProvider([documents] { return documents; });
  if (prepare) prepare();
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  // The process leaves `work` before deleting it. Errors are swallowed through ec so the test
  // result is still returned.
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(work, ec);
  return result;
}

}  // namespace e2e

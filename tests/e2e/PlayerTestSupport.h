#pragma once

#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

// What the whole-player tests share: waiting with the event loop running,
// short generated recordings with real video, and a main() that gives the
// player a private working folder (settings, documents) for the run.
namespace e2e {

// Presses a shortcut key as a user would. Shortcuts reach only the active
// window, and with no window manager on the test display the window can
// lose that when the video library opens the next recording's picture, so
// it is asked back first (up to 20 s: a loaded machine is slow to hand it
// over).
bool PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Runs the event loop until `done` or the time is up; false on time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// A 7 s MOV recording with real video starting at `start` ("YYYY-MM-DD
// hh:mm:ss"), with the generator's further options `extra`.
bool MakeRecording(const std::filesystem::path& file, const std::string& start,
                   const QStringList& extra);

// The demo card made anew at `out` by tools/make-demo-card.sh (a folder
// already there is removed first, read-only files included); false with
// the script's output in `error` when it fails.
bool MakeDemoCard(const std::filesystem::path& out, std::string& error);

// The demo card kept in the build folder between runs (making it takes
// about a minute), made anew when the script or the generator is newer.
// Suites that use it hold the ctest resource lock vantrel_screenshot_card.
bool CurrentDemoCard(const std::filesystem::path& out, std::string& error);

// The body of main(): audio off, X11 for the video surfaces, a fresh working
// folder below the temporary folder (named after `tag`) kept in `work` while
// the tests run and removed after; `prepare` runs in it before the tests.
int RunPlayerTests(int argc, char** argv, const char* tag, std::filesystem::path& work,
                   const std::function<void()>& prepare = {});

}  // namespace e2e

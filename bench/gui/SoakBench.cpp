// The player over a long session, in the real main window under X with the
// real media-player library and browser engine:
//
//  1. a generated drive (by default two hours of one-minute front and rear
//     recordings) played at 4x with a seek to another moment of the drive
//     every 10 s: the resident memory of the player and of its browser
//     engine's helper processes every minute, and the longest time the
//     window's thread went without handling events;
//  2. the playing front recording deleted by another program;
//  3. the card's folder removed while playing.
// For 2 and 3 it reports what the user is told (the texts of the message
// boxes the window shows, which are closed as they come) and whether the
// window still answers. A crash ends the program: bench_soak.sh says so.
//
//   bench_soak [--minutes M] [--drive-minutes D]
// M: minutes of playing (default 30: the two hours at 4x); D: length of the
// generated drive (default 120; made once below the build folder and kept).
// Prints one line per figure. Needs the xcb platform (xvfb-run).
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gui/BenchTiming.h"
#include "mainwindow/ZELDlg.h"
#include "mainwindow/core/PlaybackController.h"
#include "program/ZELApp.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::MsSince;

constexpr double kRate = 4.0;
constexpr int kSeekEveryMs = 10000;
constexpr int kSampleEveryMs = 60000;

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  return bench::WaitFor(done, timeoutMs, 2000);
}

// ------------------------------------------------------------------ data

// The drive of `minutes` one-minute recordings, front and rear, with real
// video, made once below the build folder.
fs::path SoakCard(int minutes) {
  const fs::path card = fs::path(VANTREL_BENCH_DATA) / ("soak-card-" + std::to_string(minutes));
  if (fs::exists(card / ".complete")) return card;
  fs::remove_all(card);
  recgen::CardRecipe recipe;
  recipe.count = minutes;
  recipe.rear = true;
  recipe.containers = {recgen::Container::kMov, recgen::Container::kAvi};
  recipe.realVideo = true;
  recipe.width = 640;
  recipe.height = 360;
  std::fprintf(stderr, "bench_soak: making a drive of %d minutes (once)\n", minutes);
  std::string error;
  if (!recgen::WriteCard(recipe, card, nullptr, &error)) {
    std::fprintf(stderr, "bench_soak: %s\n", error.c_str());
    return {};
  }
  std::ofstream(card / ".complete").put('\n');
  return card;
}

// A copy of the card made of hard links, so that deleting from it leaves
// the kept card whole.
bool LinkCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
  if (!ec) fs::remove(to / ".complete", ec);
  return !ec;
}

// ---------------------------------------------------------------- memory

long StatusKb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::string ParentOf(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 2));
  std::string state, ppid;
  rest >> state >> ppid;
  return ppid;
}

// Resident memory of this process and of all its descendants (the browser
// engine's helpers), in KiB.
void ResidentKb(long& own, long& helpers) {
  const std::string self = std::to_string(::getpid());
  own = StatusKb(self);
  helpers = 0;
  std::set<std::string> family{self};
  std::vector<std::pair<std::string, std::string>> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit))
      parents.emplace_back(name, ParentOf(name));
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (family.count(pid) || !family.count(parent)) continue;
      family.insert(pid);
      helpers += StatusKb(pid);
      grew = true;
    }
  }
}

// ------------------------------------------------------------- the window

// What the window tells the user: visible message boxes, noted and closed.
// A timer, so it also runs inside a message box's own event loop.
class MessageWatch {
 public:
  MessageWatch() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        m_texts << box->text().simplified();
        box->accept();
      }
    });
    m_timer.start(100);
  }
  QStringList Take() {
    QStringList texts = m_texts;
    m_texts.clear();
    return texts;
  }

 private:
  QTimer m_timer;
  QStringList m_texts;
};

// The longest time between two ticks of a 5 ms timer on the window's thread.
class StallWatch {
 public:
  StallWatch() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      const double gap = MsSince(m_last, now);
      if (gap > m_longest) m_longest = gap;
      if (gap > 100) ++m_over100;
      m_last = now;
    });
  }
  void Start() {
    m_last = Clock::now();
    m_timer.start(5);
  }
  double Longest() const { return m_longest; }
  int Over100() const { return m_over100; }
  void Reset() {
    m_longest = 0;
    m_over100 = 0;
  }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  double m_longest = 0;
  int m_over100 = 0;
};

void PrintMessages(const char* what, const QStringList& texts) {
  std::printf("%s_messages=%lld", what, static_cast<long long>(texts.size()));
  for (const QString& t : texts) std::printf(" \"%s\"", t.toUtf8().constData());
  std::printf("\n");
}

// Whether playback goes on: the playing position two seconds apart.
void PrintState(const char* what, CZELDlg& dlg) {
  PlaybackController& pc = dlg.Playback();
  const std::int64_t before = pc.DrivePositionMs();
  WaitFor([] { return false; }, 2000);
  std::printf("%s_state playing=%d recording=%d position_moves=%d entries=%d\n", what,
              pc.IsPlaying() ? 1 : 0, pc.CurrentRecording(), pc.DrivePositionMs() != before ? 1 : 0,
              dlg.Catalog().EntryCount());
}

// ----------------------------------------------------------------- phases

void Soak(CZELDlg& dlg, int minutes, StallWatch& stalls) {
  PlaybackController& pc = dlg.Playback();
  pc.SetRate(kRate);
  std::mt19937 random(29);
  const std::int64_t length = pc.DriveLengthMs();
  std::uniform_int_distribution<std::int64_t> moment(0, std::max<std::int64_t>(length - 60000, 0));
  // Growth is measured from the tenth minute (the first in a short run), when
  // caches, the page and the decoders have settled.
  const int base = minutes > 10 ? 10 : 1;
  long firstOwn = 0, firstHelpers = 0, baseOwn = 0, baseHelpers = 0, maxOwn = 0, maxHelpers = 0;
  ResidentKb(firstOwn, firstHelpers);
  std::printf("soak drive_ms=%lld rate=%.0f seek_every_ms=%d minutes=%d\n",
              static_cast<long long>(length), kRate, kSeekEveryMs, minutes);
  std::printf("rss minute=0 own_mib=%.1f helpers_mib=%.1f\n",
              static_cast<double>(firstOwn) / 1024.0, static_cast<double>(firstHelpers) / 1024.0);
  const Clock::time_point t0 = Clock::now();
  int seeks = 0, rateResets = 0;
  double longestSeek = 0;  // the seek call itself, on the window's thread
  stalls.Reset();
  for (int minute = 1; minute <= minutes; ++minute) {
    for (int s = 0; s < kSampleEveryMs / kSeekEveryMs; ++s) {
      const double due = (minute - 1) * kSampleEveryMs + (s + 1) * kSeekEveryMs;
      WaitFor([&] { return MsSince(t0, Clock::now()) >= due; }, kSeekEveryMs * 2);
      const Clock::time_point before = Clock::now();
      pc.SeekDrive(moment(random));
      longestSeek = std::max(longestSeek, MsSince(before, Clock::now()));
      ++seeks;
      if (pc.RateValue() != kRate) {
        ++rateResets;
        pc.SetRate(kRate);
      }
    }
    long own = 0, helpers = 0;
    ResidentKb(own, helpers);
    if (minute == base) baseOwn = own, baseHelpers = helpers;
    maxOwn = std::max(maxOwn, minute >= base ? own : 0);
    maxHelpers = std::max(maxHelpers, minute >= base ? helpers : 0);
    std::printf(
        "rss minute=%d own_mib=%.1f helpers_mib=%.1f playing=%d recording=%d "
        "longest_stall_ms=%.0f\n",
        minute, static_cast<double>(own) / 1024.0, static_cast<double>(helpers) / 1024.0,
        pc.IsPlaying() ? 1 : 0, pc.CurrentRecording(), stalls.Longest());
    std::fflush(stdout);
  }
  // The largest value after the base minute against the base minute's.
  const auto growth = [](long from, long to) {
    return from ? 100.0 * static_cast<double>(to - from) / static_cast<double>(from) : 0.0;
  };
  std::printf("rss_growth_after_minute_%d own=%.1f%% helpers=%.1f%% total=%.1f%%\n", base,
              growth(baseOwn, maxOwn), growth(baseHelpers, maxHelpers),
              growth(baseOwn + baseHelpers, maxOwn + maxHelpers));
  std::printf(
      "window_stall longest_ms=%.0f over_100ms=%d seeks=%d longest_seek_call_ms=%.0f "
      "rate_resets=%d\n",
      stalls.Longest(), stalls.Over100(), seeks, longestSeek, rateResets);
}

// Deletes the front recording playing now, as another program would, and
// watches the next 40 s (more than one recording at 4x); then goes back to
// the deleted recording and watches 10 s more.
void DeletePlayingFile(CZELDlg& dlg, MessageWatch& messages) {
  messages.Take();
  const std::string playing = dlg.Channel(1).Path();
  const std::int64_t at = dlg.Playback().DrivePositionMs();
  std::error_code ec;
  fs::remove(playing, ec);
  std::printf("deleted_playing_file %s removed=%d\n", fs::path(playing).filename().c_str(),
              ec ? 0 : 1);
  WaitFor([] { return false; }, 40000);
  PrintMessages("deleted_playing_file", messages.Take());
  PrintState("deleted_playing_file", dlg);
  dlg.Playback().SeekDrive(at);
  WaitFor([] { return false; }, 10000);
  PrintMessages("back_to_deleted_file", messages.Take());
  PrintState("back_to_deleted_file", dlg);
  // On with the next recording, which is still there.
  dlg.Playback().SeekDrive(at + 60000);
  if (!dlg.Playback().IsPlaying()) dlg.Playback().PlayPause();
  WaitFor([&] { return dlg.Playback().IsPlaying(); }, 10000);
}

// Removes the whole card while it plays at 4x and watches the next 40 s
// (the end of the playing recording and the start of the next).
void RemoveCard(CZELDlg& dlg, const fs::path& card, MessageWatch& messages) {
  messages.Take();
  if (!dlg.Playback().IsPlaying()) dlg.Playback().PlayPause();
  dlg.Playback().SetRate(kRate);
  std::error_code ec;
  fs::remove_all(card, ec);
  std::printf("removed_card removed=%d\n", ec ? 0 : 1);
  WaitFor([] { return false; }, 40000);
  PrintMessages("removed_card", messages.Take());
  PrintState("removed_card", dlg);
}

int Run(CZELDlg& dlg, const fs::path& kept, const fs::path& work, int minutes) {
  const fs::path card = work / "card";
  if (!LinkCopy(kept, card)) {
    std::fprintf(stderr, "bench_soak: the card could not be linked into %s\n", card.c_str());
    return 1;
  }
  MessageWatch messages;
  StallWatch stalls;
  if (dlg.OpenMediaPath(QString::fromStdString(card.string())) != 1 ||
      !WaitFor([&] { return dlg.Playback().IsPlaying() && dlg.Playback().PositionMs() > 0; },
               60000)) {
    std::fprintf(stderr, "bench_soak: the card did not start\n");
    return 1;
  }
  stalls.Start();
  Soak(dlg, minutes, stalls);
  stalls.Reset();
  DeletePlayingFile(dlg, messages);
  RemoveCard(dlg, card, messages);
  std::printf("after_removal window_stall longest_ms=%.0f\n", stalls.Longest());
  return 0;
}

int ArgValue(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == name) return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int minutes = ArgValue(argc, argv, "--minutes", 30);
  const int driveMinutes = ArgValue(argc, argv, "--drive-minutes", 120);
  setenv("VANTREL_VLC_ARGS", "--aout=dummy", 0);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  const fs::path work =
      fs::temp_directory_path() / ("vantrel-bench-soak-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::current_path(work);  // the settings file lives in the current directory

  CZELApp::PrepareProcess();
  QApplication app(argc, argv);
  CZELApp::InstallCoreSeams();
  int status = 1;
  const fs::path kept = SoakCard(driveMinutes);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "bench_soak needs an X display (run it under xvfb-run)\n");
  } else if (!kept.empty()) {
    CZELDlg dlg;
    dlg.show();
    if (QTest::qWaitForWindowExposed(&dlg)) status = Run(dlg, kept, work, minutes);
  }
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(work, ec);
  return status;
}

// The window's incident report flow on a real catalogue and drive timeline
// model: which moment it takes, the folder, the progress bar, the final
// message and Cancel. Playback and the progress bar are small fakes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/DriveLayout.h"
#include "catalog/MediaCatalog.h"
#include "controls/DriveTimelineModel.h"
#include "mainwindow/ReportFlow.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/PlaybackPort.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

struct FakePlayback : IPlaybackPort {
  int holds = 0, resumes = 0;
  void PrepareOpen() override {}
  bool HoldForDialog() override { return ++holds, true; }
  void ResumeAfterHold(bool) override { ++resumes; }
  bool FollowCatalogue(const RenamedFiles&) override { return false; }
  bool ShowsRearPicture() override { return false; }
  std::vector<int> PictureChannels() override { return {1}; }
  int LargeChannel() const override { return 0; }
  bool TakePicture(int, const std::string&) override { return false; }
};

struct FakeProgress : IProgressPort {
  std::function<void(int)> onShow;
  bool visible = false;
  int shown = 0;
  void ShowProgress(int percent, bool v) override {
    visible = v;
    shown += v ? 1 : 0;
    if (v && onShow) onShow(percent);
  }
  QRect ProgressGeometry() const override { return {10, 10, 200, 20}; }
};

QString Text(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

TEST(ReportFlow, TakesTheMomentOrTheNextEventAndCancelsCleanly) {
  const fs::path root =
      fs::temp_directory_path() / ("vantrel-reportflow-" + std::to_string(getpid()));
  fs::remove_all(root);
  recgen::CardRecipe recipe;
  recipe.count = 2;
  recipe.secondsPerFile = 20;
  recipe.containers = {recgen::Container::kMov};
  std::string error;
  ASSERT_TRUE(recgen::WriteCard(recipe, root / "card", nullptr, &error)) << error;
  MediaCatalog catalog;
  ASSERT_NE(catalog.Load((root / "card").string() + "/", ""), 0);
  DriveTimelineModel timeline;
  timeline.SetLayout(MakeDriveLayout(catalog, 0, false));

  struct Case {
    const char* name;
    std::int64_t playingMs;
    std::vector<std::int64_t> events;
    bool nextEvent, cancel;
    int message;   // the final (or only) message
    bool started;  // a report ran
    bool written;  // report.pdf is in the folder
  } cases[] = {
      {"the playing moment", 5000, {}, false, false, kStrReportDone, true, true},
      {"the next event", 5000, {2000, 25000}, true, false, kStrReportDone, true, true},
      {"no event ahead", 30000, {2000, 25000}, true, false, kStrReportNoMoment, false, false},
      {"cancelled", 5000, {}, false, true, kStrReportCancelled, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget owner;
    FakePlayback playback;
    FakeProgress progress;
    timeline.SetEvents(c.events);
    ReportFlow flow(owner, catalog, timeline, playback, progress, [&c] { return c.playingMs; });
    const fs::path folder = root / ("report" + std::to_string(++n));
    flow.SetFolderChooser([&](const QString&) { return QString::fromStdString(folder.string()); });
    QString told;
    flow.SetTeller([&](const QString& text) { told = text; });
    // The bar first shows before the worker starts: a cancel there is
    // seen by the report's first step.
    if (c.cancel) progress.onShow = [&](int) { flow.Cancel(); };
    QSignalSpy finished(&flow, &ReportFlow::finished);
    EXPECT_EQ(flow.Open(c.nextEvent), c.started);
    if (c.started) {
      ASSERT_TRUE(finished.wait(120000));
    }
    const QString expected = Text(c.message).section('%', 0, 0);
    EXPECT_TRUE(told.startsWith(expected)) << told.toStdString();
    // The tiles were asked for on the worker and could not be had.
    EXPECT_EQ(told.contains(Text(kStrMapTilesUnavailable)), c.written) << told.toStdString();
    EXPECT_EQ(fs::exists(folder / "report.pdf"), c.written);
    EXPECT_EQ(fs::exists(folder), c.written);  // a cancelled report leaves no folder
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(playback.holds, c.started ? 1 : 0);
    EXPECT_EQ(playback.resumes, playback.holds);
  }
  fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const fs::path dir =
      fs::temp_directory_path() / ("vantrel-reportflow-cwd-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);  // the settings file lives in the current directory
  // Map tiles from a port that refuses: fetched on the worker, never from the
  // network, and the report goes on without them.
  std::ofstream("Zel.ini") << "[REPORT]\nTILE_URL=http://127.0.0.1:9/{z}/{x}/{y}.png\n";
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(dir, ec);
  return result;
}

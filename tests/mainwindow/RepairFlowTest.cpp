// The window's repair flow through its port, without the window: the repair
// on the worker, the repaired copy handed to the catalogue, and the final
// message, which says how much was kept when that is less than the
// recording held before the cut.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "mainwindow/RepairFlow.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

// The first 3/5 of `whole`, as a power loss leaves it; `damage`: 4 KiB from
// its middle on overwritten.
void CutOff(const fs::path& whole, const fs::path& out, bool damage) {
  std::ifstream in(whole, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(bytes.size() * 3 / 5);
  if (damage) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), 4096, 'Z');
  std::ofstream(out, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(RepairFlow, SaysWhereTheCopyWentAndHowMuchItKept) {
  const fs::path dir =
      fs::temp_directory_path() / ("vantrel-repairflow-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  recgen::RecordingRecipe recipe;
  recipe.container = recgen::Container::kMov;
  recipe.realVideo = true;
  recipe.width = 160;
  recipe.height = 120;
  recipe.durationMs = 10000;
  std::string error;
  ASSERT_EQ(recgen::WriteRecording(recipe, dir / "MOV_0001F.MOV", nullptr, &error), 1) << error;
  const struct {
    const char* name;
    bool damage;
    int message;
  } cases[] = {{"MOV_0002F.MOV", false, kStrRepairDone},
               {"MOV_0003F.MOV", true, kStrRepairPartial}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CutOff(dir / "MOV_0001F.MOV", dir / c.name, c.damage);
    RepairPort port;
    port.pathOfRow = [&](int) { return (dir / c.name).string(); };
    port.isCutOff = [](int) { return true; };
    std::string joined;
    port.join = [&](const std::string&, const std::string& repaired) { joined = repaired; };
    RepairFlow flow(port, nullptr);
    QString told;
    flow.SetTeller([&](const QString& text) { told = text; });
    QSignalSpy finished(&flow, &RepairFlow::finished);
    ASSERT_TRUE(flow.RepairRow(0));
    ASSERT_TRUE(finished.wait(60000));
    const RepairResult& result = flow.LastResult();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(joined, result.output);
    const QString head = QString::fromStdString(LoadLocalizedString(c.message)).section('%', 0, 0);
    EXPECT_TRUE(told.startsWith(head)) << told.toStdString();
    // How much was kept: "... 45 % ... (91 pictures) ...".
    EXPECT_EQ(told.contains(QStringLiteral(" %")), c.damage) << told.toStdString();
    EXPECT_EQ(result.keptAll, !c.damage);
  }
  fs::remove_all(dir);
}

}  // namespace

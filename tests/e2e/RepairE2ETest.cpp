// A drive whose last recording the camera could not finish: listed in its
// drive with its own icon and tooltip, repaired with R, then the repaired
// copy joins the drive, plays and shows its fixes.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "PlayerTestSupport.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "dialogs/ZelFileListCtrl.h"
#include "mainwindow/RepairFlow.h"
#include "mainwindow/ZELDlg.h"

namespace fs = std::filesystem;

namespace {

fs::path g_work;

using e2e::WaitFor;

bool MakeRecording(const fs::path& file, const std::string& start) {
  return e2e::MakeRecording(file, start,
                            {QStringLiteral("--size"), QStringLiteral("320x180"),
                             QStringLiteral("--placement"), QStringLiteral("before-mdat")});
}

// The recording as a power loss leaves it: its first 60 %, no movie box.
bool CutOff(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  bytes.resize(bytes.size() * 3 / 5);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

TEST(RepairE2E, CutOffRecordingListedRepairedAndPlayedInItsDrive) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
  const fs::path card = g_work / "card";
  const fs::path cut = card / "20240601_083007_F.MOV";
  ASSERT_TRUE(MakeRecording(card / "20240601_083000_F.MOV", "2024-06-01 08:30:00"));
  ASSERT_TRUE(MakeRecording(cut, "2024-06-01 08:30:07"));
  ASSERT_TRUE(CutOff(cut));

  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 20000));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 10000));

  // In the first recording's drive, by the time in its name, marked.
  MediaCatalog& catalog = dlg.Catalog();
  const int row = catalog.FindEntry(cut.string());
  ASSERT_GE(row, 0);
  EXPECT_TRUE(catalog.Entries()[row].cutOff);
  EXPECT_EQ(catalog.DriveOf(row),
            catalog.DriveOf(catalog.FindEntry((card / "20240601_083000_F.MOV").string())));
  CZelFileListCtrl* list = dlg.FileList();
  EXPECT_TRUE(list->IsRowCutOff(row));
  EXPECT_EQ(list->topLevelItem(row)->toolTip(0).toStdString(), LoadLocalizedString(kStrCutOffTip));

  // R on its row: repaired on the worker, then in the drive and playing.
  QString told;
  dlg.Repair().SetTeller([&](const QString& text) { told = text; });
  list->setCurrentItem(list->topLevelItem(row));
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 20000));
  QTest::keyClick(&dlg, Qt::Key_R);
  ASSERT_TRUE(WaitFor([&] { return !dlg.Repair().Running() && !told.isEmpty(); }, 60000))
      << "no repair";
  const RepairResult& result = dlg.Repair().LastResult();
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(told.contains(QString::fromStdString(result.output))) << told.toStdString();
  const int repaired = catalog.FindEntry(result.output);
  ASSERT_GE(repaired, 0);
  EXPECT_FALSE(catalog.Entries()[repaired].cutOff);
  EXPECT_EQ(catalog.DriveOf(repaired), catalog.DriveOf(catalog.FindEntry(cut.string())));
  EXPECT_EQ(catalog.CurrentIndex(), repaired);
  EXPECT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying(); }, 10000));
  EXPECT_FALSE(catalog.ReadTrackOf(repaired).fixes.empty());
}

}  // namespace

int main(int argc, char** argv) { return e2e::RunPlayerTests(argc, argv, "repair-e2e", g_work); }

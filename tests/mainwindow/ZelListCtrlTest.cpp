// The group list and the file list as the catalogue and the main window
// use them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/AppSettings.h"
#include "app/Languages.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/CatalogRows.h"
#include "dialogs/ZelFileListCtrl.h"
#include "dialogs/ZelGroupListCtrl.h"

namespace {

// Builds a group row whose start time moves 600 s per number so rows differ, and whose size is
// exactly 3 × 1048576 bytes, which the size column shows as " 3.0 MB". The flags come back as the
// row's icon: flags 3 give icon 3.
GroupRow Group(int number, std::uint32_t flags) {
  GroupRow g;
  g.number = number;
  g.resolution = "FHD";
  g.startTime = 1700000000 + number * 600;
  g.durationMs = 180000;
  g.fileSize = 3 * 1048576;
  g.flags = flags;
  return g;
}

// Builds a file row named from its index, so index 0 gives "MOV_0000F.MOV". The size is one byte
// short of 1048576, and the size column shows it as " 0.9 MB", so the one decimal is cut, not
// rounded to "1.0".
FileRow File(int group, int index, std::uint32_t flags) {
  FileRow f;
  f.group = group;
  f.indexInGroup = index;
  f.folder = "/card/DCIM/Movie/F/";
  f.name = "MOV_000" + std::to_string(index) + "F.MOV";
  f.startTime = 1700000000;
  f.durationMs = 60000;
  f.fileSize = 1048575;
  f.flags = flags;
  return f;
}

// Sums every column's width so a test can compare it with the viewport width: equal means the
// columns end exactly at the right edge.
int ColumnsWidth(const ZelListCtrlBase& list) {
  int sum = 0;
  for (int c = 0; c < list.columnCount(); ++c) sum += list.columnWidth(c);
  return sum;
}

// Measures in the list's own font made bold. The playing row is painted bold, so bold is the
// widest a cell's text can be.
QFontMetrics BoldMetrics(const QWidget& list) {
  QFont bold = list.font();
  bold.setBold(true);
  return QFontMetrics(bold);
}

// The cell's text fits its column as the list paints it (the playing row
// is bold, so every row is measured so); column 0 starts with the icon.
bool CellFits(const ZelListCtrlBase& list, int row, int column) {
  // visualRect is in viewport coordinates, the same frame as the viewport width it is checked
  // against below.
  const QRect cell = list.visualRect(list.model()->index(row, column));
  // Only column 0 carries the row icon, so only there the icon's width is taken from the room for
  // the text.
  const int room = cell.width() - (column == 0 ? list.iconSize().width() : 0);
  // The strict "<" counts text exactly as wide as the room as cut. The cell must also lie wholly
  // inside the viewport, not be scrolled past its right edge.
  return BoldMetrics(list).horizontalAdvance(list.CellText(row, column)) < room &&
         cell.left() >= 0 && cell.right() < list.viewport()->width();
}

// Clicks the centre of the row's rectangle on the viewport, because visualItemRect is given in
// viewport coordinates.
void DoubleClickRow(ZelListCtrlBase& list, int row) {
  const QRect r = list.visualItemRect(list.topLevelItem(row));
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

class ListTest : public ::testing::Test {
 protected:
  // Both lists share one 600×400 parent, each 500×200, one above the other. SetupList runs before
  // any row is inserted. The test waits until the window is exposed so that widths and viewports
  // are real before the tests measure them.
  void SetUp() override {
    owner.resize(600, 400);
    groups = new CZelGroupListCtrl(&owner);
    files = new CZelFileListCtrl(&owner);
    groups->setGeometry(0, 0, 500, 200);
    files->setGeometry(0, 200, 500, 200);
    groups->SetupList();
    files->SetupList();
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }

  QWidget owner;
  CZelGroupListCtrl* groups = nullptr;
  CZelFileListCtrl* files = nullptr;
};

// Rows are inserted through IGroupListView and IFileListView, the interfaces the catalogue uses;
// each insert returns 1 when the row was added.
TEST_F(ListTest, RowsCarryTheCatalogueTextsIconsAndCheckBoxes) {
  IGroupListView& gv = *groups;
  IFileListView& fv = *files;
  ASSERT_EQ(gv.InsertGroupRow(Group(0, 0)), 1);
  ASSERT_EQ(gv.InsertGroupRow(Group(1, 3)), 1);
  ASSERT_EQ(fv.InsertFileRow(File(0, 0, 1)), 1);
  ASSERT_EQ(fv.InsertFileRow(File(0, 1, 2)), 1);
  EXPECT_EQ(groups->RowCount(), 2);

  // GroupRowCells gives the texts of the five group columns for a row, so the list must show
  // exactly those, column by column.
  const auto cells = GroupRowCells(Group(1, 3));
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(groups->CellText(1, c).toStdString(), cells[static_cast<std::size_t>(c)]);
  EXPECT_EQ(files->CellText(1, 4), QString(" 0.9 MB"));
  EXPECT_EQ(groups->RowIcon(0), 0);
  EXPECT_EQ(groups->RowIcon(1), 3);
  EXPECT_EQ(files->RowIcon(0), 1);
  EXPECT_EQ(files->RowIcon(1), 2);
  // Only checks that a picture exists for flag value 1.
  EXPECT_FALSE(ZelListCtrlBase::LockIcon(1).isNull());

  EXPECT_FALSE(gv.IsRowChecked(0));
  groups->SetRowChecked(1, true);
  EXPECT_TRUE(gv.IsRowChecked(1));
  // A row that does not exist reads as unchecked instead of failing.
  EXPECT_FALSE(gv.IsRowChecked(5));

  gv.DeleteAllRows();
  EXPECT_EQ(groups->RowCount(), 0);
}

TEST_F(ListTest, ColumnsFitTheirCellsAndFillTheWidth) {
  for (int g = 0; g < 2; ++g) groups->InsertGroupRow(Group(g, 0));
  for (int i = 0; i < 3; ++i) files->InsertFileRow(File(0, i, 1));
  // Marking row 0 as playing makes it bold, the widest case CellFits measures.
  files->SetRowMarked(0, true);
  for (const int width : {640, 1000}) {
    SCOPED_TRACE(width);
    groups->setGeometry(0, 0, width, 200);
    files->setGeometry(0, 200, width, 200);
    // Lets the resize events reach both lists so they refit their columns before anything is
    // measured.
    QCoreApplication::processEvents();
    // Both reach the right edge without a blank header beside them ...
    EXPECT_EQ(ColumnsWidth(*groups), groups->viewport()->width());
    EXPECT_EQ(ColumnsWidth(*files), files->viewport()->width());
    // ... and no cell is cut.
    for (int row = 0; row < 3; ++row)
      for (int column : {0, 1, 2}) EXPECT_TRUE(CellFits(*files, row, column)) << row << column;
    for (int column = 0; column < 5; ++column) EXPECT_TRUE(CellFits(*groups, 0, column)) << column;
  }
  // At 250 px the file name cannot fit, so column 0 must be the one that gives way.
  files->setGeometry(0, 200, 250, 200);
  QCoreApplication::processEvents();
  EXPECT_FALSE(CellFits(*files, 0, 0));
  // Too narrow for the name: it gives way down to its number, and its
  // camera and the start time stay in view.
  const QString shown = BoldMetrics(*files).elidedText(files->CellText(0, 0), Qt::ElideRight,
                                                       files->columnWidth(0) - 36);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("MOV_0000"))) << shown.toStdString();
  const QRect start = files->visualRect(files->model()->index(0, 2));
  EXPECT_LE(start.right(), files->viewport()->width());
  // Spare width goes to the folder, not to the name.
  files->setGeometry(0, 200, 600, 200);
  // Taken at 600 px and compared at 900 px: a wider list must leave the name column's width as it
  // was.
  const int name = files->columnWidth(0);
  files->setGeometry(0, 200, 900, 200);
  EXPECT_EQ(files->columnWidth(0), name);
  EXPECT_EQ(ColumnsWidth(*files), files->viewport()->width());
}

TEST_F(ListTest, HeadersCutShortCarryTheirTitleAsTooltip) {
  // "Время начала" is far wider than a start time; in a narrow list its
  // column keeps the width of its cells, the columns scrolled to beyond it
  // show whole titles.
  ASSERT_TRUE(GetSettings().SetLanguage(FindLanguage("RUS")));
  // Titles are read when the columns are titled, so a language change needs RetitleColumns before
  // the headers show the new texts.
  files->RetitleColumns();
  files->InsertFileRow(File(0, 0, 0));
  // Sets the events count of row 0 to 2, so the events column has a cell to fit.
  files->SetEventCount(0, 2);
  const int events = files->EventsColumn();
  const std::string start = LoadLocalizedString(kStrColumnStartTime);
  files->setGeometry(0, 200, 200, 200);
  // FitColumns is called directly after each geometry change, so the header texts are settled
  // before they are read.
  files->FitColumns();
  EXPECT_EQ(files->CellText(0, events), QString("2"));
  EXPECT_EQ(files->headerItem()->toolTip(2).toStdString(), start);
  // A title cut short ends in U+2026, the ellipsis, while its full text moves to the tooltip.
  EXPECT_TRUE(files->headerItem()->text(2).endsWith(QChar(0x2026)))
      << files->headerItem()->text(2).toStdString();
  EXPECT_EQ(files->headerItem()->text(events).toStdString(), LoadLocalizedString(kStrColumnEvents));
  // At 1600 px every title fits, so no column keeps a tooltip and the start time title is shown
  // whole.
  files->setGeometry(0, 200, 1600, 200);
  files->FitColumns();
  for (int c = 0; c < files->columnCount(); ++c)
    EXPECT_TRUE(files->headerItem()->toolTip(c).isEmpty()) << c;
  EXPECT_EQ(files->headerItem()->text(2).toStdString(), start);
  files->SetEventCount(0, -1);  // no telemetry: no count
  EXPECT_EQ(files->CellText(0, events), QString());
  // The settings are shared by every test in the run, so English is set back for the tests that
  // follow.
  GetSettings().SetLanguage(FindLanguage("ENG"));
}

TEST_F(ListTest, FiltersHideRowsAndKeepRowNumbers) {
  // Drive 0 with two events, drive 1 locked without any, drive 2 not counted yet.
  for (int g = 0; g < 3; ++g) groups->InsertGroupRow(Group(g, g == 1 ? 3 : 0));
  for (int g = 0; g < 3; ++g) files->InsertFileRow(File(g, 0, g == 1 ? 2 : 0));
  // The casts give the braced list one element type, so both lists can be looped over.
  for (ZelListCtrlBase* list :
       {static_cast<ZelListCtrlBase*>(groups), static_cast<ZelListCtrlBase*>(files)}) {
    list->SetDriveEventCount(0, 2);
    // A count of 0 is a drive counted without events; drive 2 is left uncounted, and the events
    // filter hides both.
    list->SetDriveEventCount(1, 0);
  }
  const auto hidden = [](const ZelListCtrlBase& list) {
    std::vector<bool> rows;
    for (int r = 0; r < list.RowCount(); ++r) rows.push_back(list.IsRowHidden(r));
    return rows;
  };
  const struct {
    RowFilter filter;
    std::vector<bool> hidden;
  } cases[] = {{RowFilter::kDrivesWithEvents, {false, true, true}},
               {RowFilter::kLocked, {true, false, true}},
               {RowFilter::kAll, {false, false, false}}};
  // Each filter is applied to both lists, and the hidden pattern must be the same for groups and
  // files.
  for (const auto& c : cases) {
    groups->SetRowFilter(c.filter);
    files->SetRowFilter(c.filter);
    EXPECT_EQ(hidden(*groups), c.hidden) << static_cast<int>(c.filter);
    EXPECT_EQ(hidden(*files), c.hidden) << static_cast<int>(c.filter);
  }
  // A drive counted later shows up under the events filter.
  files->SetRowFilter(RowFilter::kDrivesWithEvents);
  // Counting a drive while the events filter is on must show its row at once, without setting the
  // filter again.
  files->SetDriveEventCount(2, 1);
  EXPECT_FALSE(files->IsRowHidden(2));

  // The row under the pointer is still its entry.
  QSignalSpy fileRows(files, &ZelListCtrlBase::rowActivated);
  // Row 1 is hidden here, so row 2 is drawn second. The signal must still carry 2, the row's own
  // number, not its position on screen.
  DoubleClickRow(*files, 2);
  ASSERT_EQ(fileRows.count(), 1);
  EXPECT_EQ(fileRows.at(0).at(0).toInt(), 2);

  // The menu offers the three filters in the current language.
  QSignalSpy chosen(groups, &ZelListCtrlBase::rowFilterChosen);
  // The menu is made without a parent, so the unique_ptr owns it and deletes it when the test
  // ends.
  std::unique_ptr<QMenu> menu(groups->CreateFilterMenu(nullptr));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[2]->text().toStdString(), LoadLocalizedString(kStrFilterLocked));
  // Triggering the third action, the locked filter, must both set the filter and emit
  // rowFilterChosen once.
  actions[2]->trigger();
  EXPECT_EQ(groups->Filter(), RowFilter::kLocked);
  EXPECT_EQ(chosen.count(), 1);
}

TEST_F(ListTest, ThePlayingRowIsMarkedWithoutTouchingTheSelection) {
  for (int i = 0; i < 3; ++i) files->InsertFileRow(File(0, i, 0));
  // Row 2 is made current so the test can show that marking row 1 leaves the selection where it
  // was.
  files->setCurrentItem(files->topLevelItem(2));
  IFileListView& fv = *files;
  fv.SetRowMarked(1, true);
  EXPECT_TRUE(files->IsRowMarked(1));
  EXPECT_FALSE(files->IsRowMarked(2));
  EXPECT_EQ(files->currentItem(), files->topLevelItem(2));
  fv.SetRowMarked(1, false);
  EXPECT_FALSE(files->IsRowMarked(1));
  // Marking a row that does not exist does nothing and does not fail.
  fv.SetRowMarked(9, true);  // no such row: nothing happens
}

TEST_F(ListTest, DoubleClicksReportTheRowOrNone) {
  QSignalSpy groupRows(groups, &ZelListCtrlBase::rowActivated);
  QSignalSpy fileRows(files, &ZelListCtrlBase::rowActivated);
  groups->InsertGroupRow(Group(0, 0));
  groups->InsertGroupRow(Group(1, 0));
  files->InsertFileRow(File(0, 0, 0));
  files->InsertFileRow(File(0, 1, 0));
  DoubleClickRow(*groups, 1);
  DoubleClickRow(*files, 0);
  // Below the last row.
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 150));
  ASSERT_EQ(groupRows.count(), 1);
  EXPECT_EQ(groupRows.at(0).at(0).toInt(), 1);
  ASSERT_EQ(fileRows.count(), 2);
  EXPECT_EQ(fileRows.at(0).at(0).toInt(), 0);
  EXPECT_EQ(fileRows.at(1).at(0).toInt(), -1);
}

TEST_F(ListTest, LanguageChangeRetitlesColumnsAndKeepsCells) {
  groups->InsertGroupRow(Group(0, 0));
  // Cell texts are kept and compared after the retitle: a language change must not rewrite them.
  const QString cell = groups->CellText(0, 2);
  EXPECT_EQ(groups->headerItem()->text(3).toStdString(), LoadLocalizedString(kStrColumnLength));
  ASSERT_TRUE(GetSettings().SetLanguage(FindLanguage("FRA")));
  groups->RetitleColumns();
  files->RetitleColumns();
  EXPECT_EQ(groups->headerItem()->text(3).toStdString(), LoadLocalizedString(kStrColumnLength));
  EXPECT_NE(groups->headerItem()->text(3), QString("Length"));
  EXPECT_EQ(files->headerItem()->text(7).toStdString(), LoadLocalizedString(kStrColumnFolder));
  EXPECT_EQ(groups->CellText(0, 2), cell);
  // Sizes take the language's decimal separator, rows already listed too.
  files->InsertFileRow(File(0, 0, 0));
  // Changing the default QLocale and then calling RetitleColumns reformats the size cells already
  // listed; a row inserted afterwards gets the comma too.
  QLocale::setDefault(QLocale(QStringLiteral("de")));
  groups->RetitleColumns();
  files->RetitleColumns();
  files->InsertFileRow(File(0, 1, 0));
  EXPECT_EQ(groups->CellText(0, 4), QStringLiteral(" 3,0 MB"));
  EXPECT_EQ(files->CellText(0, 4), QStringLiteral(" 0,9 MB"));
  EXPECT_EQ(files->CellText(1, 4), QStringLiteral(" 0,9 MB"));
  // Sets the US English locale back, and retitling the groups brings the dot back.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  groups->RetitleColumns();
  EXPECT_EQ(groups->CellText(0, 4), QStringLiteral(" 3.0 MB"));
  GetSettings().SetLanguage(FindLanguage("ENG"));
  // The event column and the filters speak every language.
  for (const LanguageEntry& lang : g_languages) {
    for (int id : {kStrColumnEvents, kStrFilterAll, kStrFilterDrivesWithEvents, kStrFilterLocked}) {
      const std::string text = LoadLocalizedString(id, lang.LanguageId());
      EXPECT_FALSE(text.empty()) << lang.code << " " << id;
      if (lang.LanguageId() != 0x0409) {
        EXPECT_NE(text, LoadLocalizedString(id, 0x0409)) << lang.code << " " << id;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  namespace fs = std::filesystem;
  // The folder is named with the process id so that runs in parallel do not share a settings file.
  const fs::path dir = fs::temp_directory_path() / ("vantrel-lists-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);  // the settings file lives in the current directory
  // The QApplication must exist before any test builds a widget.
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  // The current directory is moved out of the folder before the folder is removed. The error_code
  // overloads keep a cleanup failure from throwing, so the test result is still returned.
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(dir, ec);
  return result;
}

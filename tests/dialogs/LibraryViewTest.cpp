// The library view on a real map page under X: cards added in the
// background, the drives on the map, a click on the map finding the drive
// and its moment, and a double-click opening it, or naming the card to
// insert once the card is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>

#include "dialogs/LibraryView.h"
#include "map/LibraryMapView.h"
#include "map/WebEngineStartup.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

QTemporaryDir* g_work = nullptr;

// What the map page says it shows (__vantrel_library_state).
QVariantMap PageState(CLibraryView& view) {
  QVariantMap state;
  bool done = false;
  view.Map()->BrowserView()->page()->runJavaScript(QStringLiteral("__vantrel_library_state()"),
                                                   [&](const QVariant& v) {
                                                     state = v.toMap();
                                                     done = true;
                                                   });
  if (!QTest::qWaitFor([&] { return done; }, 10000)) return {};
  return state;
}

TEST(LibraryView, FindsOpensAndNamesTheCardToInsert) {
  const fs::path card = fs::path(g_work->path().toStdString()) / "CARD_A";
  recgen::CardRecipe recipe;
  recipe.count = 3;
  std::string error;
  ASSERT_EQ(recgen::WriteCard(recipe, card, nullptr, &error), 1) << error;

  CLibraryView view((fs::path(g_work->path().toStdString()) / "library.sqlite").string());
  view.resize(1100, 650);
  view.show();
  QSignalSpy added(&view, &CLibraryView::CardsAdded);
  view.CardOpened(QString::fromStdString(card.string()));
  ASSERT_TRUE(added.wait(30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.Map()->IsPageReady(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return PageState(view).value("drives").toInt() == 1; }, 10000));
  EXPECT_EQ(view.MatchList()->topLevelItemCount(), 1);

  // A click on the map at the route's first fix (the generator's start).
  emit view.Map()->PlaceClicked(22.5430, 114.0579);
  ASSERT_EQ(view.MatchList()->topLevelItemCount(), 1);
  QTreeWidgetItem* drive = view.MatchList()->topLevelItem(0);
  ASSERT_EQ(drive->childCount(), 1);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return PageState(view).value("matched").toInt() == 1; }, 10000));
  if (const char* shot = std::getenv("VANTREL_LIBRARY_SHOT")) {
    QTest::qWait(1500);  // let the page paint before the picture is taken
    const QRect g = view.frameGeometry();
    view.screen()
        ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
        .save(QString::fromLocal8Bit(shot));
  }

  QSignalSpy open(&view, &CLibraryView::OpenDriveRequested);
  QSignalSpy insert(&view, &CLibraryView::CardNeeded);
  emit view.MatchList()->itemActivated(drive->child(0), 0);
  ASSERT_EQ(open.count(), 1);
  EXPECT_EQ(open[0][0].toString().toStdString(), card.string());
  EXPECT_TRUE(fs::is_regular_file(open[0][1].toString().toStdString()));
  EXPECT_LT(open[0][2].toLongLong(), 60000);

  // The card leaves: the same match now names it.
  fs::rename(card, card.parent_path() / "ejected");
  view.Search();
  drive = view.MatchList()->topLevelItem(0);
  emit view.MatchList()->itemActivated(drive->child(0), 0);
  EXPECT_EQ(open.count(), 1);
  ASSERT_EQ(insert.count(), 1);
  EXPECT_EQ(insert[0][0].toString(), QStringLiteral("CARD_A"));
  EXPECT_TRUE(view.StatusText().contains(QStringLiteral("CARD_A")))
      << view.StatusText().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  WebEngineStartup::PrepareEngine();
  QApplication app(argc, argv);
  QTemporaryDir work;
  g_work = &work;
  // The settings file lives in the working folder: no map tiles, so the
  // test reaches no server.
  std::filesystem::current_path(work.path().toStdString());
  std::ofstream("Zel.ini") << "[REPORT]\nTILE_URL=none\n";
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Walks through the real window as a user goes: open cards, pause, jump,
// step, and check that the pictures of every camera, the clock and the
// lists say the same thing at each stop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "PlayerTestSupport.h"
#include "app/AppSettings.h"
#include "app/Languages.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "controls/GdipButton.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/VideoSlider.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "dialogs/ExportDlg.h"
#include "dialogs/LibraryView.h"
#include "dialogs/QtTranslations.h"
#include "dialogs/ZelFileListCtrl.h"
#include "dialogs/ZelGroupListCtrl.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/KeyHelp.h"
#include "mainwindow/LibraryLink.h"
#include "mainwindow/TrackFileFlow.h"
#include "mainwindow/ZELDlg.h"
#include "map/HtmlMapDlg.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

fs::path g_work;
fs::path g_demo;   // the demo card: two drives of a front and a rear camera
fs::path g_small;  // a drive of two short recordings, another card
fs::path g_three;  // two minutes of three cameras in word folders, one locked
std::string g_error;

using e2e::PressKey;
using e2e::WaitFor;

// A picture stands within a frame or two of where a seek sent it.
constexpr std::int64_t kToleranceMs = 250;

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// The recording of the drive shown that holds `driveMs`, and where in it.
struct Place {
  std::string front;
  std::int64_t offsetMs = -1;
};

Place PlaceOf(CZELDlg& dlg, std::int64_t driveMs) {
  const DriveLayout& layout = dlg.Timeline()->Model().Layout();
  const int piece = layout.PieceAt(driveMs);
  if (piece < 0) return {};
  const DrivePiece& p = layout.pieces[std::size_t(piece)];
  return {dlg.Catalog().Entries()[std::size_t(p.entry)].FullPath(), driveMs - p.startMs};
}

// What the window shows now, in one line for a failure's message.
std::string Shown(CZELDlg& dlg) {
  return "timeline " + std::to_string(dlg.Timeline()->Model().Position()) + " ms; channel 1 " +
         FileName(dlg.Channel(1).Path()) + " at " + std::to_string(dlg.Channel(1).GetTime()) +
         (dlg.Channel(1).IsPlaying() ? " playing" : " paused") + "; channel 2 " +
         FileName(dlg.Channel(2).Path()) + " at " + std::to_string(dlg.Channel(2).GetTime()) +
         (dlg.Channel(2).IsPlaying() ? " playing" : " paused");
}

// Paused at `driveMs`: the clock shows it, and both cameras' pictures are
// of that moment: the front's recording there and the rear's beside it,
// each at the same offset.
bool PausedAt(CZELDlg& dlg, std::int64_t driveMs) {
  const Place place = PlaceOf(dlg, driveMs);
  if (place.front.empty()) return false;
  std::string rear = FileName(place.front);
  rear[rear.rfind('F')] = 'R';
  const auto near = [&](std::int64_t ms, std::int64_t target) {
    return ms >= 0 && std::llabs(ms - target) <= kToleranceMs;
  };
  return near(dlg.Timeline()->Model().Position(), driveMs) && !dlg.Channel(1).IsPlaying() &&
         !dlg.Channel(2).IsPlaying() && dlg.Channel(1).Path() == place.front &&
         FileName(dlg.Channel(2).Path()) == rear &&
         near(dlg.Channel(1).GetTime(), place.offsetMs) &&
         near(dlg.Channel(2).GetTime(), place.offsetMs);
}

void ExpectPausedAt(CZELDlg& dlg, std::int64_t driveMs, const char* after) {
  EXPECT_TRUE(WaitFor([&] { return PausedAt(dlg, driveMs); }, 15000))
      << "after " << after << ", expected " << driveMs << " ms: " << Shown(dlg);
}

// The drive of the demo card with its route, chart, speed and clock on screen.
bool DriveShown(CZELDlg& dlg, std::int64_t lengthMs) {
  return dlg.Timeline()->Model().Layout().LengthMs() == lengthMs &&
         dlg.GSensorChart()->Model().SampleCount() > 0 && !dlg.SpeedDisplay()->Text().isEmpty();
}

class Walks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(g_error.empty()) << g_error;
  }
};

// OPEN while another card plays: the new card's drive shows at once with
// its route, chart and speed, and resumes where it was left. Paused, every
// jump into another recording (N, Ctrl+Left/Right, a click on the
// timeline, the arrow keys across a boundary, Shift+N back into the
// recording before) puts both cameras on the frame of the time shown.
TEST_F(Walks, OpenAndJumpKeepPicturesClockAndListsTogether) {
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QString chosen;
  dlg.FileCommands().SetMediaChooser([&](int& kind, QString& path) {
    kind = CZELDlg::kOpenFolder;
    path = chosen;
    return true;
  });
  // OPEN as soon as the card before has started (a card still starting
  // refuses an open).
  const auto open = [&](const fs::path& card) {
    ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsBusy(); }, 20000));
    chosen = QString::fromStdString(card.string());
    QTest::mouseClick(dlg.Control(kIdOpen), Qt::LeftButton);
  };
  constexpr std::int64_t kDemoDrive = 300000;

  open(g_demo);
  ASSERT_TRUE(
      WaitFor([&] { return dlg.Channel(1).IsPlaying() && DriveShown(dlg, kDemoDrive); }, 60000))
      << Shown(dlg);
  dlg.Playback().SeekDrive(100000);
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().DrivePositionMs() >= 100000; }, 20000));
  open(g_small);
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).IsPlaying() && dlg.Catalog().EntryCount() == 4; },
                      60000));
  open(g_demo);
  EXPECT_TRUE(WaitFor([&] { return DriveShown(dlg, kDemoDrive); }, 60000))
      << "the drive's timeline, chart and speed after OPEN: " << Shown(dlg);
  EXPECT_TRUE(WaitFor([&] { return dlg.Playback().DrivePositionMs() >= 99000; }, 20000))
      << "resumed: " << Shown(dlg);

  // Paused; N into the third recording's first event.
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Space));
  ASSERT_TRUE(WaitFor([&] { return !dlg.Channel(1).IsPlaying(); }, 5000));
  const std::vector<std::int64_t>& events = dlg.Timeline()->Model().Events();
  ASSERT_FALSE(events.empty());
  const std::int64_t from = dlg.Playback().DriveSeekOriginMs();
  const std::int64_t next = dlg.Timeline()->Model().NextEventTarget(from);
  ASSERT_NE(PlaceOf(dlg, next).front, dlg.Channel(1).Path())
      << "the event lies in another recording";
  ASSERT_TRUE(PressKey(dlg, Qt::Key_N));
  ExpectPausedAt(dlg, next, "N");

  // The next drive and back: the demo drive resumes where it was left.
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Right, Qt::ControlModifier));
  EXPECT_TRUE(
      WaitFor([&] { return dlg.Timeline()->Model().Layout().LengthMs() == 120000; }, 20000));
  ExpectPausedAt(dlg, 0, "Ctrl+Right");
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Left, Qt::ControlModifier));
  ExpectPausedAt(dlg, next, "Ctrl+Left");

  // A click on the timeline into the fifth recording (it starts at 240 s).
  DriveTimeline* timeline = dlg.Timeline();
  const int x = timeline->width() * 85 / 100;
  QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, QPoint(x, timeline->height() / 2));
  const std::int64_t landed = timeline->Model().Position();
  ASSERT_GT(landed, 240000);
  ExpectPausedAt(dlg, landed, "a click on the timeline");

  // Left, 5 s a press, crosses back into the fourth recording; Right twice
  // goes on from there, into the fifth again.
  const int back = static_cast<int>((landed - 240000) / 5000) + 1;
  for (int k = 0; k < back; ++k) ASSERT_TRUE(PressKey(dlg, Qt::Key_Left));
  const std::int64_t stepped = landed - 5000 * back;
  ExpectPausedAt(dlg, stepped, "Left");
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(PressKey(dlg, Qt::Key_Right));
  ExpectPausedAt(dlg, stepped + 10000, "Right x2");

  // Shift+N goes to the event before, in the fourth recording.
  const std::int64_t previous = dlg.Timeline()->Model().PreviousEventTarget(stepped + 10000);
  ASSERT_NE(previous, DriveTimelineModel::kNoMark);
  ASSERT_NE(PlaceOf(dlg, previous).front, dlg.Channel(1).Path());
  ASSERT_TRUE(PressKey(dlg, Qt::Key_N, Qt::ShiftModifier));
  ExpectPausedAt(dlg, previous, "Shift+N");
  dlg.close();
}

// A modal dialog's turn: `inspect` runs on the first modal widget of
// type T to come up (a dialog the window opens and waits on), which it
// must close itself.
// Gives up after 20 s, so a dialog that never came cannot catch a later one.
template <typename T>
void WhenModal(std::function<void(T*)> inspect) {
  auto* poll = new QTimer;
  poll->setInterval(50);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, [poll, inspect, started] {
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!modal && started->elapsed() < 20000) return;
    poll->stop();
    poll->deleteLater();
    if (modal) inspect(modal);
  });
  poll->start();
}

// The library beside the window: Ctrl+L shows it; a card opened while it
// is open joins it; a moment chosen there opens its card here (after the
// card's scan when another card plays) and plays from that moment.
TEST_F(Walks, TheLibraryPlaysTheMomentChosenInIt) {
  // The user's data folder here, for this walk only.
  struct DataHome {
    DataHome() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString((g_work / "data").string())); }
    ~DataHome() { qunsetenv("XDG_DATA_HOME"); }
  } dataHome;
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 20000));
  QTest::keyClick(&dlg, Qt::Key_L, Qt::ControlModifier);
  CLibraryView* view = dlg.Library().View();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(WaitFor([&] { return view->isVisible(); }, 5000));

  QSignalSpy added(view, &CLibraryView::CardsAdded);
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(g_small.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).IsPlaying(); }, 60000));
  ASSERT_TRUE(added.count() > 0 || added.wait(60000)) << view->StatusText().toStdString();
  EXPECT_TRUE(fs::exists(g_work / "data/vantrel/library.sqlite"));
  std::string chosen;  // the small card's last recording on the first channel
  for (int i = 0; i < dlg.Catalog().EntryCount(); ++i)
    if (dlg.Catalog().PlaysOnFirstChannel(i))
      chosen = dlg.Catalog().Entries()[std::size_t(i)].FullPath();
  ASSERT_FALSE(chosen.empty());

  ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsBusy(); }, 20000));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(g_demo.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning() && dlg.Channel(1).IsPlaying(); }, 60000));
  ASSERT_TRUE(WaitFor([&] { return !dlg.Playback().IsBusy(); }, 20000));
  emit view->OpenDriveRequested(QString::fromStdString(g_small.string()),
                                QString::fromStdString(chosen), 1500, 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        return dlg.Channel(1).Path() == chosen && dlg.Channel(1).GetTime() >= 1000 &&
               dlg.Catalog().FindEntry(chosen) >= 0;
      },
      60000))
      << Shown(dlg);
  dlg.close();
}

// The pointer moved and clicked by the X server's own input, as a user's
// mouse does (button 1 left, 3 right; `clicks` 0 only moves).
void XPointer(QPoint global, int button = 1, int clicks = 0) {
  QStringList args{QStringLiteral("mousemove"), QString::number(global.x()),
                   QString::number(global.y())};
  if (clicks > 0)
    args << QStringLiteral("click") << QStringLiteral("--repeat") << QString::number(clicks)
         << QStringLiteral("--delay") << QStringLiteral("80") << QString::number(button);
  QProcess::execute(QStringLiteral("xdotool"), args);
}

std::vector<QString> HeaderTitles(QWidget* dialog) {
  std::vector<QString> titles;
  for (auto* view : dialog->findChildren<QTreeView*>())
    for (int c = 0; c < view->model()->columnCount(); ++c)
      titles.push_back(view->model()->headerData(c, Qt::Horizontal).toString());
  return titles;
}

// "Use track file…" in a recording's menu (a real right click): the file
// and the offset asked for, the choice kept and the drive read again while
// it plays; a track with nothing in the recording's span is said at once;
// the menu then offers to stop using it.
TEST_F(Walks, ATrackFileIsChosenFromARecordingsMenu) {
  const fs::path fit = g_work / "ride.fit";
  ASSERT_EQ(QProcess::execute(QStringLiteral(VANTREL_BINARY_DIR "/tools/recgen/vantrel-gen"),
                              {QStringLiteral("track"), QString::fromStdString(fit.string()),
                               QStringLiteral("--form"), QStringLiteral("fit"),
                               QStringLiteral("--start"), QStringLiteral("2001-01-01 00:00:00")}),
            0);
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(g_small.string())), 1);
  ASSERT_TRUE(
      WaitFor([&] { return dlg.Channel(1).IsPlaying() && !dlg.Playback().IsBusy(); }, 60000));
  std::vector<QString> told;
  dlg.TrackFiles().SetFileChooser([&](const QString&, const QString& filter) {
    EXPECT_TRUE(filter.contains(QStringLiteral("*.fit"))) << filter.toStdString();
    return QString::fromStdString(fit.string());
  });
  dlg.TrackFiles().SetOffsetAsker([](double proposed) { return std::optional<double>(proposed); });
  dlg.TrackFiles().SetMessageBox([&](const QString& text) { told.push_back(text); });
  // The entry `id` of row 0's menu, chosen; false when the menu lacks it.
  const auto choose = [&](StringId id) {
    CZelFileListCtrl* files = dlg.FileList();
    const QRect row = files->visualRect(files->model()->index(0, 0));
    WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
    QMenu* menu = nullptr;
    // A click that lands while the window takes the focus back after the
    // menu before is clicked again.
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      XPointer(files->viewport()->mapToGlobal(row.center() + QPoint(4 * attempt, 0)), 3, 1);
      WaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
              3000);
    }
    if (!menu) return false;
    QAction* found = nullptr;
    for (QAction* action : menu->actions())
      if (action->text().toStdString() == LoadLocalizedString(id)) found = action;
    if (found) found->trigger();
    menu->close();
    return found != nullptr;
  };

  ASSERT_TRUE(choose(kStrMenuUseTrackFile));
  ASSERT_NE(dlg.Catalog().TrackFileOf(0), nullptr);
  EXPECT_EQ(dlg.Catalog().TrackFileOf(0)->file, fit);
  ASSERT_EQ(told.size(), 1u);  // 2001 is not when this card was recorded
  EXPECT_TRUE(told[0].contains(QStringLiteral("ride.fit"))) << told[0].toStdString();
  ASSERT_TRUE(choose(kStrMenuForgetTrackFile));
  EXPECT_EQ(dlg.Catalog().TrackFileOf(0), nullptr);
  EXPECT_TRUE(dlg.Channel(1).IsPlaying());  // the drive read again, playback as it was
  dlg.close();
}

// The file commands as a user meets them on a card of three cameras whose
// files of one minute share their names: the Camera column tells them
// apart; COPY says where it put how much; UNLOCK keeps the playing drive
// and file marked; a snapshot proposes a name; an export asks before it
// replaces a file.
TEST_F(Walks, FileCommandsSayWhatTheyDid) {
  const fs::path card = g_work / "three";
  std::error_code ec;
  fs::remove_all(card, ec);
  fs::copy(g_three, card, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  std::vector<QString> told;
  dlg.FileCommands().SetMessageBox([&](QMessageBox::Icon, const QString&, const QString& text,
                                       QMessageBox::StandardButtons buttons) {
    told.push_back(text);
    return buttons & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes;
  });
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).IsPlaying(); }, 60000));

  // Three rows of one name, each saying its camera.
  CZelFileListCtrl* files = dlg.FileList();
  std::map<QString, std::set<QString>> camerasOfName;
  for (int row = 0; row < files->RowCount(); ++row)
    camerasOfName[files->CellText(row, 0)].insert(files->CellText(row, 1));
  for (const auto& [name, cameras] : camerasOfName)
    EXPECT_EQ(cameras.size(), 3u) << name.toStdString();
  // (A title cut short carries the whole title as its tooltip.)
  const QString title = files->headerItem()->toolTip(1).isEmpty() ? files->headerItem()->text(1)
                                                                  : files->headerItem()->toolTip(1);
  EXPECT_EQ(title.toStdString(), LoadLocalizedString(kStrColumnCamera));

  // COPY of the ticked drive.
  const fs::path backup = g_work / "backup";
  fs::create_directories(backup);
  dlg.FileCommands().SetFolderChooser([&] { return QString::fromStdString(backup.string()); });
  dlg.GroupList()->SetRowChecked(0, true);
  told.clear();
  QTest::mouseClick(dlg.Control(kIdSave), Qt::LeftButton);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].contains(QString::fromStdString(backup.string()))) << told[0].toStdString();
  EXPECT_TRUE(told[0].startsWith(QString::number(dlg.Catalog().EntryCount())))
      << told[0].toStdString();

  // UNLOCK renames the locked files; the playing rows stay marked.
  const int playing = dlg.Catalog().CurrentIndex();
  ASSERT_GE(playing, 0);
  told.clear();
  QTest::mouseClick(dlg.Control(kIdLock), Qt::LeftButton);
  EXPECT_TRUE(told.empty()) << told.front().toStdString();
  EXPECT_TRUE(files->IsRowMarked(dlg.Catalog().CurrentIndex()));
  EXPECT_TRUE(dlg.GroupList()->IsRowMarked(dlg.Catalog().DriveOf(dlg.Catalog().CurrentIndex())));

  // The snapshot's dialog offers the recording's name and moment.
  QString offered;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    offered = dialog->selectedFiles().value(0);
    dialog->reject();
  });
  QTest::mouseClick(dlg.Control(kIdSnap), Qt::LeftButton);
  const QString stem = QFileInfo(dlg.Channel(1).Path().c_str()).completeBaseName();
  EXPECT_TRUE(QFileInfo(offered).fileName().startsWith(stem + "_2024")) << offered.toStdString();
  EXPECT_TRUE(offered.endsWith(QLatin1String(".jpg"))) << offered.toStdString();

  // The export offers a name no file has, and asks before replacing one.
  const fs::path taken = backup / "taken.mp4";
  { std::ofstream(taken) << "keep me"; }
  bool asked = false, stayedOpen = false;
  WhenModal<ExportDlg>([&](ExportDlg* dialog) {
    EXPECT_FALSE(QFileInfo::exists(dialog->Choice().path)) << dialog->Choice().path.toStdString();
    dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(taken.string()));
    WhenModal<QMessageBox>([&](QMessageBox* question) {
      asked = true;
      question->reject();
    });
    dialog->accept();
    stayedOpen = dialog->isVisible();
    dialog->reject();
  });
  dlg.Timeline()->MarkIn(0);
  dlg.Timeline()->MarkOut(2000);
  ASSERT_TRUE(PressKey(dlg, Qt::Key_E));
  EXPECT_TRUE(WaitFor([&] { return asked; }, 10000));
  EXPECT_TRUE(stayedOpen);
  std::ifstream kept(taken);
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "keep me");
  dlg.close();
}

// The screen as a user changes it: a double-click shows one picture full
// screen, F every camera (two side by side too) with a bar whose buttons
// are whole; the buttons' tooltips show; a right click on the video opens
// the window's menu; after a switch to German, F1 and Qt's own dialogs
// speak German.
TEST_F(Walks, FullScreenTipsMenuAndLanguage) {
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(g_small.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(2).IsPlaying(); }, 60000));
  const QRect screen = dlg.screen()->geometry();
  const auto onScreen = [&](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };

  // A button's tooltip, as the pointer rests on it (tooltips show in the
  // active window).
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 20000));
  QWidget* open = dlg.Control(kIdOpen);
  const QPoint over = open->mapToGlobal(open->rect().center());
  XPointer(over);
  XPointer(over + QPoint(2, 0));
  EXPECT_TRUE(WaitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == QLatin1String("QorToolTip") && w->isVisible()) return true;
        return false;
      },
      5000))
      << "no tooltip over the Open button";

  // A double-click on the rear picture: the rear alone fills the screen.
  QWindow* rear = dlg.VideoSurface(2)->VideoWindow();
  ASSERT_NE(rear, nullptr);
  XPointer(rear->mapToGlobal(QPoint(20, 20)), 1, 2);
  ASSERT_TRUE(WaitFor([&] { return dlg.IsFullScreenMode(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return onScreen(dlg.VideoPanel(2)).width() == screen.width(); }, 5000));
  EXPECT_FALSE(dlg.VideoSurface(1)->isVisible());
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Escape));
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsFullScreenMode(); }, 5000));

  // F: both cameras side by side on the screen; the bar's buttons whole.
  ASSERT_TRUE(PressKey(dlg, Qt::Key_F));
  ASSERT_TRUE(WaitFor([&] { return dlg.IsFullScreenMode(); }, 5000));
  EXPECT_TRUE(WaitFor(
      [&] {
        return dlg.VideoSurface(1)->isVisible() && dlg.VideoSurface(2)->isVisible() &&
               onScreen(dlg.VideoPanel(1)).width() > screen.width() / 3 &&
               onScreen(dlg.VideoPanel(2)).width() > screen.width() / 3;
      },
      5000));
  XPointer(screen.center() + QPoint(9, 4));
  ASSERT_TRUE(WaitFor([&] { return dlg.Control(kIdPlay)->isVisible(); }, 5000));
  for (int id : {kIdSlow, kIdStop, kIdPlay, kIdFast, kIdMute}) {
    const QRect button = onScreen(dlg.Control(id));
    EXPECT_TRUE(screen.contains(button)) << id;
    EXPECT_FALSE(button.intersects(onScreen(dlg.SeekSlider()))) << id;
    EXPECT_FALSE(button.intersects(onScreen(dlg.Timeline()))) << id;
  }
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Escape));
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsFullScreenMode(); }, 5000));

  // A right click on the picture: the window's own menu (which waits for
  // a choice; it is read and closed from a timer).
  int menuActions = -1;
  auto* closer = new QTimer(&dlg);
  QObject::connect(closer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menuActions = static_cast<int>(menu->actions().size());
      menu->close();
    }
  });
  closer->start(50);
  XPointer(dlg.VideoSurface(1)->VideoWindow()->mapToGlobal(QPoint(30, 30)), 3, 1);
  EXPECT_TRUE(WaitFor([&] { return menuActions >= 0; }, 5000));
  closer->stop();
  EXPECT_EQ(menuActions, static_cast<int>(dlg.actions().size()));

  // German: the key list names its keys in German, Qt's file dialog its
  // columns and the snapshot's filters too.
  const int german = FindLanguage("GER");
  GetSettings().SetLanguage(german);
  QtTranslations::Follow(german);
  dlg.OnLanguageChanged();
  const QString keys = KeyHelpText();
  EXPECT_FALSE(keys.contains(QLatin1String("Space"))) << keys.toStdString();
  EXPECT_TRUE(keys.contains(QKeySequence(Qt::Key_PageUp).toString(QKeySequence::NativeText)));
  std::vector<QString> titles;
  QStringList filters;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    titles = HeaderTitles(dialog);
    filters = dialog->nameFilters();
    dialog->reject();
  });
  QTest::mouseClick(dlg.Control(kIdSnap), Qt::LeftButton);
  ASSERT_FALSE(titles.empty());
  for (const QString& title : titles)
    EXPECT_TRUE(title != "Size" && title != "Type" && title != "Date Modified")
        << title.toStdString();
  EXPECT_EQ(filters.value(0).toStdString(), LoadLocalizedString(kStrJpegFiles));
  GetSettings().SetLanguage(kEnglishIndex);
  QtTranslations::Follow(kEnglishIndex);
  dlg.close();
}

bool MakeCards() {
  if (!e2e::CurrentDemoCard(g_demo, g_error)) return false;
  recgen::CardRecipe card;
  card.count = 2;
  card.rear = true;
  card.containers = {recgen::Container::kMov};
  card.secondsPerFile = 4;
  card.realVideo = true;
  card.width = 320;
  card.height = 180;
  if (!recgen::WriteCard(card, g_small, nullptr, &g_error)) return false;
  // Three cameras in word folders, one file name for each minute's three.
  card.channels = 3;
  card.naming = recgen::ChannelNaming::kWordFolders;
  card.lockEvery = 2;
  return recgen::WriteCard(card, g_three, nullptr, &g_error) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  g_demo = VANTREL_BINARY_DIR "/tests/e2e/screenshot-card";
  const int result = e2e::RunPlayerTests(argc, argv, "walks", g_work, [] {
    g_small = g_work / "small";
    g_three = g_work / "three-cameras";
    MakeCards();
  });
  return result;
}

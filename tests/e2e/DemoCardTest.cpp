// The whole player on the demo card, as a user meets it: the card made by
// tools/make-demo-card.sh, opened through the same entry point as Open and
// `vantrel PATH`, played by the real media-player library into X windows,
// the route drawn by the browser engine on the built-in map page, the KML
// button's document checked against vantrel-cli, and unlock and copy of one
// drive on a copy of the card.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "catalog/MediaEntry.h"
#include "controls/DriveTimeline.h"
#include "controls/PngCompassStatic.h"
#include "controls/PngStatic.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/VideoSlider.h"
#include "dialogs/ZelFileListCtrl.h"
#include "dialogs/ZelGroupListCtrl.h"
#include "mainwindow/EventCountFlow.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/ZELDlg.h"
#include "map/HtmlMapDlg.h"
#include "map/MapPagePainted.h"
#include "platform/Environment.h"
#include "program/ZELApp.h"
#include "support/ScreenCheck.h"

namespace fs = std::filesystem;

namespace {

fs::path g_work;  // temporary working folder (settings file, documents)
fs::path g_card;  // the demo card, as the script made it
std::string g_cardError;

constexpr int kLockedFlags = static_cast<int>(kEntryGMark | kEntryReadOnly);

using e2e::PressKey;
using e2e::WaitFor;

// The map page's own account of what it was sent and what it shows.
QVariantMap MapState(CHtmlMapDlg* map) {
  QVariantMap state;
  if (!map || !map->BrowserView()) return state;
  bool ready = false;
  map->BrowserView()->page()->runJavaScript(
      QStringLiteral("window.__vantrel_state ? window.__vantrel_state() : null"),
      [&](const QVariant& v) {
        state = v.toMap();
        ready = true;
      });
  WaitFor([&] { return ready; }, 5000);
  return state;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OwnerWritable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

std::vector<fs::path> FilesBelow(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

// The first line where two texts differ, both versions, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t endA = a.find('\n', start);
    const std::size_t endB = b.find('\n', start);
    const std::string la =
        a.substr(start, endA == std::string::npos ? std::string::npos : endA - start);
    const std::string lb =
        b.substr(start, endB == std::string::npos ? std::string::npos : endB - start);
    if (la != lb || endA != endB)
      return "line " + std::to_string(line) + ":\n  " + la + "\n  " + lb;
    if (endA == std::string::npos) return "no difference";
    start = endA + 1;
  }
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs a program to its end; its exit code, or -1 when it did not run.
int RunProgram(const QString& program, const QStringList& args, QString* output,
               int timeoutMs = 240000) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VANTREL_BUILD_DIR"), QStringLiteral(VANTREL_BINARY_DIR));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  if (!process.waitForStarted(10000)) return -1;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    return -1;
  }
  if (output) *output = QString::fromUtf8(process.readAll());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Answers the message boxes a button opens modally: each box found is
// closed with its default button and its text kept.
class ModalCloser {
 public:
  ModalCloser() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        m_texts << box->text();
        box->accept();
      }
    });
    m_timer.start(100);
  }
  const QStringList& Texts() const { return m_texts; }

 private:
  QTimer m_timer;
  QStringList m_texts;
};

// Rows of the window's lists checked against the catalogue they show.
void ExpectListsShowCatalogue(CZELDlg& dlg) {
  const MediaCatalog& catalog = dlg.Catalog();
  ASSERT_EQ(dlg.FileList()->RowCount(), catalog.EntryCount());
  ASSERT_EQ(dlg.GroupList()->RowCount(), static_cast<int>(catalog.Groups().size()));
  for (int i = 0; i < catalog.EntryCount(); ++i)
    EXPECT_EQ(dlg.FileList()->RowIcon(i), static_cast<int>(catalog.Entries()[i].flags))
        << catalog.Entries()[i].name;
  for (std::size_t g = 0; g < catalog.Groups().size(); ++g)
    EXPECT_EQ(dlg.GroupList()->RowIcon(static_cast<int>(g)), catalog.Groups()[g].flags) << g;
}

// The group holding the entry whose name is `name`; -1 when none.
int GroupOf(const MediaCatalog& catalog, const std::string& name) {
  for (const GroupMember& m : catalog.Members())
    if (catalog.Entries()[m.entryIndex].name == name) return m.group;
  return -1;
}

// Presses the KML button, takes the file name it offers, answers its
// message, and returns the one document written below the route folder
// (empty when there is none).
std::string PressKml(CZELDlg& dlg) {
  const fs::path folder = g_work / "Documents" / "VANTREL" / "KML";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  dlg.FileCommands().SetRouteChooser([](const QString& proposed) { return proposed; });
  QStringList texts;
  {
    ModalCloser closer;
    static_cast<QAbstractButton*>(dlg.Control(kIdKml))->click();
    WaitFor([&] { return !closer.Texts().isEmpty(); }, 5000);
    texts = closer.Texts();
  }
  const std::vector<fs::path> written = FilesBelow(folder);
  EXPECT_EQ(written.size(), 1u) << "documents written below " << folder;
  if (written.size() != 1) return std::string();
  // The message names the document.
  EXPECT_TRUE(texts.size() == 1 &&
              texts[0].contains(QString::fromStdString(written[0].filename().string())))
      << texts.join('\n').toStdString();
  return ReadBytes(written[0]);
}

// The document `vantrel-cli kml ARGS --out DIR` writes (empty when it failed).
std::string CliKml(const QStringList& args) {
  const fs::path out = g_work / "cli-kml";
  std::error_code ec;
  fs::remove_all(out, ec);
  QString output;
  const int rc =
      RunProgram(QStringLiteral(VANTREL_BINARY_DIR "/cli/vantrel-cli"),
                 QStringList{QStringLiteral("kml")} + args +
                     QStringList{QStringLiteral("--out"), QString::fromStdString(out.string())},
                 &output, 60000);
  EXPECT_EQ(rc, 0) << output.toStdString();
  const std::vector<fs::path> written = FilesBelow(out);
  EXPECT_EQ(written.size(), 1u) << output.toStdString();
  return written.size() == 1 ? ReadBytes(written[0]) : std::string();
}

// Every coordinate tuple of a KML document's lines, in order (the
// points of its event marks left out).
std::vector<std::string> LineCoordinates(const std::string& kml) {
  std::vector<std::string> out;
  for (std::size_t at = kml.find("<LineString>"); at != std::string::npos;
       at = kml.find("<LineString>", at + 1)) {
    const std::size_t begin = kml.find("<coordinates>", at) + 13;
    const std::size_t end = kml.find("</coordinates>", begin);
    std::istringstream words(kml.substr(begin, end - begin));
    for (std::string w; words >> w;) out.push_back(w);
  }
  return out;
}

class DemoCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(g_cardError.empty()) << g_cardError;
    ASSERT_FALSE(g_card.empty());
  }
};

TEST_F(DemoCardTest, PlaysTheCardWithMapInstrumentsAndKml) {
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_TRUE(dlg.Channel(1).IsAvailable()) << "the media-player library did not load";
  ASSERT_TRUE(dlg.IsMapShown());
  const unsigned compassBefore = dlg.Compass()->ImageIndex();

  // Opened as Open and the command line open a card.
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(g_card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }, 20000));
  const MediaCatalog& catalog = dlg.Catalog();
  ASSERT_EQ(catalog.EntryCount(), 14);
  {
    SCOPED_TRACE("lists");
    ExpectListsShowCatalogue(dlg);
  }

  // The drives in catalogue order: each minute's front recording followed
  // by its rear, the minutes chained by their lengths.
  const std::vector<std::vector<std::string>> groups = {
      {"AVI_0001F.AVI", "AVI_0001R.AVI", "AVI_0002F.AVI", "AVI_0002R.AVI", "AVIG0003F.AVI",
       "AVIG0003R.AVI", "AVI_0004F.AVI", "AVI_0004R.AVI", "AVI_0005F.AVI", "AVI_0005R.AVI"},
      {"MOV_0006F.MOV", "MOV_0006R.MOV", "VIDG0007F.mp4", "VIDG0007R.mp4"}};
  ASSERT_EQ(catalog.Groups().size(), groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const MediaGroup& group = catalog.Groups()[g];
    ASSERT_EQ(group.memberCount, static_cast<int>(groups[g].size())) << "group " << g;
    std::uint32_t flags = 0;
    for (int k = 0; k < group.memberCount; ++k) {
      const MediaEntry& e = catalog.Entries()[group.firstEntry + k];
      EXPECT_EQ(e.name, groups[g][k]) << "group " << g;
      // The locked recordings lie in DCIM/Event with the G mark, read-only.
      const bool locked = e.subPath.find("Event/") != std::string::npos;
      EXPECT_EQ(e.flags, locked ? static_cast<std::uint32_t>(kLockedFlags) : 0u) << e.FullPath();
      EXPECT_EQ(OwnerWritable(e.FullPath()), !locked) << e.FullPath();
      flags |= e.flags;
    }
    EXPECT_EQ(group.flags, flags) << "group " << g;
  }
  EXPECT_EQ(catalog.Groups()[0].flags, kLockedFlags);
  EXPECT_EQ(catalog.Groups()[1].flags, kLockedFlags);

  // Entry 0 plays on channel 1, its rear companion on channel 2.
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).HasMedia() && dlg.Channel(2).HasMedia(); }));
  const std::string first = catalog.Entries()[0].name;
  EXPECT_TRUE(EndsWith(dlg.Channel(1).Path(), "DCIM/Movie/F/" + first)) << dlg.Channel(1).Path();
  std::string rear = first;
  rear[rear.size() - 5] = 'R';
  EXPECT_TRUE(EndsWith(dlg.Channel(2).Path(), "DCIM/Movie/R/" + rear)) << dlg.Channel(2).Path();
  EXPECT_TRUE(dlg.FileList()->IsRowMarked(0));
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).IsPlaying() && dlg.Channel(2).IsPlaying(); }));

  // The time events move the slider and the instruments, and the map
  // follows the car through Paris.
  ASSERT_TRUE(WaitFor([&] { return dlg.SeekSlider()->value() > 0; }));
  ASSERT_TRUE(WaitFor([&] { return dlg.SpeedDisplay()->Speed() > 0; }));
  EXPECT_TRUE(dlg.SpeedDisplay()->IsValid());
  EXPECT_TRUE(WaitFor([&] { return dlg.Compass()->ImageIndex() != compassBefore; }))
      << "the compass stayed at " << compassBefore;
  QVariantMap state;
  ASSERT_TRUE(WaitFor([&] {
    state = MapState(dlg.MapView());
    return state.value("drivePoints").toInt() > 0 && !state.value("shownLat").isNull();
  })) << "the map page shows no route or marker";
  const double lat0 = state.value("markerLat").toDouble();
  const double lng0 = state.value("markerLng").toDouble();
  // Near the Concorde, where the first drive sets off.
  EXPECT_NEAR(lat0, 48.866, 0.015);
  EXPECT_NEAR(lng0, 2.320, 0.015);
  ASSERT_TRUE(WaitFor([&] {
    state = MapState(dlg.MapView());
    return state.value("markerLat").toDouble() != lat0 ||
           state.value("markerLng").toDouble() != lng0;
  })) << "the map marker did not move";

  // A seek moves the driven part of the drive's route to the target.
  const int drivenBefore = MapState(dlg.MapView()).value("driveShown").toInt();
  dlg.SeekSlider()->setValue(600);
  emit dlg.SeekSlider()->seekRequested(dlg.SeekSlider()->value());
  ASSERT_TRUE(WaitFor([&] {
    const int driven = MapState(dlg.MapView()).value("driveShown").toInt();
    return driven > 0 && driven != drivenBefore;
  })) << "the driven route was not redrawn";
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().PendingSeek() == PlaybackShared::kNoSeek; }));
  EXPECT_EQ(dlg.Catalog().CurrentIndex(), 0);
  // Both pictures went on from 60 % of the minute.
  EXPECT_TRUE(WaitFor([&] { return dlg.Channel(1).GetTime() > 30000; }));
  EXPECT_TRUE(WaitFor([&] { return dlg.Channel(2).GetTime() > 30000; }));

  // The page draws the driven route, then pictures of the window are kept.
  // Other tests' windows may share the display: this one goes on top.
  dlg.raise();
  EXPECT_TRUE(maptest::WaitForPainted(dlg.MapView()->BrowserView()));
  const QString shots = QStringLiteral(VANTREL_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  // The video surfaces are the library's own X windows: only the screen
  // shows their pictures; the widget grab shows the rest as the window draws it.
  QImage screen;
  EXPECT_EQ(screencheck::WaitUntilPainted(dlg, 15000, &screen), "")
      << "parts of the window not painted on the screen";
  const QRect frame = dlg.frameGeometry().intersected(screen.rect());
  EXPECT_TRUE(screen.copy(frame).save(shots + "/e2e-player.png"));
  EXPECT_TRUE(dlg.grab().save(shots + "/e2e-player-widgets.png"));

  // The KML button writes the route of the whole drive on screen, the
  // document vantrel-cli writes for that drive of the card.
  const std::string fromCard = PressKml(dlg);
  const std::string expected =
      CliKml({QString::fromStdString(g_card.string()), QStringLiteral("--drive"),
              QString::number(dlg.Catalog().DriveOf(dlg.Catalog().CurrentIndex()))});
  ASSERT_FALSE(fromCard.empty());
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(fromCard == expected)
      << "the KML documents differ at " << FirstDifference(fromCard, expected);

  // Opened on its own, as a drop or `vantrel FILE` opens it, a recording is
  // a drive of its own: the route holds the fixes vantrel-cli writes for
  // the file, here the MOV file of the drive through the underpass, whose
  // fixes in the tunnel are left out.
  const fs::path mov = g_card / "DCIM/Movie/F/MOV_0006F.MOV";
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(mov.string())), 1);
  ASSERT_EQ(catalog.EntryCount(), 1);
  ASSERT_TRUE(WaitFor([&] { return EndsWith(dlg.Channel(1).Path(), "MOV_0006F.MOV"); }));
  EXPECT_TRUE(EndsWith(dlg.Channel(2).Path(), "DCIM/Movie/R/MOV_0006R.MOV"))
      << dlg.Channel(2).Path();
  const std::string single = PressKml(dlg);
  const std::string cli = CliKml({QString::fromStdString(mov.string())});
  ASSERT_FALSE(single.empty());
  EXPECT_FALSE(LineCoordinates(single).empty());
  EXPECT_EQ(LineCoordinates(single), LineCoordinates(cli));
  dlg.close();
}

TEST_F(DemoCardTest, UnlocksAndCopiesOneDriveOfACopyOfTheCard) {
  const fs::path card = g_work / "card-copy";
  const fs::path backup = g_work / "backup";
  fs::remove_all(card);
  fs::remove_all(backup);
  fs::create_directories(backup);
  fs::copy(g_card, card, fs::copy_options::recursive);

  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }, 20000));
  MediaCatalog& catalog = dlg.Catalog();
  ASSERT_EQ(catalog.EntryCount(), 14);
  // The second drive (MOV and locked data-track minutes) is one group.
  const int group = GroupOf(catalog, "VIDG0007F.mp4");
  ASSERT_GE(group, 0);
  const MediaGroup ticked = catalog.Groups()[group];
  std::vector<std::string> lockedNames;
  for (int k = 0; k < ticked.memberCount; ++k)
    lockedNames.push_back(catalog.Entries()[ticked.firstEntry + k].name);
  const std::vector<fs::path> before = FilesBelow(card);
  auto pressUnlock = [&dlg] {
    ModalCloser closer;
    // The button's message boxes run modally inside the click.
    static_cast<QAbstractButton*>(dlg.Control(kIdLock))->click();
    return closer.Texts();
  };

  // The Unlock button with nothing ticked tells the user and changes nothing.
  EXPECT_EQ(pressUnlock().size(), 1);
  EXPECT_EQ(FilesBelow(card), before);

  // Ticked, the drive's files lose the G mark from their names and their
  // read-only state; nothing is asked.
  dlg.GroupList()->SetRowChecked(group, true);
  EXPECT_TRUE(pressUnlock().isEmpty());
  int renamed = 0;
  for (int k = 0; k < ticked.memberCount; ++k) {
    const MediaEntry& e = catalog.Entries()[ticked.firstEntry + k];
    const std::string& oldName = lockedNames[static_cast<std::size_t>(k)];
    const std::string newName = oldName.substr(0, 3) + "_" + oldName.substr(4);
    if (oldName[3] == 'G') ++renamed;
    EXPECT_EQ(e.name, newName);
    EXPECT_EQ(e.flags, 0u) << e.name;
    if (newName != oldName) {
      EXPECT_FALSE(fs::exists(e.Folder() + oldName)) << oldName;
    }
    ASSERT_TRUE(fs::exists(e.Folder() + newName)) << newName;
    EXPECT_TRUE(OwnerWritable(e.Folder() + newName)) << newName;
  }
  EXPECT_EQ(renamed, 2);  // the data-track pair
  EXPECT_EQ(catalog.Groups()[group].flags, 0);
  {
    SCOPED_TRACE("lists after unlock");
    ExpectListsShowCatalogue(dlg);
  }
  // The other drive keeps its locks.
  for (const MediaEntry& e : catalog.Entries())
    if (EndsWith(e.name, ".AVI") && e.subPath.find("Event/") != std::string::npos) {
      EXPECT_EQ(static_cast<int>(e.flags), kLockedFlags) << e.name;
      EXPECT_FALSE(OwnerWritable(e.FullPath())) << e.name;
    }

  // Save as through the controller the button runs, with the window's
  // channels and progress bar; the folder and every question are answered
  // here, OK each time.
  // The window's progress bar, with what it was asked to show.
  struct RecordedProgress : IProgressPort {
    explicit RecordedProgress(CZELDlg& window) : dlg(window) {}
    void ShowProgress(int percent, bool visible) override {
      seen.emplace_back(percent, visible);
      dlg.ShowProgress(percent, visible);
    }
    QRect ProgressGeometry() const override { return dlg.ProgressGeometry(); }
    CZELDlg& dlg;
    std::vector<std::pair<int, bool>> seen;
  } recorded(dlg);
  const std::vector<std::pair<int, bool>>& progress = recorded.seen;
  FileOpsController ops(&dlg, catalog, dlg.Playback(), dlg.Scan(), recorded);
  QStringList asked;
  ops.SetMessageBox(
      [&](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
        asked << text;
        return QMessageBox::Ok;
      });
  ops.SetFolderChooser([&] { return QString::fromStdString(backup.string()); });

  // The unlock refilled the lists; the tick is set again for the copy.
  dlg.GroupList()->SetRowChecked(group, true);
  asked.clear();
  ASSERT_EQ(ops.OnSaveAs(), 1) << asked.join('\n').toStdString();
  // One message at the end, saying where the copies went.
  const QString where = QDir::toNativeSeparators(QString::fromStdString(backup.string()));
  ASSERT_EQ(asked.size(), 1) << asked.join('\n').toStdString();
  EXPECT_TRUE(asked[0].contains(where)) << asked[0].toStdString();
  EXPECT_EQ(ops.Operations().LastCounts().done, ticked.memberCount);
  EXPECT_EQ(ops.Operations().LastCounts().failed, 0);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(0, false));
  EXPECT_FALSE(dlg.Control(kIdProgress)->isVisible());
  // Exactly the ticked drive's files, below the same folders, byte for byte.
  const std::vector<fs::path> copies = FilesBelow(backup);
  ASSERT_EQ(copies.size(), static_cast<std::size_t>(ticked.memberCount));
  for (int k = 0; k < ticked.memberCount; ++k) {
    const MediaEntry& e = catalog.Entries()[ticked.firstEntry + k];
    const fs::path copy = backup / e.subPath / e.name;
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_TRUE(ReadBytes(copy) == ReadBytes(e.FullPath())) << copy;
  }

  // A second copy asks before each existing file is replaced.
  dlg.GroupList()->SetRowChecked(group, true);
  asked.clear();
  ASSERT_EQ(ops.OnSaveAs(), 1);
  ASSERT_EQ(asked.size(), ticked.memberCount + 1);  // each file, then where they went
  EXPECT_TRUE(asked.back().contains(where));
  EXPECT_EQ(FilesBelow(backup), copies);
  dlg.close();
}

// Unlock and delete on the drive that plays: the lists, the event counts,
// the timeline and playback follow the files on disk at once.
TEST_F(DemoCardTest, FileCommandsOnThePlayingDriveLeaveNothingStale) {
  const fs::path card = g_work / "card-stale";
  fs::remove_all(card);
  fs::copy(g_card, card, fs::copy_options::recursive);
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }, 20000));
  MediaCatalog& catalog = dlg.Catalog();
  const int group = GroupOf(catalog, "VIDG0007F.mp4");
  ASSERT_GE(group, 0);
  ASSERT_TRUE(
      WaitFor([&] { return dlg.EventCounts().Counts().DriveCount(catalog, group).has_value(); }));
  const int events = *dlg.EventCounts().Counts().DriveCount(catalog, group);
  QStringList asked;
  dlg.FileCommands().SetMessageBox(
      [&](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
        asked << text;
        return QMessageBox::Ok;
      });

  // The locked drive plays, its locked minute red on the timeline.
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().IsPlaying() && !dlg.Playback().IsBusy(); }));
  ASSERT_EQ(dlg.Playback().StartEntry(StartTrigger::kGroup, group), 1);
  ASSERT_TRUE(WaitFor([&] { return dlg.Playback().CurrentDrive() == group; }));
  ASSERT_TRUE(WaitFor([&] { return dlg.SpeedDisplay()->IsValid(); }));
  const auto lockedPieces = [&] {
    int n = 0;
    for (const DrivePiece& p : dlg.Timeline()->Model().Layout().pieces) n += p.locked ? 1 : 0;
    return n;
  };
  EXPECT_EQ(lockedPieces(), 1);
  const RowFilter filter = events > 0 ? RowFilter::kDrivesWithEvents : RowFilter::kAll;
  dlg.GroupList()->SetRowFilter(filter);
  dlg.FileList()->SetRowFilter(filter);

  // Unlocked, the drive keeps its row, its events and its place in
  // playback; the timeline drops the red minute.
  dlg.GroupList()->SetRowChecked(group, true);
  static_cast<QAbstractButton*>(dlg.Control(kIdLock))->click();
  EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
  ASSERT_TRUE(WaitFor([&] { return dlg.GroupList()->RowCount() == 2; }));
  EXPECT_EQ(dlg.EventCounts().Counts().DriveCount(catalog, group), events);
  QCoreApplication::processEvents();
  EXPECT_FALSE(dlg.GroupList()->topLevelItem(group)->isHidden());
  EXPECT_EQ(lockedPieces(), 0);
  EXPECT_EQ(dlg.Playback().CurrentDrive(), group);
  EXPECT_TRUE(fs::exists(dlg.Playback().CurrentPath())) << dlg.Playback().CurrentPath();

  // Deleted, the drive leaves the screen whole: pictures, timeline, route,
  // marker, speed and compass; the question named the files and the drive.
  dlg.GroupList()->SetRowFilter(RowFilter::kAll);
  dlg.GroupList()->SetRowChecked(group, true);
  static_cast<QAbstractButton*>(dlg.Control(kIdDelete))->click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("Delete 4 files"))) << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains(QStringLiteral("G%1").arg(group))) << asked[0].toStdString();
  EXPECT_EQ(catalog.Groups().size(), 1u);
  EXPECT_FALSE(dlg.Channel(1).HasMedia());
  EXPECT_TRUE(dlg.Timeline()->Model().Layout().Empty());
  EXPECT_FALSE(dlg.SpeedDisplay()->IsValid());
  EXPECT_EQ(dlg.Compass()->ImageIndex(), 0u);
  EXPECT_FALSE(dlg.GpsIndicator()->IsActive());
  ASSERT_TRUE(WaitFor([&] {
    const QVariantMap state = MapState(dlg.MapView());
    return state.value("drivePoints").toInt() == 0 && state.value("markerLat").isNull();
  }));
  dlg.close();
}

// Keys as a user presses them on a paused drive: every view follows the
// picture, and Page Down keeps playback paused.
TEST_F(DemoCardTest, PausedSeeksAndRecordingKeysMoveEveryView) {
  CZELDlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.OpenMediaPath(QString::fromStdString(g_card.string())), 1);
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsScanning(); }, 20000));
  PlaybackController& playback = dlg.Playback();
  ASSERT_TRUE(WaitFor([&] { return playback.IsPlaying() && dlg.SeekSlider()->value() > 0; }));
  // A drive played before resumes where it was left: Home starts it from
  // its beginning, so the seeks below stay inside the first recording.
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Home));
  ASSERT_TRUE(WaitFor([&] {
    return playback.PendingSeek() == PlaybackShared::kNoSeek && playback.DrivePositionMs() < 20000;
  }));
  ASSERT_TRUE(PressKey(dlg, Qt::Key_Space));
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).IsPaused() != 0; }));
  const std::int64_t from = playback.PositionMs();
  ASSERT_LT(from + 20000, playback.LengthMs());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PressKey(dlg, Qt::Key_Right));
  ASSERT_TRUE(WaitFor([&] {
    return playback.PendingSeek() == PlaybackShared::kNoSeek &&
           std::llabs(playback.PositionMs() - (from + 20000)) < 1500;
  })) << "paused at "
      << from << " ms, now at " << playback.PositionMs() << " ms (player "
      << dlg.Channel(1).GetTime() << " ms, pending " << playback.PendingSeek() << ", length "
      << playback.LengthMs() << ")";
  // The timeline, the seek bar and the chart show where the picture is.
  const std::int64_t drivePosition = playback.DrivePositionMs();
  EXPECT_NEAR(static_cast<double>(dlg.Timeline()->Model().Position()),
              static_cast<double>(drivePosition), 1500);
  EXPECT_NEAR(dlg.SeekSlider()->value(),
              static_cast<double>(playback.PositionMs() * 1000 / playback.LengthMs()), 30);
  EXPECT_FALSE(playback.IsPlaying());

  // Page Down while paused: the next recording, paused on its first picture.
  const int before = dlg.Catalog().CurrentIndex();
  ASSERT_TRUE(PressKey(dlg, Qt::Key_PageDown));
  ASSERT_TRUE(WaitFor(
      [&] { return dlg.Catalog().CurrentIndex() != before && !playback.FirstPicturePending(1); }));
  EXPECT_FALSE(playback.IsPlaying());
  ASSERT_TRUE(WaitFor([&] { return dlg.Channel(1).IsPaused() != 0; }));
  EXPECT_NEAR(static_cast<double>(dlg.Timeline()->Model().Position()), 60000, 1500);
  dlg.close();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("VANTREL_VLC_ARGS", "--aout=dummy", 0);
  // The video surfaces are X windows the media-player library draws into.
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  g_work = fs::temp_directory_path() / ("vantrel-e2e-" + std::to_string(::getpid()));
  fs::create_directories(g_work / "Documents");
  // The settings file lives in the current folder.
  fs::current_path(g_work);
  g_card = g_work / "card";
  if (!e2e::MakeDemoCard(g_card, g_cardError)) std::fprintf(stderr, "%s\n", g_cardError.c_str());

  CZELApp::PrepareProcess();
  QApplication app(argc, argv);
  CZELApp::InstallCoreSeams();
  // KML documents go below a private documents folder.
  const std::string documents = (g_work / "Documents").string();
  SetDocumentsFolderProvider([documents] { return documents; });
  const int result = RUN_ALL_TESTS();

  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  // Read-only files and folders left by the card must not stop the clean-up.
  for (fs::recursive_directory_iterator it(g_work, ec), end; !ec && it != end; it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(g_work, ec);
  return result;
}

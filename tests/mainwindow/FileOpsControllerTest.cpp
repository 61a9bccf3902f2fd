// The file commands' flows as the buttons run them: questions and message
// boxes answered by the test, real files, and a real snapshot from the
// media-player library under X.
#include "mainwindow/FileOpsController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <memory>

#include "FileOpsFixture.h"
#include "app/AppSettings.h"
#include "app/Languages.h"
#include "dialogs/MediaOpenDialog.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/PlaybackPort.h"
#include "player/CVlcPlayer.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

// Set in main to a temporary folder that lives for the whole run and is also the working
// directory; the snapshot tests write their clips and pictures there.
QTemporaryDir* g_work = nullptr;

// Polls the condition, delivering Qt events for at most 20 ms per round and sleeping 5 ms between
// rounds so the player and windows keep running; it gives false once the limit, 15 s by default,
// runs out.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 15000) {
  QDeadlineTimer deadline(limitMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// One message box as the controller asked for it, kept so a test can check icon, caption and text.
struct Box {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
};

// Playback and the window as the file commands reach them, over real
// player channels where a test gives them; every request lands in `log`.
struct Ports : IPlaybackPort, IMediaSourcePort, IProgressPort {
  void PrepareOpen() override { log.push_back("prepare"); }
  // Pauses only a channel that is playing and returns whether it was, so ResumeAfterHold restarts
  // only what it paused; with no channel it just logs.
  bool HoldForDialog() override {
    log.push_back("hold");
    const bool playing = channel && channel->IsPlaying();
    if (playing) channel->Pause();
    return playing;
  }
  void ResumeAfterHold(bool wasPlaying) override {
    log.push_back("resume");
    if (wasPlaying) channel->Play();
  }
  // A deletion may take the playing recording; an unlock only renames.
  bool FollowCatalogue(const RenamedFiles& r) override {
    renamed = r;
    const bool released = playingGone && r.empty();
    if (released) log.push_back("release");
    return released;
  }
  bool ShowsRearPicture() override { return rearChannel && rearChannel->HasMedia(); }
  // No front media means no picture channel; with a rear picture shown both channels 1 and 2 are
  // offered.
  std::vector<int> PictureChannels() override {
    if (!channel || !channel->HasMedia()) return {};
    return ShowsRearPicture() ? std::vector<int>{1, 2} : std::vector<int>{1};
  }
  int LargeChannel() const override { return 0; }
  // Channel 2 maps to the rear player only while it shows a picture; any other number takes the
  // front player, and a snapshot result of 0 counts as success.
  bool TakePicture(int n, const std::string& file) override {
    CVlcPlayer* player = n == 2 ? (ShowsRearPicture() ? rearChannel : nullptr) : channel;
    return player && player->TakeSnapshot(file, 0) == 0;
  }
  // A busy port makes the controller turn an open away, as while a card is starting.
  bool AcceptsOpen() override { return !busy; }
  // Logged as "open <kind> <path>"; without an openMedia hook the open reports 1.
  int OpenMedia(int kind, const QString& path, LoadReport) override {
    log.push_back("open " + std::to_string(kind) + " " + path.toStdString());
    return openMedia ? openMedia(path) : 1;
  }
  int OpenMediaPath(const QString&) override { return 0; }
  bool CancelScan() override { return false; }
  void ShowProgress(int p, bool v) override { progress.emplace_back(p, v); }
  QRect ProgressGeometry() const override { return {}; }

  CVlcPlayer* channel = nullptr;
  CVlcPlayer* rearChannel = nullptr;
  std::function<int(const QString&)> openMedia;
  std::vector<std::string> log;
  std::vector<std::pair<int, bool>> progress;
  bool busy = false;
  // By default a delete takes the playing recording, so the port releases playback; a test clears
  // this to see playback resumed instead.
  bool playingGone = true;
  RenamedFiles renamed;
};

class FlowTest : public CardFixture {
 protected:
  // Every dialog the controller could show is replaced by a lambda that logs and answers from the
  // fixture's fields; message boxes take their answers from the front of answers in order and
  // answer Ok once it is empty.
  void SetUp() override {
    CardFixture::SetUp();
    controller = MakeController();
    controller->SetMessageBox([this](QMessageBox::Icon icon, const QString& caption,
                                     const QString& text, QMessageBox::StandardButtons) {
      boxes.push_back({icon, caption, text});
      if (answers.empty()) return QMessageBox::Ok;
      const auto a = answers.front();
      answers.pop_front();
      return a;
    });
    controller->SetMediaChooser([this](int& kind, QString& path) {
      log.push_back("media dialog");
      if (!mediaChoice) return false;
      kind = mediaKind;
      path = mediaPath;
      return true;
    });
    controller->SetFolderChooser([this] {
      log.push_back("folder dialog");
      return chosenFolder;
    });
    controller->SetSnapshotChooser([this] {
      log.push_back("snapshot dialog");
      return snapshotPath;
    });
  }

  std::unique_ptr<FileOpsController> MakeController() {
    // The one Ports object serves as playback, media-source and progress port alike.
    return std::make_unique<FileOpsController>(nullptr, catalog, ports, ports, ports);
  }

  // Renders each shown box as "caption: text" for compact comparisons.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const Box& b : boxes) out.push_back(b.caption.toStdString() + ": " + b.text.toStdString());
    return out;
  }

  Ports ports;
  // These references bind to the fields of ports, which is declared just above; members are built
  // in declaration order, so ports must stay before them.
  CVlcPlayer*& channel = ports.channel;
  CVlcPlayer*& rearChannel = ports.rearChannel;
  std::vector<std::string>& log = ports.log;
  std::vector<std::pair<int, bool>>& progress = ports.progress;
  bool& busy = ports.busy;
  bool& playingGone = ports.playingGone;
  std::unique_ptr<FileOpsController> controller;
  std::vector<Box> boxes;
  std::deque<QMessageBox::StandardButton> answers;
  bool mediaChoice = true;
  int mediaKind = 2;
  QString mediaPath;
  QString chosenFolder;
  QString snapshotPath;
};

// Two groups: ABC_0001F alone, then the read-only, marked ABCG0002F with ABC_0003F in DCIM, as the
// delete of group 1 removing two files shows.
const std::vector<CardFile> kThree = {
    {"", "ABC_0001F.MP4"}, {"DCIM/", "ABCG0002F.MP4", true, true}, {"DCIM/", "ABC_0003F.MP4"}};

TEST_F(FlowTest, EmptyCatalogueOnlyTellsSo) {
  // Each command is called through a member pointer; on an empty catalogue each shows one box,
  // returns 0 and never reaches the ports, so log stays empty.
  for (auto command :
       {&FileOpsController::OnDelete, &FileOpsController::OnUnlock, &FileOpsController::OnSaveAs,
        &FileOpsController::OnKml, &FileOpsController::OnSnapshot}) {
    boxes.clear();
    EXPECT_EQ((controller.get()->*command)(), 0);
    EXPECT_EQ(Captions(), std::vector<std::string>{"OK: No files in list."});
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(FlowTest, DeleteWithNothingTickedSaysSoWithoutAsking) {
  MakeCard(kThree);
  EXPECT_EQ(controller->OnDelete(), 0);
  EXPECT_EQ(Captions(), (std::vector<std::string>{
                            "Confirm file selection: No seletected files. Please select some "
                            "files and try this operation again."}));
  EXPECT_TRUE(log.empty());
}

// The first delete is answered Cancel; the second finds answers empty, so its box gets Ok and the
// delete goes ahead.
TEST_F(FlowTest, DeleteCancelledKeepsFilesConfirmedClosesTheChannels) {
  MakeCard(kThree);
  list.checked = {1};
  answers = {QMessageBox::Cancel};
  EXPECT_EQ(controller->OnDelete(), 0);
  EXPECT_TRUE(fs::exists(root + "DCIM/ABCG0002F.MP4"));
  EXPECT_EQ(catalog.EntryCount(), 3);

  // The question says how many files go, and from which drives.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Delete 2 files for good? Ticked drives: 1")))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("\nG1"))) << boxes[0].text.toStdString();
  log.clear();
  EXPECT_EQ(controller->OnDelete(), 1);
  EXPECT_FALSE(fs::exists(root + "DCIM/ABCG0002F.MP4"));
  EXPECT_FALSE(fs::exists(root + "DCIM/ABC_0003F.MP4"));
  EXPECT_EQ(catalog.EntryCount(), 1);
  // The hold is followed by a release, not a resume, because the port reports the playing
  // recording gone.
  EXPECT_EQ(log, (std::vector<std::string>{"hold", "release"}));

  // Deleting a drive that is not playing leaves playback as it was.
  list.checked = {0};
  // Now the deleted drive is not the playing one, so the held playback is resumed.
  playingGone = false;
  log.clear();
  EXPECT_EQ(controller->OnDelete(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"hold", "resume"}));
}

// The first call has nothing ticked and only asks for a selection.
TEST_F(FlowTest, UnlockLeavesPlaybackAlone) {
  MakeCard(kThree);
  EXPECT_EQ(controller->OnUnlock(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm file selection"));
  boxes.clear();
  list.checked = {1};
  EXPECT_EQ(controller->OnUnlock(), 1);
  // An unlock asks nothing and holds no playback: neither a box nor a log entry appears.
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(log.empty());
  // Playback is told where its recordings went.
  EXPECT_EQ(ports.renamed,
            (RenamedFiles{{root + "DCIM/ABCG0002F.MP4", root + "DCIM/ABC_0002F.MP4"}}));
  EXPECT_TRUE(fs::exists(root + "DCIM/ABC_0002F.MP4"));
  EXPECT_EQ(list.groupRows[1].flags, 0u);
}

TEST_F(FlowTest, SaveAsCancelledOrToNowhere) {
  MakeCard(kThree);
  list.checked = {0};
  // chosenFolder is still empty, which the controller takes as a cancelled dialog: playback is
  // held and resumed, nothing is shown.
  EXPECT_EQ(controller->OnSaveAs(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"hold", "folder dialog", "resume"}));

  // A folder that does not exist is warned about and not created, and the bar never appears.
  chosenFolder = QString::fromStdString((base / "missing").string());
  EXPECT_EQ(controller->OnSaveAs(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(Captions()[0], "Warning: Folder is not exist.");
  EXPECT_FALSE(fs::exists(base / "missing"));
  EXPECT_TRUE(progress.empty());
}

TEST_F(FlowTest, SaveAsAsksBeforeOverwritingAndShowsProgress) {
  MakeCard(kThree);
  list.checked = {0, 1};
  const fs::path dest = base / "backup";
  WriteText(dest / "DCIM/ABCG0002F.MP4", "older");
  chosenFolder = QString::fromStdString(dest.string());
  // The one question, for the taken ABCG0002F, is answered Cancel, so that file is skipped and the
  // older copy stays.
  answers = {QMessageBox::Cancel};
  EXPECT_EQ(controller->OnSaveAs(), 1);
  ASSERT_EQ(boxes.size(), 2u);  // the question, then what was copied where
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm to overwrite the file."));
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_TRUE(
      boxes[1].text.endsWith(QDir::toNativeSeparators(QString::fromStdString(dest.string()))))
      << boxes[1].text.toStdString();
  EXPECT_EQ(boxes[0].text,
            QStringLiteral("File \"%1\" is already exist. Are you sure to overwrite it?")
                .arg(QString::fromStdString((dest / "DCIM/ABCG0002F.MP4").string())));
  EXPECT_EQ(ReadText(dest / "DCIM/ABCG0002F.MP4"), "older");
  EXPECT_EQ(ReadText(dest / "DCIM/ABC_0003F.MP4"), "data of ABC_0003F.MP4");
  // Worked: three files in groups 0 and 1 give integer steps 100 / 3 = 33 and 200 / 3 = 66, then
  // 100 and the hidden bar.
  EXPECT_EQ(progress, (std::vector<std::pair<int, bool>>{
                          {0, true}, {33, true}, {66, true}, {100, true}, {0, false}}));
  EXPECT_EQ(log.back(), "resume");  // a copy leaves playback as it was
}

TEST_F(FlowTest, SaveAsReportsFilesThatFailed) {
  MakeCard(kThree);
  list.checked = {0, 1};
  const fs::path dest = base / "backup";
  // A file named DCIM blocks the folder, so both files of group 1 fail while ABC_0001F in the root
  // is copied.
  WriteText(dest / "DCIM", "a file where the folder should be");
  chosenFolder = QString::fromStdString(dest.string());
  EXPECT_EQ(controller->OnSaveAs(), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].text, QStringLiteral("2 of 3 files could not be copied."));
  EXPECT_TRUE(fs::exists(dest / "ABC_0001F.MP4"));
}

TEST_F(FlowTest, OpenNeedsASourceThatExists) {
  MakeCard(kThree);
  // Kind 2 with a file that does not exist, then kind 2 with no path, then kind 1 with a missing
  // folder; none of them opens.
  mediaKind = 2;
  mediaPath = QString::fromStdString(root + "ABC_9999F.MP4");
  EXPECT_EQ(controller->OnOpen(), 0);
  mediaPath.clear();
  EXPECT_EQ(controller->OnOpen(), 0);
  mediaKind = 1;
  mediaPath = QString::fromStdString(root + "nowhere");
  EXPECT_EQ(controller->OnOpen(), 0);
  // OK with nothing chosen asks for a choice; a missing source says so.
  EXPECT_EQ(Captions(),
            (std::vector<std::string>{"Warning: Folder is not exist.",
                                      "Warning: Choose a disk, a folder or a file first.",
                                      "Warning: Folder is not exist."}));
  EXPECT_EQ(catalog.EntryCount(), 3);
  // No rejected choice reaches OpenMedia: no log entry starts with "open".
  for (const std::string& entry : log)
    EXPECT_EQ(entry.rfind("open", 0), std::string::npos) << entry;

  // No disk to pick: quietly nothing.
  boxes.clear();
  // Kind 0 with no path is turned away without a message.
  mediaKind = 0;
  mediaPath.clear();
  EXPECT_EQ(controller->OnOpen(), 0);
  EXPECT_TRUE(boxes.empty());

  log.clear();
  mediaKind = 1;
  mediaPath = QString::fromStdString(root + "DCIM");
  EXPECT_EQ(controller->OnOpen(), 1);
  // A good choice is held, chosen, prepared and opened in that order; no resume follows a
  // successful open.
  EXPECT_EQ(log, (std::vector<std::string>{"hold", "media dialog", "prepare",
                                           "open 1 " + root + "DCIM"}));
  log.clear();
  mediaKind = 2;
  mediaPath = QString::fromStdString(root + "ABC_0001F.MP4");
  EXPECT_EQ(controller->OnOpen(), 1);
  EXPECT_EQ(log.back(), "open 2 " + root + "ABC_0001F.MP4");
}

// An open that loads for real says what the folder held: nothing, only
// files that are not recordings, or some of those beside a recording. The
// window's own opens say the same without waiting.
TEST_F(FlowTest, OpenSaysWhatTheFolderLacked) {
  // The old controller is dropped and a new one built once the port's openMedia does a real load.
  controller.reset();
  ports.openMedia = [this](const QString& path) {
    catalog.Clear();
    catalog.Load(path.toStdString() + "/", std::string());
    // Worked: two unreadable AVIs give two entries and two unreadable ones, so 2 > 2 fails and the
    // open reports 0.
    return catalog.EntryCount() > catalog.UnreadableCount() ? 1 : 0;
  };
  controller = MakeController();
  std::vector<std::string> shown;
  auto record = [&shown](QMessageBox::Icon icon, const QString& caption, const QString& text,
                         QMessageBox::StandardButtons) {
    EXPECT_EQ(icon, QMessageBox::Warning);
    shown.push_back(caption.toStdString() + ": " + text.toStdString());
    return QMessageBox::Ok;
  };
  // Messages from OnOpen go to the box; those from ReportLoad go to the notice, so the two can be
  // counted apart.
  controller->SetMessageBox(record);
  std::vector<std::string> noticed;
  controller->SetNotice([&noticed](QMessageBox::Icon, const QString&, const QString& text,
                                   QMessageBox::StandardButtons) {
    noticed.push_back(text.toStdString());
    return QMessageBox::Ok;
  });
  controller->SetMediaChooser([this](int& kind, QString& path) {
    kind = CMediaOpenDialog::kSourceFolder;
    path = QString::fromStdString(root + "DCIM");
    return true;
  });

  recgen::RecordingRecipe recipe;
  recipe.container = recgen::Container::kAvi;
  const struct {
    std::vector<std::string> junk;
    bool recording;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, false, {"Warning: The folder " + root + "DCIM holds no files."}},
      {{"FILE0001.AVI", "FILE0002.AVI"},
       false,
       {"Warning: No files in list.\nFiles that could not be read: 2 (FILE0001.AVI, "
        "FILE0002.AVI)"}},
      {{"FILE0002.AVI"}, true, {"Warning: Files that could not be read: 1 (FILE0002.AVI)"}},
      {{}, true, {}},
      // A video of any name is taken; one that cannot be read is named.
      {{"holiday.mp4", "notes.txt"},
       false,
       {"Warning: No files in list.\nFiles that could not be read: 1 (holiday.mp4)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.empty() ? "clean" : c.expected.front());
    const fs::path dir = root + "DCIM";
    // The folder is rebuilt for each case so no earlier case's files remain.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // holiday.mp4 is listed as unreadable while notes.txt is left out of the message.
    for (const std::string& name : c.junk) WriteText(dir / name, "not a recording");
    if (c.recording) {
      ASSERT_EQ(recgen::WriteRecording(recipe, (dir / "FILE0001.AVI").string()), 1);
    }
    shown.clear();
    noticed.clear();
    EXPECT_EQ(controller->OnOpen(), c.recording ? 1 : 0);
    EXPECT_EQ(shown, c.expected);
    // ReportLoad gives through the notice as many messages as OnOpen showed, and adds none to the
    // boxes.
    controller->ReportLoad(false);
    EXPECT_EQ(noticed.size(), c.expected.size());
    EXPECT_EQ(shown.size(), c.expected.size());
  }
}

TEST_F(FlowTest, OpenIsIgnoredWhileACardIsStarting) {
  MakeCard(kThree);
  // While busy the open stops before holding playback: nothing is logged.
  busy = true;
  EXPECT_EQ(controller->OnOpen(), 0);
  EXPECT_TRUE(log.empty());
  // Now the dialog is cancelled, so playback is held and resumed without an open.
  mediaChoice = false;
  busy = false;
  EXPECT_EQ(controller->OnOpen(), 0);
  // Cancel leaves playback as it was.
  EXPECT_EQ(log, (std::vector<std::string>{"hold", "media dialog", "resume"}));
}

TEST_F(FlowTest, TheDrivesRouteGoesWhereChosenAndTheFolderIsRemembered) {
  MakeCard(kThree);
  catalog.Select(0);
  // Without fixes there is nothing to ask a name for.
  controller->SetRouteChooser([](const QString&) {
    ADD_FAILURE() << "asked for a file";
    return QString();
  });
  EXPECT_EQ(controller->OnSaveRouteAs(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.toStdString(), "This drive has no GPS fixes: there is no route to save.");
  recgen::RecordingRecipe recipe;
  recipe.container = recgen::Container::kMp4Boxes;
  recgen::RouteProfile route;
  route.count = 10;
  recipe.route = recgen::MakeRoute(route);
  // Overwrites ABC_0001F with an MP4 holding a ten-fix route, so the drive now has something to
  // save.
  ASSERT_EQ(recgen::WriteRecording(recipe, root + "ABC_0001F.MP4"), 1);
  // The stored route folder is cleared so a folder kept from an earlier run cannot shape the first
  // offer.
  ASSERT_TRUE(GetSettings().SetRouteFolder(""));
  const std::string kmlFolder = (base / "kml").string() + "/";
  fs::create_directories(kmlFolder);
  fs::create_directories(base / "routes");
  controller->SetKmlFolder(kmlFolder);
  QString proposed;
  const struct {
    std::string answer;  // "" cancels, "=" takes the proposal
    int result;
    const char* text;  // the message's start; null: no message
  } steps[] = {
      {"=", 1, "The drive's route was saved to "},
      {(base / "routes/route.gpx").string(), 1, "The drive's route was saved to "},
      {"", 0, nullptr},
      {(base / "no/such/folder/route.kml").string(), 0, "The drive's route could not be saved to "},
  };
  // In turn: the proposal is taken, a GPX file under routes is chosen, the dialog is cancelled
  // with no message, and a path in a missing folder fails with a message.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.answer);
    controller->SetRouteChooser([&](const QString& offered) {
      proposed = offered;
      return step.answer == "=" ? offered : QString::fromStdString(step.answer);
    });
    const std::size_t before = boxes.size();
    EXPECT_EQ(controller->OnSaveRouteAs(), step.result);
    if (!step.text) {
      EXPECT_EQ(boxes.size(), before);
      continue;
    }
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().caption, QStringLiteral("Save the drive's route"));
    EXPECT_TRUE(boxes.back().text.startsWith(QString::fromLatin1(step.text)))
        << boxes.back().text.toStdString();
    // The file checked is the proposal when it was taken, otherwise the typed answer; it exists
    // only after a save that reported 1.
    const std::string written = step.answer == "=" ? proposed.toStdString() : step.answer;
    EXPECT_EQ(fs::exists(written), step.result == 1);
  }
  // The first offer: the drive's name in the default folder; after a save
  // elsewhere, that folder.
  EXPECT_TRUE(proposed.startsWith(
      QString::fromStdString((base / "routes/").string() + "ABC_0001F_drive0_")))
      << proposed.toStdString();
  // The file chosen with a .gpx ending holds GPX.
  EXPECT_NE(ReadText(base / "routes/route.gpx").find("<gpx"), std::string::npos);
}

TEST_F(FlowTest, MessagesFollowTheLanguage) {
  ASSERT_TRUE(GetSettings().SetLanguage(FindLanguage("GER")));
  controller->OnDelete();
  // English is set back before the assertion, which could leave the test early and give the later
  // tests German messages.
  GetSettings().SetLanguage(kEnglishIndex);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text, QStringLiteral("No files in list."));
  EXPECT_FALSE(boxes[0].text.isEmpty());
}

// ----------------------------------------------------------------- snapshot

class SnapshotTest : public FlowTest {
 protected:
  // Runs once for the suite: ffmpeg writes a 4 s 320x240 test pattern as the front clip and a 4 s
  // 160x90 red clip as the rear one into the work folder; std::system must return 0 for each.
  static void SetUpTestSuite() {
    clip = new std::string(g_work->filePath(QStringLiteral("ABC_0001F.MP4")).toStdString());
    const std::string cmd =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 4 -c:v libx264 "
        "-pix_fmt yuv420p -an '" +
        *clip + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The rear camera: smaller, of another shape, all red.
    rearClip = new std::string(g_work->filePath(QStringLiteral("ABC_0001R.MP4")).toStdString());
    const std::string rearCmd =
        "ffmpeg -v error -y -f lavfi -i color=c=red:size=160x90:rate=25 -t 4 -c:v libx264 "
        "-pix_fmt yuv420p -an '" +
        *rearClip + "'";
    ASSERT_EQ(std::system(rearCmd.c_str()), 0);
  }
  // The suite's heap-held paths are freed and reset, matching SetUpTestSuite.
  static void TearDownTestSuite() {
    delete clip;
    clip = nullptr;
    delete rearClip;
    rearClip = nullptr;
  }

  // The front player is made the port's channel, shown in a 320x240 window and given one catalogue
  // entry so the commands do not stop at an empty list; the test waits until 300 ms have played so
  // a frame exists.
  void SetUp() override {
    channel = &player;
    FlowTest::SetUp();
    ASSERT_TRUE(player.IsAvailable());
    surface.resize(320, 240);
    surface.show();
    player.SetWindow(surface.winId());
    MediaEntry e;
    e.root = fs::path(*clip).parent_path().string() + "/";
    e.name = fs::path(*clip).filename().string();
    catalog.Entries().push_back(e);
    catalog.BuildGroups();
    player.Open(*clip);
    player.Play();
    ASSERT_TRUE(WaitUntil([&] { return player.GetTime() > 300; }));
    // The chooser records whether the player was still playing while asked, so the tests can check
    // that playback paused for the dialog.
    controller->SetSnapshotChooser([this] {
      playingWhileAsked = player.IsPlaying() != 0;
      log.push_back("snapshot dialog");
      return snapshotPath;
    });
  }
  // Both players are stopped; stopping the rear one is harmless when it was never started.
  void TearDown() override {
    player.Stop();
    rearPlayer.Stop();
  }

  // The rear camera's recording playing in a second channel, shown.
  void StartRear() {
    rearSurface.resize(160, 90);
    rearSurface.show();
    rearPlayer.SetWindow(rearSurface.winId());
    rearPlayer.Open(*rearClip);
    rearPlayer.Play();
    ASSERT_TRUE(WaitUntil([&] { return rearPlayer.GetTime() > 300; }));
    // The rear channel is handed to the port only once it plays, so ShowsRearPicture turns true
    // only from here on.
    rearChannel = &rearPlayer;
  }

  static std::string* clip;
  static std::string* rearClip;
  QWindow surface;
  CVlcPlayer player;
  QWindow rearSurface;
  CVlcPlayer rearPlayer;
  bool playingWhileAsked = true;
};

std::string* SnapshotTest::clip = nullptr;
std::string* SnapshotTest::rearClip = nullptr;

TEST_F(SnapshotTest, PlayingChannelPausesForTheDialogAndResumes) {
  snapshotPath = g_work->filePath(QStringLiteral("still.jpg"));
  EXPECT_EQ(controller->OnSnapshot(), 1);
  // Playback was paused while the dialog was open and playing again afterwards.
  EXPECT_FALSE(playingWhileAsked);
  EXPECT_EQ(player.IsPlaying(), 1);
  ASSERT_TRUE(WaitUntil([&] { return !QImage(snapshotPath).isNull(); }));
  // The saved picture has the clip's own 320x240 size.
  EXPECT_EQ(QImage(snapshotPath).size(), QSize(320, 240));
  // A .jpg name holds a JPEG, though the player writes PNG.
  QFile file(snapshotPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xD8", 2));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SnapshotTest, PausedChannelStaysPausedAndCancelWritesNothing) {
  player.Pause();
  snapshotPath = g_work->filePath(QStringLiteral("paused.png"));
  // A paused channel is not resumed by the snapshot.
  EXPECT_EQ(controller->OnSnapshot(), 1);
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_EQ(player.IsPaused(), 1);
  ASSERT_TRUE(WaitUntil([&] { return !QImage(snapshotPath).isNull(); }));

  player.Play();
  snapshotPath.clear();
  // An empty path is a cancelled dialog: 0 is returned, no file is written, and the playback
  // paused for the dialog resumes.
  EXPECT_EQ(controller->OnSnapshot(), 0);
  EXPECT_FALSE(playingWhileAsked);
  EXPECT_EQ(player.IsPlaying(), 1);
}

// A snapshot that is not saved says why: no picture (a file the channel
// cannot show), or a file that cannot be written.
TEST_F(SnapshotTest, ASnapshotThatIsNotSavedSaysWhy) {
  const QString notVideo = g_work->filePath(QStringLiteral("notes.txt"));
  QFile text(notVideo);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a recording");
  text.close();
  const QString unwritable = g_work->filePath(QStringLiteral("no-such-folder/still.png"));
  const struct {
    bool showsAPicture;
    QString path;
    QString said;
  } cases[] = {
      {true, unwritable, QStringLiteral("The picture could not be written to ") + unwritable + "."},
      {false, g_work->filePath(QStringLiteral("none.png")),
       QStringLiteral("No picture could be taken from the video.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // For the no-picture case the player is switched to a text file, which gives it nothing to
    // take a frame from.
    if (!c.showsAPicture) {
      player.Stop();
      player.Open(notVideo.toStdString());
    }
    boxes.clear();
    snapshotPath = c.path;
    EXPECT_EQ(controller->OnSnapshot(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, c.said);
    // In neither case is a file left at the chosen path.
    EXPECT_FALSE(QFileInfo::exists(c.path));
  }
}

// With the rear picture shown the dialog offers both cameras: the rear,
// scaled to the front's height, goes to the right of the front in one
// file; the library's frames and the partial file are gone afterwards, and
// the next dialog starts from the last choice.
TEST_F(SnapshotTest, BothCamerasMakeOnePictureAndLeaveNoTemporaryFiles) {
  ASSERT_NO_FATAL_FAILURE(StartRear());
  QTemporaryDir frames(g_work->filePath(QStringLiteral("frames-XXXXXX")));
  const QByteArray oldTmp = qgetenv("TMPDIR");
  // TMPDIR is pointed at an empty folder so any frames the library writes can be checked for being
  // removed afterwards; it is restored at the end.
  qputenv("TMPDIR", frames.path().toLocal8Bit());
  const QDir out(g_work->filePath(QStringLiteral("both")));
  ASSERT_TRUE(out.mkpath(QStringLiteral(".")));

  struct Case {
    const char* name;
    bool both;
    int width;
  } cases[] = {
      {"both.png", true, 320 + 160 * 240 / 90},
      {"both.jpg", true, 320 + 160 * 240 / 90},
      {"front.png", false, 320},
  };
  bool offered = false, cameIn = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshotPath = out.filePath(QString::fromLatin1(c.name));
    // This chooser is told whether both cameras are offered and gets the previous choice in both,
    // which it then sets for this snapshot.
    controller->SetSnapshotChooser([&](bool offerBoth, bool& both) {
      offered = offerBoth;
      cameIn = both;
      both = c.both;
      return snapshotPath;
    });
    ASSERT_EQ(controller->OnSnapshot(), 1);
    EXPECT_TRUE(offered);
    const QImage picture(snapshotPath);
    EXPECT_EQ(picture.height(), 240);
    EXPECT_NEAR(picture.width(), c.width, 1);
    const QRgb right = picture.pixel(picture.width() - 10, 120);
    // Ten pixels in from the right edge is red only when the rear picture was placed there.
    EXPECT_EQ(qRed(right) > 200 && qGreen(right) < 60, c.both);
  }
  // The last case followed both.jpg, so it came in with both set, the previous choice.
  EXPECT_TRUE(cameIn);  // the choice of the snapshot before
  // Hidden files count too, so exactly three entries means no partial file was left.
  EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden).size(), 3);
  EXPECT_TRUE(QDir(frames.path()).isEmpty());
  qputenv("TMPDIR", oldTmp);
}

// The real save dialog: the check box only while a rear picture is shown,
// ticked as last chosen; accepting writes the chosen picture.
TEST_F(SnapshotTest, TheSaveDialogOffersBothCamerasOnlyWithARearPicture) {
  // This controller is built directly, so it shows the real file dialog instead of the fixture's
  // choosers.
  FileOpsController real(nullptr, catalog, ports, ports, ports);
  for (const bool withRear : {false, true}) {
    SCOPED_TRACE(withRear ? "with a rear picture" : "front only");
    if (withRear) {
      ASSERT_NO_FATAL_FAILURE(StartRear());
    }
    // SNAP_BOTH is stored as 1 each pass, so the box should start ticked whenever it is offered.
    ASSERT_TRUE(GetSettings().WriteInt("UI", "SNAP_BOTH", 1));
    snapshotPath = g_work->filePath(withRear ? QStringLiteral("dialog-both.png")
                                             : QStringLiteral("dialog-front.png"));
    QCheckBox* box = nullptr;
    bool ticked = false;
    // The zero timer fires from the event loop the modal dialog runs, waits for the dialog, reads
    // its check box, picks the file and accepts it.
    QTimer::singleShot(0, [&] {
      const auto modal = [] {
        return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      };
      ASSERT_TRUE(WaitUntil([&] { return modal() != nullptr; }));
      QFileDialog* dialog = modal();
      box = dialog->findChild<QCheckBox*>();
      ticked = box && box->isChecked();
      dialog->selectFile(snapshotPath);
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    ASSERT_EQ(real.OnSnapshot(), 1);
    // The check box exists only with the rear picture shown, and is ticked then.
    EXPECT_EQ(box != nullptr, withRear);
    EXPECT_EQ(ticked, withRear);
    EXPECT_NEAR(QImage(snapshotPath).width(), withRear ? 320 + 160 * 240 / 90 : 320, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any window or dialog; the player library is given a
  // dummy audio output.
  QApplication app(argc, argv);
  VlcBinding::Shared().AddArgument("--aout=dummy");
  QTemporaryDir work;
  // The work folder lives until main returns, is the working directory, and is where g_work points
  // for the whole run.
  g_work = &work;
  std::filesystem::current_path(work.path().toStdString());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

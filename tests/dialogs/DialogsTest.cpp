// The open-media, configuration, folder and about dialogs and the monitor
// lookup, on real widgets; settings in a private working folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/AppSettings.h"
#include "app/Languages.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/DriveList.h"
#include "dialogs/ExportDlg.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MediaOpenDialog.h"
#include "dialogs/Monitor.h"
#include "dialogs/QorConfigDlg.h"
#include "dialogs/QtTranslations.h"
#include "dialogs/WindowTitle.h"

namespace {

// Set once in main to a temporary folder that lasts the whole run; tests create their subfolders
// under it, and it is null until main runs.
QTemporaryDir* g_work = nullptr;

// Stands in for the main window: keeps every notification of the
// configuration dialogs it listens to, in order.
enum Notification { kMapProvider, kLanguage };
class Recorder : public QWidget {
 public:
  // One entry per signal received, as (kind, argument), in arrival order; the tests check both its
  // size and the exact entries.
  std::vector<std::pair<Notification, int>> messages;
  // The connections use this object as context, so they end when the Recorder is destroyed;
  // signals emitted before Listen is called, such as any during the dialog's construction, are not
  // recorded.
  void Listen(CQorConfigDlg& dialog) {
    connect(&dialog, &CQorConfigDlg::mapProviderChanged, this,
            [this](int i) { messages.emplace_back(kMapProvider, i); });
    connect(&dialog, &CQorConfigDlg::languageChanged, this,
            [this](int i) { messages.emplace_back(kLanguage, i); });
  }
};

// Asks whichever of the two dialog types it is given for the control with that id; for any other
// widget, or a control that is not a T, the result is null, and the tests dereference it
// unchecked.
template <typename T>
T* Child(QWidget* dialog, int id) {
  QWidget* w = nullptr;
  if (auto* open = qobject_cast<CMediaOpenDialog*>(dialog)) w = open->Control(id);
  if (auto* config = qobject_cast<CQorConfigDlg*>(dialog)) w = config->Control(id);
  return qobject_cast<T*>(w);
}

// Passed as a function, not a result, to the open-media dialog, so its drive list comes from these
// six fixed entries rather than the machine; per the check below, only the root, /home and the
// card entry survive filtering.
std::vector<VolumeItem> SomeVolumes() {
  return {
      {"/", "", "ext4", false, true},
      {"/proc", "", "proc", false, true},
      {"/media/user/CARD", "NO NAME", "vfat", true, true},
      {"/home", "Data", "ext4", false, true},
      {"/mnt/share", "", "nfs4", false, true},
      {"/media/user/EMPTY", "", "vfat", true, false},
  };
}

// Settings come from the process-wide GetSettings() and are written to the working folder, so a
// test that changes the language or map provider would leak into later tests; TearDown puts back
// English and provider 0 after each one.
class LanguageGuard : public ::testing::Test {
 protected:
  void TearDown() override {
    GetSettings().SetLanguage(kEnglishIndex);
    QtTranslations::Follow(kEnglishIndex);
    GetSettings().SetMapProvider(0);
  }
};

// ---------------------------------------------------------------- open media

TEST(DriveListTest, PseudoNetworkAndAbsentVolumesAreLeftOutCardsComeLast) {
  const std::vector<VolumeItem> items = DriveItems(SomeVolumes());
  std::vector<std::string> texts;
  for (const VolumeItem& v : items) texts.push_back(DriveItemText(v));
  // The card is third in the input but last here, after /home; each kept root gains a trailing
  // slash, and a non-empty label follows in brackets after four spaces.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"/", "/home/    [Data]", "/media/user/CARD/    [NO NAME]"}));

  // This machine: the root volume is offered, kernel views are not.
  bool hasRoot = false;
  // Runs against the real mounted volumes, so it only checks what holds on any machine: the root
  // is offered and no proc volume is.
  for (const VolumeItem& v : DriveItems(MountedVolumes())) {
    hasRoot = hasRoot || v.root == "/";
    EXPECT_NE(v.fsType, "proc");
  }
  EXPECT_TRUE(hasRoot);
}

// Same settings reset as LanguageGuard, under a name for the open-media tests.
class MediaOpenTest : public LanguageGuard {};

TEST_F(MediaOpenTest, OkAtOnceGivesAFileWithAnEmptyPath) {
  CMediaOpenDialog dialog(nullptr, SomeVolumes);
  auto* drives = Child<QComboBox>(&dialog, CMediaOpenDialog::kIdDriveList);
  // Three entries, matching the three that DriveItems keeps from SomeVolumes.
  ASSERT_EQ(drives->count(), 3);
  EXPECT_EQ(drives->currentIndex(), 2);  // the card
  EXPECT_TRUE(Child<QRadioButton>(&dialog, CMediaOpenDialog::kIdFileRadio)->isChecked());
  Child<QPushButton>(&dialog, CMediaOpenDialog::kIdOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetSourceKind(), CMediaOpenDialog::kSourceFile);
  // The file kind is checked by default, and Ok with nothing chosen is still accepted, giving an
  // empty path.
  EXPECT_TRUE(dialog.GetFilePath().isEmpty());
}

TEST_F(MediaOpenTest, DiskGivesTheMountRootNeverTheLabel) {
  CMediaOpenDialog dialog(nullptr, SomeVolumes);
  Child<QRadioButton>(&dialog, CMediaOpenDialog::kIdDiskRadio)->click();
  Child<QPushButton>(&dialog, CMediaOpenDialog::kIdOk)->click();
  EXPECT_EQ(dialog.GetSourceKind(), CMediaOpenDialog::kSourceDisk);
  // The combo shows "/media/user/CARD/    [NO NAME]", yet the drive given back is only the mount
  // root with its trailing slash.
  EXPECT_EQ(dialog.GetDrive(), QStringLiteral("/media/user/CARD/"));
}

// A path typed or pasted into either box picks its kind and is what Ok
// gives; the file chooser offers the videos first, in either case.
TEST_F(MediaOpenTest, TypedPathsAreTakenAndVideosAreOfferedFirst) {
  struct Case {
    int edit;
    int kind;
  };
  for (const Case c : {Case{CMediaOpenDialog::kIdFolderEdit, CMediaOpenDialog::kSourceFolder},
                       Case{CMediaOpenDialog::kIdFileEdit, CMediaOpenDialog::kSourceFile}}) {
    CMediaOpenDialog dialog(nullptr, SomeVolumes);
    // Disk is checked first, so a passing test shows that typing into an edit box switches the
    // kind away from disk.
    Child<QRadioButton>(&dialog, CMediaOpenDialog::kIdDiskRadio)->click();
    auto* edit = Child<QLineEdit>(&dialog, c.edit);
    edit->clear();
    // Typed with a trailing space; the expected result below has none, so the dialog trims it.
    QTest::keyClicks(edit, QStringLiteral("/cards/typed "));
    Child<QPushButton>(&dialog, CMediaOpenDialog::kIdOk)->click();
    EXPECT_EQ(dialog.GetSourceKind(), c.kind);
    const QString got =
        c.kind == CMediaOpenDialog::kSourceFile ? dialog.GetFilePath() : dialog.GetFolderPath();
    EXPECT_EQ(got, QStringLiteral("/cards/typed"));
  }
  // The streamed text shows the whole filter when the prefix check fails.
  EXPECT_TRUE(CMediaOpenDialog::FileFilter().startsWith(
      QStringLiteral("Videos (*.mp4 *.MP4 *.mov *.MOV *.avi *.AVI *.3gp *.3GP *.ts *.TS);;")))
      << CMediaOpenDialog::FileFilter().toStdString();
}

TEST_F(MediaOpenTest, BrowsingChecksTheRadioAndAFolderIsStoredEvenOnCancel) {
  // The folder must exist on disk; it is created under the temporary working folder.
  const QString folder = g_work->filePath(QStringLiteral("recordings"));
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    CMediaOpenDialog dialog(nullptr, SomeVolumes);
    // Injected choosers replace the real file and folder dialogs, so browsing returns at once with
    // a fixed answer.
    dialog.SetFileChooser([](QWidget*) { return QStringLiteral("/cards/ABC_0001F.MP4"); });
    QString start = QStringLiteral("unset");
    dialog.SetFolderChooser([&](QWidget*, const QString& s) {
      start = s;
      return folder;
    });
    Child<QPushButton>(&dialog, CMediaOpenDialog::kIdFolderBrowse)->click();
    EXPECT_TRUE(Child<QRadioButton>(&dialog, CMediaOpenDialog::kIdFolderRadio)->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&dialog, CMediaOpenDialog::kIdFolderEdit)->text(), folder);
    EXPECT_EQ(dialog.GetSourceKind(), CMediaOpenDialog::kSourceFolder);

    Child<QPushButton>(&dialog, CMediaOpenDialog::kIdFileBrowse)->click();
    EXPECT_TRUE(Child<QRadioButton>(&dialog, CMediaOpenDialog::kIdFileRadio)->isChecked());
    EXPECT_EQ(dialog.GetFilePath(), QStringLiteral("/cards/ABC_0001F.MP4"));
    // Cancelled after browsing; the checks after the block show the browsed folder was stored
    // anyway.
    Child<QPushButton>(&dialog, CMediaOpenDialog::kIdCancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(QString::fromStdString(GetSettings().GetMediaFolder()), folder);
  CMediaOpenDialog next(nullptr, SomeVolumes);
  // A new dialog fills the folder box from the stored folder.
  EXPECT_EQ(Child<QLineEdit>(&next, CMediaOpenDialog::kIdFolderEdit)->text(), folder);
  next.SetFolderChooser([](QWidget*, const QString&) { return QString(); });  // cancelled
  Child<QPushButton>(&next, CMediaOpenDialog::kIdFolderBrowse)->click();
  // A cancelled chooser returns an empty string, and the kind stays at file instead of switching
  // to folder.
  EXPECT_TRUE(Child<QRadioButton>(&next, CMediaOpenDialog::kIdFileRadio)->isChecked());
  Child<QRadioButton>(&next, CMediaOpenDialog::kIdFolderRadio)->click();
  Child<QPushButton>(&next, CMediaOpenDialog::kIdOk)->click();
  EXPECT_EQ(next.GetSourceKind(), CMediaOpenDialog::kSourceFolder);
  // The folder box still holds the stored folder, so Ok with the folder kind gives it back.
  EXPECT_EQ(next.GetFolderPath(), folder);
}

TEST_F(MediaOpenTest, TextsFollowTheLanguage) {
  CMediaOpenDialog english(nullptr, SomeVolumes);
  EXPECT_EQ(english.windowTitle(), QStringLiteral("Select a media"));
  EXPECT_EQ(Child<QRadioButton>(&english, CMediaOpenDialog::kIdFolderRadio)->text(),
            QStringLiteral("Folder"));
  ASSERT_TRUE(GetSettings().SetLanguage(FindLanguage("GER")));
  // Built after the language change, so its texts come out in German; TearDown restores English.
  CMediaOpenDialog german(nullptr, SomeVolumes);
  EXPECT_EQ(german.windowTitle(), QStringLiteral("Medium auswählen"));
  EXPECT_EQ(Child<QPushButton>(&german, CMediaOpenDialog::kIdCancel)->text(),
            QStringLiteral("Abbrechen"));
}

// -------------------------------------------------------------- configuration

class ConfigTest : public LanguageGuard {
 protected:
  // Parent of the dialogs in these tests; as a fixture member it outlives each dialog built inside
  // a test body.
  Recorder owner;
};

TEST_F(ConfigTest, OpensWithTheStoredChoices) {
  GetSettings().SetMapProvider(2);
  ASSERT_TRUE(GetSettings().SetLanguage(FindLanguage("FRA")));
  CQorConfigDlg dialog(&owner);
  owner.Listen(dialog);
  auto* maps = Child<QComboBox>(&dialog, CQorConfigDlg::kIdMapList);
  // Three providers; the stored choice 2 is preselected and also reported by GetMapChoice.
  ASSERT_EQ(maps->count(), 3);
  EXPECT_EQ(maps->currentIndex(), 2);
  EXPECT_EQ(dialog.GetMapChoice(), 2);
  auto* languages = Child<QComboBox>(&dialog, CQorConfigDlg::kIdLanguageList);
  EXPECT_EQ(languages->count(), kLanguageCount);
  EXPECT_EQ(languages->currentIndex(), FindLanguage("FRA"));
  // Language items show each language's native name, not its English one.
  EXPECT_EQ(languages->itemText(FindLanguage("GER")),
            QString::fromUtf8(g_languages[FindLanguage("GER")].nativeName));
}

TEST_F(ConfigTest, ApplyLanguageRetitlesTheDialogAndTheMapItems) {
  CQorConfigDlg dialog(&owner);
  owner.Listen(dialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Config"));
  auto* maps = Child<QComboBox>(&dialog, CQorConfigDlg::kIdMapList);
  // Changed before the language is applied, to check below that retitling the items keeps this
  // selection.
  maps->setCurrentIndex(1);
  const int german = FindLanguage("GER");
  Child<QComboBox>(&dialog, CQorConfigDlg::kIdLanguageList)->setCurrentIndex(german);
  Child<QPushButton>(&dialog, CQorConfigDlg::kIdLanguageApply)->click();
  EXPECT_EQ(GetSettings().GetLanguageIndex(), german);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Einstellungen"));
  EXPECT_EQ(Child<QPushButton>(&dialog, CQorConfigDlg::kIdMapApply)->text(),
            QStringLiteral("Übernehmen"));
  EXPECT_EQ(Child<QPushButton>(&dialog, CQorConfigDlg::kIdCancel)->text(),
            QStringLiteral("Abbrechen"));
  // Qt's own file dialog follows.
  EXPECT_EQ(QFileDialog::tr("Look in:"), QStringLiteral("Suchen in:"));
  EXPECT_NE(Child<QGroupBox>(&dialog, CQorConfigDlg::kIdMapGroup)->title(),
            QStringLiteral("Select map"));
  // The providers' names follow the language, and the choice is kept.
  EXPECT_EQ(maps->itemText(0), QStringLiteral("Google-Karte"));
  EXPECT_EQ(maps->itemText(2), QStringLiteral("Yandex-Karte"));
  EXPECT_EQ(maps->currentIndex(), 1);
  // Applying the language sends only the language notification, not a map one.
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0], std::make_pair(kLanguage, german));
  // Cancel keeps what was applied.
  Child<QPushButton>(&dialog, CQorConfigDlg::kIdCancel)->click();
  // Cancel does not undo an apply that already happened.
  EXPECT_EQ(GetSettings().GetLanguageIndex(), german);
}

TEST_F(ConfigTest, ApplyMapStoresAndNotifies) {
  CQorConfigDlg dialog(&owner);
  owner.Listen(dialog);
  Child<QComboBox>(&dialog, CQorConfigDlg::kIdMapList)->setCurrentIndex(2);
  Child<QPushButton>(&dialog, CQorConfigDlg::kIdMapApply)->click();
  EXPECT_EQ(dialog.GetMapChoice(), 2);
  EXPECT_EQ(GetSettings().GetMapProvider(), 2);
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0], std::make_pair(kMapProvider, 2));
  // No selection at all counts as the first provider.
  Child<QComboBox>(&dialog, CQorConfigDlg::kIdMapList)->setCurrentIndex(-1);
  // Called directly, since a selection of -1 is treated as provider 0 both in the choice and in
  // the stored setting.
  dialog.ApplyMap();
  EXPECT_EQ(dialog.GetMapChoice(), 0);
  EXPECT_EQ(GetSettings().GetMapProvider(), 0);
}

TEST_F(ConfigTest, OkUntouchedRewritesBothAndPostsBoth) {
  GetSettings().SetMapProvider(1);
  CQorConfigDlg dialog(&owner);
  owner.Listen(dialog);
  // The settings file is deleted first, so its presence afterwards proves that Ok wrote it again
  // though nothing changed.
  std::filesystem::remove(GetSettings().GetIniPath());
  Child<QPushButton>(&dialog, CQorConfigDlg::kIdOk)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetMapChoice(), 1);
  EXPECT_EQ(GetSettings().GetMapProvider(), 1);
  EXPECT_TRUE(std::filesystem::exists(GetSettings().GetIniPath()));
  // Ok sends both notifications, map first and then language, even with no change.
  ASSERT_EQ(owner.messages.size(), 2u);
  EXPECT_EQ(owner.messages[0], std::make_pair(kMapProvider, 1));
  EXPECT_EQ(owner.messages[1], std::make_pair(kLanguage, kEnglishIndex));
}

// --------------------------------------------------------------- folder, about

// Runs `act` on the modal dialog once it is up, while DoModal waits.
void WhenModal(std::function<void(QFileDialog*)> act) {
  // DoModal blocks in its own event loop, so a timer checks every 20 ms for a visible QFileDialog
  // as the active modal widget; it has no parent and deletes itself later, and it keeps polling if
  // none appears.
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before act runs, so act runs at most once even if it processes events.
    poll->stop();
    poll->deleteLater();
    act(dialog);
  });
  poll->start();
}

// Types `name` into the chooser's edit box as a user would. selectFile()
// would not do: it leaves the box alone while the box has the focus, which
// it gains whenever the window manager activates the chooser in time, and an
// empty box accepts the folder being shown.
void TypeName(QFileDialog* d, const QString& name) {
  // Looks the edit box up by its object name; if it is not found, the assertion returns from this
  // helper only, and the test goes on.
  auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

TEST(FolderDialogTest, ValidationKeepsTheChooserOpenUntilAFolderIsGiven) {
  const QString start = g_work->path();
  const QString target = g_work->filePath(QStringLiteral("chosen"));
  ASSERT_TRUE(QDir().mkpath(target));
  bool stayedOpen = false;
  QString shownStart;
  // First accepts a name that does not exist, records whether the chooser is still visible, then
  // accepts the real folder so DoModal can return.
  WhenModal([&](QFileDialog* d) {
    shownStart = d->directory().absolutePath();
    TypeName(d, QStringLiteral("no such folder"));
    static_cast<QDialog*>(d)->accept();
    stayedOpen = d->isVisible();
    TypeName(d, target);
    static_cast<QDialog*>(d)->accept();
  });
  CFolderDialog dialog(QStringLiteral("Select a folder"), start, nullptr);
  EXPECT_TRUE(dialog.DoModal());
  EXPECT_TRUE(stayedOpen);
  // The chooser opened in the given start folder.
  EXPECT_EQ(shownStart, QDir(start).absolutePath());
  EXPECT_EQ(dialog.GetFolderPath(), target);

  // A rejected chooser makes DoModal return false and leaves the folder path empty.
  WhenModal([](QFileDialog* d) { d->reject(); });
  CFolderDialog cancelled(QStringLiteral("Select a folder"), QString(), nullptr);
  EXPECT_FALSE(cancelled.DoModal());
  EXPECT_TRUE(cancelled.GetFolderPath().isEmpty());
}

TEST(AboutTest, CaptionAndVersion) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About ZEL..."));
  EXPECT_EQ(about.VersionText(), QStringLiteral("VANTREL, Version 3.0"));
}

// ------------------------------------------------------------ every language

TEST(WindowTitleTest, MnemonicMarkersGoLiteralAmpersandsStay) {
  // A single & is dropped, so is a Japanese-style "(&A)" suffix as a whole, "&&" becomes one
  // literal &, and a lone trailing & disappears.
  const std::pair<const char*, const char*> cases[] = {
      {"&About ZEL...", "About ZEL..."},
      {"Ü&ber ZEL...", "Über ZEL..."},
      {"ZEL のバージョン情報(&A)...", "ZEL のバージョン情報..."},
      {"Save && close", "Save & close"},
      {"(&&)", "(&)"},
      {"trailing &", "trailing "},
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(StripMnemonic(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

class EveryLanguageTest : public LanguageGuard {};

// In each language: the about box's title has no mnemonic marker, Qt's
// texts load where Qt has a catalogue, and the language list's names are
// drawn with real glyphs (no empty boxes), whatever font supplies them.
TEST_F(EveryLanguageTest, TitlesQtTextsAndLanguageNames) {
  // The two languages for which Follow is expected to load no Qt catalogue and return false.
  const char* const withoutQtCatalogue[] = {"ENG", "ROM"};
  // Every language in turn; TearDown restores English afterwards.
  for (int i = 0; i < kLanguageCount; ++i) {
    const char* code = g_languages[i].code;
    GetSettings().SetLanguage(i);
    EXPECT_FALSE(CAboutDlg().windowTitle().contains(u'&')) << code;
    const bool expectQt =
        std::none_of(std::begin(withoutQtCatalogue), std::end(withoutQtCatalogue),
                     [code](const char* c) { return std::string_view(c) == code; });
    EXPECT_EQ(QtTranslations::Follow(i), expectQt) << code;
  }
  CQorConfigDlg dialog;
  auto* list = Child<QComboBox>(&dialog, CQorConfigDlg::kIdLanguageList);
  ASSERT_EQ(list->count(), kLanguageCount);
  for (int i = 0; i < list->count(); ++i) {
    // Lays each name out in the combo's font; glyph index 0 is a font's missing-glyph box, so
    // counting zeros across the glyph runs counts characters nothing can draw.
    QTextLayout layout(list->itemText(i), list->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int boxes = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
      boxes += static_cast<int>(run.glyphIndexes().count(0u));
    EXPECT_EQ(boxes, 0) << g_languages[i].code << " has characters no installed font draws";
  }
}

TEST(MonitorTest, MostOfTheWindowDecidesElseTheNearest) {
  // Side by side: monitor 0 covers x 0 to 1920, monitor 1 covers x 1920 to 3200.
  const std::vector<QRect> monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  // Spans x 1800 to 2200: 120 px on monitor 0, 280 on monitor 1, so 1.
  EXPECT_EQ(CMonitor::PickMonitor(QRect(1800, 100, 400, 300), monitors), 1);
  // Spans x 1700 to 2100: 220 px on 0, 180 on 1, so 0.
  EXPECT_EQ(CMonitor::PickMonitor(QRect(1700, 100, 400, 300), monitors), 0);
  // Overlaps neither monitor; the nearest is monitor 1, whose corner is at (3200, 1024).
  EXPECT_EQ(CMonitor::PickMonitor(QRect(3300, 2000, 100, 100), monitors), 1);
  EXPECT_EQ(CMonitor::PickMonitor(QRect(-500, -500, 100, 100), monitors), 0);
  // No monitors gives -1.
  EXPECT_EQ(CMonitor::PickMonitor(QRect(0, 0, 10, 10), {}), -1);

  QWidget window;
  window.setGeometry(100, 100, 300, 200);
  QRect full;
  CMonitor::MonitorOfWindow(&window).GetFullRect(full);
  // The window lies on the primary screen, so its monitor's full rect is that screen's geometry.
  EXPECT_EQ(full, QGuiApplication::primaryScreen()->geometry());
  QRect none(1, 2, 3, 4);
  // A default monitor sets the rect to a null one, overwriting (1, 2, 3, 4).
  CMonitor().GetFullRect(none);
  EXPECT_TRUE(none.isNull());
}

// Original quality copies one camera: no composed layouts, no overlay; a
// drive without a rear camera offers only the front; no file, no OK.
TEST(ExportDlgTest, ChoicesFollowTheCamerasAndTheQuality) {
  // The third argument is true here, and false for the front-only drive below.
  ExportDlg dialog(QStringLiteral("span"), QStringLiteral("/tmp/clip.mp4"), true);
  dialog.LayoutBox()->setCurrentIndex(3);
  dialog.OverlayBox()->setChecked(true);
  ExportChoice c = dialog.Choice();
  EXPECT_EQ(c.layout, ExportLayout::kPictureInPicture);
  EXPECT_TRUE(c.overlay);
  EXPECT_FALSE(c.copy);
  EXPECT_EQ(c.path, QStringLiteral("/tmp/clip.mp4"));

  dialog.OriginalBox()->setChecked(true);
  c = dialog.Choice();
  // Original quality turns the picture-in-picture choice into the front camera and clears and
  // disables the overlay.
  EXPECT_EQ(c.layout, ExportLayout::kFront);
  EXPECT_TRUE(c.copy);
  EXPECT_FALSE(c.overlay);
  EXPECT_FALSE(dialog.OverlayBox()->isEnabled());
  dialog.LayoutBox()->setCurrentIndex(1);
  // Under original quality, a single-camera layout such as rear is still taken as chosen.
  EXPECT_EQ(dialog.Choice().layout, ExportLayout::kRear);

  dialog.PathEdit()->clear();
  // An empty path disables Ok.
  EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());

  ExportDlg frontOnly(QStringLiteral("span"), QStringLiteral("/tmp/a.mp4"), false);
  const QModelIndex rear = frontOnly.LayoutBox()->model()->index(1, 0);
  const QModelIndex pip = frontOnly.LayoutBox()->model()->index(3, 0);
  // Without a rear camera the rear and picture-in-picture items are disabled in the combo's model.
  EXPECT_FALSE(rear.flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(pip.flags() & Qt::ItemIsEnabled);
}

}  // namespace

int main(int argc, char** argv) {
  // Made before any test, since the widget tests need a QApplication; it also removes Qt's own
  // options from the arguments before gtest reads them.
  QApplication app(argc, argv);
  // Lives until main returns, so every test can use it, and it is deleted at exit.
  QTemporaryDir work;
  g_work = &work;
  // The settings file lives in the working folder.
  std::filesystem::current_path(work.path().toStdString());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

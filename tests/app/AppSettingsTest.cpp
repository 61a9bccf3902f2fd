/*
 * Tests CAppSettings against a settings file "Zel.ini" in a fresh current directory. SetUp fixes
 * the screen and documents-folder providers, and TearDown clears them. The tests cover defaults
 * without a file and values clamped or fitted on read. They also check the exact text each setter
 * writes, that hand edits show on the next read, and that writes fail on a read-only file.
 */
#include "app/AppSettings.h"

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ScopedTempDir.h"

namespace {

// Every test runs in its own empty current directory, where the settings
// file lives, with a known screen and documents folder.
class AppSettingsTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so dir exists before cwd changes into it and ini is
  // built from it; destruction runs in reverse, so cwd goes before dir.
  ScopedTempDir dir;
  ScopedChdir cwd{dir.path()};
  std::filesystem::path ini = dir / "Zel.ini";

  void SetUp() override {
    SetScreenSizeProvider([] { return ScreenSize{1920, 1080}; });
    SetDocumentsFolderProvider([this] { return (dir / "Docs").string(); });
  }
  // Reset so later tests do not call lambdas that capture this fixture.
  void TearDown() override {
    SetScreenSizeProvider(nullptr);
    SetDocumentsFolderProvider(nullptr);
  }

  // Writes only the WINPOS section, and a fresh store reads it.
  WindowRect FittedFrom(const std::string& winpos) {
    WriteTextFile(ini, "[WINPOS]\n" + winpos);
    return CAppSettings().LoadWindowPos();
  }
};

void ExpectRect(const WindowRect& r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

// Reading creates no file; the first setter does.
TEST_F(AppSettingsTest, FirstRunWithoutFileUsesDefaultsAndCreatesNothing) {
  CAppSettings s;
  EXPECT_EQ(s.GetIniPath(), (dir / "Zel.ini").string());
  EXPECT_EQ(s.GetLanguageIndex(), 0);
  EXPECT_EQ(s.GetLanguageId(), 0x0409);
  EXPECT_EQ(s.GetMapProvider(), 0);
  EXPECT_TRUE(s.IsMapEnabled());
  EXPECT_TRUE(s.IsGSensorEnabled());
  ExpectRect(s.LoadWindowPos(), 0, 0, 800, 560);
  EXPECT_EQ(s.GetMediaFolder(), "");
  EXPECT_EQ(s.GetMapUrl(), "");
  EXPECT_FALSE(FileExists(ini));

  EXPECT_TRUE(s.SetMapEnabled(false));
  EXPECT_TRUE(FileExists(ini));
  EXPECT_FALSE(s.IsMapEnabled());
}

TEST_F(AppSettingsTest, WindowPositionIsFittedToTheScreen) {
  // A 200x200 rect takes the default 800x560 size at its left and top: 100+800=900, 100+560=660.
  ExpectRect(FittedFrom("LEFT=100\nTOP=100\nRIGHT=300\nBOTTOM=300\n"), 100, 100, 900, 660);
  // Off the left edge by 50, the rect is shifted right with its width of 1000 kept.
  ExpectRect(FittedFrom("LEFT=-50\nTOP=20\nRIGHT=950\nBOTTOM=720\n"), 0, 20, 1000, 720);
  // Beyond the right and bottom edges: shifted back onto the screen.
  ExpectRect(FittedFrom("LEFT=1500\nTOP=900\nRIGHT=2300\nBOTTOM=1460\n"), 1120, 520, 1920, 1080);
  // Larger than the screen: shrunk to it.
  ExpectRect(FittedFrom("LEFT=-10\nTOP=-10\nRIGHT=5000\nBOTTOM=5000\n"), 0, 0, 1920, 1080);
  // Damaged values neither overflow nor leave the screen.
  ExpectRect(FittedFrom("LEFT=-2147483648\nTOP=abc\nRIGHT=2147483647\nBOTTOM=x\n"), 0, 0, 1920,
             560);

  // On a 640x480 screen the 800x560 default no longer fits and is cut to the screen.
  SetScreenSizeProvider([] { return ScreenSize{640, 480}; });
  ExpectRect(FittedFrom("LEFT=100\nTOP=100\nRIGHT=300\nBOTTOM=300\n"), 0, 0, 640, 480);
}

TEST_F(AppSettingsTest, SavedWindowPositionReadsBack) {
  CAppSettings s;
  EXPECT_TRUE(s.SaveWindowPos({30, 40, 1030, 840}));
  EXPECT_EQ(ReadTextFile(ini), "[WINPOS]\nLEFT=30\nTOP=40\nRIGHT=1030\nBOTTOM=840\n");
  ExpectRect(s.LoadWindowPos(), 30, 40, 1030, 840);
}

// Reading clamps: 7 gives 2, while -1, text and an empty value give 0. The setter stores 5 as
// given, GetLastMapProvider returns it, and GetMapProvider still clamps it to 2.
TEST_F(AppSettingsTest, MapProviderIsClampedOnReadButStoredAsGiven) {
  CAppSettings s;
  for (const auto& [text, expected] :
       {std::pair{"7", 2}, {"-1", 0}, {"abc", 0}, {"1", 1}, {"2", 2}, {"", 0}}) {
    WriteTextFile(ini, std::string("[UI]\nMAP=") + text + "\n");
    EXPECT_EQ(s.GetMapProvider(), expected) << "MAP=" << text;
    EXPECT_EQ(s.GetLastMapProvider(), expected);
  }
  EXPECT_TRUE(s.SetMapProvider(5));
  EXPECT_EQ(s.GetLastMapProvider(), 5);
  EXPECT_EQ(ReadTextFile(ini), "[UI]\nMAP=5\n");
  EXPECT_EQ(s.GetMapProvider(), 2);
}

// Codes match only in upper case: "eng" and "rus" fall back to index 0 and the default id, while
// "RUS" finds index 4, 0x0419.
TEST_F(AppSettingsTest, LanguageCodeIsMatchedExactly) {
  WriteTextFile(ini, "[UI]\nLANGID=eng\n");
  EXPECT_EQ(CAppSettings().GetLanguageIndex(), 0);
  WriteTextFile(ini, "[UI]\nLANGID=rus\n");
  EXPECT_EQ(CAppSettings().GetLanguageId(), 0x0409);
  WriteTextFile(ini, "[UI]\nLANGID=XYZ\n");
  EXPECT_EQ(CAppSettings().GetLanguageIndex(), 0);

  WriteTextFile(ini, "[UI]\nLANGID=RUS\n");
  CAppSettings s;
  EXPECT_EQ(s.GetLanguageIndex(), 4);
  EXPECT_EQ(s.GetLanguageId(), 0x0419);
  // The language is read once, when the store is created.
  WriteTextFile(ini, "[UI]\nLANGID=GER\n");
  EXPECT_EQ(s.GetLanguageIndex(), 4);
}

// Valid indices are 0..15, matching the count of 16; a rejected index returns false and leaves the
// file uncreated. Index 14 is stored by its code "SLV".
TEST_F(AppSettingsTest, SetLanguageOutOfRangeChangesAndWritesNothing) {
  CAppSettings s;
  EXPECT_FALSE(s.SetLanguage(16));
  EXPECT_FALSE(s.SetLanguage(-1));
  EXPECT_EQ(s.GetLanguageIndex(), 0);
  EXPECT_FALSE(FileExists(ini));

  EXPECT_TRUE(s.SetLanguage(14));
  EXPECT_EQ(s.GetLanguageId(), 0x041B);
  EXPECT_EQ(ReadTextFile(ini), "[UI]\nLANGID=SLV\n");
  EXPECT_EQ(CAppSettings().GetLanguageIndex(), 14);
}

// Names are looked up by the exact code, so "ukr" finds nothing.
TEST_F(AppSettingsTest, LanguageTableQueries) {
  EXPECT_EQ(CAppSettings::GetLanguageCount(), 16);
  EXPECT_EQ(CAppSettings::GetDefaultLanguageId(), 0x0409);
  EXPECT_EQ(CAppSettings::GetLanguageCode(9), "KOR");
  EXPECT_EQ(CAppSettings::GetLanguageCode(16), "");
  EXPECT_EQ(CAppSettings::GetLanguageCode(-1), "");
  EXPECT_EQ(CAppSettings::GetLanguageName("UKR"), "Українська");
  EXPECT_EQ(CAppSettings::GetLanguageName("ukr"), "");
}

// A stored folder is checked on each read and reads empty once removed.
TEST_F(AppSettingsTest, MediaFolderThatNoLongerExistsReadsEmpty) {
  CAppSettings s;
  const auto card = dir / "card";
  std::filesystem::create_directory(card);
  std::string folder = card.string();
  EXPECT_TRUE(s.SetMediaFolder(folder));
  EXPECT_EQ(folder, card.string());
  EXPECT_EQ(s.GetMediaFolder(), card.string());

  std::filesystem::remove(card);
  EXPECT_EQ(s.GetMediaFolder(), "");

  // A missing folder empties the caller's string and is stored as an empty Folder value.
  std::string missing = (dir / "gone").string();
  EXPECT_TRUE(s.SetMediaFolder(missing));
  EXPECT_EQ(missing, "");
  EXPECT_EQ(ReadTextFile(ini), "[UI]\nFolder=\n");
}

// The KML path is the documents folder plus "/VANTREL/KML/", created on demand; a trailing slash
// on the documents folder is not doubled.
TEST_F(AppSettingsTest, KmlFolderIsCreatedBelowTheDocumentsFolder) {
  CAppSettings s;
  std::string folder;
  EXPECT_TRUE(s.GetKmlFolder(folder));
  EXPECT_EQ(folder, (dir / "Docs").string() + "/VANTREL/KML/");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Docs/VANTREL/KML"));
  EXPECT_TRUE(s.GetKmlFolder(folder));  // existing folder

  SetDocumentsFolderProvider([this] { return (dir / "Docs2").string() + "/"; });
  EXPECT_TRUE(s.GetKmlFolder(folder));
  EXPECT_EQ(folder, (dir / "Docs2").string() + "/VANTREL/KML/");

  // An empty documents folder, or a file where it should be, makes the call fail.
  SetDocumentsFolderProvider([] { return std::string(); });
  EXPECT_FALSE(s.GetKmlFolder(folder));

  WriteTextFile(dir / "NotAFolder", "x");
  SetDocumentsFolderProvider([this] { return (dir / "NotAFolder").string(); });
  EXPECT_FALSE(s.GetKmlFolder(folder));
}

// Each getter reads the file again, so edits by hand show without a new store; a value such as
// "abc" reads as off.
TEST_F(AppSettingsTest, HandEditShowsOnTheNextRead) {
  CAppSettings s;
  EXPECT_TRUE(s.SetGSensorEnabled(false));
  EXPECT_FALSE(s.IsGSensorEnabled());
  WriteTextFile(ini, "[UI]\nGSNR_ENABLE=1\nMAP_URL=http://maps.example/vantrel/\n");
  EXPECT_TRUE(s.IsGSensorEnabled());
  EXPECT_EQ(s.GetMapUrl(), "http://maps.example/vantrel/");
  WriteTextFile(ini, "[UI]\nGSNR_ENABLE=abc\n");
  EXPECT_FALSE(s.IsGSensorEnabled());
}

// Values read as integers from their leading digits: "12px" gives 12, "-7" keeps its sign, and
// "abc" or an empty value gives 0.
TEST_F(AppSettingsTest, SplitterPositionsReadBackAndDamagedKeysReadZero) {
  CAppSettings s;
  EXPECT_EQ(s.LoadSplitters(), SplitterPositions{});  // no file yet
  EXPECT_TRUE(s.SaveSplitters({2500, 4000, 1800, 1500}));
  EXPECT_EQ(ReadTextFile(ini),
            "[UI]\nSPLIT_COLUMN=2500\nSPLIT_MAP=4000\nSPLIT_LIST=1800\nSPLIT_CHART=1500\n");
  EXPECT_EQ(CAppSettings().LoadSplitters(), (SplitterPositions{2500, 4000, 1800, 1500}));
  // Hand-damaged: not a number reads 0, a number with junk its digits; the
  // window replaces what it cannot use.
  WriteTextFile(ini, "[UI]\nSPLIT_COLUMN=abc\nSPLIT_MAP=-7\nSPLIT_LIST=12px\nSPLIT_CHART=\n");
  EXPECT_EQ(s.LoadSplitters(), (SplitterPositions{0, -7, 12, 0}));
}

// The window's habits and the last export's choices keep the keys stored
// files already have: defaults without a file, a file's values read back,
// and the setters write the same keys.
TEST_F(AppSettingsTest, HabitsAndExportChoicesKeepTheirStoredKeys) {
  CAppSettings s;
  EXPECT_FALSE(s.IsPictureDataShown());
  EXPECT_FALSE(s.HasWindowPos());
  EXPECT_FALSE(s.IsMaximized());
  EXPECT_TRUE(s.GetLibraryAddsOpened());
  EXPECT_EQ(s.GetResumeDrives(), "");
  const ExportChoices none = s.GetExportChoices();
  EXPECT_EQ(none.layout, 0);
  EXPECT_FALSE(none.overlay || none.original);
  EXPECT_EQ(none.folder, "");

  WriteTextFile(ini,
                "[UI]\nPICTURE_DATA=1\n[WINPOS]\nRIGHT=900\nMAXIMIZED=1\n[LIBRARY]\nADD_OPENED=0\n"
                "[RESUME]\nDRIVES=a|1|2\n[EXPORT]\nLAYOUT=2\nOVERLAY=1\nORIGINAL=0\n"
                "FOLDER=/clips/out\n");
  EXPECT_TRUE(s.IsPictureDataShown());
  EXPECT_TRUE(s.HasWindowPos());
  EXPECT_TRUE(s.IsMaximized());
  EXPECT_FALSE(s.GetLibraryAddsOpened());
  EXPECT_EQ(s.GetResumeDrives(), "a|1|2");
  const ExportChoices last = s.GetExportChoices();
  EXPECT_EQ(last.layout, 2);
  EXPECT_TRUE(last.overlay);
  EXPECT_FALSE(last.original);
  EXPECT_EQ(last.folder, "/clips/out");

  // Written into an empty file, each section appears where its first key is written, with its keys
  // grouped under it.
  WriteTextFile(ini, "");
  EXPECT_TRUE(s.SetPictureDataShown(true));
  EXPECT_TRUE(s.SetMaximized(false));
  EXPECT_TRUE(s.SetLibraryAddsOpened(true));
  EXPECT_TRUE(s.SetResumeDrives("b|3|4"));
  EXPECT_TRUE(s.SetExportChoices({1, false, true, "/x"}));
  EXPECT_EQ(ReadTextFile(ini),
            "[UI]\nPICTURE_DATA=1\n[WINPOS]\nMAXIMIZED=0\n[LIBRARY]\nADD_OPENED=1\n"
            "[RESUME]\nDRIVES=b|3|4\n[EXPORT]\nLAYOUT=1\nOVERLAY=0\nORIGINAL=1\nFOLDER=/x\n");
}

// Comments, unknown keys and foreign sections are kept; a new key goes at the end of its section,
// and a new section at the end of the file.
TEST_F(AppSettingsTest, WritesKeepOtherKeysAndFailOnReadOnlyFile) {
  const std::string before = "; kept\n[UI]\nLANGID=GER\nMAP=1\nUnknown=yes\n[Mine]\nA=1\n";
  WriteTextFile(ini, before);
  CAppSettings s;
  EXPECT_TRUE(s.SetMapEnabled(false));
  EXPECT_TRUE(s.SaveWindowPos({1, 2, 801, 562}));
  EXPECT_EQ(ReadTextFile(ini),
            "; kept\n[UI]\nLANGID=GER\nMAP=1\nUnknown=yes\nMAP_ENABLE=0\n[Mine]\nA=1\n"
            "[WINPOS]\nLEFT=1\nTOP=2\nRIGHT=801\nBOTTOM=562\n");

  // Once the file is read-only, setters return false and its text stays byte for byte the same.
  const std::string written = ReadTextFile(ini);
  ASSERT_TRUE(SetReadOnlyFile(ini, true));
  EXPECT_FALSE(s.SetMapEnabled(true));
  EXPECT_FALSE(s.SetLanguage(3));
  EXPECT_EQ(ReadTextFile(ini), written);
}

// GetSettings returns the same object on each call, and here that object reads the ini in the
// test's directory.
TEST_F(AppSettingsTest, ProcessStoreUsesTheFirstCurrentDirectory) {
  WriteTextFile(ini, "[UI]\nLANGID=JPN\n");
  CAppSettings& s = GetSettings();
  EXPECT_EQ(&s, &GetSettings());
  EXPECT_EQ(s.GetIniPath(), ini.string());
  EXPECT_EQ(s.GetLanguageIndex(), 6);
}

}  // namespace

// Which files the folder scan takes, and how it walks a card.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "CatalogFakes.h"
#include "catalog/MediaCatalog.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// Checks only the name rule, against a folder path that does not exist, so no real file backs the
// name; the lock mark is passed back through gMark when asked for, and the read-only output is
// dropped.
bool Accepts(const std::string& name, bool* gMark = nullptr) {
  bool g = false, ro = false;
  const bool ok = MediaCatalog::CheckScanName("/nonexistent/", name, g, ro);
  if (gMark) *gMark = g;
  return ok;
}

// Joins each entry's subPath and name and sorts the list, so tests compare what was found without
// depending on scan order.
std::vector<std::string> Names(const MediaCatalog& c) {
  std::vector<std::string> out;
  for (const MediaEntry& e : c.Entries()) out.push_back(e.subPath + e.name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Every video is taken whoever named it; only a name of the camera's own
// pattern carries its lock mark.
TEST(ScanRules, EveryVideoIsTakenAndOnlyCameraNamesCarryTheLockMark) {
  // The table pins the rules by example: MOVG0123.AVI carries the mark, while ABCg0001.AVI
  // (lower-case g), GBC_0001.AVI and BIGG_trip.Mov do not; extensions match in any case
  // (FILE0001.aVi), but ".mp4" alone, a missing extension and a trailing ".bak" are refused.
  const struct {
    const char* name;
    bool taken, gMark;
  } cases[] = {
      {"FILE0001.MOV", true, false},    {"MOVG0123.AVI", true, true},
      {"A-B_1234.mp4", true, false},    {"MOV_0012F.3gp", true, false},
      {"ABCg0001.AVI", true, false},    {"GBC_0001.AVI", true, false},
      {"clip1.mp4", true, false},       {"video.mp4", true, false},
      {"gopro-hero7.mp4", true, false}, {"2020_0101_120000.MP4", true, false},
      {"BIGG_trip.Mov", true, false},   {"holiday.mkv", true, false},
      {"FILE0001.Mp4", true, false},    {"FILE0001.aVi", true, false},
      {"IMG1234.JPG", false, false},    {"FILE0001.TXT", false, false},
      {"FILE0001", false, false},       {"FILE0001.MOV.bak", false, false},
      {".mp4", false, false},           {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool g = true;
    EXPECT_EQ(Accepts(c.name, &g), c.taken);
    // The mark is compared only for accepted names; for a refused name the test sets no
    // expectation on it.
    if (c.taken) {
      EXPECT_EQ(g, c.gMark);
    }
  }
}

TEST(ScanRules, ReadOnlyFlagFollowsTheOwnerWriteBit) {
  TempDir dir("readonly");
  WriteFile(dir.path() / "FILE0001.MOV", "not a recording");
  WriteFile(dir.path() / "ABCG0002.MOV", "not a recording");
  // Only FILE0001.MOV loses its owner write bit, so the two entries differ in exactly one flag
  // source each.
  ASSERT_TRUE(SetReadOnlyFile(dir.path() / "FILE0001.MOV", true));
  MediaCatalog c;
  ASSERT_EQ(c.Load(dir.str(), ""), 1);
  ASSERT_EQ(c.EntryCount(), 2);
  for (const MediaEntry& e : c.Entries()) {
    // Exact equality means the read-only file has no lock mark and the camera-named file has no
    // read-only bit: no other flag bits may be set.
    const std::uint32_t expected = e.name == "FILE0001.MOV" ? kEntryReadOnly : kEntryGMark;
    EXPECT_EQ(e.flags, expected) << e.name;
    // Unparsable files still give an entry, with empty facts.
    EXPECT_EQ(e.facts.startTime, 0);
    EXPECT_EQ(e.facts.durationMs, 0u);
  }
  // Nothing plays in them, so they make no drive.
  EXPECT_TRUE(c.Groups().empty());
}

TEST(ScanWalk, SkipsHiddenEntriesSpecialFilesAndFolderLinks) {
  TempDir dir("walk");
  const fs::path p = dir.path();
  WriteFile(p / "FILE0001.MOV", "x");
  WriteFile(p / "DCIM" / "Movie" / "FILE0002.MOV", "x");
  WriteFile(p / ".FILE0003.MOV", "x");             // hidden file
  WriteFile(p / ".hidden" / "FILE0004.MOV", "x");  // inside a hidden folder
  WriteFile(p / "DCIM" / "photo" / "IMG_0001.JPG", "x");
  // A FIFO named like a recording; opening it for reading would wait for a writer, so the scan
  // must leave it out.
  ASSERT_EQ(::mkfifo((p / "FILE0005.MOV").c_str(), 0644), 0);  // would block a read
  // Neither folder link may be entered: LOOP0001 would list DCIM twice and "up" would lead back to
  // the root without end.
  fs::create_directory_symlink(p / "DCIM", p / "LOOP0001");    // a loop back into the card
  fs::create_directory_symlink(p, p / "DCIM" / "Movie" / "up");
  fs::create_symlink(p / "FILE0001.MOV", p / "LINK0006.MOV");  // a link to a file is followed
  fs::create_symlink(p / "missing", p / "DEAD0007.MOV");

  MediaCatalog c;
  ASSERT_EQ(c.Load(dir.str(), ""), 1);
  // Only the plain file, the nested one and the file link remain; hidden names, the JPG, the FIFO,
  // both folder links and the dead link are all dropped.
  EXPECT_EQ(Names(c),
            (std::vector<std::string>{"DCIM/Movie/FILE0002.MOV", "FILE0001.MOV", "LINK0006.MOV"}));
  // Each entry keeps the card root it was loaded from, whatever subfolder it came from.
  for (const MediaEntry& e : c.Entries()) EXPECT_EQ(e.root, dir.str());
}

TEST(ScanWalk, ReportsFoldersBeforeTheirContentsAndStopsAtTheDepthLimit) {
  TempDir dir("deep");
  fs::path deep = dir.path();
  std::string sub;
  // Writes one recording per level, three levels deeper than kMaxScanDepth, so the walk has files
  // beyond its limit to ignore.
  for (int level = 1; level <= MediaCatalog::kMaxScanDepth + 3; ++level) {
    deep /= "d";
    sub += "d/";
    WriteFile(deep / ("FILE" + std::to_string(1000 + level) + ".MOV"), "x");
  }
  std::vector<std::string> seen;
  // The root's subPath is "", so it counts as already reported before any item arrives.
  std::set<std::string> reportedFolders{""};
  bool contentsAfterFolder = true;
  ASSERT_EQ(MediaCatalog::WalkFolder(dir.path().string(),
                                     [&](const MediaCatalog::ScanItem& item) {
                                       // Stays true only if every item's folder was reported
                                       // earlier, which means a folder always comes before its
                                       // contents.
                                       contentsAfterFolder &=
                                           reportedFolders.count(item.subPath) == 1;
                                       const std::string p = item.subPath + item.name;
                                       // Folders are stored with a trailing slash, the form
                                       // subPath takes for their children.
                                       if (item.isDirectory) reportedFolders.insert(p + "/");
                                       seen.push_back(item.isDirectory ? p + "/" : p);
                                     }),
            1);
  EXPECT_TRUE(contentsAfterFolder);
  // Files live at levels 1..40 below the root; deeper ones are never reached.
  const auto files =
      std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.back() != '/'; });
  // With N levels allowed and N+3 written, exactly N files are seen; the last three are never
  // reached.
  EXPECT_EQ(files, MediaCatalog::kMaxScanDepth);
}

TEST(ScanWalk, MissingPathsGiveZeroAndAnEmptyCatalogue) {
  FakeList list;
  MediaCatalog c;
  // One fake is attached for both roles, so any rows it is sent show up in groupRows.
  c.Attach(&list, &list);
  // A missing folder, a missing single file and an empty path each make Load return 0.
  EXPECT_EQ(c.Load("/nonexistent/card", ""), 0);
  EXPECT_EQ(c.Load("/nonexistent", "FILE0001.MOV"), 0);
  EXPECT_EQ(c.Load("", ""), 0);
  EXPECT_TRUE(c.Empty());
  EXPECT_TRUE(list.groupRows.empty());
}

TEST(ScanWalk, ProgressIsReportedPerRecording) {
  TempDir dir("progress");
  for (int i = 1; i <= 5; ++i)
    WriteFile(dir.path() / ("FILE000" + std::to_string(i) + ".MOV"), "x");
  WriteFile(dir.path() / "README.TXT", "x");
  std::vector<int> counts;
  MediaCatalog c;
  ASSERT_EQ(c.Load(dir.str(), "", [&](int n) { counts.push_back(n); }), 1);
  // The callback receives a running count of recordings; README.TXT is not a recording and adds no
  // step.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(SingleFile, NoNameRuleAndNoSubPath) {
  TempDir dir("single");
  WriteFile(dir.path() / "my drive.mkv", "x");
  MediaCatalog c;
  // A second argument names one file to load, so the folder is not walked.
  ASSERT_EQ(c.Load(dir.path().string(), "my drive.mkv"), 1);
  ASSERT_EQ(c.EntryCount(), 1);
  // The root reads as dir.str() even though dir.path().string() was passed; PathOf joins it
  // straight onto the name.
  EXPECT_EQ(c.Entries()[0].root, dir.str());
  EXPECT_EQ(c.Entries()[0].subPath, "");
  EXPECT_EQ(c.PathOf(0), dir.str() + "my drive.mkv");
  EXPECT_TRUE(c.Groups().empty());  // "x" is no recording: listed, in no drive
  EXPECT_EQ(c.Members().size(), 1u);
}

TEST(SingleFile, FolderInPlaceOfAFileIsListedWithoutFacts) {
  TempDir dir("single-dir");
  // A directory that carries a recording's name, so the name rule accepts it although no file data
  // can be read.
  fs::create_directories(dir.path() / "ABCG0001.MOV");
  MediaCatalog c;
  ASSERT_EQ(c.Load(dir.str(), "ABCG0001.MOV"), 1);
  ASSERT_EQ(c.EntryCount(), 1);
  // The lock mark comes from the name alone, so it is set even without readable contents.
  EXPECT_EQ(c.Entries()[0].flags & kEntryGMark, kEntryGMark);
  EXPECT_EQ(c.Entries()[0].facts.fileSizeBytes, 0u);
}

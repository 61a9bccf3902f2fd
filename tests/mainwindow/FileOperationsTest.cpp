// Delete, unlock and copy of the ticked groups on real files.
#include "mainwindow/core/FileOperations.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "FileOpsFixture.h"
#include "platform/FileSystem.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

// Three drives: two files in the root, three in a sub-folder (one locked
// both ways), one alone.
const std::vector<CardFile> kCard = {
    {"", "ABC_0001F.MP4", false, false},           {"", "ABC_0002F.MP4", false, false},
    {"DCIM/Movie/", "ABC_0003F.MP4", false, true}, {"DCIM/Movie/", "ABCG0004F.MP4", true, false},
    {"DCIM/Movie/", "ABC_0005F.MP4", true, false}, {"", "ABC_0006F.MP4", false, true},
};

// The tests below tick groups by index over kCard: group 0 holds rows 0–1, group 1 the three
// DCIM/Movie rows and group 2 the last row, as the delete of group 1 removing exactly ABC_0003F,
// ABCG0004F and ABC_0005F shows.
class DeleteTest : public CardFixture {};

TEST_F(DeleteTest, NothingTickedChangesNothing) {
  MakeCard(kCard);
  FileOperations ops(catalog);
  // DeleteTicked returns 0 when no group is ticked; it returns 1 once a delete ran, even with
  // failures, as the stuck-file test below shows.
  EXPECT_EQ(ops.DeleteTicked(), 0);
  EXPECT_EQ(catalog.EntryCount(), 6);
  EXPECT_TRUE(fs::exists(root + "ABC_0001F.MP4"));
}

TEST_F(DeleteTest, TickedGroupsGoReadOnlyIncludedOthersStayAndRegroup) {
  MakeCard(kCard);
  ASSERT_EQ(catalog.Groups().size(), 3u);
  // Entry 5 is made current so the test can see what happens to an index that would point past the
  // end once three earlier entries are gone.
  catalog.Select(5);
  list.checked = {1};
  FileOperations ops(catalog);
  EXPECT_EQ(ops.DeleteTicked(), 1);
  // The counts are per file, not per group: the one ticked group held three files.
  EXPECT_EQ(ops.LastCounts().done, 3);
  EXPECT_EQ(ops.LastCounts().failed, 0);
  EXPECT_FALSE(fs::exists(root + "DCIM/Movie/ABC_0003F.MP4"));
  EXPECT_FALSE(fs::exists(root + "DCIM/Movie/ABCG0004F.MP4"));
  EXPECT_FALSE(fs::exists(root + "DCIM/Movie/ABC_0005F.MP4"));
  EXPECT_TRUE(fs::exists(root + "ABC_0006F.MP4"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"ABC_0001F.MP4", "ABC_0002F.MP4", "ABC_0006F.MP4"}));
  // Regrouped and the lists show the rest.
  ASSERT_EQ(catalog.Groups().size(), 2u);
  EXPECT_EQ(catalog.Members().size(), 3u);
  // The file list and the drive list are refilled from the shrunken catalogue: three file rows in
  // two group rows.
  EXPECT_EQ(list.fileRows.size(), 3u);
  EXPECT_EQ(list.groupRows.size(), 2u);
  // The current entry was the last one; it stays inside the list.
  EXPECT_EQ(catalog.CurrentIndex(), 2);
  EXPECT_EQ(catalog.NextIndex(), -1);
}

TEST_F(DeleteTest, DeletingEverythingLeavesNoCurrentEntry) {
  MakeCard(kCard);
  // Every group is ticked, so all six files go, whichever entry was current.
  catalog.Select(4);
  list.checked = {0, 1, 2};
  FileOperations ops(catalog);
  EXPECT_EQ(ops.DeleteTicked(), 1);
  EXPECT_EQ(ops.LastCounts().done, 6);
  EXPECT_TRUE(catalog.Empty());
  EXPECT_TRUE(catalog.Groups().empty());
  // With no entries left the current index is -1 and the current path is an empty string rather
  // than a stale name.
  EXPECT_EQ(catalog.CurrentIndex(), -1);
  EXPECT_EQ(catalog.CurrentPath(), "");
  EXPECT_TRUE(list.fileRows.empty());
}

// The route stays with its recording: kept when that recording survives
// the delete (under its new index), gone when it was deleted, so a route
// export never writes it under another recording's name.
TEST_F(DeleteTest, LoadedTelemetryFollowsTheCurrentRecording) {
  // Two drives, one recording each, with routes far apart.
  const double latitudes[] = {22.5, 31.2};
  // Rewrites both recordings on every pass, because the previous pass deleted one of them; the
  // hours work out as 8 + 2 * k, giving 08:30 and 10:30, each route with ten fixes.
  auto writeCard = [&] {
    for (int k = 0; k < 2; ++k) {
      recgen::RecordingRecipe recipe;
      recipe.container = recgen::Container::kAvi;
      recgen::RouteProfile route;
      route.latitude = latitudes[k];
      route.start = {2024, 5, 17, 8 + 2 * k, 30, 0};
      route.count = 10;
      recipe.route = recgen::MakeRoute(route);
      ASSERT_EQ(recgen::WriteRecording(recipe, root + "FILE000" + std::to_string(k + 1) + ".AVI"),
                1);
    }
  };
  const std::string out = (base / "out").string() + "/";
  std::filesystem::create_directories(out);
  const struct {
    int tickedDrive;
    bool routeStays;
  } cases[] = {{0, true}, {1, false}};
  // Case 0 deletes the other drive, so the current recording survives and moves from index 1 to 0;
  // case 1 deletes the current recording itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tickedDrive);
    writeCard();
    ASSERT_EQ(catalog.Load(root, ""), 1);
    ASSERT_EQ(catalog.EntryCount(), 2);
    catalog.Select(1);
    // Telemetry is loaded for entry 1 (FILE0002, latitude 31.2) so its first fix gives the
    // reference latitude to compare after the delete.
    ASSERT_EQ(catalog.LoadTelemetry(1), 1);
    const double latitude = catalog.ReadTrackOf(1).fixes.at(0).position->latitude;
    list.checked = {c.tickedDrive};
    FileOperations ops(catalog);
    ASSERT_EQ(ops.DeleteTicked(), 1);
    if (c.routeStays) {
      std::string kml;
      // FILE0002 is still current after FILE0001 went, now under index 0, and its track still
      // starts at 31.2.
      EXPECT_EQ(catalog.CurrentPath(), root + "FILE0002.AVI");
      const Track track = catalog.ReadTrackOf(catalog.CurrentIndex());
      ASSERT_FALSE(track.fixes.empty());
      EXPECT_EQ(track.fixes[0].position->latitude, latitude);
      ASSERT_TRUE(catalog.ExportKml(out, kml));
      // The exported KML names the surviving recording, not the deleted one.
      EXPECT_NE(kml.find("FILE0002"), std::string::npos) << kml;
    } else {
      // The route an export writes is the current recording's own, read
      // when written: the deleted one's cannot stay behind.
      const Track track = catalog.ReadTrackOf(catalog.CurrentIndex());
      ASSERT_FALSE(track.fixes.empty());
      // The remaining recording is FILE0001 at 22.5, so a first fix unequal to 31.2 shows the
      // track was read from it and not kept from the deleted file.
      EXPECT_NE(track.fixes[0].position->latitude, latitude);
    }
  }
}

TEST_F(DeleteTest, FileThatCannotBeDeletedKeepsItsEntryAndProtection) {
  MakeCard(kCard);
  // The read-only member cannot go: its name is now a non-empty folder.
  const fs::path stuck = root + "DCIM/Movie/ABC_0005F.MP4";
  // The read-only file is made writable, removed and replaced by a folder of the same name holding
  // one file; the owner write bit is then taken away again so the entry still looks read-only.
  fs::permissions(stuck, fs::perms::owner_write, fs::perm_options::add);
  fs::remove(stuck);
  WriteText(stuck / "inside", "x");
  fs::permissions(stuck, fs::perms::owner_write, fs::perm_options::remove);
  list.checked = {1};
  FileOperations ops(catalog);
  EXPECT_EQ(ops.DeleteTicked(), 1);
  // Worked: the group had three files; ABC_0003F and ABCG0004F go, the folder named ABC_0005F.MP4
  // cannot, so two done and one failed.
  EXPECT_EQ(ops.LastCounts().done, 2);
  EXPECT_EQ(ops.LastCounts().failed, 1);
  EXPECT_TRUE(fs::exists(stuck / "inside"));
  // A failed delete must not leave the file unprotected: the write bit stays off.
  EXPECT_FALSE(OwnerWritable(stuck));
  // Four entries remain: ABC_0001F and ABC_0002F, the stuck ABC_0005F at index 2, and ABC_0006F.
  ASSERT_EQ(catalog.EntryCount(), 4);
  EXPECT_EQ(catalog.Entries()[2].name, "ABC_0005F.MP4");
  EXPECT_TRUE(catalog.Entries()[2].flags & kEntryReadOnly);
}

class UnlockTest : public CardFixture {};

// Two groups: ABCG1234 with ABCG1235 in the root, and ABCG1236 alone in DCIM; only the first is
// ticked.
TEST_F(UnlockTest, MarkedAndReadOnlyFilesOfTickedGroupsAreFreed) {
  MakeCard({{"", "ABCG1234.MP4", true, false},
            {"", "ABCG1235.MP4", false, false},
            {"DCIM/", "ABCG1236.MP4", true, true}});
  ASSERT_EQ(catalog.Groups().size(), 2u);
  list.checked = {0};
  FileOperations ops(catalog);
  EXPECT_EQ(ops.UnlockTicked(), 1);
  // Both files of the ticked group carry the mark in their names, so both are renamed; only
  // ABCG1234 was also read-only.
  EXPECT_EQ(ops.LastCounts().done, 2);
  // Only the fourth character changes; contents travel with the name.
  EXPECT_EQ(ReadText(root + "ABC_1234.MP4"), "data of ABCG1234.MP4");
  EXPECT_TRUE(OwnerWritable(root + "ABC_1234.MP4"));
  EXPECT_FALSE(fs::exists(root + "ABCG1234.MP4"));
  EXPECT_TRUE(fs::exists(root + "ABC_1235.MP4"));
  EXPECT_EQ(catalog.Entries()[0].name, "ABC_1234.MP4");
  // Both the mark and the read-only bit are cleared from the entry, and the group's flags are
  // recomputed from its members to 0.
  EXPECT_EQ(catalog.Entries()[0].flags, 0u);
  EXPECT_EQ(catalog.Groups()[0].flags, 0);
  // The unticked group keeps its lock.
  EXPECT_TRUE(fs::exists(root + "DCIM/ABCG1236.MP4"));
  EXPECT_FALSE(OwnerWritable(root + "DCIM/ABCG1236.MP4"));
  // The unticked entry keeps both bits, and its group shows the same combination.
  EXPECT_EQ(catalog.Entries()[2].flags, kEntryGMark | kEntryReadOnly);
  EXPECT_EQ(catalog.Groups()[1].flags, kEntryGMark | kEntryReadOnly);
  // The lists were refilled from the new names, without regrouping.
  ASSERT_EQ(list.fileRows.size(), 3u);
  EXPECT_EQ(list.fileRows[0].name, "ABC_1234.MP4");
  EXPECT_EQ(list.fileRows[0].flags, 0u);
  EXPECT_EQ(list.groupRows.size(), 2u);
}

// An unrelated ABC_1234.MP4 already takes the unlocked name, so the rename must refuse rather than
// replace it.
TEST_F(UnlockTest, TakenNameIsNeverOverwrittenAndTheLockStaysShown) {
  MakeCard({{"", "ABCG1234.MP4", true, false}, {"", "ABCG1235.MP4", false, false}});
  WriteText(root + "ABC_1234.MP4", "an unrelated recording");
  list.checked = {0};
  FileOperations ops(catalog);
  EXPECT_EQ(ops.UnlockTicked(), 1);
  // ABCG1235 still renames, so one done; ABCG1234 counts as failed.
  EXPECT_EQ(ops.LastCounts().done, 1);
  EXPECT_EQ(ops.LastCounts().failed, 1);
  EXPECT_EQ(ReadText(root + "ABC_1234.MP4"), "an unrelated recording");
  EXPECT_EQ(ReadText(root + "ABCG1234.MP4"), "data of ABCG1234.MP4");
  // Made writable first, but the mark stays on the name and in the flags.
  EXPECT_TRUE(OwnerWritable(root + "ABCG1234.MP4"));
  EXPECT_EQ(catalog.Entries()[0].name, "ABCG1234.MP4");
  // The entry keeps only the mark: the read-only bit went when the file was made writable before
  // the rename was tried.
  EXPECT_EQ(catalog.Entries()[0].flags, kEntryGMark);
  EXPECT_EQ(catalog.Groups()[0].flags, kEntryGMark);
  ASSERT_EQ(list.groupRows.size(), 1u);
  EXPECT_EQ(list.groupRows[0].flags, kEntryGMark);
}

TEST(FileOperationHelpers, RenameNoReplaceAndUnlockedName) {
  // UnlockedName turns a G in the fourth place into an underscore; too short a name, a different
  // fourth letter, or a name as short as ABCG.MP4 stays unchanged.
  EXPECT_EQ(UnlockedName("ABCG1234.MP4"), "ABC_1234.MP4");
  EXPECT_EQ(UnlockedName("ABC"), "ABC");
  EXPECT_EQ(UnlockedName("ABCX1234.MP4"), "ABCX1234.MP4");  // no mark, no change
  EXPECT_EQ(UnlockedName("ABCG.MP4"), "ABCG.MP4");          // not a camera's name
  // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable char array.
  char pattern[] = "/tmp/vantrel-rename-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  WriteText(dir + "/a", "a");
  WriteText(dir + "/b", "b");
  // RenameNoReplace returns 0 and leaves both files when the target exists: b keeps its own
  // contents.
  EXPECT_EQ(RenameNoReplace(dir + "/a", dir + "/b"), 0);
  EXPECT_EQ(ReadText(dir + "/b"), "b");
  // It returns 1 on a rename to a free name, and the source is then gone.
  EXPECT_EQ(RenameNoReplace(dir + "/a", dir + "/c"), 1);
  EXPECT_EQ(ReadText(dir + "/c"), "a");
  EXPECT_FALSE(fs::exists(dir + "/a"));
  // A missing source also gives 0.
  EXPECT_EQ(RenameNoReplace(dir + "/missing", dir + "/d"), 0);
  fs::remove_all(dir);
}

// Each copy test gets an empty backup folder under base; progress records every (percent, visible)
// pair sent to the display and asked records every overwrite question.
class CopyTest : public CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    dest = (base / "backup").string();
    fs::create_directories(dest);
  }
  std::string dest;
  std::vector<std::pair<int, bool>> progress;
  std::vector<std::string> asked;
};

// Groups 1 and 2 are ticked: three files under DCIM/Movie and ABC_0006F in the root, four in all.
TEST_F(CopyTest, TickedGroupsAreCopiedWithTheirFoldersRebuilt) {
  MakeCard(kCard);
  list.checked = {1, 2};
  // DCIM already exists in the target, so only the missing Movie level has to be made.
  fs::create_directories(dest + "/DCIM");  // one level exists already
  FileOperations ops(catalog);
  ops.SetProgressDisplay([&](int p, bool v) { progress.emplace_back(p, v); });
  EXPECT_EQ(ops.CopyTicked(dest), 1);
  EXPECT_EQ(ops.LastCounts().done, 4);
  EXPECT_EQ(ReadText(dest + "/DCIM/Movie/ABC_0003F.MP4"), "data of ABC_0003F.MP4");
  EXPECT_EQ(ReadText(dest + "/DCIM/Movie/ABCG0004F.MP4"), "data of ABCG0004F.MP4");
  EXPECT_EQ(ReadText(dest + "/ABC_0006F.MP4"), "data of ABC_0006F.MP4");
  EXPECT_FALSE(fs::exists(dest + "/ABC_0001F.MP4"));
  // Attributes follow the source; the catalogue is not touched.
  EXPECT_FALSE(OwnerWritable(dest + "/DCIM/Movie/ABCG0004F.MP4"));
  EXPECT_EQ(fs::last_write_time(dest + "/ABC_0006F.MP4"),
            fs::last_write_time(root + "ABC_0006F.MP4"));
  EXPECT_EQ(catalog.EntryCount(), 6);
  // No temporary file is left next to the copies.
  int files = 0;
  // Exactly the four copies are regular files, so no temporary file remains anywhere in the tree.
  for (const auto& e : fs::recursive_directory_iterator(dest)) files += e.is_regular_file();
  EXPECT_EQ(files, 4);
  // Worked: four files give steps of 100 / 4 = 25, so 0, 25, 50, 75, 100, then (0, false) hides
  // the bar.
  const std::vector<std::pair<int, bool>> expected = {{0, true},  {25, true},  {50, true},
                                                      {75, true}, {100, true}, {0, false}};
  EXPECT_EQ(progress, expected);
}

TEST_F(CopyTest, ExistingTargetsFollowTheAnswer) {
  // With only folder and name given, the three files fall into one group, so ticking group 0
  // copies all three.
  MakeCard({{"", "ABC_0001F.MP4"}, {"", "ABC_0002F.MP4"}, {"", "ABC_0003F.MP4"}});
  list.checked = {0};
  WriteText(dest + "/ABC_0002F.MP4", "older copy");
  FileOperations ops(catalog);
  ops.SetProgressDisplay([&](int p, bool v) { progress.emplace_back(p, v); });
  ops.SetOverwriteQuestion([&](const std::string& t) {
    asked.push_back(t);
    return false;
  });
  EXPECT_EQ(ops.CopyTicked(dest), 1);
  // Only the taken target is asked about, once, with its full path; the no answer keeps the older
  // copy.
  EXPECT_EQ(asked, std::vector<std::string>{dest + "/ABC_0002F.MP4"});
  EXPECT_EQ(ReadText(dest + "/ABC_0002F.MP4"), "older copy");
  EXPECT_TRUE(fs::exists(dest + "/ABC_0001F.MP4"));
  EXPECT_TRUE(fs::exists(dest + "/ABC_0003F.MP4"));
  EXPECT_EQ(ops.LastCounts().done, 2);
  EXPECT_EQ(ops.LastCounts().skipped, 1);
  // The skipped file counts too: the bar reaches 100 before it is hidden.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress[progress.size() - 2], std::make_pair(100, true));
  EXPECT_EQ(progress.back(), std::make_pair(0, false));

  // On the second run all three targets exist; answering yes to each overwrites them all, so three
  // done.
  ops.SetOverwriteQuestion([](const std::string&) { return true; });
  EXPECT_EQ(ops.CopyTicked(dest), 1);
  EXPECT_EQ(ReadText(dest + "/ABC_0002F.MP4"), "data of ABC_0002F.MP4");
  EXPECT_EQ(ops.LastCounts().done, 3);
}

TEST_F(CopyTest, NothingTickedCopiesNothing) {
  MakeCard(kCard);
  FileOperations ops(catalog);
  ops.SetProgressDisplay([&](int p, bool v) { progress.emplace_back(p, v); });
  // With nothing ticked CopyTicked returns 0 and never shows the bar or creates anything.
  EXPECT_EQ(ops.CopyTicked(dest), 0);
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(fs::is_empty(dest));
}

// Group 0 holds ABC_0001F and ABC_0002F; copying them onto their own folder would target the files
// themselves.
TEST_F(CopyTest, CopyOntoItselfIsSkippedAndTheFileSurvives) {
  MakeCard(kCard);
  list.checked = {0};
  FileOperations ops(catalog);
  ops.SetOverwriteQuestion([&](const std::string& t) {
    asked.push_back(t);
    return true;
  });
  EXPECT_EQ(ops.CopyTicked(root), 1);
  // The question is never asked for a file copied onto itself, though the answer would have been
  // yes.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(ops.LastCounts().skipped, 2);
  EXPECT_EQ(ops.LastCounts().done, 0);
  EXPECT_EQ(ReadText(root + "ABC_0001F.MP4"), "data of ABC_0001F.MP4");
  // Through another spelling of the same folder, too.
  EXPECT_EQ(ops.CopyTicked(root + "DCIM/../"), 1);
  EXPECT_EQ(ops.LastCounts().skipped, 2);
  EXPECT_EQ(ReadText(root + "ABC_0002F.MP4"), "data of ABC_0002F.MP4");
  // CopyFileSafely called with the same path for source and target returns 0 and leaves the
  // contents intact.
  EXPECT_EQ(CopyFileSafely(root + "ABC_0001F.MP4", root + "ABC_0001F.MP4"), 0);
  EXPECT_EQ(ReadText(root + "ABC_0001F.MP4"), "data of ABC_0001F.MP4");
}

TEST_F(CopyTest, FolderThatCannotBeMadeCountsAsFailed) {
  MakeCard(kCard);
  list.checked = {1};
  // A plain file named DCIM blocks the folder, so all three files of group 1, which live under
  // DCIM/Movie, fail.
  WriteText(dest + "/DCIM", "a file where the folder should go");
  FileOperations ops(catalog);
  EXPECT_EQ(ops.CopyTicked(dest), 1);
  EXPECT_EQ(ops.LastCounts().failed, 3);
  EXPECT_EQ(ops.LastCounts().done, 0);
}

// A write that fails half way (the file-size limit stands in for a full
// disk, which permission bits cannot simulate for root): the existing
// target is untouched and no partial file is left.
TEST_F(CopyTest, FailedWriteLeavesTheTargetAsItWas) {
  MakeCard({{"", "ABC_0001F.MP4"}});
  // The source is 256 KiB while the limit set below is 64 KiB, so the write has to fail part way.
  const std::string big(256 * 1024, 'v');
  WriteText(root + "ABC_0001F.MP4", big);
  WriteText(dest + "/ABC_0001F.MP4", "the earlier backup");
  list.checked = {0};
  FileOperations ops(catalog);
  ops.SetOverwriteQuestion([](const std::string&) { return true; });

  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that crossing the file-size limit makes the write return an error
  // instead of ending the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds only around this one copy and is restored, with the old signal handler, before
  // any check runs.
  const int ran = ops.CopyTicked(dest);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ops.LastCounts().failed, 1);
  EXPECT_EQ(ops.LastCounts().done, 0);
  EXPECT_EQ(ReadText(dest + "/ABC_0001F.MP4"), "the earlier backup");
  // Only the earlier backup is a regular file in the folder, so no partial file is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dest)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // Without the limit the same copy goes through.
  EXPECT_EQ(ops.CopyTicked(dest), 1);
  EXPECT_EQ(ReadText(dest + "/ABC_0001F.MP4"), big);
}

TEST_F(CopyTest, CopyRoutineFailuresAreCounted) {
  MakeCard(kCard);
  list.checked = {0, 2};
  FileOperations ops(catalog);
  std::vector<std::string> sources;
  // The routine returns 1 for success and 0 for failure; here only its second call fails.
  ops.SetCopyRoutine([&](const std::string& from, const std::string&) {
    sources.push_back(from);
    return sources.size() == 2 ? 0 : 1;
  });
  EXPECT_EQ(ops.CopyTicked(dest), 1);
  // Groups 0 and 2 give the files in catalogue order, so the failing second call is ABC_0002F's.
  EXPECT_EQ(sources, (std::vector<std::string>{root + "ABC_0001F.MP4", root + "ABC_0002F.MP4",
                                               root + "ABC_0006F.MP4"}));
  EXPECT_EQ(ops.LastCounts().done, 2);
  EXPECT_EQ(ops.LastCounts().failed, 1);
}

}  // namespace

/*
 * Checks the file helpers and the environment lookups against real files in a fresh ScopedTempDir
 * per test, judging results with stat and std::filesystem rather than with the helpers alone. The
 * two environment tests change process-wide variables and providers step by step, so each
 * assertion depends on the state left by the steps before it.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/Environment.h"
#include "platform/ScopedTempDir.h"

namespace {

TEST(FileSystem, ExistenceHoldsForFilesAndFolders) {
  ScopedTempDir dir;
  WriteTextFile(dir / "a.mov", "x");
  EXPECT_TRUE(FileExists(dir / "a.mov"));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / "b.mov"));
  EXPECT_FALSE(FileExists(""));
}

TEST(FileSystem, ReadOnlyIsTheOwnerWriteBitAndOtherBitsStay) {
  ScopedTempDir dir;
  const auto file = dir / "FILE0001.MOV";
  WriteTextFile(file, "x");
  ::chmod(file.c_str(), 0664);
  EXPECT_FALSE(IsReadOnlyFile(file));
  ASSERT_TRUE(SetReadOnlyFile(file, true));
  EXPECT_TRUE(IsReadOnlyFile(file));
  struct stat st {};
  ::stat(file.c_str(), &st);
  // Read-only clears only the owner's write bit: 0664 without 0200 is 0464, and the group's write
  // bit stays set.
  EXPECT_EQ(st.st_mode & 07777, 0464u);
  ASSERT_TRUE(SetReadOnlyFile(file, false));
  EXPECT_FALSE(IsReadOnlyFile(file));
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0664u);

  // A missing file reads as not read-only, and setting it fails instead of creating it.
  EXPECT_FALSE(IsReadOnlyFile(dir / "missing"));
  EXPECT_FALSE(SetReadOnlyFile(dir / "missing", true));
}

TEST(FileSystem, CreateDirectoryChainMakesEveryLevel) {
  ScopedTempDir dir;
  const auto deep = dir / "Docs/ZEL/KML";
  // A trailing slash is accepted and every missing level is made; a second call on an existing
  // chain still succeeds.
  EXPECT_TRUE(CreateDirectoryChain(deep.string() + "/"));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(CreateDirectoryChain(deep));  // already there
  // A doubled slash counts as one separator, so this makes a/b.
  EXPECT_TRUE(CreateDirectoryChain(dir / "a//b"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b"));

  // A file in the way: the chain cannot be completed.
  WriteTextFile(dir / "blocker", "x");
  // A regular file where a folder is needed makes the chain fail.
  EXPECT_FALSE(CreateDirectoryChain(dir / "blocker/KML"));
  EXPECT_FALSE(CreateDirectoryChain(""));
}

// A new file never takes an old one's name: the first free " (n)" beside
// it, whatever is there (a file, a folder, a link to nothing).
TEST(FileSystem, FreeFileNameNeverNamesAnExistingFile) {
  ScopedTempDir dir;
  const std::string route = (dir / "drive.KML").string();
  EXPECT_EQ(FreeFileName(route), route);
  WriteTextFile(route, "x");
  EXPECT_EQ(FreeFileName(route), (dir / "drive (2).KML").string());
  std::filesystem::create_directory(dir / "drive (2).KML");
  std::filesystem::create_symlink(dir / "gone", dir / "drive (3).KML");
  EXPECT_EQ(FreeFileName(route), (dir / "drive (4).KML").string());
  WriteTextFile(dir / "plain", "x");
  EXPECT_EQ(FreeFileName((dir / "plain").string()), (dir / "plain (2)").string());
}

TEST(Environment, DocumentsFolderDefaultAndProvider) {
  ::setenv("XDG_DOCUMENTS_DIR", "/srv/docs", 1);
  std::string folder;
  EXPECT_TRUE(GetDocumentsFolder(folder));
  EXPECT_EQ(folder, "/srv/docs");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("HOME", "/home/driver", 1);
  EXPECT_TRUE(GetDocumentsFolder(folder));
  EXPECT_EQ(folder, "/home/driver/Documents");

  SetDocumentsFolderProvider([] { return std::string("/media/Docs"); });
  EXPECT_TRUE(GetDocumentsFolder(folder));
  EXPECT_EQ(folder, "/media/Docs");
  // An empty answer from a provider is a failure and leaves the folder empty.
  SetDocumentsFolderProvider([] { return std::string(); });
  EXPECT_FALSE(GetDocumentsFolder(folder));
  EXPECT_TRUE(folder.empty());
  // Removing the provider brings back the default, so HOME, still set above, decides again.
  SetDocumentsFolderProvider(nullptr);
  EXPECT_TRUE(GetDocumentsFolder(folder));
  EXPECT_EQ(folder, "/home/driver/Documents");
}

TEST(Environment, ScreenSizeDefaultAndProvider) {
  // With no provider the size is 1920 by 1080.
  EXPECT_EQ(GetScreenSize().width, 1920);
  EXPECT_EQ(GetScreenSize().height, 1080);
  SetScreenSizeProvider([] { return ScreenSize{1024, 700}; });
  EXPECT_EQ(GetScreenSize().width, 1024);
  EXPECT_EQ(GetScreenSize().height, 700);
  SetScreenSizeProvider(nullptr);
  EXPECT_EQ(GetScreenSize().width, 1920);
}

}  // namespace

/*
 * Exercises ReplacingFile, whose text replaces the target only on Commit, and StagingFolder, which
 * gathers several such files and publishes them into one folder. Every case runs in its own
 * ScopedTempDir and counts or lists the entries afterwards, so any file left over beside the
 * target shows up as an extra entry.
 */
#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "ScopedTempDir.h"
#include "platform/StagingFolder.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  // Zero when stat fails, so a missing target matches no expected mode.
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

int EntryCount(const fs::path& dir) {
  int n = 0;
  // Counts direct entries only, not those inside subfolders.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// Sets the umask for the lifetime of the object.
class ScopedUmask {
 public:
  // umask returns the previous mask, kept so the destructor restores it for later cases.
  explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(m_old); }

 private:
  mode_t m_old;
};

TEST(ReplacingFile, TheFileTakesItsModeFromTheUmaskUnlessOneIsGiven) {
  const struct {
    mode_t umask;
    mode_t given;
    mode_t expected;
  } cases[] = {
      {022, ReplacingFile::kModeFromUmask, 0644},
      {077, ReplacingFile::kModeFromUmask, 0600},
      {022, 0640, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedTempDir dir;
    const fs::path target = dir / "route.kml";
    ScopedUmask mask(c.umask);
    ReplacingFile file;
    ASSERT_TRUE(file.Open(target.string(), c.given));
    file.Write("whole");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ModeOf(target), c.expected);
    EXPECT_EQ(ReadTextFile(target), "whole");
    EXPECT_EQ(EntryCount(dir.path()), 1);
  }
}

// Whatever goes wrong before the end, the target keeps its old text and no
// temporary file stays beside it.
TEST(ReplacingFile, NeverLeavesAPartialFile) {
  const struct {
    const char* name;
    std::function<bool(ReplacingFile&, const fs::path& target)> finish;
  } cases[] = {
      {"never committed", [](ReplacingFile&, const fs::path&) { return false; }},
      {"a write fails (file size limit)",
       [](ReplacingFile& file, const fs::path&) {
         // Ignoring SIGXFSZ makes writing past the limit fail instead of ending the process; the
         // soft limit drops to 4096 bytes with the hard one kept, so it can be raised back, and
         // 256 KiB overruns it.
         const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
         rlimit old{};
         ::getrlimit(RLIMIT_FSIZE, &old);
         rlimit limit{4096, old.rlim_max};
         ::setrlimit(RLIMIT_FSIZE, &limit);
         file.Write(std::string(256 * 1024, 'x'));
         const bool committed = file.Commit();
         ::setrlimit(RLIMIT_FSIZE, &old);
         std::signal(SIGXFSZ, oldHandler);
         return committed;
       }},
      {"the rename fails",
       [](ReplacingFile& file, const fs::path& target) {
         // A non-empty folder at the target's name makes a rename over it fail.
         fs::remove(target);
         fs::create_directories(target / "in the way");
         return file.Commit();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const fs::path target = dir / "clip.gpx";
    WriteTextFile(target, "old");
    {
      ReplacingFile file;
      ASSERT_TRUE(file.Open(target.string()));
      file.Write("new and partial");
      EXPECT_FALSE(c.finish(file, target));
    }
    // In the rename case the target was removed, so its text is checked only if a file is still
    // there.
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(ReadTextFile(target), "old");
    }
    EXPECT_EQ(EntryCount(dir.path()), 1);
  }
}

// The names below a folder, with what each holds ("/" for a folder).
std::string Listing(const fs::path& dir) {
  std::string out;
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it)
    names.push_back(fs::relative(it->path(), dir).string() +
                    (it->is_directory() ? "/" : "=" + ReadTextFile(it->path())));
  // Sorted so the listing does not depend on the iteration order.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out += n + " ";
  return out;
}

// Files staged together appear together or not at all: a new folder at
// once, an existing one file by file with its own files put back when a
// move fails; nothing of the staging stays behind.
TEST(StagingFolder, TheTargetGetsEveryFileOrStaysAsItWas) {
  const struct {
    const char* name;
    const char* before;  // the parent's listing before; "" creates nothing
    bool publish;
    bool published;
    const char* after;
  } cases[] = {
      {"a new folder, its parent made too", "", true, true,
       "made/ made/out/ made/out/a=new a made/out/b=new b "},
      {"a new folder discarded", "", false, false, ""},
      {"an existing folder", "out/a", true, true,
       "made/ made/out/ made/out/a=new a "
       "made/out/b=new b made/out/keep=mine "},
      {"a folder in the way of a file", "out/b/", true, false,
       "made/ made/out/ made/out/a=mine made/out/b/ made/out/keep=mine "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const fs::path out = dir / "made/out";
    // An empty before string skips this, so out and its parent made do not exist yet.
    if (*c.before) {
      fs::create_directories(out);
      WriteTextFile(out / "a", "mine");
      WriteTextFile(out / "keep", "mine");
      // A folder named b blocks the staged file b from moving in.
      if (std::string(c.before) == "out/b/") fs::create_directories(out / "b");
    }
    std::vector<std::string> published;
    {
      StagingFolder staging;
      ASSERT_TRUE(staging.Open(out.string()));
      for (const char* name : {"a", "b"}) {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(staging.PathOf(name)));
        file.Write(std::string("new ") + name);
        ASSERT_TRUE(file.Commit());
      }
      // When not publishing, destroying the staging discards it; for a new folder even made is
      // gone.
      if (c.publish) {
        EXPECT_EQ(staging.Publish(&published), c.published);
      }
    }
    // In the blocked case a is back to mine and keep is untouched, while nothing is reported
    // published.
    EXPECT_EQ(Listing(dir.path()), c.after);
    EXPECT_EQ(published.size(), c.published ? 2u : 0u);
  }
}

}  // namespace

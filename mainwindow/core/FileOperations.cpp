/*
 * Delete, unlock and copy over the ticked groups. Each Ticked method resets the counts, refreshes
 * the ticks, runs a per-entry step over the checked groups' members and then rebuilds the
 * catalogue's lists. Copying turns the bytes written into a percent for the progress display.
 */
#include "mainwindow/core/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "catalog/MediaCatalog.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"

namespace {

#ifndef RENAME_NOREPLACE
constexpr unsigned kRenameNoReplace = 1u;
#else
constexpr unsigned kRenameNoReplace = RENAME_NOREPLACE;
#endif

// A file descriptor closed with its owner.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  // Closes now and reports whether the close succeeded (a deferred write
  // error can surface here).
  bool Close() {
    if (m_fd < 0) return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0;
  }
  void Reset() { Close(); }

 private:
  int m_fd;
};

bool CopyBytes(int from, ReplacingFile& to, const CopyProgress& progress) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    // A read interrupted by a signal is retried; any other read error fails the copy, and reading
    // 0 bytes marks the end of the source.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    to.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    // Each chunk is flushed before its progress is reported; a failed flush ends the copy with 0.
    if (!to.Flush()) return false;
    if (progress) progress(static_cast<std::uint64_t>(n));
  }
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return 0;
  const long rc =
      ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace);
  if (rc == 0) return 1;
  // Only EINVAL and ENOSYS, meaning the flag or the call is unsupported, lead to the link
  // fallback; any other error, such as EEXIST, is a refusal.
  if (errno != EINVAL && errno != ENOSYS) return 0;
  // File systems without the flag: a hard link fails on an existing name,
  // so the target is never replaced either.
  if (::link(from.c_str(), to.c_str()) != 0) return 0;
  // If the old name cannot be removed, the new link is undone so the file keeps a single name.
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return 0;
  }
  return 1;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int CopyFileSafely(const std::string& from, const std::string& to, const CopyProgress& progress) {
  if (IsSameFile(from, to)) return 0;
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.IsOpen()) return 0;
  struct stat st {};
  if (::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;

  // The copy keeps the recording's mode and times.
  ReplacingFile target;
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits of st_mode.
  if (!target.Open(to, st.st_mode & 07777)) return 0;
  if (!CopyBytes(source.Get(), target, progress)) return 0;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(target.Descriptor(), times);
  return target.Commit() ? 1 : 0;
}

// ------------------------------------------------------------------ delete

int FileOperations::DeleteTicked() {
  // RefreshTicks returning false ends the operation with 0 before any file is touched.
  m_counts = {};
  if (!m_catalog.RefreshTicks()) return 0;
  // The loaded telemetry belongs to the current recording, by path: the
  // indices move when entries go and the drives are rebuilt.
  const std::string current = m_catalog.CurrentPath();
  const auto& groups = m_catalog.Groups();
  // Groups and members are walked from the back, so removing an entry never shifts an index still
  // to be visited.
  for (int g = static_cast<int>(groups.size()) - 1; g >= 0; --g) {
    const MediaGroup group = groups[g];
    if (!group.checked) continue;
    for (int k = group.memberCount - 1; k >= 0; --k) DeleteEntry(group.firstEntry + k);
  }
  if (m_counts.done == 0) return 1;
  m_catalog.ClearLists();
  if (m_catalog.Empty()) {
    // No entry left to be current: the catalogue starts afresh.
    m_catalog.Clear();
    return 1;
  }
  m_catalog.BuildGroups();
  // The entry is found again by the path saved before deleting, since its index may have moved;
  // the result is -1 when it was deleted.
  const int kept = m_catalog.FindEntry(current);
  if (kept >= 0) {
    m_catalog.Select(kept);
  } else {
    // Its recording is gone: the catalogue keeps no track of it, and the
    // current entry stays inside the list.
    m_catalog.CurrentIndex();
  }
  return 1;
}

void FileOperations::DeleteEntry(int index) {
  const std::string path = m_catalog.PathOf(index);
  if (path.empty()) {
    ++m_counts.failed;
    return;
  }
  const bool wasReadOnly = IsReadOnlyFile(path);
  if (wasReadOnly) SetReadOnlyFile(path, false);
  if (::unlink(path.c_str()) != 0) {
    // The file stays: so does its protection.
    if (wasReadOnly) SetReadOnlyFile(path, true);
    ++m_counts.failed;
    return;
  }
  m_catalog.RemoveEntry(index);
  ++m_counts.done;
}

// ------------------------------------------------------------------ unlock

int FileOperations::UnlockTicked() {
  m_counts = {};
  m_renamed.clear();
  if (!m_catalog.RefreshTicks()) return 0;
  for (const MediaGroup& group : m_catalog.Groups()) {
    if (!group.checked) continue;
    for (int k = 0; k < group.memberCount; ++k) UnlockEntry(group.firstEntry + k);
  }
  // Group lock flags are rebuilt from their members once every entry has been tried, then the
  // lists are refilled to show them.
  RecomputeGroupFlags();
  m_catalog.ClearLists();
  m_catalog.FillLists();
  return 1;
}

void FileOperations::UnlockEntry(int index) {
  if (index < 0 || index >= m_catalog.EntryCount()) return;
  MediaEntry& e = m_catalog.Entries()[index];
  if (!(e.flags & (kEntryReadOnly | kEntryGMark))) return;
  bool ok = true;
  if (e.flags & kEntryReadOnly) {
    if (SetReadOnlyFile(e.FullPath(), false)) e.flags &= ~kEntryReadOnly;
    else ok = false;
  }
  if (e.flags & kEntryGMark) {
    const std::string newName = UnlockedName(e.name);
    const std::string oldPath = e.FullPath();
    // A name that UnlockedName leaves unchanged, or a rename refused because the new name exists,
    // keeps the G mark and fails the entry.
    if (newName != e.name && RenameNoReplace(oldPath, e.Folder() + newName)) {
      e.name = newName;
      m_renamed.emplace_back(oldPath, e.FullPath());
      e.flags &= ~kEntryGMark;
    } else {
      ok = false;
    }
  }
  // An entry counts as done only when every mark it had was removed; one failure of either kind
  // makes it failed.
  if (ok) ++m_counts.done;
  else ++m_counts.failed;
}

// A group shows a lock while any member still has one.
void FileOperations::RecomputeGroupFlags() {
  const auto& entries = m_catalog.Entries();
  for (MediaGroup& group : m_catalog.Groups()) {
    // An OR over the members' flags, narrowed to 8 bits: any member still read-only or G-marked
    // keeps the lock on its group.
    std::uint8_t flags = 0;
    for (int k = 0; k < group.memberCount; ++k) {
      const int i = group.firstEntry + k;
      if (i >= 0 && i < static_cast<int>(entries.size()))
        flags |= static_cast<std::uint8_t>(entries[i].flags);
    }
    group.flags = flags;
  }
}

// -------------------------------------------------------------------- copy

int FileOperations::CopyTicked(const std::string& destination) {
  m_counts = {};
  if (!m_catalog.RefreshTicks()) return 0;
  std::vector<int> entries;
  for (const MediaGroup& group : m_catalog.Groups())
    if (group.checked)
      for (int k = 0; k < group.memberCount; ++k) entries.push_back(group.firstEntry + k);
  // Every size is summed before copying, so the bar can follow bytes across the whole operation.
  CopyMeter meter(m_progress);
  for (int index : entries) meter.total += SizeOf(index);
  meter.files = entries.size();
  meter.Show();
  const std::string dest = WithTrailingSlash(destination);
  for (int index : entries) {
    meter.current = SizeOf(index);
    // A fresh lambda for each file points CopyFileSafely's progress at this local meter; it is
    // cleared after the loop because the meter lives only in this call.
    m_copyProgress = [&meter](std::uint64_t bytes) { meter.Add(bytes); };
    CopyEntry(index, dest);
    meter.FinishFile();
  }
  m_copyProgress = nullptr;
  if (m_progress) m_progress(0, false);
  return 1;
}

std::uint64_t FileOperations::SizeOf(int index) const {
  if (index < 0 || index >= m_catalog.EntryCount()) return 0;
  return m_catalog.Entries()[std::size_t(index)].facts.fileSizeBytes;
}

// The bar follows the bytes (one large recording is most of a copy); where
// the sizes are not known, the files.
void FileOperations::CopyMeter::Add(std::uint64_t bytes) {
  // Clamped to the file's recorded size, so a file longer than recorded cannot push the bar past
  // its share.
  inFile = std::min(inFile + bytes, current);
  Show();
}

void FileOperations::CopyMeter::FinishFile() {
  done += current;
  inFile = 0;
  ++filesDone;
  Show();
}

void FileOperations::CopyMeter::Show() {
  if (!progress) return;
  // For example, a total of 200 MB with 100 MB done and 50 MB in the file gives 75. With no sizes
  // known, 2 of 4 files gives 50, and no files at all gives 100.
  const std::uint64_t percent = total > 0   ? (done + inFile) * 100 / total
                                : files > 0 ? filesDone * 100 / files
                                            : 100;
  const int shown = static_cast<int>(std::min<std::uint64_t>(percent, 100));
  // Only a changed percent reaches the display, so 1 MiB chunks do not call it on every write.
  if (shown == last) return;
  last = shown;
  progress(shown, true);
}

void FileOperations::CopyEntry(int index, const std::string& destination) {
  if (index < 0 || index >= m_catalog.EntryCount()) {
    ++m_counts.failed;
    return;
  }
  const MediaEntry& e = m_catalog.Entries()[index];
  const std::string source = e.FullPath();
  const std::string folder = destination + e.subPath;
  const std::string target = folder + e.name;
  if (!FileExists(folder)) CreateDirectoryChain(folder);
  if (FileExists(target)) {
    // Copying a file onto itself would only risk destroying it.
    if (IsSameFile(source, target)) {
      ++m_counts.skipped;
      return;
    }
    if (m_overwrite && !m_overwrite(target)) {
      ++m_counts.skipped;
      return;
    }
  }
  // A routine set with SetCopyRoutine takes over and receives no progress; otherwise
  // CopyFileSafely reports into the meter.
  const int copied =
      m_copy ? m_copy(source, target) : CopyFileSafely(source, target, m_copyProgress);
  if (copied) {
    ++m_counts.done;
    m_counts.bytes += e.facts.fileSizeBytes;
  } else {
    ++m_counts.failed;
  }
}

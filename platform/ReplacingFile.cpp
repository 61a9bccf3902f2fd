#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileSystem.h"

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;
constexpr int kNameAttempts = 32;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The folder part of `path` with its slash ("" for a bare name), and the name.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ReplacingFile::Open(const std::string& path, mode_t mode) {
  Discard();
  std::string folder, name;
  SplitPath(path, folder, name);
  if (name.empty()) return false;
  m_path = path;
  m_mode = mode;
  m_failed = false;
  m_pending.clear();
  // Created with the umask applied, as any new file; a given mode is set
  // at the end, and until then only the owner may read what is half done.
  const mode_t createMode = mode == kModeFromUmask ? 0666 : 0600;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temp = folder + "." + name + ".part-" + UniqueNameSuffix();
    // O_EXCL: never write through a file or link someone else put there.
    m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (m_fd >= 0) {
      m_tempPath = temp;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return false;
}

void ReplacingFile::Write(std::string_view data) {
  if (m_fd < 0 || m_failed) return;
  // A large block goes straight to the file.
  if (m_pending.empty() && data.size() >= kFlushSize) {
    if (!WriteAll(m_fd, data.data(), data.size())) m_failed = true;
    return;
  }
  m_pending.append(data);
  if (m_pending.size() >= kFlushSize) Flush();
}

bool ReplacingFile::Flush() {
  if (m_fd < 0) return false;
  if (!m_failed && !WriteAll(m_fd, m_pending.data(), m_pending.size())) m_failed = true;
  m_pending.clear();
  return !m_failed;
}

bool ReplacingFile::Commit() { return Finish(true); }

bool ReplacingFile::CommitNew() { return Finish(false); }

bool ReplacingFile::Finish(bool replace) {
  if (m_fd < 0) return false;
  bool ok = Flush();
  // A file system without modes (FAT) keeps its own: no reason to fail.
  if (m_mode != kModeFromUmask) ::fchmod(m_fd, m_mode);
  ok = ::fsync(m_fd) == 0 && ok;
  ok = ::close(m_fd) == 0 && ok;
  m_fd = -1;
  if (ok) ok = replace ? ::rename(m_tempPath.c_str(), m_path.c_str()) == 0 : RenameNew();
  const int why = errno;
  if (!ok) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  errno = why;
  if (!ok) return false;
  std::string folder, name;
  SplitPath(m_path, folder, name);
  SyncFolder(folder);
  return true;
}

bool ReplacingFile::RenameNew() const {
  if (::renameat2(AT_FDCWD, m_tempPath.c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // A file system that cannot rename without replacing: a link fails on
  // an existing name as well.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(m_tempPath.c_str(), m_path.c_str()) != 0) return false;
  ::unlink(m_tempPath.c_str());
  return true;
}

void ReplacingFile::Discard() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  m_pending.clear();
}

/*
 * Thin POSIX helpers for the platform layer: existence and owner-write-bit checks, folder chains,
 * a file name that clashes with no existing one, a unique suffix for temporary names, and a folder
 * sync. Each function stands alone; only UniqueNameSuffix keeps state, a counter shared by all
 * threads and a generator per thread.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

bool FileExists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  return ::access(path.c_str(), F_OK) == 0;
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Only the owner bit counts; group and other write bits are ignored.
  return (st.st_mode & S_IWUSR) == 0;
}

bool SetReadOnlyFile(const std::filesystem::path& path, bool readOnly) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
  return ::chmod(path.c_str(), mode) == 0;
}

bool CreateDirectoryChain(const std::filesystem::path& path) {
  std::string s = path.string();
  if (s.empty()) return false;
  if (s.back() != '/') s += '/';
  // Every prefix ending before a '/' in order: "/a/b/" gives "/a", "/a/b".
  for (std::size_t i = 1; i < s.size(); ++i) {
    // Starting at 1 skips the root slash, and a slash right after another is skipped, so "//a"
    // gives no empty prefix.
    if (s[i] != '/' || s[i - 1] == '/') continue;
    ::mkdir(s.substr(0, i).c_str(), 0777);  // failures on the way are expected
  }
  struct stat st {};
  return ::stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FreeFileName(const std::string& path) {
  std::error_code ec;
  // symlink_status makes a dangling link count as taken; a path that cannot be examined counts as
  // free.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  const std::filesystem::path p(path);
  // For "/d/report.pdf" the stem is "/d/report" and the extension ".pdf", so the first candidate
  // is "/d/report (2).pdf".
  const std::string stem = (p.parent_path() / p.stem()).string();
  const std::string ext = p.extension().string();
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
}

std::string UniqueNameSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%u-%06x", static_cast<int>(::getpid()), counter++,
                static_cast<unsigned>(random() & 0xFFFFFF));
  return text;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

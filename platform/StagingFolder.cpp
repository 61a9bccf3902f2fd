#include "platform/StagingFolder.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 32;
constexpr char kSetAside[] = ".set-aside.";

bool Renamed(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// What lies at `path` without following a link: 0 when nothing does.
mode_t KindAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

bool StagingFolder::Open(const std::string& target) {
  Discard();
  std::error_code ec;
  fs::path t = fs::absolute(target, ec).lexically_normal();
  if (ec || target.empty()) return false;
  if (t.filename().empty()) t = t.parent_path();
  const mode_t kind = KindAt(t.string());
  if (kind != 0 && kind != S_IFDIR) return false;
  m_target = t.string();
  m_targetExisted = kind == S_IFDIR;
  // Inside a folder that exists; else beside the one to be made, with the
  // parents it needs (remembered, to be removed again).
  std::string home = m_targetExisted ? m_target : t.parent_path().string();
  if (!m_targetExisted) {
    std::vector<std::string> missing;
    for (fs::path p = home; !p.empty() && KindAt(p.string()) == 0; p = p.parent_path()) {
      missing.push_back(p.string());
      if (p == p.root_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
        Discard();
        return false;
      }
      m_madeParents.push_back(*it);
    }
  }
  // Made with the umask applied, as any new folder: renamed into place it
  // is the report folder itself.
  const std::string stem = home + "/." + t.filename().string() + ".staging-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string path = stem + UniqueNameSuffix();
    if (::mkdir(path.c_str(), 0777) == 0) {
      m_staging = path;
      return true;
    }
    if (errno != EEXIST) break;
  }
  Discard();
  return false;
}

bool StagingFolder::Publish(std::vector<std::string>* published) {
  if (!IsOpen()) return false;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(m_staging, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && KindAt(it->path().string()) == S_IFREG)
      names.push_back(name);
  }
  if (ec) {
    Discard();
    return false;
  }
  std::sort(names.begin(), names.end());
  bool ok = false;
  if (!m_targetExisted && Renamed(m_staging, m_target)) {
    // The whole folder at once; it is no longer the staging folder.
    m_staging.clear();
    m_madeParents.clear();
    SyncFolder(fs::path(m_target).parent_path().string());
    ok = true;
  } else if (m_targetExisted || errno == EEXIST || errno == ENOTEMPTY) {
    // A folder there already (or one that appeared meanwhile).
    m_targetExisted = true;
    ok = MoveInto(names);
  }
  if (published && ok) {
    published->clear();
    for (const std::string& name : names) published->push_back(m_target + "/" + name);
  }
  Discard();
  return ok;
}

bool StagingFolder::MoveInto(std::vector<std::string>& names) {
  std::vector<Move> done;
  for (const std::string& name : names) {
    const std::string there = m_target + "/" + name;
    const mode_t kind = KindAt(there);
    Move move{name, kind != 0};
    // A folder of that name is the user's; a file is set aside until the end.
    const bool placed = kind != S_IFDIR &&
                        (!move.setAside || Renamed(there, PathOf(kSetAside + name))) &&
                        Renamed(PathOf(name), there);
    if (!placed) {
      if (move.setAside && kind != S_IFDIR) Renamed(PathOf(kSetAside + name), there);
      Undo(done);
      return false;
    }
    done.push_back(move);
  }
  SyncFolder(m_target);
  return true;
}

void StagingFolder::Undo(const std::vector<Move>& done) {
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    const std::string there = m_target + "/" + it->name;
    if (it->setAside) Renamed(PathOf(kSetAside + it->name), there);
    else ::unlink(there.c_str());
  }
}

void StagingFolder::Discard() {
  std::error_code ec;
  if (!m_staging.empty()) fs::remove_all(m_staging, ec);
  // Only folders still empty: someone may have put something in them.
  for (auto it = m_madeParents.rbegin(); it != m_madeParents.rend(); ++it) ::rmdir(it->c_str());
  m_staging.clear();
  m_madeParents.clear();
}

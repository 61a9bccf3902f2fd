#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class MediaCatalog;

// Files an unlock renamed: the old full path, then the new one.
using RenamedFiles = std::vector<std::pair<std::string, std::string>>;

// What one bulk operation did to the files of the ticked groups.
struct FileOpCounts {
  int done = 0;     // deleted, unlocked or copied
  int failed = 0;   // the file system refused
  int skipped = 0;  // copy: the user kept an existing target, or source and target are one file
  std::uint64_t bytes = 0;  // copy: the size of the files copied
};

// Bytes written by a copy so far, as they go.
using CopyProgress = std::function<void(std::uint64_t bytes)>;

// Delete, unlock and copy over the recordings of the groups ticked in the
// group list. Each operation returns 1 when it ran and 0 when no group is
// ticked; a file that fails is counted and the operation goes on with the
// next one. Runs on the catalogue's thread.
class FileOperations {
 public:
  // Asked before an existing copy target is replaced; true = replace.
  using OverwriteQuestion = std::function<bool(const std::string& target)>;
  // Copy progress: percent 0..100 while visible, then (0, false) at the end.
  using ProgressDisplay = std::function<void(int percent, bool visible)>;
  // Copies one file onto `to`, replacing it; 1 done, 0 failed.
  using CopyRoutine = std::function<int(const std::string& from, const std::string& to)>;

  explicit FileOperations(MediaCatalog& catalog) : m_catalog(catalog) {}

  void SetOverwriteQuestion(OverwriteQuestion question) { m_overwrite = std::move(question); }
  void SetProgressDisplay(ProgressDisplay progress) { m_progress = std::move(progress); }
  // Replaces the single-file copy; an empty routine restores CopyFileSafely.
  void SetCopyRoutine(CopyRoutine copy) { m_copy = std::move(copy); }

  // Deletes every file of the ticked groups (the read-only mark does not
  // protect it) and regroups what is left.
  int DeleteTicked();
  // Makes the files writable and removes the camera's "G" mark from their
  // names; a name that is taken already stays marked.
  int UnlockTicked();
  // Copies the files below `destination`, rebuilding their folders below
  // the scanned root.
  int CopyTicked(const std::string& destination);

  // Counts of the last operation.
  const FileOpCounts& LastCounts() const { return m_counts; }
  // The files the last unlock renamed, so that whatever knows a recording
  // by its path can follow it.
  const RenamedFiles& LastRenames() const { return m_renamed; }

 private:
  void DeleteEntry(int index);
  void UnlockEntry(int index);
  void CopyEntry(int index, const std::string& destination);
  std::uint64_t SizeOf(int index) const;
  // A copy's progress on the bar, from the bytes written.
  struct CopyMeter {
    explicit CopyMeter(const ProgressDisplay& display) : progress(display) {}
    void Add(std::uint64_t bytes);
    void FinishFile();
    void Show();
    const ProgressDisplay& progress;
    std::uint64_t total = 0, done = 0, current = 0, inFile = 0;
    std::size_t files = 0, filesDone = 0;
    int last = -1;
  };
  void RecomputeGroupFlags();

  MediaCatalog& m_catalog;
  OverwriteQuestion m_overwrite;
  ProgressDisplay m_progress;
  CopyRoutine m_copy;
  CopyProgress m_copyProgress;  // while a copy runs
  FileOpCounts m_counts;
  RenamedFiles m_renamed;
};

// Renames `from` to `to` only when `to` does not exist; 1 done, 0 refused
// (an existing target is never replaced).
int RenameNoReplace(const std::string& from, const std::string& to);

// Copies `from` onto `to`: the bytes go to a hidden temporary file next to
// the target, are flushed to the disk, and only then replace the target,
// so a failed copy leaves an existing target as it was and no partial file.
// Permission bits and modification time follow the source. 1 done, 0 failed.
int CopyFileSafely(const std::string& from, const std::string& to,
                   const CopyProgress& progress = {});

// True when both paths name the same file on disk.
bool IsSameFile(const std::string& a, const std::string& b);

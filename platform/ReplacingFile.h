#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

// A file that appears under its name only when it was written whole, for
// every writer of the program (routes, clips, snapshots, copies, settings,
// repaired recordings). Files that must appear together are written into a
// StagingFolder (StagingFolder.h), with PathOf as the target.
// Open creates a new temporary file beside the target (same folder, so the
// rename is atomic; a name starting with '.' and never one someone else put
// there). Commit flushes, syncs the file, gives it its final mode, renames
// it over the target and syncs the folder, so after a crash the target is
// either the old file or the whole new one. A file object that goes away
// uncommitted removes its temporary file.
//
// The final mode is the one a newly created file gets from the process's
// umask (0644 under umask 022), unless Open is given one (a copy keeps its
// source's, settings keep the file's own).
class ReplacingFile {
 public:
  static constexpr mode_t kModeFromUmask = static_cast<mode_t>(-1);

  ReplacingFile() = default;
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts a new temporary file for `path` (an open one is discarded).
  // False when the folder takes no new file.
  bool Open(const std::string& path, mode_t mode = kModeFromUmask);
  bool IsOpen() const { return m_fd >= 0; }
  // The temporary file, for writers that open it by name (the MP4 muxer,
  // an image encoder); what they write is committed with it.
  const std::string& TempPath() const { return m_tempPath; }
  // Appends; a failed write is remembered and makes Commit fail.
  void Write(std::string_view data);
  // Writes what Write buffered; false after any failed write. The
  // descriptor is then the file's end state (times may be set on it).
  bool Flush();
  int Descriptor() const { return m_fd; }
  // Puts the file in place as above. False (and nothing left behind, the
  // target as it was) when any write, the sync or the rename failed.
  bool Commit();
  // The same for a file that must be new: false, and the file that is
  // there untouched, when the target exists by then (a repaired copy never
  // replaces one).
  bool CommitNew();
  void Discard();

 private:
  bool Finish(bool replace);
  bool RenameNew() const;

  std::string m_path;
  std::string m_tempPath;
  std::string m_pending;
  mode_t m_mode = kModeFromUmask;
  int m_fd = -1;
  bool m_failed = false;
};

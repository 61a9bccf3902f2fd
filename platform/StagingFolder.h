#pragma once

#include <string>
#include <vector>

// Files that appear in a folder together, each whole, or not at all (an
// incident report's PDF, clip, track and manifest): ReplacingFile for a set
// of files. They are written into a hidden staging folder on the target's
// file system, so that putting them in place is renaming; Publish does it.
//
// A target that does not exist yet is made by renaming the staging folder
// itself into place: it appears at once with everything in it. Into a folder
// that exists the files are moved one by one, each file of the same name
// set aside in the staging folder until every move has succeeded and put
// back when one fails. Only plain files at the staging folder's top level
// are published.
//
// Whatever fails, and when the object is discarded or goes away
// unpublished, the target is left as it was before Open: absent when Open
// found it absent (with any parent folders Open made), its own files
// untouched otherwise, and no staging folder stays behind.
class StagingFolder {
 public:
  StagingFolder() = default;
  ~StagingFolder() { Discard(); }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Starts a new staging folder for `target` (an open one is discarded).
  // False when the target is a file or no folder can be made beside it.
  bool Open(const std::string& target);
  bool IsOpen() const { return !m_staging.empty(); }
  // Where the files are written before they are published.
  const std::string& Path() const { return m_staging; }
  std::string PathOf(const std::string& name) const { return m_staging + "/" + name; }
  const std::string& Target() const { return m_target; }

  // Puts every file in place as above and syncs the folder. True and the
  // target's paths of the files (in name order); false when a move failed
  // (the target as it was, the staging folder removed).
  bool Publish(std::vector<std::string>* published = nullptr);
  // Removes the staging folder and what Open made.
  void Discard();

 private:
  struct Move {
    std::string name;
    bool setAside = false;  // a file of this name was in the target
  };
  bool MoveInto(std::vector<std::string>& names);
  void Undo(const std::vector<Move>& done);

  std::string m_target;
  std::string m_staging;
  bool m_targetExisted = false;
  std::vector<std::string> m_madeParents;  // innermost last
};

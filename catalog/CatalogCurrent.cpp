// The catalogue's current entry: selecting and marking the playing rows,
// and reading the current file's track for the route exports.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalog/MediaCatalog.h"
#include "telemetry/ReadTelemetry.h"

// Must run before m_currentIndex or m_currentGroup changes; otherwise the old rows stay marked.
void MediaCatalog::RemoveMarks() {
  if (m_groupList && m_currentGroup >= 0) m_groupList->SetRowMarked(m_currentGroup, false);
  if (m_fileList && m_currentIndex >= 0) m_fileList->SetRowMarked(m_currentIndex, false);
}

void MediaCatalog::MarkCurrent(bool scroll) {
  if (m_groupList && m_currentGroup >= 0) {
    m_groupList->SetRowMarked(m_currentGroup, true);
    if (scroll) m_groupList->EnsureRowVisible(m_currentGroup);
  }
  if (m_fileList && m_currentIndex >= 0) {
    m_fileList->SetRowMarked(m_currentIndex, true);
    if (scroll) m_fileList->EnsureRowVisible(m_currentIndex);
  }
}

// Bounded by m_members because DriveOf reads it. An unreadable entry has drive -1, so the previous
// drive stays current.
int MediaCatalog::Select(int i) {
  if (i < 0 || i >= static_cast<int>(m_members.size())) return 0;
  RemoveMarks();
  m_currentIndex = i;
  const int drive = DriveOf(i);
  if (drive >= 0) m_currentGroup = drive;
  MarkCurrent(true);
  return 1;
}

// Starts on the drive's first recording that plays through. A drive with none is refused, and
// nothing scrolls.
int MediaCatalog::SelectGroupFirst(int g) {
  const std::vector<int> recordings = DriveRecordings(g);
  if (recordings.empty()) return 0;
  RemoveMarks();
  m_currentGroup = g;
  m_currentIndex = recordings.front();
  MarkCurrent(false);
  return 1;
}

// Moves to the next recording of the same drive; failing that, to the first of the next drive that
// has one. Answers -1 at the end or for an entry outside any drive.
int MediaCatalog::NextIndex() const {
  const int next = NextInDrive(m_currentIndex);
  if (next >= 0) return next;
  const int drive = DriveOf(m_currentIndex);
  if (drive < 0) return -1;
  for (int g = drive + 1; g < static_cast<int>(m_groups.size()); ++g) {
    const std::vector<int> recordings = DriveRecordings(g);
    if (!recordings.empty()) return recordings.front();
  }
  return -1;
}

int MediaCatalog::CurrentIndex() {
  if (m_entries.empty()) return -1;
  // After the catalogue shrinks, an index past its end is pulled back to the last entry.
  if (m_currentIndex >= EntryCount()) m_currentIndex = EntryCount() - 1;
  return m_currentIndex;
}

std::string MediaCatalog::PathOf(int i) const {
  if (i < 0 || i >= EntryCount()) return {};
  return m_entries[i].FullPath();
}

std::string MediaCatalog::CurrentPath() { return PathOf(CurrentIndex()); }

// This is a linear scan, and the first entry with the path wins.
int MediaCatalog::FindEntry(const std::string& fullPath) const {
  if (fullPath.empty()) return -1;
  for (int i = 0; i < EntryCount(); ++i)
    if (m_entries[i].FullPath() == fullPath) return i;
  return -1;
}

// Makes i current without touching the marks, and answers 1 only for a readable entry.
int MediaCatalog::LoadTelemetry(int i) {
  if (i < 0 || i >= EntryCount()) return 0;
  m_currentIndex = i;
  return m_entries[i].unreadable ? 0 : 1;
}

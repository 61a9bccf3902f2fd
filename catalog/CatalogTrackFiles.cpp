// The track files chosen for the catalogue's recordings.
#include "catalog/MediaCatalog.h"
#include "telemetry/RecordingFacts.h"

// Choices are keyed by the entry's path rather than its index. A second call for the same path
// replaces the earlier choice.
bool MediaCatalog::UseTrackFile(int i, const TrackFileChoice& choice) {
  if (i < 0 || i >= EntryCount()) return false;
  m_trackFiles[PathOf(i)] = choice;
  return true;
}

void MediaCatalog::ForgetTrackFile(int i) {
  if (i >= 0 && i < EntryCount()) m_trackFiles.erase(PathOf(i));
}

const TrackFileChoice* MediaCatalog::TrackFileOf(int i) const {
  if (i < 0 || i >= EntryCount()) return nullptr;
  const auto it = m_trackFiles.find(PathOf(i));
  return it == m_trackFiles.end() ? nullptr : &it->second;
}

Track MediaCatalog::ReadTrackOf(int i) const {
  if (i < 0 || i >= EntryCount()) return {};
  const MediaEntry& e = m_entries[static_cast<std::size_t>(i)];
  // With a chosen track file the telemetry is read through it; otherwise only the recording's own
  // telemetry is read.
  if (const TrackFileChoice* choice = TrackFileOf(i))
    return ReadTelemetryWithTrackFile(e.FullPath(), e.facts, *choice);
  return ReadTelemetry(e.FullPath(), e.facts);
}

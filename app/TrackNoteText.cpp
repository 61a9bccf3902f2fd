/*
 * Picks the string id for each kind of track note and builds the message from it, putting the
 * note's file name where the text has %1.
 */
#include "app/TrackNoteText.h"

#include <filesystem>

#include "app/StringTable.h"

StringId TrackNoteTextId(TrackNote::Kind kind) {
  switch (kind) {
    case TrackNote::Kind::kUnknownSubtitleForm: return kStrSubtitleFormUnknown;
    case TrackNote::Kind::kTrackFileUnreadable: return kStrTrackFileUnreadable;
    case TrackNote::Kind::kTrackFileOutside: return kStrTrackFileOutside;
  }
  return kStrTrackFileUnreadable;
}

std::string TrackNoteMessage(const TrackNote& note) {
  std::string text = LoadLocalizedString(TrackNoteTextId(note.kind));
  const std::size_t at = text.find("%1");
  if (at != std::string::npos)
    text.replace(at, 2, std::filesystem::path(note.file).filename().string());
  return text;
}

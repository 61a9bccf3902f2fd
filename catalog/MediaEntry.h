#pragma once

#include <cstdint>
#include <string>

#include "catalog/CameraNaming.h"
#include "catalog/LockMarks.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/Track.h"

// One recording of the catalogue.
struct MediaEntry {
  std::int32_t groupStart = 0;  // 1 when this entry begins a new drive
  // Both set by BuildGroups: the channel from the name (CameraNaming.h),
  // and for a recording that plays beside another one of the same minute
  // the index of that one, the minute's lead (-1 for a lead: it plays on
  // the first channel).
  Camera camera = Camera::kFront;
  std::int32_t partner = -1;
  // Set by BuildGroups as well: the car's event folder the recording lies in
  // (CarEvents.h), whose recordings make a drive of their own; empty elsewhere.
  std::string eventFolder;
  std::uint32_t flags = 0;  // lock marks: kEntryGMark | kEntryReadOnly (LockMarks.h)
  std::string name;         // file name with extension
  std::string root;         // the scanned folder, always ending in '/'
  std::string subPath;      // folders below root, each followed by '/'
  RecordingFacts facts;     // the parse's status and, when it failed, the file's size only
  // The parse failed: not a recording, or one too damaged to read. Listed
  // without times after every readable one.
  bool unreadable = false;
  // Cut off by a power loss (ParseStatus::kCutOff): its media data was
  // written but not (all) indexed. Listed at the time its headers or its
  // name tell, else right after the recording before it (startFromNeighbour),
  // so it keeps its place in its drive; a repair makes a playable copy.
  bool cutOff = false;
  bool startFromNeighbour = false;
  // The start a telemetry source in or beside the recording named when its
  // container named none (UTC where the source says so); kNone otherwise.
  TrackClock sourceStart;

  // Cut off, or a repaired copy of a recording cut off ("NAME.repaired.EXT"):
  // it holds less than the camera's segment.
  bool CutShort() const { return cutOff || !OriginalOfRepaired(name).empty(); }
  std::string Folder() const { return root + subPath; }
  std::string FullPath() const { return root + subPath + name; }
};

// Recordings that continue one another: one continuous drive. Its members
// are the entries firstEntry .. firstEntry + memberCount - 1, every
// channel alike; the first one always plays on the first channel.
struct MediaGroup {
  std::int32_t number = 0;       // from 0, in catalogue order
  std::int32_t firstEntry = 0;   // index of the drive's first entry
  std::int32_t memberCount = 0;  // all recordings of the drive, every channel
  std::uint64_t durationMs = 0;  // the drive's length: sum of its first-channel durationMs
  std::uint64_t fileSize = 0;    // sum of the members' fileSize
  std::uint8_t flags = 0;        // OR of the members' flags
  std::int32_t checked = 0;      // copied from the group list's check box by the file operations
};

// One recording's place in its drive; one per entry, in catalogue order.
struct GroupMember {
  std::int32_t group = 0;
  std::int32_t indexInGroup = 0;
  std::int32_t entryIndex = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t durationMs = 0;
};

// DriveResume: where each drive was left, kept in the settings.
#pragma once

#include <cstdint>
#include <string>

#include "mainwindow/core/ResumeStore.h"

class MediaCatalog;
struct DriveLayout;

// Remembers how far the drive shown got when another drive starts or the
// window closes, and offers that place back when the drive starts again
// from its beginning. The settings are read again each time, as another
// window may have written them since.
class DriveResume {
 public:
  // Remembers the drive shown so far and takes `drive` as the one shown
  // now. The place to resume it at (ms into the drive), or
  // ResumeStore::kNone: also when `playingRecording` is not the drive's
  // first (a recording picked in the middle of a drive plays from there).
  std::int64_t Begin(const MediaCatalog& catalog, int drive, const DriveLayout& layout,
                     int playingRecording);
  // Where the drive is shown now.
  void Follow(std::int64_t driveMs) { m_lastDriveMs = driveMs; }
  // Writes the drive shown and where it got to.
  void Remember();

 private:
  ResumeStore m_store;
  std::string m_key;  // the drive shown, as the store knows it; "" none
  std::int64_t m_lengthMs = 0;
  std::int64_t m_lastDriveMs = 0;
};

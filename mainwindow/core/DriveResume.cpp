/*
 * Remember merges the shown drive's last position into the store read from the settings. Begin
 * calls it first, resets the key, then keys the new drive by its first recording's path and start
 * clock.
 */
#include "mainwindow/core/DriveResume.h"

#include "app/AppSettings.h"
#include "catalog/DriveLayout.h"
#include "catalog/MediaCatalog.h"

void DriveResume::Remember() {
  if (m_key.empty()) return;
  CAppSettings& settings = GetSettings();
  m_store.Load(settings.GetResumeDrives());
  m_store.Remember(m_key, m_lastDriveMs, m_lengthMs);
  settings.SetResumeDrives(m_store.Save());
}

std::int64_t DriveResume::Begin(const MediaCatalog& catalog, int drive, const DriveLayout& layout,
                                int playingRecording) {
  Remember();
  m_key.clear();
  m_lastDriveMs = 0;
  if (drive < 0 || layout.pieces.empty()) return ResumeStore::kNone;
  const int first = layout.pieces.front().entry;
  if (first < 0 || first >= catalog.EntryCount()) return ResumeStore::kNone;
  m_key = ResumeStore::KeyOf(catalog.Entries()[std::size_t(first)].FullPath(), layout.ClockAt(0));
  m_lengthMs = layout.LengthMs();
  // The key and length are already kept here, so a later Remember still records this drive.
  if (playingRecording != first) return ResumeStore::kNone;
  m_store.Load(GetSettings().GetResumeDrives());
  return m_store.ResumeAt(m_key);
}

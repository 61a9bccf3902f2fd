#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CarEvents.h"
#include "catalog/DrivingEvents.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/Track.h"
#include "telemetry/TrackFile.h"

class MediaCatalog;

// The tracks of a drive's recordings, each read once and shared by the
// drive's layout, route and events (which would otherwise read every file
// three times when a drive starts). Made for one drive and let go with it.
class DriveTelemetry {
 public:
  using Reader = std::function<Track(const std::filesystem::path&, const RecordingFacts&)>;

  // `reader` reads one recording; empty: ReadTelemetry.
  explicit DriveTelemetry(const MediaCatalog& catalog, Reader reader = {});

  // The track of catalogue entry `entry`, read on the first ask and again
  // only when the entry has changed its file since (a reload, a delete) or
  // the track file chosen for it changed (MediaCatalog::UseTrackFile, whose
  // positions replace the reader's). An empty track for a bad index.
  const Track& Of(int entry);
  // The driving events of entry `entry`, found once in its track (the
  // route and the timeline both show them), with the event its car saved
  // when the entry leads a minute of a car's event folder (CarEvents.h) and
  // the event falls in it; none without readable telemetry.
  const std::vector<DrivingEvent>& EventsOf(int entry);
  // What the drive shows for the minute `entry` leads: its own track; for a
  // recording cut short whose track holds neither fixes nor motion (a copy
  // repaired after a power loss keeps its pictures, not the records the
  // camera writes at the end), the first other camera's of the same minute
  // that does.
  const Track& OfMinute(int entry) { return Of(MinuteSource(entry)); }
  const std::vector<DrivingEvent>& EventsOfMinute(int entry) {
    return EventsOf(MinuteSource(entry));
  }

  // The event the car saved in its event folder (CarEvents.h), when lead
  // `entry` of that folder holds it (it lies in that recording, or after
  // the folder's last one, which it then ends); reads the folder's
  // event.json once and no video.
  std::optional<DrivingEvent> CarEventOf(int entry);
  void Clear() { m_series.clear(); }
  const MediaCatalog& Catalog() const { return m_catalog; }
  int Reads() const { return m_reads; }

 private:
  struct Held {
    std::string path;
    std::optional<TrackFileChoice> choice;
    Track track;
    std::optional<std::vector<DrivingEvent>> events;  // found on the first ask
  };

  Held* Fetch(int entry);
  int MinuteSource(int entry);

  const MediaCatalog& m_catalog;
  Reader m_reader;
  std::map<int, Held> m_series;
  std::map<std::string, std::optional<CarEvent>> m_carEvents;  // by event folder, read once
  Track m_none;
  std::vector<DrivingEvent> m_noEvents;
  int m_reads = 0;
};

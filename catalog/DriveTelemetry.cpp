/*
 * Caches each catalogue entry's track, read through the constructor's reader (ReadTelemetry by
 * default), and the driving events found in it. Fetch rereads an entry only when its path or
 * chosen track file differs from what is held, and the replaced record drops its cached events.
 * MinuteSource swaps a cut-short minute for another camera's recording. CarEventOf reads a
 * car-saved event once per event folder.
 */
#include "catalog/DriveTelemetry.h"

#include <algorithm>

#include "catalog/MediaCatalog.h"
#include "telemetry/CarClipName.h"
#include "telemetry/RecordingFacts.h"

DriveTelemetry::DriveTelemetry(const MediaCatalog& catalog, Reader reader)
    : m_catalog(catalog), m_reader(std::move(reader)) {
  if (!m_reader)
    m_reader = [](const std::filesystem::path& p, const RecordingFacts& f) {
      return ReadTelemetry(p, f);
    };
}

DriveTelemetry::Held* DriveTelemetry::Fetch(int entry) {
  if (entry < 0 || entry >= m_catalog.EntryCount()) return nullptr;
  const MediaEntry& e = m_catalog.Entries()[static_cast<std::size_t>(entry)];
  const std::string path = e.FullPath();
  const TrackFileChoice* chosen = m_catalog.TrackFileOf(entry);
  const std::optional<TrackFileChoice> choice =
      chosen ? std::optional<TrackFileChoice>(*chosen) : std::nullopt;
  auto held = m_series.find(entry);
  // Comparing the choice as well means a newly chosen or forgotten track file forces a reread.
  if (held != m_series.end() && held->second.path == path && held->second.choice == choice)
    return &held->second;
  ++m_reads;
  Track track = m_reader(path, e.facts);
  // A track that failed to read is kept as it is; the track file is applied only to one that read.
  if (choice && track.Ok()) track = ApplyTrackFile(std::move(track), e.facts, *choice);
  Held fresh{path, choice, std::move(track), std::nullopt};
  return &m_series.insert_or_assign(entry, std::move(fresh)).first->second;
}

const Track& DriveTelemetry::Of(int entry) {
  Held* held = Fetch(entry);
  return held ? held->track : m_none;
}

const std::vector<DrivingEvent>& DriveTelemetry::EventsOf(int entry) {
  Held* held = Fetch(entry);
  if (!held || !held->track.Ok()) return m_noEvents;
  // Events are found on the first ask. The car's saved event is then appended and the list is
  // re-sorted by time; the stable sort keeps detected events ahead of an equal-time saved one.
  if (!held->events) {
    held->events = DetectDrivingEvents(held->track);
    if (const std::optional<DrivingEvent> saved = CarEventOf(entry)) {
      held->events->push_back(*saved);
      std::stable_sort(
          held->events->begin(), held->events->end(),
          [](const DrivingEvent& a, const DrivingEvent& b) { return a.timeMs < b.timeMs; });
    }
  }
  return *held->events;
}

int DriveTelemetry::MinuteSource(int entry) {
  const auto holds = [this](int e) {
    const Track& t = Of(e);
    return !t.fixes.empty() || !t.accel.empty();
  };
  // An entry that is out of range, not cut short, or holding its own fixes or motion is its own
  // source.
  if (entry < 0 || entry >= m_catalog.EntryCount() ||
      !m_catalog.Entries()[static_cast<std::size_t>(entry)].CutShort() || holds(entry))
    return entry;
  for (Camera camera : kAllCameras) {
    const int other = m_catalog.ChannelOf(entry, camera);
    if (other >= 0 && other != entry && holds(other)) return other;
  }
  return entry;
}

std::optional<DrivingEvent> DriveTelemetry::CarEventOf(int entry) {
  if (entry < 0 || entry >= m_catalog.EntryCount()) return std::nullopt;
  const MediaEntry& e = m_catalog.Entries()[static_cast<std::size_t>(entry)];
  CarClipName own;
  if (e.eventFolder.empty() || !m_catalog.PlaysOnFirstChannel(entry) ||
      !ParseCarClipName(e.name, own))
    return std::nullopt;
  auto cached = m_carEvents.find(e.eventFolder);
  if (cached == m_carEvents.end())
    cached =
        m_carEvents.emplace(e.eventFolder, ReadCarEvent(CarEventFolderOf(e.eventFolder))).first;
  if (!cached->second) return std::nullopt;
  const CarEvent& saved = *cached->second;
  // The recording of the folder that starts last at or before the event
  // holds it; before the first one, the first one does.
  bool later = false, earlier = false;
  // If the own clip starts at 10:00, another clip in the same folder at 10:01, and the event at
  // 10:01:30, later becomes true. That clip holds the event, and this returns none.
  for (int lead : m_catalog.DriveRecordings(m_catalog.DriveOf(entry))) {
    CarClipName other;
    const MediaEntry& o = m_catalog.Entries()[static_cast<std::size_t>(lead)];
    if (lead == entry || o.eventFolder != e.eventFolder || !ParseCarClipName(o.name, other))
      continue;
    if (other.wallMs > own.wallMs && other.wallMs <= saved.wallMs) later = true;
    if (other.wallMs < own.wallMs) earlier = true;
  }
  if (later || (earlier && saved.wallMs < own.wallMs)) return std::nullopt;
  DrivingEvent out = saved.event;
  const std::int64_t length = static_cast<std::int64_t>(e.facts.durationMs);
  // The offset is clamped into the recording, so an event after its end lands on its last
  // millisecond.
  out.timeMs =
      std::clamp<std::int64_t>(saved.wallMs - own.wallMs, 0, std::max<std::int64_t>(length - 1, 0));
  return out;
}

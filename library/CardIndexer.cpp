/*
 * Turns a card folder into an IndexedCard. IndexCard checks the folder and loads a MediaCatalog.
 * IndexCatalog then makes one LibraryRecording per catalogue entry plus the card fingerprint, and
 * one LibraryDrive per catalogue group, built from drive layout, track and moments into
 * statistics, calendar fields, a simplified route and events. IndexDrive writes each recording's
 * drive index and start within the drive back into the card, so recordings must exist before
 * drives are built. IndexCards runs IndexCard over many paths on a thread pool and hands each
 * result to a sink on the calling thread, in order of completion.
 */
#include "library/CardIndexer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "catalog/CameraNaming.h"
#include "catalog/DriveMoments.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/DriveTrack.h"
#include "catalog/MediaCatalog.h"
#include "library/CardIdentity.h"
#include "library/RouteSimplifier.h"
#include "telemetry/TelemetryUtil.h"

namespace fs = std::filesystem;

namespace {

// Slower than this along a joined stretch counts as standing (GPS jitter
// at a standstill wanders at about this pace).
constexpr double kMovingMps = 0.6;
// Distance in metres handed to SimplifyRoute when thinning a drive's route.
constexpr double kSimplifyToleranceM = 5.0;

// A clock of kind kNone gives an empty string.
const char* ClockKind(const TrackClock& clock) {
  switch (clock.kind) {
    case TrackClock::Kind::kUtc: return "utc";
    case TrackClock::Kind::kLocal: return "local";
    case TrackClock::Kind::kNone: break;
  }
  return "";
}

// Time along joined fixes, and the part of it at walking pace or more by
// the fixes' positions: the stretches the distance is taken from.
void AddJoinedTime(const DriveTrack& track, DriveStatistics& s) {
  // Pairs after a gap or with no forward time are skipped. Example: fixes 2000 ms apart and 3 m
  // apart move at 1.5 m/s, so they count as joined and moving; at 1 m apart the pace is 0.5 m/s,
  // so they are joined but standing.
  for (std::size_t i = 1; i < track.points.size(); ++i) {
    const DriveTrackPoint& p = track.points[i];
    const DriveTrackPoint& q = track.points[i - 1];
    const std::int64_t dt = p.driveMs - q.driveMs;
    if (p.gapBefore || dt <= 0) continue;
    s.joinedMs += dt;
    const double metres = GreatCircleMetres(q.latitude, q.longitude, p.latitude, p.longitude);
    if (metres / (static_cast<double>(dt) / 1000.0) >= kMovingMps) s.movingMs += dt;
  }
}

// Copies the figures from SummarizeDrive, adds joined and moving time, copies event counts up to
// the shorter of the two arrays, and counts fixes as track points.
DriveStatistics StatisticsOf(const DriveLayout& layout, const DriveTrack& track,
                             const std::vector<DriveMoment>& moments, const TrackClock& start) {
  const DriveFigures f = SummarizeDrive(layout, track, moments, start);
  DriveStatistics s;
  s.durationMs = f.durationMs;
  s.distanceM = f.distanceM;
  s.maxSpeedMps = f.maxSpeedMps;
  s.meanSpeedMps = f.meanSpeedMps;
  AddJoinedTime(track, s);
  for (std::size_t k = 0; k < s.eventCounts.size() && k < f.eventCounts.size(); ++k)
    s.eventCounts[k] = f.eventCounts[k];
  s.fixes = static_cast<int>(track.points.size());
  return s;
}

std::vector<RoutePoint> RouteOf(const DriveTrack& track) {
  std::vector<RoutePoint> route;
  route.reserve(track.points.size());
  for (const DriveTrackPoint& p : track.points)
    route.push_back({p.latitude, p.longitude, p.driveMs, p.gapBefore || route.empty()});
  return SimplifyRoute(route, kSimplifyToleranceM);
}

std::string RelativePath(const MediaEntry& e) { return e.subPath + e.name; }

std::vector<LibraryEvent> EventsOf(const MediaCatalog& catalog, const DriveTrack& track,
                                   const std::vector<DriveMoment>& moments) {
  std::vector<LibraryEvent> events;
  for (const DriveMoment& m : moments) {
    LibraryEvent e;
    e.kind = DrivingEventKindName(m.event.kind);
    e.driveMs = m.driveMs;
    e.time = FormatTrackClockIso(m.clock);
    // Position and speed are filled only when the moment's point index lies inside the track.
    if (m.point >= 0 && m.point < static_cast<int>(track.points.size())) {
      const DriveTrackPoint& p = track.points[static_cast<std::size_t>(m.point)];
      e.latitude = p.latitude;
      e.longitude = p.longitude;
      e.speedMps = p.fix.speedMps;
    }
    e.peakG = m.event.peakG;
    if (m.entry >= 0)
      e.recording = RelativePath(catalog.Entries()[static_cast<std::size_t>(m.entry)]);
    e.recordingMs = m.event.timeMs;
    events.push_back(std::move(e));
  }
  return events;
}

// The week uses ISO week-year, so days early in January can fall in the previous year's last week.
// The end is the start plus the drive's duration.
void AddCalendar(LibraryDrive& d, const TrackClock& start) {
  d.start = FormatTrackClockIso(start);
  d.clock = ClockKind(start);
  d.startMs = start.ms;
  d.offsetMinutes = start.offsetMinutes;
  d.end = FormatTrackClockIso(start.Plus(d.stats.durationMs));
  d.day = FormatTrackClock(start, "%Y-%m-%d");
  d.week = FormatTrackClock(start, "%G-W%V");
  d.month = FormatTrackClock(start, "%Y-%m");
}

// The drive of catalogue group `group`, its recordings' drive index set;
// false for a group without a piece that plays.
bool IndexDrive(const MediaCatalog& catalog, const MediaGroup& group, DriveTelemetry& telemetry,
                int index, IndexedCard& card) {
  const DriveLayout layout = MakeDriveLayout(group.number, telemetry);
  // Nothing is pushed for an empty layout; IndexCatalog passes card.drives.size() as the index, so
  // drive indices stay contiguous.
  if (layout.Empty()) return false;
  const DriveTrack track = MakeDriveTrack(layout, telemetry);
  const std::vector<DriveMoment> moments = MakeDriveMoments(layout, track, telemetry);
  // The drive's start clock comes from the first piece's recording.
  const int first = layout.pieces.front().entry;
  const auto& entries = catalog.Entries();
  const TrackClock start =
      RecordingStartClock(entries[static_cast<std::size_t>(first)].facts, telemetry.Of(first));

  LibraryDrive d;
  d.firstRecording = RelativePath(entries[static_cast<std::size_t>(first)]);
  d.key = d.firstRecording;
  d.stats = StatisticsOf(layout, track, moments, start);
  AddCalendar(d, start);
  d.route = RouteOf(track);
  d.events = EventsOf(catalog, track, moments);
  std::vector<std::string> keys;
  // The loop stops at the first member index outside the catalogue. Cameras are kept in first-seen
  // order without repeats.
  for (int i = group.firstEntry; i < group.firstEntry + group.memberCount; ++i) {
    if (i < 0 || i >= catalog.EntryCount()) break;
    LibraryRecording& r = card.recordings[static_cast<std::size_t>(i)];
    r.drive = index;
    keys.push_back(r.key);
    if (std::find(d.cameras.begin(), d.cameras.end(), r.camera) == d.cameras.end())
      d.cameras.push_back(r.camera);
  }
  for (const DrivePiece& p : layout.pieces)
    card.recordings[static_cast<std::size_t>(p.entry)].driveMs = p.startMs;
  // The member keys' fingerprint plus the fix count, such as "<hash>:120"; it changes when
  // membership or the number of track points changes.
  d.signature = CardFingerprint(keys) + ':' + std::to_string(d.stats.fixes);
  card.drives.push_back(std::move(d));
  return true;
}

// A start time of zero is taken as unknown and leaves start empty; otherwise the seconds become a
// local clock in milliseconds.
LibraryRecording RecordingOf(const MediaEntry& e) {
  LibraryRecording r;
  r.relativePath = RelativePath(e);
  r.name = e.name;
  r.size = e.facts.fileSizeBytes;
  if (e.facts.startTime != 0)
    r.start = FormatTrackClockIso(TrackClock::Local(e.facts.startTime * 1000));
  r.durationMs = e.facts.durationMs;
  r.camera = CameraWord(e.camera);
  r.status = e.unreadable ? "unreadable" : "present";
  r.key = RecordingKey(e.name, e.facts.fileSizeBytes, e.facts.startTime);
  return r;
}

}  // namespace

// Recordings are pushed in catalogue order before any drive is built, because IndexDrive indexes
// card.recordings by entry number. The fingerprint covers every entry, unreadable ones included.
IndexedCard IndexCatalog(const MediaCatalog& catalog, const std::string& root) {
  IndexedCard card;
  card.root = root;
  card.name = fs::path(root).filename().string();
  std::vector<std::string> keys;
  for (const MediaEntry& e : catalog.Entries()) {
    card.recordings.push_back(RecordingOf(e));
    keys.push_back(card.recordings.back().key);
  }
  card.fingerprint = CardFingerprint(keys);
  DriveTelemetry telemetry(catalog);
  for (const MediaGroup& g : catalog.Groups())
    IndexDrive(catalog, g, telemetry, static_cast<int>(card.drives.size()), card);
  return card;
}

bool IndexCard(const std::string& path, IndexedCard& out, std::string& error) {
  std::error_code ec;
  // Trailing slashes are trimmed but a lone "/" is kept; ec is tested only afterwards, together
  // with the directory test.
  std::string root = fs::absolute(path, ec).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (ec || path.empty() || !fs::is_directory(root, ec)) {
    error = "not a folder: " + path;
    return false;
  }
  MediaCatalog catalog;
  // A failed load and a catalogue with no entries both refuse the folder.
  if (!catalog.Load(root, std::string()) || catalog.Empty()) {
    error = "no recordings below " + path;
    return false;
  }
  out = IndexCatalog(catalog, root);
  return true;
}

void IndexCards(const std::vector<std::string>& paths, int jobs, const IndexedCardSink& done,
                const std::atomic<bool>* stop) {
  // The index travels with the result, so the sink is given the right path although results arrive
  // out of order.
  struct Read {
    std::size_t index = 0;
    bool ok = false;
    IndexedCard card;
    std::string error;
  };
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Read> finished;
  std::size_t next = 0;
  std::exception_ptr failure;
  auto worker = [&] {
    for (;;) {
      std::size_t index = 0;
      {
        std::lock_guard lock(mutex);
        // Claiming under the mutex means each path is read at most once; no new claim is made once
        // stop is set.
        if (next >= paths.size() || (stop && stop->load())) return;
        index = next++;
      }
      Read read;
      read.index = index;
      // The card is read outside the lock, so several cards are read at once.
      read.ok = IndexCard(paths[index], read.card, read.error);
      std::lock_guard lock(mutex);
      finished.push_back(std::move(read));
      ready.notify_one();
    }
  };
  // At least one worker, never more than there are paths; with no paths no thread starts and
  // nothing is handed on.
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), paths.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  // The sink runs only on this thread, one result at a time.
  for (std::size_t handed = 0; handed < paths.size(); ++handed) {
    Read read;
    {
      std::unique_lock lock(mutex);
      // Every path is either read or skipped once `stop` is set; a skipped
      // one is never pushed, so give up waiting when the workers are gone.
      ready.wait(lock,
                 [&] { return !finished.empty() || (stop && stop->load() && next <= handed); });
      // Reached only after stop is set, with every claimed result delivered.
      if (finished.empty()) break;
      read = std::move(finished.front());
      finished.pop_front();
    }
    try {
      // A null card means IndexCard failed, and the error text says why.
      done(paths[read.index], read.ok ? &read.card : nullptr, read.error);
    } catch (...) {
      // The sink failed (the library went away): no more paths, the
      // workers finish what they read, and the caller gets the failure.
      failure = std::current_exception();
      std::lock_guard lock(mutex);
      // Workers quit at their next claim; results they push after this are never delivered.
      next = paths.size();
      break;
    }
  }
  // Threads are joined before the rethrow because the workers reference this function's locals.
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

/*
 * Answers the library's questions in SQL through whichever SqlBackend it was given, and turns the
 * rows into summaries, events, recordings and stats rows by column position. A search works in
 * three steps on one match list. FilteredDrives narrows the drives by day, camera and event kind.
 * AddMoments attaches the events or route passes that meet the place, box or kind. PlaceMoments
 * gives each moment still lacking a recording its clock time and the recording that holds it.
 * Whether a card or drive is reachable is checked on disk each time it is read, not stored. Routes
 * are kept as text, written by EncodeRoute and read back by DecodeRoute.
 */
#include "library/Library.h"

#include <algorithm>
#include <filesystem>
#include <locale>
#include <map>
#include <set>
#include <sstream>

#include "catalog/DriveMoments.h"
#include "library/CardIdentity.h"
#include "library/LibraryGeo.h"
#include "library/PostgresBackend.h"
#include "library/SqliteBackend.h"
#include "platform/Environment.h"
#include "telemetry/TelemetryUtil.h"

namespace fs = std::filesystem;

namespace {

// DriveOf reads these columns by index: 0 to 13 hold identity and clock, 14 to 20 the statistics,
// the event counts start at 21, and the bounding box sits at 26 to 29. Adding or moving a column
// means shifting those indices as well.
const char kDriveSelect[] =
    "SELECT d.id, d.card_id, c.name, c.fingerprint, c.root, d.drive_key, d.start_time,"
    " d.end_time, d.clock, d.day, d.start_ms, d.offset_minutes, d.cameras, d.first_recording,"
    " d.duration_ms, d.joined_ms, d.moving_ms, d.distance_m, d.max_speed_mps, d.mean_speed_mps,"
    " d.fixes, d.braking, d.acceleration, d.cornering, d.harsh, d.impact,"
    " d.min_lat, d.min_lon, d.max_lat, d.max_lon FROM drives d JOIN cards c ON c.id = d.card_id";

// Passing an error_code means a missing or unreadable path does not throw; it just reads as
// absent. An empty root or relative path is absent without touching the disk.
bool FileThere(const std::string& root, const std::string& relative) {
  std::error_code ec;
  return !root.empty() && !relative.empty() && fs::is_regular_file(fs::path(root) / relative, ec);
}

// Expects a row in kDriveSelect's column order. offsetMinutes stays unset when its column is null.
// reachable is a live check that the drive's first recording is still under the card's root, so
// each call touches the disk.
DriveSummary DriveOf(const SqlRow& r) {
  DriveSummary d;
  d.id = r.Int(0);
  d.cardId = r.Int(1);
  d.cardName = r.Text(2);
  d.cardFingerprint = r.Text(3);
  d.cardRoot = r.Text(4);
  d.key = r.Text(5);
  d.start = r.Text(6);
  d.end = r.Text(7);
  d.clock = r.Text(8);
  d.day = r.Text(9);
  d.startMs = r.Int(10);
  if (!r.IsNull(11)) d.offsetMinutes = static_cast<int>(r.Int(11));
  d.cameras = r.Text(12);
  d.firstRecording = r.Text(13);
  DriveStatistics& s = d.stats;
  s.durationMs = r.Int(14);
  s.joinedMs = r.Int(15);
  s.movingMs = r.Int(16);
  s.distanceM = r.Real(17);
  s.maxSpeedMps = r.OptReal(18);
  s.meanSpeedMps = r.OptReal(19);
  s.fixes = static_cast<int>(r.Int(20));
  for (std::size_t k = 0; k < kLibraryEventKinds; ++k)
    s.eventCounts[k] = static_cast<int>(r.Int(21 + k));
  d.minLat = r.Real(26), d.minLon = r.Real(27), d.maxLat = r.Real(28), d.maxLon = r.Real(29);
  d.reachable = FileThere(d.cardRoot, d.firstRecording);
  return d;
}

// `from` is the index of the kind column. Events passes 0, while AddMoments passes 1 because its
// rows lead with drive_id. The nine columns follow kEventColumns.
LibraryEvent EventOf(const SqlRow& r, std::size_t from) {
  LibraryEvent e;
  e.kind = r.Text(from);
  e.driveMs = r.Int(from + 1);
  e.time = r.Text(from + 2);
  e.latitude = r.OptReal(from + 3);
  e.longitude = r.OptReal(from + 4);
  e.peakG = r.Real(from + 5);
  e.speedMps = r.OptReal(from + 6);
  e.recording = r.Text(from + 7);
  e.recordingMs = r.Int(from + 8);
  return e;
}

const char kEventColumns[] =
    "kind, drive_ms, event_time, latitude, longitude, peak_g, speed_mps, recording, recording_ms";

// Only "utc" and "local" give a usable clock; any other stored value yields a default TrackClock.
TrackClock ClockOf(const DriveSummary& d) {
  if (d.clock == "utc") return TrackClock::Utc(d.startMs, d.offsetMinutes);
  if (d.clock == "local") return TrackClock::Local(d.startMs);
  return {};
}

// Comma-joined drive ids for an IN list: ids 3, 7 and 12 give "3,7,12". It is empty for no
// matches, which PlaceMoments guards against before using it.
std::string IdList(const std::vector<DriveMatch>& matches) {
  std::string ids;
  for (const DriveMatch& m : matches) ids += (ids.empty() ? "" : ",") + std::to_string(m.drive.id);
  return ids;
}

// Bounds are inclusive, and an event missing either coordinate is never inside.
bool InBox(const LibraryEvent& e, const GeoBox& b) {
  return e.latitude && e.longitude && *e.latitude >= b.minLat && *e.latitude <= b.maxLat &&
         *e.longitude >= b.minLon && *e.longitude <= b.maxLon;
}

}  // namespace

// Migrate runs before any other call, so every query below can assume the current schema.
Library::Library(std::unique_ptr<SqlBackend> backend) : m_db(std::move(backend)) { Migrate(); }

// Gives 0 when the meta row is absent.
int Library::SchemaVersion() {
  const auto rows = m_db->Query("SELECT value FROM library_meta WHERE name = 'schema_version'");
  return rows.empty() ? 0 : static_cast<int>(rows[0].Int(0));
}

// Counts come from correlated subqueries per card. A card is reachable when its alphabetically
// first present recording exists under its root, which is one disk probe per card.
std::vector<CardSummary> Library::Cards() {
  std::vector<CardSummary> cards;
  for (const SqlRow& r : m_db->Query(
           "SELECT c.id, c.fingerprint, c.name, c.root, c.added_at, c.updated_at,"
           " (SELECT count(*) FROM drives d WHERE d.card_id = c.id),"
           " (SELECT count(*) FROM recordings r WHERE r.card_id = c.id),"
           " (SELECT count(*) FROM recordings r WHERE r.card_id = c.id AND r.status = 'missing'),"
           " (SELECT min(relative_path) FROM recordings r WHERE r.card_id = c.id"
           "  AND r.status = 'present')"
           " FROM cards c ORDER BY c.id")) {
    CardSummary c;
    c.id = r.Int(0);
    c.fingerprint = r.Text(1);
    c.name = r.Text(2);
    c.root = r.Text(3);
    c.addedAt = r.Text(4);
    c.updatedAt = r.Text(5);
    c.drives = static_cast<int>(r.Int(6));
    c.recordings = static_cast<int>(r.Int(7));
    c.missing = static_cast<int>(r.Int(8));
    c.reachable = FileThere(c.root, r.Text(9));
    cards.push_back(std::move(c));
  }
  return cards;
}

// Trailing slashes are stripped down to one character, so "/media/card/" matches a root stored as
// "/media/card", while "/" stays "/". A fingerprint prefix needs six characters or more. All four
// tests run on every card, so "3" finds both card 3 and a card named "3", and that counts as
// several.
CardSummary Library::FindCard(const std::string& name) {
  std::vector<CardSummary> found;
  std::string wanted = name;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  for (CardSummary& c : Cards()) {
    const bool byPrefix = wanted.size() >= 6 && c.fingerprint.rfind(wanted, 0) == 0;
    if (std::to_string(c.id) == wanted || byPrefix || c.name == wanted || c.root == wanted)
      found.push_back(std::move(c));
  }
  if (found.size() == 1) return found[0];
  throw LibraryError(found.empty() ? "no card in the library is " + name
                                   : "several cards in the library are " + name +
                                         "; name one by its number or fingerprint");
}

// The summary is read before the delete and returned, so the caller can report what was removed.
CardSummary Library::Forget(const std::string& name) {
  const CardSummary card = FindCard(name);
  WriteTransaction tx(*m_db);
  m_db->Exec("DELETE FROM cards WHERE id = $1", {card.id});
  tx.Commit();
  return card;
}

// Only recordings marked present and still without a hash are read. An empty digest skips the row
// without counting it; its sha256 stays null, so a later call tries it again.
int Library::HashRecordings(const std::string& name) {
  const CardSummary card = FindCard(name);
  int hashed = 0;
  for (const SqlRow& r : m_db->Query("SELECT id, relative_path FROM recordings WHERE card_id = $1"
                                     " AND status = 'present' AND sha256 IS NULL ORDER BY id",
                                     {card.id})) {
    const std::string sha = Sha256OfFile((fs::path(card.root) / r.Text(1)).string());
    if (sha.empty()) continue;
    m_db->Exec("UPDATE recordings SET sha256 = $2 WHERE id = $1", {r.Int(0), sha});
    ++hashed;
  }
  return hashed;
}

// Ties in start time are broken by id, so the order is the same between calls.
std::vector<DriveSummary> Library::Drives() {
  std::vector<DriveSummary> drives;
  for (const SqlRow& r : m_db->Query(std::string(kDriveSelect) + " ORDER BY d.start_time, d.id"))
    drives.push_back(DriveOf(r));
  return drives;
}

// An empty parameter switches its condition off. Days compare as text, which sorts correctly for
// "YYYY-MM-DD". The camera test wraps the stored list in commas: "front,rear" becomes
// ",front,rear,", which LIKE '%,rear,%' matches while a camera "rea" does not.
std::vector<DriveSummary> Library::FilteredDrives(const LibraryQuery& q) {
  std::vector<DriveSummary> drives;
  for (const SqlRow& r :
       m_db->Query(std::string(kDriveSelect) +
                       " WHERE ($1 = '' OR d.day >= $1) AND ($2 = '' OR d.day <= $2)"
                       " AND ($3 = '' OR (',' || d.cameras || ',') LIKE ('%,' || $3 || ',%'))"
                       " AND ($4 = '' OR EXISTS (SELECT 1 FROM events e WHERE e.drive_id = d.id"
                       " AND e.kind = $4)) ORDER BY d.start_time, d.id",
                   {q.fromDay, q.toDay, q.camera, q.eventKind}))
    drives.push_back(DriveOf(r));
  return drives;
}

// An unknown id gives an empty route rather than an error.
std::vector<RoutePoint> Library::Route(std::int64_t driveId) {
  const auto rows = m_db->Query("SELECT route FROM drives WHERE id = $1", {driveId});
  return rows.empty() ? std::vector<RoutePoint>() : DecodeRoute(rows[0].Text(0));
}

// Ordered by position on the drive, with id breaking ties.
std::vector<LibraryEvent> Library::Events(std::int64_t driveId) {
  std::vector<LibraryEvent> events;
  for (const SqlRow& r : m_db->Query(std::string("SELECT ") + kEventColumns +
                                         " FROM events WHERE drive_id = $1 ORDER BY drive_ms, id",
                                     {driveId}))
    events.push_back(EventOf(r, 0));
  return events;
}

// driveMs is left unset when the recording has no place on the drive's line.
std::vector<LibraryRecording> Library::Recordings(std::int64_t driveId) {
  std::vector<LibraryRecording> out;
  for (const SqlRow& r : m_db->Query(
           "SELECT relative_path, name, size, start_time, duration_ms, camera, status, drive_ms,"
           " record_key, sha256 FROM recordings WHERE drive_id = $1 ORDER BY relative_path",
           {driveId})) {
    LibraryRecording rec;
    rec.relativePath = r.Text(0);
    rec.name = r.Text(1);
    rec.size = static_cast<std::uint64_t>(r.Int(2));
    rec.start = r.Text(3);
    rec.durationMs = r.Int(4);
    rec.camera = r.Text(5);
    rec.status = r.Text(6);
    if (!r.IsNull(7)) rec.driveMs = r.Int(7);
    rec.key = r.Text(8);
    out.push_back(std::move(rec));
  }
  return out;
}

// With no place, box or kind, every drive gets a start moment and so survives the removal.
// Otherwise drives with nothing matching are dropped first, so PlaceMoments only queries for the
// ones left.
std::vector<DriveMatch> Library::Find(const LibraryQuery& query) {
  std::vector<DriveMatch> matches;
  for (DriveSummary& d : FilteredDrives(query)) matches.push_back({std::move(d), {}});
  if (matches.empty()) return matches;
  AddMoments(query, matches);
  matches.erase(std::remove_if(matches.begin(), matches.end(),
                               [](const DriveMatch& m) { return m.moments.empty(); }),
                matches.end());
  PlaceMoments(matches);
  return matches;
}

// Fills moments in one of three ways. With an event kind, it takes that kind's events, filtered by
// place and box. With neither place nor box, it adds one start moment per drive. Otherwise it
// takes route segments near the place (the place wins when both are set) or inside the box, and
// turns them into passes.
void Library::AddMoments(const LibraryQuery& q, std::vector<DriveMatch>& matches) {
  const bool near = q.nearLat && q.nearLon;
  std::map<std::int64_t, DriveMatch*> byId;
  for (DriveMatch& m : matches) byId[m.drive.id] = &m;
  // One query covers every event of the kind. Events of drives outside the match list are skipped
  // through byId rather than named in the SQL.
  if (!q.eventKind.empty()) {
    for (const SqlRow& r : m_db->Query("SELECT drive_id, " + std::string(kEventColumns) +
                                           " FROM events WHERE kind = $1 ORDER BY drive_ms, id",
                                       {q.eventKind})) {
      const auto it = byId.find(r.Int(0));
      if (it == byId.end()) continue;
      const LibraryEvent e = EventOf(r, 1);
      std::optional<double> metres;
      if (near && e.latitude && e.longitude)
        metres = GreatCircleMetres(*q.nearLat, *q.nearLon, *e.latitude, *e.longitude);
      // With a place set, an event without coordinates has no distance and is dropped, as is one
      // farther away than radiusM.
      if (near && (!metres || *metres > q.radiusM)) continue;
      if (q.box && !InBox(e, *q.box)) continue;
      it->second->moments.push_back(
          {e.kind, e.driveMs, e.time, e.latitude, e.longitude, metres, e.recording, e.recordingMs});
    }
    return;
  }
  // Start moments carry the drive's start time and no recording, which leaves them for
  // PlaceMoments to pair with a recording at drive time 0.
  if (!near && !q.box) {
    for (DriveMatch& m : matches)
      m.moments.push_back({"start", 0, m.drive.start, {}, {}, {}, {}, 0});
    return;
  }
  // Segments are grouped per matched drive; byId[id] below only ever sees ids that byId already
  // holds, because only those are grouped.
  std::map<std::int64_t, std::vector<RouteSegment>> segments;
  for (RouteSegment& s :
       near ? m_db->SegmentsNear(*q.nearLat, *q.nearLon, q.radiusM) : m_db->SegmentsInBox(*q.box))
    if (byId.count(s.driveId)) segments[s.driveId].push_back(s);
  for (auto& [id, list] : segments)
    byId[id]->moments = near ? PassesNear(std::move(list), *q.nearLat, *q.nearLon, q.radiusM)
                             : PassesThrough(std::move(list), *q.box);
}

// A pass knows its place on the drive's line: this finds its clock time and
// the recording (and the position in it) that holds it.
void Library::PlaceMoments(std::vector<DriveMatch>& matches) {
  // This guard keeps IdList from producing an empty IN () list.
  if (matches.empty()) return;
  // For each drive, its recordings' start points on the drive line with their paths, in ascending
  // order of start.
  std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::string>>> pieces;
  for (const SqlRow& r : m_db->Query("SELECT drive_id, drive_ms, relative_path FROM recordings"
                                     " WHERE drive_ms IS NOT NULL AND drive_id IN (" +
                                     IdList(matches) + ") ORDER BY drive_id, drive_ms"))
    pieces[r.Int(0)].push_back({r.Int(1), r.Text(2)});
  for (DriveMatch& m : matches) {
    const auto& list = pieces[m.drive.id];
    for (LibraryMoment& moment : m.moments) {
      // Event moments already carry the recording stored with the event and are left alone.
      if (!moment.recording.empty()) continue;
      if (moment.time.empty())
        moment.time = FormatTrackClockIso(ClockOf(m.drive).Plus(moment.driveMs));
      // Keeps the last recording that starts at or before the moment. With starts 0, 60000 and
      // 120000 and a moment at 90000, it takes 0, then 60000, then stops at 120000, giving
      // recordingMs 30000. When the first recording starts after the moment it is still taken,
      // since nothing was set yet.
      for (const auto& [startMs, path] : list) {
        if (startMs > moment.driveMs && !moment.recording.empty()) break;
        moment.recording = path;
        moment.recordingMs = moment.driveMs - startMs;
      }
    }
  }
}

// column comes only from the enum's three choices, which is why it can be spliced into the SQL.
// Drives with an empty day are left out of every period.
std::vector<StatsRow> Library::Stats(StatsPeriod by) {
  const char* column = by == StatsPeriod::kDay    ? "day"
                       : by == StatsPeriod::kWeek ? "week"
                                                  : "month";
  std::vector<StatsRow> rows;
  for (const SqlRow& r : m_db->Query(
           std::string("SELECT ") + column +
           ", count(*), sum(duration_ms), sum(joined_ms), sum(moving_ms), sum(distance_m),"
           " max(max_speed_mps), sum(fixes), sum(braking), sum(acceleration), sum(cornering),"
           " sum(harsh), sum(impact), sum(mean_speed_mps * joined_ms),"
           " sum(CASE WHEN mean_speed_mps IS NULL THEN 0 ELSE joined_ms END)"
           " FROM drives WHERE day <> '' GROUP BY " +
           column + " ORDER BY " + column)) {
    StatsRow row;
    row.period = r.Text(0);
    row.drives = static_cast<int>(r.Int(1));
    DriveStatistics& s = row.stats;
    s.durationMs = r.Int(2);
    s.joinedMs = r.Int(3);
    s.movingMs = r.Int(4);
    s.distanceM = r.Real(5);
    s.maxSpeedMps = r.OptReal(6);
    s.fixes = static_cast<int>(r.Int(7));
    for (std::size_t k = 0; k < kLibraryEventKinds; ++k)
      s.eventCounts[k] = static_cast<int>(r.Int(8 + k));
    // The drives' own means weighted by their joined time: each comes from
    // the source of its drive's top speed, so the period's mean stays at or
    // under the top of the maxima (the distance over the time would not where
    // a camera's speed field and its positions disagree).
    const std::int64_t weightMs = r.Int(14);
    // SQL sums skip null means, and the last column counts joined time only where a mean exists.
    // Means of 10 and 20 m/s over 600000 and 200000 ms give 10000000 / 800000 = 12.5 m/s. With no
    // mean in the period the weight is 0 and meanSpeedMps stays unset.
    if (weightMs > 0) s.meanSpeedMps = r.Real(13) / static_cast<double>(weightMs);
    rows.push_back(std::move(row));
  }
  return rows;
}

// With no user data folder it falls back to the working directory, giving
// ./vantrel/library.sqlite.
std::string DefaultLibraryPath() {
  const std::string data = GetUserDataFolder();
  return (fs::path(data.empty() ? "." : data) / "vantrel" / "library.sqlite").string();
}

// Anything IsPostgresUri rejects is taken as a SQLite file path; an empty name means the default
// file.
std::unique_ptr<Library> OpenLibrary(const std::string& db) {
  if (IsPostgresUri(db)) return std::make_unique<Library>(std::make_unique<PostgresBackend>(db));
  return std::make_unique<Library>(
      std::make_unique<SqliteBackend>(db.empty() ? DefaultLibraryPath() : db));
}

// Points are joined with ';'. Each is latitude and longitude with seven decimals, then the drive
// ms, plus ",g" when a gap comes before it. A gap point at 51.5, -0.1, 1200 ms becomes
// "51.5000000,-0.1000000,1200,g".
std::string EncodeRoute(const std::vector<RoutePoint>& route) {
  std::string text;
  for (const RoutePoint& p : route) {
    if (!text.empty()) text += ';';
    text += FormatFixedC(p.latitude, 7) + ',' + FormatFixedC(p.longitude, 7) + ',' +
            std::to_string(p.driveMs);
    if (p.gapBefore) text += ",g";
  }
  return text;
}

// Splits on ';' and parses each item. An item whose first three fields don't parse is skipped
// rather than failing the whole route. Empty text gives an empty route.
std::vector<RoutePoint> DecodeRoute(const std::string& text) {
  std::vector<RoutePoint> route;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(from, end - from);
    RoutePoint p;
    long long ms = 0;
    char gap[2] = {};
    // Written with '.' by FormatFixedC; read the same way whatever the locale.
    std::istringstream in(item);
    in.imbue(std::locale::classic());
    char comma = 0;
    if (in >> p.latitude >> comma >> p.longitude >> comma >> ms) {
      p.driveMs = ms;
      // The gap flag is set only by a fourth field starting with 'g'; a three-field item reads as
      // no gap.
      p.gapBefore = (in >> comma >> gap[0]) && gap[0] == 'g';
      route.push_back(p);
    }
    from = end + 1;
  }
  return route;
}

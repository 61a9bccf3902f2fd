// Library::Add and the schema's migration: everything that writes.
//
// GCC 12 reports a std::variant holding a string, built in one branch of a
// conditional, as maybe used uninitialised (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>

#include "library/Library.h"
#include "library/LibrarySchema.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Rows per multi-row INSERT: well below both back ends' parameter limits.
constexpr std::size_t kRowsPerInsert = 200;

// Returns the current UTC time to the second, such as "2024-05-17T08:03:09Z". Texts in this form
// sort in time order.
std::string NowIso() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Only lowercase hex counts, and an empty string fails. SharingCard places only keys that pass
// this test directly into its query text.
bool IsHex(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// "($1,$2,..),(..)" for `rows` rows of `columns` parameters.
std::string Placeholders(std::size_t rows, std::size_t columns) {
  std::string out;
  int n = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    out += r ? ",(" : "(";
    // Numbering continues across rows: Placeholders(2, 3) gives "($1,$2,$3),($4,$5,$6)".
    for (std::size_t c = 0; c < columns; ++c) out += (c ? ",$" : "$") + std::to_string(++n);
    out += ')';
  }
  return out;
}

struct KnownRecording {
  std::int64_t id = 0;
  std::int64_t driveId = 0;  // 0 none
  std::string status, key;
  std::optional<std::int64_t> driveMs;
};

// The card's rows as they were before this add.
struct KnownCard {
  std::int64_t id = 0;
  bool isNew = false;
  // Entries are keyed by relative_path, matching the uniqueness of recordings within a card. A
  // later add compares against these entries to skip rows that have not changed.
  std::map<std::string, KnownRecording> recordings;                    // by relative path
  std::map<std::string, std::pair<std::int64_t, std::string>> drives;  // key -> id, signature
  std::map<std::int64_t, std::string> signatures;                      // id -> signature
};

// The order here must match the order in which DriveParams pushes values. UpdateSets also takes
// its SET list from this text.
const char kDriveColumns[] =
    "card_id, drive_key, signature, start_time, end_time, clock, start_ms, offset_minutes, day,"
    " week, month, cameras, first_recording, duration_ms, joined_ms, moving_ms, distance_m,"
    " max_speed_mps, mean_speed_mps, fixes, braking, acceleration, cornering, harsh, impact,"
    " min_lat, min_lon, max_lat, max_lon, route";

// Appends values in place (a braced list of variants trips GCC's
// uninitialised-use analysis).
template <class... T>
void Append(SqlParams& p, T&&... values) {
  (p.emplace_back(std::forward<T>(values)), ...);
}

// Produces 30 values in kDriveColumns order: 8 identity and clock values, 12 figures, 5 event
// counts, 4 bounds and the route.
SqlParams DriveParams(std::int64_t cardId, const LibraryDrive& d) {
  std::string cameras;
  // Joins the cameras with commas: {"front", "rear"} becomes "front,rear".
  for (const std::string& c : d.cameras) cameras += (cameras.empty() ? "" : ",") + c;
  const DriveStatistics& s = d.stats;
  SqlParams p;
  Append(p, cardId, d.key, d.signature, d.start, d.end, d.clock, d.startMs,
         d.offsetMinutes ? SqlValue(std::int64_t{*d.offsetMinutes}) : SqlValue());
  Append(p, d.day, d.week, d.month, cameras, d.firstRecording, s.durationMs, s.joinedMs, s.movingMs,
         s.distanceM, SqlOptional(s.maxSpeedMps), SqlOptional(s.meanSpeedMps),
         std::int64_t{s.fixes});
  // eventCounts is in DrivingEventKind order, which matches the columns braking through impact.
  for (int count : s.eventCounts) p.push_back(std::int64_t{count});
  if (d.route.empty()) {
    // A drive without a route gets four default SqlValues, the same value used above for an absent
    // offset.
    p.resize(p.size() + 4);
  } else {
    // The bounds start at the first vertex and grow to take in every vertex, including those
    // across gaps.
    GeoBox b{d.route[0].latitude, d.route[0].longitude, d.route[0].latitude, d.route[0].longitude};
    for (const RoutePoint& r : d.route) {
      b.minLat = std::min(b.minLat, r.latitude), b.maxLat = std::max(b.maxLat, r.latitude);
      b.minLon = std::min(b.minLon, r.longitude), b.maxLon = std::max(b.maxLon, r.longitude);
    }
    Append(p, b.minLat, b.minLon, b.maxLat, b.maxLon);
  }
  p.push_back(EncodeRoute(d.route));
  return p;
}

// "signature = $1, start_time = $2, ..." for every drive column after
// card_id and drive_key.
std::string UpdateSets() {
  std::string sets;
  std::string columns = kDriveColumns;
  int n = 0, column = 0;
  std::size_t from = 0;
  while (from < columns.size()) {
    std::size_t comma = columns.find(',', from);
    if (comma == std::string::npos) comma = columns.size();
    std::string name = columns.substr(from, comma - from);
    // Strips the space after each comma; the first name has none to strip.
    name.erase(0, name.find_first_not_of(' '));
    // The first two names are skipped, so numbering runs from signature = $1 to route = $28.
    if (column++ >= 2) sets += (sets.empty() ? "" : ", ") + name + " = $" + std::to_string(++n);
    from = comma + 1;
  }
  return sets;
}

// Carries out one add inside the caller's transaction. Write's order matters: the card is picked
// and locked, the rows it already holds are loaded, and the drives are written first because their
// ids are needed for the recordings. Only then are recordings written and recordings absent from
// the card marked missing.
class CardWriter {
 public:
  CardWriter(SqlBackend& db, const IndexedCard& card) : m_db(db), m_card(card) {}

  AddResult Write() {
    Load(PickCard());
    m_result.cardId = m_known.id;
    m_result.newCard = m_known.isNew;
    std::vector<std::int64_t> driveIds;
    // driveIds follows the order of m_card.drives, so a recording's drive index maps directly to
    // its id.
    for (const LibraryDrive& d : m_card.drives) driveIds.push_back(WriteDrive(d));
    WriteRecordings(driveIds);
    MarkMissing();
    // The root and name are refreshed on every add. updated_at changes only when something changed
    // on an existing card, because a new card got both stamps when it was inserted.
    m_db.Exec("UPDATE cards SET root = $2, name = $3 WHERE id = $1",
              {m_known.id, m_card.root, m_card.name});
    if (m_changed && !m_known.isNew)
      m_db.Exec("UPDATE cards SET updated_at = $2 WHERE id = $1", {m_known.id, NowIso()});
    return m_result;
  }

 private:
  // The card this is: by fingerprint, else the card that shares the most
  // recordings with it (at least half of the smaller of the two), else a
  // new one. Its row stays locked until the transaction ends.
  std::pair<std::int64_t, bool> PickCard() {
    const std::string lock = m_db.RowLock();
    auto rows =
        m_db.Query("SELECT id FROM cards WHERE fingerprint = $1" + lock, {m_card.fingerprint});
    if (!rows.empty()) return {rows[0].Int(0), false};
    if (const std::int64_t shared = SharingCard()) {
      m_db.Query("SELECT id FROM cards WHERE id = $1" + lock, {shared});
      return {shared, false};
    }
    const std::string now = NowIso();
    rows = m_db.Query(
        "INSERT INTO cards (fingerprint, name, root, added_at, updated_at)"
        " VALUES ($1, $2, $3, $4, $4) ON CONFLICT (fingerprint) DO NOTHING RETURNING id",
        {m_card.fingerprint, m_card.name, m_card.root, now});
    // ON CONFLICT DO NOTHING returns no row when a concurrent insert of the same fingerprint won.
    if (!rows.empty()) return {rows[0].Int(0), true};
    // Another machine added the same card a moment ago: wait for its turn.
    rows = m_db.Query("SELECT id FROM cards WHERE fingerprint = $1" + lock, {m_card.fingerprint});
    if (rows.empty()) throw LibraryError("the card vanished while it was being added");
    return {rows[0].Int(0), false};
  }

  std::int64_t SharingCard() {
    std::string keys;
    for (const LibraryRecording& r : m_card.recordings)
      if (IsHex(r.key)) keys += (keys.empty() ? "'" : ",'") + r.key + "'";
    if (keys.empty()) return 0;
    const auto rows =
        m_db.Query("SELECT card_id, count(*) FROM recordings WHERE record_key IN (" + keys +
                   ") GROUP BY card_id ORDER BY count(*) DESC, card_id LIMIT 1");
    if (rows.empty()) return 0;
    const std::int64_t card = rows[0].Int(0), shared = rows[0].Int(1);
    const auto total = m_db.Query("SELECT count(*) FROM recordings WHERE card_id = $1", {card});
    const std::int64_t smaller = std::min<std::int64_t>(
        total.empty() ? 0 : total[0].Int(0), static_cast<std::int64_t>(m_card.recordings.size()));
    // Example: with 30 shared keys, 100 recordings in the library and 50 on the card, the smaller
    // count is 50 and 60 ≥ 50, so the cards match. With 20 shared keys, 40 < 50, so they do not.
    return shared * 2 >= smaller ? card : 0;
  }

  void Load(std::pair<std::int64_t, bool> card) {
    m_known.id = card.first;
    m_known.isNew = card.second;
    // A new card has no rows yet, so both queries are skipped.
    if (m_known.isNew) return;
    for (const SqlRow& r : m_db.Query(
             "SELECT id, relative_path, drive_id, status, record_key, drive_ms FROM recordings"
             " WHERE card_id = $1",
             {m_known.id})) {
      KnownRecording k{r.Int(0), r.Int(2), r.Text(3), r.Text(4), std::nullopt};
      if (!r.IsNull(5)) k.driveMs = r.Int(5);
      m_known.recordings[r.Text(1)] = k;
    }
    for (const SqlRow& r : m_db.Query(
             "SELECT id, drive_key, signature FROM drives WHERE card_id = $1", {m_known.id})) {
      m_known.drives[r.Text(1)] = {r.Int(0), r.Text(2)};
      m_known.signatures[r.Int(0)] = r.Text(2);
    }
  }

  // The drive the library already holds for `d`: the one most of its
  // recordings belong to, else the one of the same key; 0 none.
  std::int64_t KnownDrive(const LibraryDrive& d, int index) const {
    // Each recording assigned to this drive votes for the stored drive its known row points to.
    std::map<std::int64_t, int> votes;
    for (const LibraryRecording& r : m_card.recordings) {
      if (r.drive != index) continue;
      const auto it = m_known.recordings.find(r.relativePath);
      if (it != m_known.recordings.end() && it->second.driveId) ++votes[it->second.driveId];
    }
    const auto best =
        std::max_element(votes.begin(), votes.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // max_element keeps the first maximum, and the map is ordered by id, so a tie goes to the
    // lowest drive id.
    if (best != votes.end()) return best->first;
    const auto byKey = m_known.drives.find(d.key);
    return byKey == m_known.drives.end() ? 0 : byKey->second.first;
  }

  std::int64_t WriteDrive(const LibraryDrive& d) {
    // The index comes from pointer arithmetic, so d must be an element of m_card.drives, as it is
    // in Write's loop.
    const int index = static_cast<int>(&d - m_card.drives.data());
    std::int64_t known = KnownDrive(d, index);
    // A drive the card split in two since (a recording in between came
    // back): the first part keeps the drive, the second is a new one.
    if (known && !m_claimed.insert(known).second) known = 0;
    // An unchanged signature skips every write, but the drive stays claimed, so a second part of
    // the same drive is still treated as new.
    if (known && m_known.signatures.at(known) == d.signature) return known;
    m_changed = true;
    SqlParams params = DriveParams(m_known.id, d);
    std::int64_t id = known;
    if (known) {
      // Its key stays: the drive keeps its identity when its first
      // recording was overwritten by the camera.
      SqlParams values(params.begin() + 2, params.end());
      // The values are the 28 after card_id and drive_key, plus the id as $29 to match the WHERE
      // clause.
      values.push_back(known);
      m_db.Exec(
          "UPDATE drives SET " + UpdateSets() + " WHERE id = $" + std::to_string(values.size()),
          values);
      // Events and segments are replaced wholesale rather than compared.
      m_db.Exec("DELETE FROM events WHERE drive_id = $1", {known});
      m_db.Exec("DELETE FROM segments WHERE drive_id = $1", {known});
      ++m_result.drivesUpdated;
    } else {
      const auto rows =
          m_db.Query(std::string("INSERT INTO drives (") + kDriveColumns + ") VALUES " +
                         Placeholders(1, params.size()) + " RETURNING id",
                     params);
      // at throws if the insert returned no row.
      id = rows.at(0).Int(0);
      ++m_result.drivesAdded;
    }
    WriteEvents(id, d.events);
    WriteSegments(id, d.route);
    m_db.WriteDriveGeometry(id, d.route);
    return id;
  }

  void WriteEvents(std::int64_t driveId, const std::vector<LibraryEvent>& events) {
    // Inserts in batches of up to 200 rows of 10 values each, so 450 events take statements of
    // 200, 200 and 50 rows.
    for (std::size_t from = 0; from < events.size(); from += kRowsPerInsert) {
      const std::size_t n = std::min(kRowsPerInsert, events.size() - from);
      SqlParams p;
      for (std::size_t i = from; i < from + n; ++i) {
        const LibraryEvent& e = events[i];
        Append(p, driveId, e.kind, e.driveMs, e.time, SqlOptional(e.latitude),
               SqlOptional(e.longitude), e.peakG, SqlOptional(e.speedMps), e.recording,
               e.recordingMs);
      }
      m_db.Exec(
          "INSERT INTO events (drive_id, kind, drive_ms, event_time, latitude, longitude, peak_g,"
          " speed_mps, recording, recording_ms) VALUES " +
              Placeholders(n, 10),
          p);
    }
  }

  // Numbers only, written in the C locale: safe to write into the text.
  void WriteSegments(std::int64_t driveId, const std::vector<RoutePoint>& route) {
    std::string values;
    std::size_t rows = 0;
    auto flush = [&] {
      if (!rows) return;
      m_db.Exec("INSERT INTO segments (drive_id, seq, lat1, lon1, ms1, lat2, lon2, ms2) VALUES " +
                values);
      values.clear();
      rows = 0;
    };
    const std::string drive = std::to_string(driveId);
    // seq is the index of the segment's start vertex, so a gap leaves a hole. For example, a gap
    // before vertex 3 gives seqs 0, 1, 3, and PassesNear and PassesThrough end a run there.
    for (std::size_t i = 1; i < route.size(); ++i) {
      if (route[i].gapBefore) continue;
      const RoutePoint& a = route[i - 1];
      const RoutePoint& b = route[i];
      values += (rows ? ",(" : "(") + drive + "," + std::to_string(i - 1) + "," +
                FormatFixedC(a.latitude, 7) + "," + FormatFixedC(a.longitude, 7) + "," +
                std::to_string(a.driveMs) + "," + FormatFixedC(b.latitude, 7) + "," +
                FormatFixedC(b.longitude, 7) + "," + std::to_string(b.driveMs) + ")";
      // A full batch is sent at once, and the final flush sends the remainder, or nothing if the
      // remainder is empty.
      if (++rows == kRowsPerInsert) flush();
    }
    flush();
  }

  // A recording is rewritten only if its path is new or its key, status, drive or drive position
  // differs.
  bool Unchanged(const LibraryRecording& r, std::int64_t driveId) const {
    const auto it = m_known.recordings.find(r.relativePath);
    return it != m_known.recordings.end() && it->second.key == r.key &&
           it->second.status == r.status && it->second.driveId == driveId &&
           it->second.driveMs == r.driveMs;
  }

  void WriteRecordings(const std::vector<std::int64_t>& driveIds) {
    std::vector<const LibraryRecording*> changed;
    for (const LibraryRecording& r : m_card.recordings) {
      // A recording in no drive compares as 0, the same value KnownRecording uses for no drive.
      const std::int64_t drive = r.drive >= 0 ? driveIds[static_cast<std::size_t>(r.drive)] : 0;
      if (Unchanged(r, drive)) continue;
      changed.push_back(&r);
      // Only paths new to the card are counted as added; existing rows that changed are rewritten
      // without being counted.
      if (!m_known.recordings.count(r.relativePath)) ++m_result.recordingsAdded;
    }
    if (!changed.empty()) m_changed = true;
    for (std::size_t from = 0; from < changed.size(); from += kRowsPerInsert) {
      const std::size_t n = std::min(kRowsPerInsert, changed.size() - from);
      SqlParams p;
      for (std::size_t i = from; i < from + n; ++i) {
        const LibraryRecording& r = *changed[i];
        const SqlValue drive =
            r.drive >= 0 ? SqlValue(driveIds[static_cast<std::size_t>(r.drive)]) : SqlValue();
        Append(p, m_known.id, drive, r.relativePath, r.name, static_cast<std::int64_t>(r.size),
               r.start, r.durationMs, r.camera, r.status,
               r.driveMs ? SqlValue(*r.driveMs) : SqlValue(), r.key);
      }
      // On conflict, the existing row is updated. sha256 is kept only when record_key is
      // unchanged; a CASE with no ELSE yields NULL and clears it.
      m_db.Exec(
          "INSERT INTO recordings (card_id, drive_id, relative_path, name, size, start_time,"
          " duration_ms, camera, status, drive_ms, record_key) VALUES " +
              Placeholders(n, 11) +
              " ON CONFLICT (card_id, relative_path) DO UPDATE SET drive_id = excluded.drive_id,"
              " name = excluded.name, size = excluded.size, start_time = excluded.start_time,"
              " duration_ms = excluded.duration_ms, camera = excluded.camera,"
              " status = excluded.status, drive_ms = excluded.drive_ms,"
              " sha256 = CASE WHEN recordings.record_key = excluded.record_key"
              " THEN recordings.sha256 END, record_key = excluded.record_key",
          p);
    }
  }

  // Recordings the library holds that the card no longer does: kept, with
  // their drives, and marked missing.
  void MarkMissing() {
    std::map<std::string, bool> present;
    for (const LibraryRecording& r : m_card.recordings) present[r.relativePath] = true;
    for (const auto& [path, known] : m_known.recordings) {
      // Recordings already marked missing are skipped, so each one is counted only once.
      if (present.count(path) || known.status == "missing") continue;
      m_db.Exec("UPDATE recordings SET status = 'missing' WHERE id = $1", {known.id});
      ++m_result.recordingsMissing;
      m_changed = true;
    }
  }

  SqlBackend& m_db;
  const IndexedCard& m_card;
  KnownCard m_known;
  // Lets a stored drive be reused by only one of the card's drives in an add.
  std::set<std::int64_t> m_claimed;  // known drives this add has written to
  AddResult m_result;
  bool m_changed = false;
};

}  // namespace

void Library::Migrate() {
  m_db->Exec(kMetaTable);
  const auto version = [this] {
    const auto rows = m_db->Query("SELECT value FROM library_meta WHERE name = 'schema_version'");
    return rows.empty() ? 0 : static_cast<int>(rows[0].Int(0));
  };
  // This first check avoids a transaction when the schema is current. The version is read again
  // after the lock, because another process may have migrated in between.
  if (version() == kSchemaVersion) return;
  WriteTransaction tx(*m_db);
  m_db->LockForMigration();
  const std::vector<std::string> steps = m_db->Migrations();
  int at = version();
  if (at > kSchemaVersion)
    throw LibraryError("the library " + m_db->Where() + " was written by a newer VANTREL (schema " +
                       std::to_string(at) + ")");
  // The step at index at moves the schema from version at to at + 1. The loop stops at
  // kSchemaVersion or when the steps run out, and the version reached is stored.
  for (; at < kSchemaVersion && at < static_cast<int>(steps.size()); ++at)
    m_db->Exec(steps[static_cast<std::size_t>(at)]);
  // Deleting and then inserting avoids needing an upsert that works on both back ends.
  m_db->Exec("DELETE FROM library_meta WHERE name = 'schema_version'");
  m_db->Exec("INSERT INTO library_meta (name, value) VALUES ('schema_version', $1)",
             {std::to_string(at)});
  tx.Commit();
}

AddResult Library::Add(const IndexedCard& card) {
  WriteTransaction tx(*m_db);
  // Commit is reached only when Write returns, so a LibraryError or a failing statement leaves the
  // add uncommitted.
  AddResult result = CardWriter(*m_db, card).Write();
  tx.Commit();
  return result;
}

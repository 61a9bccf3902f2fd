/*
 * Keeps the library in one SQLite file. Statements written with $N are rewritten into SQLite's ?N
 * form, and one prepared statement is cached per statement text for the connection's lifetime.
 * Query, which Exec also uses for single statements, prepares or reuses a statement, binds the
 * parameters, reads every row as text and resets the statement for its next use. Parameterless
 * scripts go through sqlite3_exec instead. Searches by place use an R*Tree of segment boxes that
 * triggers from the migration keep filled.
 */
#include "library/SqliteBackend.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>

#include "library/LibraryGeo.h"
#include "library/LibrarySchema.h"

namespace {

// "$12" -> "?12": one way of writing parameters for both back ends.
std::string SqliteParameters(const std::string& sql) {
  std::string out = sql;
  // SQLite reads ?NNN as parameter NNN, so the numbers are kept and Prepare's binding at i + 1
  // matches $1, $2 and so on.
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  return out;
}

// The triggers add a box when a segment row is inserted and remove it when the row is deleted, so
// writers only touch segments.
const char kSpatialV1[] = R"SQL(
CREATE VIRTUAL TABLE segment_boxes USING rtree(id, min_lat, max_lat, min_lon, max_lon);
CREATE TRIGGER segments_boxed AFTER INSERT ON segments BEGIN
  INSERT INTO segment_boxes VALUES (new.id, min(new.lat1, new.lat2), max(new.lat1, new.lat2),
                                    min(new.lon1, new.lon2), max(new.lon1, new.lon2));
END;
CREATE TRIGGER segments_unboxed AFTER DELETE ON segments BEGIN
  DELETE FROM segment_boxes WHERE id = old.id;
END;
)SQL";

}  // namespace

SqliteBackend::SqliteBackend(const std::string& path) : m_path(path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A folder that cannot be made is not reported here; sqlite3_open_v2 then fails, and its message
  // is the one thrown.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  // sqlite3_open_v2 usually leaves a handle holding the message even on failure, and that handle
  // must still be closed; a null handle means none could be allocated.
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    sqlite3_close(m_db);
    m_db = nullptr;
    throw LibraryError("cannot open the library " + path + ": " + message);
  }
  // A connection that finds the file locked retries for up to 10000 ms before failing as busy.
  sqlite3_busy_timeout(m_db, 10000);
  // SQLite leaves foreign keys off on each new connection, so each connection turns them on; WAL
  // mode persists in the file, and NORMAL sync is the usual pairing with it.
  Exec("PRAGMA foreign_keys = ON");
  Exec("PRAGMA journal_mode = WAL");
  Exec("PRAGMA synchronous = NORMAL");
}

SqliteBackend::~SqliteBackend() {
  // Statements must be finalized before sqlite3_close, which otherwise refuses to close the
  // connection.
  for (auto& [sql, statement] : m_statements) sqlite3_finalize(statement);
  sqlite3_close(m_db);
}

void SqliteBackend::Fail(const std::string& what) const {
  throw LibraryError(what + ": " + sqlite3_errmsg(m_db));
}

sqlite3_stmt* SqliteBackend::Prepare(const std::string& sql, const SqlParams& params) {
  // The reference is to the map's entry for the original text, created null on first use, so
  // preparing fills the cache in place; a failed prepare removes the entry so the cache holds only
  // prepared statements.
  sqlite3_stmt*& statement = m_statements[sql];
  if (!statement) {
    const std::string text = SqliteParameters(sql);
    if (sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &statement,
                           nullptr) != SQLITE_OK) {
      m_statements.erase(sql);
      Fail("library statement");
    }
  }
  // Resetting ends any earlier run, and clearing the bindings makes any parameter not bound below
  // NULL instead of a value from the last call.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    const SqlValue& v = params[i];
    if (const auto* n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(statement, at, *n);
    else if (const auto* d = std::get_if<double>(&v)) sqlite3_bind_double(statement, at, *d);
    else if (const auto* s = std::get_if<std::string>(&v))
      sqlite3_bind_text(statement, at, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(statement, at);
  }
  return statement;
}

void SqliteBackend::Exec(const std::string& sql, const SqlParams& params) {
  // sqlite3_prepare_v2 compiles only the first statement of a text, so parameterless text holding
  // ';', such as a migration script, runs through sqlite3_exec instead.
  if (params.empty() && sql.find(';') != std::string::npos) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "failed";
      sqlite3_free(message);
      throw LibraryError("library script: " + text);
    }
    return;
  }
  Query(sql, params);
}

std::vector<SqlRow> SqliteBackend::Query(const std::string& sql, const SqlParams& params) {
  sqlite3_stmt* statement = Prepare(sql, params);
  std::vector<SqlRow> rows;
  for (;;) {
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) break;
    // The statement is reset before throwing so the cached copy is ready for its next use.
    if (step != SQLITE_ROW) {
      sqlite3_reset(statement);
      Fail("library query");
    }
    const int columns = sqlite3_column_count(statement);
    std::vector<std::optional<std::string>> cells(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      // NULL is checked first because sqlite3_column_text returns a null pointer for it; other
      // values come back converted to text and are read with their byte length.
      if (sqlite3_column_type(statement, c) == SQLITE_NULL) continue;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      cells[static_cast<std::size_t>(c)] =
          std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
    }
    rows.emplace_back(std::move(cells));
  }
  // Resetting after the last row leaves the cached statement ready for its next call.
  sqlite3_reset(statement);
  return rows;
}

std::vector<std::string> SqliteBackend::Migrations() const {
  // The SQLite spellings of the column types; INTEGER PRIMARY KEY makes the id the table's row id.
  return {CoreSchemaV1({"INTEGER PRIMARY KEY", "INTEGER", "REAL"}) + kSpatialV1};
}

// Two boxes overlap when, on both axes, each one's maximum reaches the other's minimum; unlike the
// PostGIS query, latitudes come first in the parameters. Example: a segment spanning latitudes 10
// to 11 matches a box from 10.5 to 12, since 11 >= 10.5 and 10 <= 12.
std::vector<RouteSegment> SqliteBackend::SegmentsInBox(const GeoBox& box) {
  // The R*Tree stores its boxes as 32-bit floats rounded outwards; the
  // caller refines, so a box a hair too large costs nothing.
  const auto rows = Query(std::string("SELECT ") + kSegmentColumns +
                              " FROM segment_boxes b JOIN segments s ON s.id = b.id"
                              " WHERE b.max_lat >= $1 AND b.min_lat <= $2"
                              " AND b.max_lon >= $3 AND b.min_lon <= $4",
                          {box.minLat, box.maxLat, box.minLon, box.maxLon});
  std::vector<RouteSegment> out;
  out.reserve(rows.size());
  for (const SqlRow& r : rows) out.push_back(SegmentOf(r));
  return out;
}

std::vector<RouteSegment> SqliteBackend::SegmentsNear(double latitude, double longitude,
                                                      double radiusM) {
  // The circle is searched as the box BoxAround gives for it, and the caller refines the rows.
  return SegmentsInBox(BoxAround(latitude, longitude, radiusM));
}

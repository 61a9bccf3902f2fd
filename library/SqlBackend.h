#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "library/LibraryTypes.h"

// A failure of the library's database (it cannot be opened, a statement
// failed, the server went away); the message is for people. Whatever a
// write had done is rolled back.
class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A statement's parameter: null, a whole number, a real number or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

inline SqlValue SqlOptional(const std::optional<double>& v) {
  return v ? SqlValue(*v) : SqlValue();
}

// One row of a result, read by column number.
class SqlRow {
 public:
  explicit SqlRow(std::vector<std::optional<std::string>> cells) : m_cells(std::move(cells)) {}
  bool IsNull(std::size_t i) const { return i >= m_cells.size() || !m_cells[i]; }
  std::string Text(std::size_t i) const { return IsNull(i) ? std::string() : *m_cells[i]; }
  std::int64_t Int(std::size_t i) const;
  double Real(std::size_t i) const;
  std::optional<double> OptReal(std::size_t i) const {
    return IsNull(i) ? std::nullopt : std::optional<double>(Real(i));
  }

 private:
  std::vector<std::optional<std::string>> m_cells;
};

// One connection to a library database and what its dialect does its own
// way. Statements are written once for both back ends, with $1, $2, ...
// for parameters; the tables, their columns and their meanings are the
// same in both. Only the schema text (the spatial parts), the search by
// place and the write lock differ. Every call throws LibraryError.
class SqlBackend {
 public:
  virtual ~SqlBackend() = default;

  virtual std::string Kind() const = 0;   // "sqlite" or "postgresql"
  virtual std::string Where() const = 0;  // the file, or the server without its password

  virtual void Exec(const std::string& sql, const SqlParams& params = {}) = 0;
  virtual std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params = {}) = 0;

  // A transaction that will write: SQLite takes the file's write lock at
  // once, so two processes never deadlock upgrading a read lock.
  virtual void BeginWrite() = 0;
  void Commit() { Exec("COMMIT"); }
  void Rollback() noexcept;

  // The schema, one script per version from 1; each runs in the
  // transaction that raises the version.
  virtual std::vector<std::string> Migrations() const = 0;
  // Held by the migrating transaction, so two machines starting against a
  // new server migrate it once.
  virtual void LockForMigration() {}
  // Appended to the SELECT that picks a card to write, so two writers of
  // one card take turns (PostgreSQL: " FOR UPDATE"; SQLite locks the file).
  virtual std::string RowLock() const { return {}; }

  // Route segments that may lie within `radiusM` metres of a place or
  // cross a box: a superset, refined by the caller.
  virtual std::vector<RouteSegment> SegmentsNear(double latitude, double longitude,
                                                 double radiusM) = 0;
  virtual std::vector<RouteSegment> SegmentsInBox(const GeoBox& box) = 0;
  // Stores a drive's route as the back end's own geometry, where it has one.
  virtual void WriteDriveGeometry(std::int64_t /*driveId*/, const std::vector<RoutePoint>&) {}
};

// Rolls back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(SqlBackend& db) : m_db(db) { m_db.BeginWrite(); }
  ~WriteTransaction() {
    if (!m_done) m_db.Rollback();
  }
  void Commit() {
    m_db.Commit();
    m_done = true;
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

 private:
  SqlBackend& m_db;
  bool m_done = false;
};

// The columns of a route segment as the back ends select them.
inline constexpr const char* kSegmentColumns =
    "s.drive_id, s.seq, s.lat1, s.lon1, s.ms1, s.lat2, s.lon2, s.ms2";
RouteSegment SegmentOf(const SqlRow& row);

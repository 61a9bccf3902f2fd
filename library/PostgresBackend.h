#pragma once

#include <string>

#include "library/SqlBackend.h"

struct pg_conn;

// The library on a PostgreSQL server with PostGIS, for a fleet whose
// machines all add to one server: the same tables as the file, plus
// `geography` columns (EPSG:4326) on segments, events and drives with GiST
// indexes, so "within 200 m" is ST_DWithin in metres on the spheroid.
// Two machines adding the same card take turns on the card's row (its
// fingerprint is unique), so a card added twice is one card.
class PostgresBackend : public SqlBackend {
 public:
  // `uri` is a libpq connection URI ("postgresql://user@host/db"); throws
  // LibraryError when the server cannot be reached.
  explicit PostgresBackend(const std::string& uri);
  ~PostgresBackend() override;

  std::string Kind() const override { return "postgresql"; }
  std::string Where() const override { return m_where; }
  void Exec(const std::string& sql, const SqlParams& params = {}) override;
  std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params = {}) override;
  void BeginWrite() override { Exec("BEGIN"); }
  std::vector<std::string> Migrations() const override;
  void LockForMigration() override;
  std::string RowLock() const override { return " FOR UPDATE"; }
  std::vector<RouteSegment> SegmentsNear(double latitude, double longitude,
                                         double radiusM) override;
  std::vector<RouteSegment> SegmentsInBox(const GeoBox& box) override;
  void WriteDriveGeometry(std::int64_t driveId, const std::vector<RoutePoint>& route) override;

 private:
  pg_conn* m_conn = nullptr;
  std::string m_where;
};

// "postgresql://" or "postgres://".
bool IsPostgresUri(const std::string& text);

#pragma once

#include <map>
#include <memory>
#include <string>

#include "library/SqlBackend.h"

struct sqlite3;
struct sqlite3_stmt;

// The library in one SQLite file: the embedded default. Route segments are
// found through an R*Tree of their bounding boxes (kept by triggers, so a
// deleted drive takes its boxes with it). The file is in WAL mode, so the
// window can read while a command line adds cards; a writer waits up to
// ten seconds for another one.
class SqliteBackend : public SqlBackend {
 public:
  // Creates the file and its folder when missing; throws LibraryError.
  explicit SqliteBackend(const std::string& path);
  ~SqliteBackend() override;

  std::string Kind() const override { return "sqlite"; }
  std::string Where() const override { return m_path; }
  void Exec(const std::string& sql, const SqlParams& params = {}) override;
  std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params = {}) override;
  void BeginWrite() override { Exec("BEGIN IMMEDIATE"); }
  std::vector<std::string> Migrations() const override;
  std::vector<RouteSegment> SegmentsNear(double latitude, double longitude,
                                         double radiusM) override;
  std::vector<RouteSegment> SegmentsInBox(const GeoBox& box) override;

 private:
  sqlite3_stmt* Prepare(const std::string& sql, const SqlParams& params);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string m_path;
  sqlite3* m_db = nullptr;
  std::map<std::string, sqlite3_stmt*> m_statements;
};

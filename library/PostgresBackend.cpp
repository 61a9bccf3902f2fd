/*
 * Connects to a PostgreSQL server through libpq and runs the library's shared SQL there, with
 * PostGIS answering searches by place. Query sends every parameter as text and gets every cell
 * back as text for SqlRow to parse. Exec, the migration, the segment searches and the drive
 * geometry all go through Query on the one connection, which is held from construction to
 * destruction. The migration adds generated geography columns for segments and events, while a
 * drive's geometry is written separately by WriteDriveGeometry.
 */
#include "library/PostgresBackend.h"

#include <libpq-fe.h>

#include <memory>

#include "library/LibrarySchema.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Lets unique_ptr free a result with PQclear, so a result is released even when Query throws after
// executing.
struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// PostGIS on top of the common tables: each segment and event as a
// geography computed from its columns (so writers need not know it), the
// drive's route as one multi-line, GiST indexes on all three.
const char kSpatialV1[] = R"SQL(
CREATE EXTENSION IF NOT EXISTS postgis;
ALTER TABLE segments ADD COLUMN geom geography(LineString, 4326) GENERATED ALWAYS AS
  (ST_MakeLine(ST_SetSRID(ST_MakePoint(lon1, lat1), 4326),
               ST_SetSRID(ST_MakePoint(lon2, lat2), 4326))::geography) STORED;
CREATE INDEX segments_geom ON segments USING GIST (geom);
ALTER TABLE events ADD COLUMN geom geography(Point, 4326) GENERATED ALWAYS AS
  (CASE WHEN latitude IS NULL OR longitude IS NULL THEN NULL
        ELSE ST_SetSRID(ST_MakePoint(longitude, latitude), 4326)::geography END) STORED;
CREATE INDEX events_geom ON events USING GIST (geom);
ALTER TABLE drives ADD COLUMN geom geography(MultiLineString, 4326);
CREATE INDEX drives_geom ON drives USING GIST (geom);
)SQL";

// The connection URI without its password, for messages.
std::string WithoutPassword(const std::string& uri) {
  const std::size_t scheme = uri.find("://");
  const std::size_t at = uri.find('@');
  // Without a scheme or an '@' there is no user part, so nothing can hold a password.
  if (scheme == std::string::npos || at == std::string::npos) return uri;
  const std::size_t colon = uri.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return uri;
  return uri.substr(0, colon) + uri.substr(at);
}

// Turns a parameter into the text form libpq sends. The monostate alternative sets isNull and
// returns empty text, which the caller passes as a null pointer, meaning SQL NULL. Reals are
// written by FormatFixedC with nine decimals.
std::string Text(const SqlValue& v, bool& isNull) {
  isNull = false;
  if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) return FormatFixedC(*d, 9);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  isNull = true;
  return {};
}

}  // namespace

bool IsPostgresUri(const std::string& text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

PostgresBackend::PostgresBackend(const std::string& uri)
    : m_conn(PQconnectdb(uri.c_str())), m_where(WithoutPassword(uri)) {
  // PQconnectdb returns a handle even when the connection failed, with the reason in
  // PQerrorMessage; only a null handle means no handle could be allocated.
  if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
    const std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
    throw LibraryError("cannot reach the library server " + m_where + ": " + message);
  }
  // Server notices, such as the one CREATE EXTENSION IF NOT EXISTS raises when PostGIS is already
  // installed, would otherwise reach standard error through libpq's default processor; this
  // processor drops them.
  PQsetNoticeProcessor(
      m_conn, [](void*, const char*) {}, nullptr);
}

PostgresBackend::~PostgresBackend() { PQfinish(m_conn); }

std::vector<SqlRow> PostgresBackend::Query(const std::string& sql, const SqlParams& params) {
  // texts owns the strings that values points into, so it must outlive the PQexecParams call; both
  // are sized up front so that no growth moves a string after its c_str was taken.
  std::vector<std::string> texts(params.size());
  std::vector<const char*> values(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    bool isNull = false;
    texts[i] = Text(params[i], isNull);
    values[i] = isNull ? nullptr : texts[i].c_str();
  }
  // PQexec is used without parameters because it accepts a script of several statements, such as a
  // migration, while PQexecParams runs only one. The null type array lets the server infer each
  // parameter's type, and format 0 asks for text results.
  Result result(params.empty() ? PQexec(m_conn, sql.c_str())
                               : PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()),
                                              nullptr, values.data(), nullptr, nullptr, 0));
  // A null result means libpq could not allocate one; it is treated as a failure so the message
  // comes from the connection.
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw LibraryError("library server " + m_where + ": " + PQerrorMessage(m_conn));
  std::vector<SqlRow> rows;
  const int n = PQntuples(result.get()), columns = PQnfields(result.get());
  rows.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    // Each cell is copied with its reported length; a NULL cell stays an empty optional, so
    // SqlRow::IsNull tells it apart from an empty string.
    std::vector<std::optional<std::string>> cells(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
      if (!PQgetisnull(result.get(), r, c))
        cells[static_cast<std::size_t>(c)] =
            std::string(PQgetvalue(result.get(), r, c),
                        static_cast<std::size_t>(PQgetlength(result.get(), r, c)));
    rows.emplace_back(std::move(cells));
  }
  return rows;
}

// The rows Query collects are discarded; a failure still throws.
void PostgresBackend::Exec(const std::string& sql, const SqlParams& params) { Query(sql, params); }

std::vector<std::string> PostgresBackend::Migrations() const {
  // The PostgreSQL spellings of the key, whole and real column types, in the positions
  // SqliteBackend fills with its own, followed by the PostGIS additions as part of version 1.
  return {CoreSchemaV1({"BIGSERIAL PRIMARY KEY", "BIGINT", "DOUBLE PRECISION"}) + kSpatialV1};
}

void PostgresBackend::LockForMigration() {
  // One number for the library's schema among the server's advisory locks.
  Exec("SELECT pg_advisory_xact_lock(7245004501)");
}

std::vector<RouteSegment> PostgresBackend::SegmentsNear(double latitude, double longitude,
                                                        double radiusM) {
  // ST_MakePoint takes longitude before latitude, hence the parameter order; on geography,
  // ST_DWithin measures $3 in metres and can use the GiST index on geom.
  const auto rows = Query(std::string("SELECT ") + kSegmentColumns +
                              " FROM segments s WHERE ST_DWithin(s.geom,"
                              " ST_SetSRID(ST_MakePoint($1, $2), 4326)::geography, $3)",
                          {longitude, latitude, radiusM});
  std::vector<RouteSegment> out;
  for (const SqlRow& r : rows) out.push_back(SegmentOf(r));
  return out;
}

std::vector<RouteSegment> PostgresBackend::SegmentsInBox(const GeoBox& box) {
  // ST_MakeEnvelope takes minimum longitude, minimum latitude, maximum longitude, maximum
  // latitude; && only tests bounding boxes for overlap, which the index answers and the caller
  // refines.
  const auto rows = Query(std::string("SELECT ") + kSegmentColumns +
                              " FROM segments s WHERE s.geom &&"
                              " ST_MakeEnvelope($1, $2, $3, $4, 4326)::geography",
                          {box.minLon, box.minLat, box.maxLon, box.maxLat});
  std::vector<RouteSegment> out;
  for (const SqlRow& r : rows) out.push_back(SegmentOf(r));
  return out;
}

void PostgresBackend::WriteDriveGeometry(std::int64_t driveId,
                                         const std::vector<RoutePoint>& route) {
  // Lines of two vertices or more; a lone vertex between gaps draws nothing.
  std::string wkt;
  // Example: points A, B, C (gap before), D, E (gap before) give (A B),(C D), and E alone is
  // dropped by the last closeLine. A gap on the first point closes an empty line and does nothing.
  std::string line;
  int vertices = 0;
  auto closeLine = [&] {
    if (vertices >= 2) wkt += (wkt.empty() ? "(" : ",(") + line + ")";
    line.clear();
    vertices = 0;
  };
  for (const RoutePoint& p : route) {
    if (p.gapBefore) closeLine();
    // WKT puts longitude before latitude, with one space inside a vertex and commas between
    // vertices.
    line +=
        (vertices ? "," : "") + FormatFixedC(p.longitude, 7) + " " + FormatFixedC(p.latitude, 7);
    ++vertices;
  }
  closeLine();
  // A route with no line of two vertices clears any geometry stored earlier instead of leaving it
  // in place.
  if (wkt.empty()) {
    Exec("UPDATE drives SET geom = NULL WHERE id = $1", {driveId});
    return;
  }
  // The SRID prefix makes ST_GeogFromText read the text as an EPSG:4326 multi-line string.
  Exec("UPDATE drives SET geom = ST_GeogFromText($2) WHERE id = $1",
       {driveId, "SRID=4326;MULTILINESTRING(" + wkt + ")"});
}

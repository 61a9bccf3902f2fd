/*
 * Builds the SQL for version 1 of the core tables from one template whose placeholders each back
 * end fills with its own column types. Cards own drives and recordings, and drives own events and
 * route segments. Deleting a card or a drive cascades to what it owns, but deleting a drive only
 * clears a recording's drive link. The UNIQUE constraints on fingerprint, (card_id, drive_key) and
 * (card_id, relative_path) are the conflict targets of the writer's inserts.
 */
#include "library/LibrarySchema.h"

#include <regex>

// ${KEY}, ${INT} and ${REAL} stand for the back end's types.
static const char kCoreV1[] = R"SQL(
CREATE TABLE cards (
  id ${KEY},
  fingerprint TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  root TEXT NOT NULL,
  added_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE drives (
  id ${KEY},
  card_id ${INT} NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  drive_key TEXT NOT NULL,
  signature TEXT NOT NULL,
  start_time TEXT NOT NULL,
  end_time TEXT NOT NULL,
  clock TEXT NOT NULL,
  start_ms ${INT} NOT NULL,
  offset_minutes ${INT},
  day TEXT NOT NULL,
  week TEXT NOT NULL,
  month TEXT NOT NULL,
  cameras TEXT NOT NULL,
  first_recording TEXT NOT NULL,
  duration_ms ${INT} NOT NULL,
  joined_ms ${INT} NOT NULL,
  moving_ms ${INT} NOT NULL,
  distance_m ${REAL} NOT NULL,
  max_speed_mps ${REAL},
  mean_speed_mps ${REAL},
  fixes ${INT} NOT NULL,
  braking ${INT} NOT NULL,
  acceleration ${INT} NOT NULL,
  cornering ${INT} NOT NULL,
  harsh ${INT} NOT NULL,
  impact ${INT} NOT NULL,
  min_lat ${REAL},
  min_lon ${REAL},
  max_lat ${REAL},
  max_lon ${REAL},
  route TEXT NOT NULL,
  UNIQUE (card_id, drive_key));
CREATE INDEX drives_day ON drives (day);
CREATE TABLE recordings (
  id ${KEY},
  card_id ${INT} NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  drive_id ${INT} REFERENCES drives(id) ON DELETE SET NULL,
  relative_path TEXT NOT NULL,
  name TEXT NOT NULL,
  size ${INT} NOT NULL,
  start_time TEXT NOT NULL,
  duration_ms ${INT} NOT NULL,
  camera TEXT NOT NULL,
  status TEXT NOT NULL,
  drive_ms ${INT},
  record_key TEXT NOT NULL,
  sha256 TEXT,
  UNIQUE (card_id, relative_path));
CREATE INDEX recordings_key ON recordings (record_key);
CREATE INDEX recordings_drive ON recordings (drive_id);
CREATE TABLE events (
  id ${KEY},
  drive_id ${INT} NOT NULL REFERENCES drives(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  drive_ms ${INT} NOT NULL,
  event_time TEXT NOT NULL,
  latitude ${REAL},
  longitude ${REAL},
  peak_g ${REAL} NOT NULL,
  speed_mps ${REAL},
  recording TEXT NOT NULL,
  recording_ms ${INT} NOT NULL);
CREATE INDEX events_drive ON events (drive_id);
CREATE TABLE segments (
  id ${KEY},
  drive_id ${INT} NOT NULL REFERENCES drives(id) ON DELETE CASCADE,
  seq ${INT} NOT NULL,
  lat1 ${REAL} NOT NULL,
  lon1 ${REAL} NOT NULL,
  ms1 ${INT} NOT NULL,
  lat2 ${REAL} NOT NULL,
  lon2 ${REAL} NOT NULL,
  ms2 ${INT} NOT NULL);
CREATE INDEX segments_drive ON segments (drive_id);
)SQL";

// Each placeholder is replaced everywhere in the text, in the order KEY, INT, REAL. The type
// strings act as regex_replace format strings, where '$' sequences have special meaning. For
// example, a key type "INTEGER PRIMARY KEY" turns "id ${KEY}," into "id INTEGER PRIMARY KEY,".
std::string CoreSchemaV1(const SchemaTypes& types) {
  std::string sql = kCoreV1;
  sql = std::regex_replace(sql, std::regex("\\$\\{KEY\\}"), types.key);
  sql = std::regex_replace(sql, std::regex("\\$\\{INT\\}"), types.integer);
  return std::regex_replace(sql, std::regex("\\$\\{REAL\\}"), types.real);
}

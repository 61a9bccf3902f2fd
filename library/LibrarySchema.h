#pragma once

#include <string>

// The library's tables, written once for both back ends; each back end
// names its own column types and adds its spatial index after them.
struct SchemaTypes {
  const char* key;      // the generated primary key column
  const char* integer;  // 64-bit whole numbers
  const char* real;     // double precision
};

// Version 1: cards, drives, recordings, events and route segments.
std::string CoreSchemaV1(const SchemaTypes& types);

// The meta table that holds the schema's version, before any migration.
inline constexpr const char* kMetaTable =
    "CREATE TABLE IF NOT EXISTS library_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)";

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One row of a listing command (a recording, a drive, an event) as named,
// typed values in a fixed order, with an optional geometry. The one place
// that writes the command line's JSON, JSON Lines, CSV and GeoJSON: each
// command fills records and RecordOutput prints them in the asked form.
class Record {
 public:
  // A position as GeoJSON orders it.
  struct LonLat {
    double lon = 0, lat = 0;
  };

  Record& Null(std::string key);
  Record& Bool(std::string key, bool value);
  Record& Int(std::string key, std::int64_t value);
  // A number with `decimals` decimals (C locale); null when empty or not finite.
  Record& Number(std::string key, std::optional<double> value, int decimals);
  Record& Text(std::string key, std::string value);
  // Empty text is written as null.
  Record& TextOrNull(std::string key, std::string value);
  Record& Texts(std::string key, std::vector<std::string> values);
  Record& Ints(std::string key, std::vector<std::int64_t> values);
  Record& Object(std::string key, Record value);

  // GeoJSON: a point, or lines (a LineString, a MultiLineString when there
  // are several); none gives a null geometry.
  void SetPoint(LonLat point) { m_point = point; }
  void SetLines(std::vector<std::vector<LonLat>> lines) { m_lines = std::move(lines); }

  // {"key":value,...} on one line.
  std::string Json() const;
  // The GeoJSON Feature: geometry and the members as properties.
  std::string GeoJsonFeature() const;
  // Column names and cells; a nested object's members are columns
  // "key.member", a list is one cell joined by ';'.
  void CsvColumns(std::vector<std::string>& names, const std::string& prefix = {}) const;
  void CsvCells(std::vector<std::string>& cells) const;

 private:
  enum class Kind { kNull, kRaw, kText, kTexts, kObject };
  struct Field {
    std::string key;
    Kind kind = Kind::kNull;
    std::string text;                // kRaw: JSON text of a bool or number; kText: the string
    std::vector<std::string> texts;  // kTexts: the items, as text or as JSON numbers
    std::shared_ptr<Record> object;
    bool quoted = false;  // kTexts: the items are strings
  };
  Record& Add(Field field);

  std::vector<Field> m_fields;
  std::optional<LonLat> m_point;
  std::vector<std::vector<LonLat>> m_lines;
};

// JSON text of a string: quoted, with control characters, quotes and
// backslashes escaped.
std::string JsonString(const std::string& text);
// A CSV cell (RFC 4180): quoted when it holds a comma, quote or line break.
std::string CsvCell(const std::string& text);

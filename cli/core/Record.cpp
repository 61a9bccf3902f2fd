/*
 * Builds records as an ordered list of typed fields and writes that list out as JSON, as a GeoJSON
 * Feature, or as CSV columns and cells. Each setter appends one Field through Add and returns the
 * record, so calls chain and the output order is the call order; duplicate keys are kept as given.
 * Nested objects are held by shared pointer and written recursively. The geometry set by SetPoint
 * or SetLines is read only by GeoJsonFeature.
 */
#include "cli/core/Record.h"

#include <cmath>

#include "telemetry/MediaInfoJson.h"
#include "telemetry/TelemetryUtil.h"

std::string JsonString(const std::string& text) { return JsonQuote(text); }

// Text with no comma, quote, CR or LF passes unchanged. Otherwise the cell is quoted and each
// inner quote is doubled, so a"b,c becomes "a""b,c".
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

Record& Record::Add(Field field) {
  m_fields.push_back(std::move(field));
  return *this;
}

Record& Record::Null(std::string key) {
  return Add({std::move(key), Kind::kNull, {}, {}, {}, false});
}

Record& Record::Bool(std::string key, bool value) {
  // Bools, integers and numbers are stored as ready JSON text (kRaw), which CSV also writes as it
  // is.
  return Add({std::move(key), Kind::kRaw, value ? "true" : "false", {}, {}, false});
}

Record& Record::Int(std::string key, std::int64_t value) {
  return Add({std::move(key), Kind::kRaw, std::to_string(value), {}, {}, false});
}

Record& Record::Number(std::string key, std::optional<double> value, int decimals) {
  // NaN and infinity have no JSON form, so they become null just like an absent value; finite
  // values are written with `decimals` digits after the point.
  if (!value || !std::isfinite(*value)) return Null(std::move(key));
  return Add({std::move(key), Kind::kRaw, FormatFixedC(*value, decimals), {}, {}, false});
}

Record& Record::Text(std::string key, std::string value) {
  return Add({std::move(key), Kind::kText, std::move(value), {}, {}, false});
}

Record& Record::TextOrNull(std::string key, std::string value) {
  if (value.empty()) return Null(std::move(key));
  return Text(std::move(key), std::move(value));
}

Record& Record::Texts(std::string key, std::vector<std::string> values) {
  return Add({std::move(key), Kind::kTexts, {}, std::move(values), {}, true});
}

// Numbers are kept as text but unquoted, so JSON writes [1,2] rather than ["1","2"]; Texts above
// marks its items quoted.
Record& Record::Ints(std::string key, std::vector<std::int64_t> values) {
  std::vector<std::string> texts;
  for (std::int64_t v : values) texts.push_back(std::to_string(v));
  return Add({std::move(key), Kind::kTexts, {}, std::move(texts), {}, false});
}

Record& Record::Object(std::string key, Record value) {
  return Add(
      {std::move(key), Kind::kObject, {}, {}, std::make_shared<Record>(std::move(value)), false});
}

// Writes the fields in insertion order with commas and no spaces; only kText fields and quoted
// lists go through JsonString.
std::string Record::Json() const {
  std::string out = "{";
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    const Field& f = m_fields[i];
    if (i) out += ',';
    out += JsonString(f.key) + ':';
    switch (f.kind) {
      case Kind::kNull: out += "null"; break;
      case Kind::kRaw: out += f.text; break;
      case Kind::kText: out += JsonString(f.text); break;
      case Kind::kObject: out += f.object->Json(); break;
      case Kind::kTexts:
        out += '[';
        for (std::size_t k = 0; k < f.texts.size(); ++k)
          out += (k ? "," : "") + (f.quoted ? JsonString(f.texts[k]) : f.texts[k]);
        out += ']';
        break;
    }
  }
  return out + "}";
}

namespace {

std::string Position(const Record::LonLat& p) {
  // Writes seven decimals for each coordinate, longitude first.
  return "[" + FormatFixedC(p.lon, 7) + "," + FormatFixedC(p.lat, 7) + "]";
}

std::string Line(const std::vector<Record::LonLat>& line) {
  std::string out = "[";
  for (std::size_t i = 0; i < line.size(); ++i) out += (i ? "," : "") + Position(line[i]);
  return out + "]";
}

}  // namespace

// A point takes precedence over lines when both are set. One line gives a LineString, several give
// a MultiLineString, and neither gives a null geometry.
std::string Record::GeoJsonFeature() const {
  std::string geometry = "null";
  if (m_point) {
    geometry = "{\"type\":\"Point\",\"coordinates\":" + Position(*m_point) + "}";
  } else if (m_lines.size() == 1) {
    geometry = "{\"type\":\"LineString\",\"coordinates\":" + Line(m_lines[0]) + "}";
  } else if (m_lines.size() > 1) {
    std::string lines;
    for (std::size_t i = 0; i < m_lines.size(); ++i) lines += (i ? "," : "") + Line(m_lines[i]);
    geometry = "{\"type\":\"MultiLineString\",\"coordinates\":[" + lines + "]}";
  }
  return "{\"type\":\"Feature\",\"geometry\":" + geometry + ",\"properties\":" + Json() + "}";
}

// Nested objects are flattened with dotted prefixes, so an object eventCounts holding hard gives
// the column eventCounts.hard; deeper nesting chains the prefixes.
void Record::CsvColumns(std::vector<std::string>& names, const std::string& prefix) const {
  for (const Field& f : m_fields) {
    if (f.kind == Kind::kObject) f.object->CsvColumns(names, prefix + f.key + ".");
    else names.push_back(prefix + f.key);
  }
}

// Must walk the fields in the same order as CsvColumns so the cells line up with the header. A
// null gives an empty cell, and list items are joined with ';' without quoting each item here.
void Record::CsvCells(std::vector<std::string>& cells) const {
  for (const Field& f : m_fields) {
    switch (f.kind) {
      case Kind::kNull: cells.emplace_back(); break;
      case Kind::kRaw:
      case Kind::kText: cells.push_back(f.text); break;
      case Kind::kObject: f.object->CsvCells(cells); break;
      case Kind::kTexts: {
        std::string joined;
        for (std::size_t k = 0; k < f.texts.size(); ++k) joined += (k ? ";" : "") + f.texts[k];
        cells.push_back(joined);
        break;
      }
    }
  }
}

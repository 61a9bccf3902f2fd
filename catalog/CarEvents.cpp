/*
 * Reads the `event.json` of a car's saved or sentry event folder into a CarEvent. CarEventFolderOf
 * finds the event folder from any folder path by the last whole SavedClips or SentryClips
 * component. ReadCarEvent reads that folder's event.json, up to a size cap, and hands the text to
 * ParseCarEvent, which parses it as a protobuf Struct and picks members through Text and Number. A
 * timestamp that is missing or unreadable drops the whole event; the other members are optional
 * and keep their defaults when absent or out of range.
 */
#include "catalog/CarEvents.h"

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "telemetry/LayoutSupport.h"

namespace {

constexpr std::string_view kSaved = "SavedClips";
constexpr std::string_view kSentry = "SentryClips";
// event.json is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxEventFile = 64 * 1024;

// A member as text: a string as it is, a number as the car might write it
// as well; empty for anything else.
std::optional<std::string> Text(const google::protobuf::Struct& object, const char* key) {
  const auto it = object.fields().find(key);
  if (it == object.fields().end()) return std::nullopt;
  const google::protobuf::Value& v = it->second;
  if (v.kind_case() == google::protobuf::Value::kStringValue) return v.string_value();
  if (v.kind_case() == google::protobuf::Value::kNumberValue && std::isfinite(v.number_value())) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Seventeen significant digits and the classic locale print any finite double so it reads back
    // to the same value, with '.' as the decimal point.
    out.precision(17);
    out << v.number_value();
    return out.str();
  }
  return std::nullopt;
}

// Goes through Text, so a number given as a string ("12.5") and a bare number (12.5) both read.
std::optional<double> Number(const google::protobuf::Struct& object, const char* key) {
  const std::optional<std::string> text = Text(object, key);
  if (!text || text->empty()) return std::nullopt;
  std::istringstream in(*text);
  in.imbue(std::locale::classic());
  double v = 0;
  if (!(in >> v) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "YYYY-MM-DDTHH:MM:SS" (a fraction or zone after it is not read) as the
// wall clock's ms.
std::optional<std::int64_t> WallMsOf(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char t = 0;
  // All seven fields must convert, and the date and time must be separated by 'T' or a space, so
  // both "2025-06-01T10:05:12" and "2025-06-01 10:05:12" are accepted.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &t, &hour, &minute,
                  &second) != 7 ||
      (t != 'T' && t != ' '))
    return std::nullopt;
  return FieldsToMs(year, month, day, hour, minute, second);
}

}  // namespace

CarEventFolder CarEventFolderOf(std::string_view folder) {
  // The component after the last SavedClips/ or SentryClips/.
  CarEventFolder out;
  std::size_t best = std::string_view::npos;
  for (const auto& [word, kind] : {std::pair{kSaved, DrivingEventKind::kSaved},
                                   std::pair{kSentry, DrivingEventKind::kSentry}}) {
    // Every occurrence is checked, because the word may also appear inside another name, as in
    // "MySavedClips/", which is not whole.
    for (std::size_t at = folder.find(word); at != std::string_view::npos;
         at = folder.find(word, at + 1)) {
      const bool whole = (at == 0 || folder[at - 1] == '/') && at + word.size() < folder.size() &&
                         folder[at + word.size()] == '/';
      if (whole && (best == std::string_view::npos || at > best)) {
        best = at;
        out.kind = kind;
      }
    }
  }
  if (best == std::string_view::npos) return {};
  // A whole match is followed by '/', so this lands on the first character of the event folder's
  // name. For "A/SavedClips/E/F", the path is "A/SavedClips/E/".
  const std::size_t nameAt = folder.find('/', best) + 1;
  const std::size_t end = folder.find('/', nameAt);
  // A folder that ends right after "SavedClips/", or that has an empty name ("SavedClips//"),
  // names no event folder.
  if (nameAt >= folder.size() || end == nameAt) return {};
  out.path = std::string(folder.substr(0, end == std::string_view::npos ? folder.size() : end));
  out.path += '/';
  return out;
}

std::optional<CarEvent> ParseCarEvent(std::string_view json, DrivingEventKind kind) {
  google::protobuf::Struct object;
  google::protobuf::util::JsonParseOptions options;
  options.ignore_unknown_fields = true;
  // Any text that is not a JSON object fails here, and so does malformed JSON.
  if (!google::protobuf::util::JsonStringToMessage(std::string(json), &object, options).ok())
    return std::nullopt;
  const std::optional<std::string> timestamp = Text(object, "timestamp");
  const std::optional<std::int64_t> wallMs = timestamp ? WallMsOf(*timestamp) : std::nullopt;
  if (!wallMs) return std::nullopt;
  CarEvent out;
  out.wallMs = *wallMs;
  DrivingEvent& e = out.event;
  e.kind = kind;
  e.reason = Text(object, "reason").value_or("");
  e.city = Text(object, "city").value_or("");
  // Only whole numbers from 0 to 99 are taken as the camera: 1 and "1" count, while 1.5 and -1
  // leave the camera unset.
  if (const auto camera = Number(object, "camera");
      camera && *camera >= 0 && *camera < 100 && *camera == std::floor(*camera))
    e.camera = static_cast<int>(*camera);
  const auto lat = Number(object, "est_lat"), lon = Number(object, "est_lon");
  // 0, 0 is what a car without a fix writes, not a place.
  if (lat && lon && (*lat != 0 || *lon != 0)) e.position = MakePosition(*lat, *lon);
  return out;
}

std::optional<CarEvent> ReadCarEvent(const CarEventFolder& folder) {
  if (folder.Empty()) return std::nullopt;
  std::ifstream in(folder.path + "event.json", std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the cap is read, so a file over the cap shows as got > kMaxEventFile
  // without reading the rest of it.
  std::string text(kMaxEventFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > kMaxEventFile) return std::nullopt;
  text.resize(got);
  return ParseCarEvent(text, folder.kind);
}

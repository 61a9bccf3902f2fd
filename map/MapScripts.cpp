/*
 * Writes the text of each call sent to the drive map page: plain position calls built by Call, one
 * drive_route object of parallel per-point arrays, the drive's events as an array of objects, and
 * the small setting calls. CMapPageJournal keys on the function name before '(', so each text
 * holds exactly one call.
 */
#include "map/MapScripts.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "catalog/DriveTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// The separator is the only thing that differs between these calls: ", " for init_map and movpos,
// and "," for the two plot calls.
std::string Call(const char* function, double latitude, double longitude, const char* separator) {
  std::string s(function);
  s += '(';
  s += FormatFixedC(latitude);
  s += separator;
  s += FormatFixedC(longitude);
  s += ')';
  return s;
}

}  // namespace

std::string InitMapScript(double latitude, double longitude) {
  return Call("init_map", latitude, longitude, ", ");
}

std::string MovPosScript(double latitude, double longitude) {
  return Call("movpos", latitude, longitude, ", ");
}

std::string PathPlotScript(double latitude, double longitude) {
  return Call("path_plot", latitude, longitude, ",");
}

std::string PathDrivedPlotScript(double latitude, double longitude) {
  return Call("pathdrived_plot", latitude, longitude, ",");
}

namespace {

// Whole km/h, as the speed display rounds them.
long SpeedKmh(const TrackFix& fix) {
  const double kmh = fix.SpeedKmh();
  // std::lround has no defined result for a NaN or infinite speed, so such speeds are written as
  // 0.
  return std::isfinite(kmh) ? std::lround(kmh) : 0;
}

template <typename Value>
void AppendArray(std::string& s, const char* key, const DriveTrack& track, Value value) {
  s += '"';
  s += key;
  s += "\":[";
  for (std::size_t i = 0; i < track.points.size(); ++i) {
    if (i) s += ',';
    s += value(track.points[i]);
  }
  s += ']';
}

}  // namespace

std::string DriveRouteScript(const DriveTrack& track) {
  if (track.Empty()) return "drive_route(null)";
  std::string s = "drive_route({";
  AppendArray(s, "t", track, [](const DriveTrackPoint& p) { return std::to_string(p.driveMs); });
  s += ',';
  AppendArray(s, "lat", track, [](const DriveTrackPoint& p) { return FormatFixedC(p.latitude); });
  s += ',';
  AppendArray(s, "lng", track, [](const DriveTrackPoint& p) { return FormatFixedC(p.longitude); });
  s += ',';
  AppendArray(s, "v", track,
              [](const DriveTrackPoint& p) { return std::to_string(SpeedKmh(p.fix)); });
  s += ',';
  AppendArray(s, "h", track, [](const DriveTrackPoint& p) {
    const std::optional<double>& h = p.fix.headingDeg;
    return h && std::isfinite(*h) ? FormatFixedC(*h, 1) : std::string("null");
  });
  s += ',';
  AppendArray(s, "p", track, [](const DriveTrackPoint& p) { return std::to_string(p.piece); });
  s += ",\"g\":[";
  bool first = true;
  for (std::size_t i = 0; i < track.points.size(); ++i) {
    // Index 0 always starts the first line, so it is left out: gaps before points 0 and 5 give
    // "g":[5].
    if (!track.points[i].gapBefore || i == 0) continue;
    if (!first) s += ',';
    s += std::to_string(i);
    first = false;
  }
  s += "]})";
  return s;
}

std::string DriveEventsScript(const DriveTrack& track) {
  std::string s = "drive_events([";
  for (const DriveTrackEvent& e : track.events) {
    // An event off the route (a car's saved event without a fix) is marked
    // where the car placed it, without a point to go to.
    const DriveTrackPoint* p = track.PointOf(e);
    if (!p && !e.event.position) continue;
    const GeoPosition at = p ? GeoPosition{p->latitude, p->longitude} : *e.event.position;
    // A trailing '[' means no event has been written yet, because skipped events add nothing.
    if (s.back() != '[') s += ',';
    s += "{\"k\":\"";
    s += DrivingEventKindName(e.event.kind);
    // -1 marks an event placed from its own position, with no route point for the page to go to.
    s += "\",\"i\":" + std::to_string(p ? e.point : -1);
    s += ",\"lat\":" + FormatFixedC(at.latitude) + ",\"lng\":" + FormatFixedC(at.longitude);
    s += ",\"t\":\"" + (e.clock ? FormatLocalTime(e.clock, "%H:%M:%S") : std::string()) + "\"";
    // Never "nan": it is no JavaScript number.
    s += ",\"g\":" + FormatFixedC(std::isfinite(e.event.peakG) ? e.event.peakG : 0.0, 2) + "}";
  }
  return s + "])";
}

std::string DrivePosScript(int pointIndex) {
  return "drive_pos(" + std::to_string(pointIndex) + ")";
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped, and
// '<' too, so a text can never close the page's script.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The unsigned copy keeps bytes of 0x80 and above, which char may hold as negative, out of the
    // control test, so UTF-8 text passes through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string PageTextsScript(const std::string& offline, const std::string& noGps) {
  return "page_texts({\"offline\":" + JsonString(offline) + ",\"noGps\":" + JsonString(noGps) +
         "})";
}

std::string DriveNoGpsScript(bool noGps) {
  return noGps ? "drive_nogps(true)" : "drive_nogps(false)";
}

std::string DriveUnitsScript(bool mph) { return mph ? "drive_units('mph')" : "drive_units('kmh')"; }

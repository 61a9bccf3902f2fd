/*
 * Builds the text of each JavaScript call the library map page receives, one std::string per call,
 * with numbers written through FormatFixedC and free text passed through a quoting step; the
 * caller hands the result to CLibraryMapView::RunScript.
 */
#include "map/LibraryMapScripts.h"

#include <cstdio>

#include "telemetry/TelemetryUtil.h"

namespace {

// A JavaScript string literal (JSON's form) of UTF-8 text.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20 || c == '<') {
      // '<' too, so no "</script>" can end a page that embeds the call.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string LatLng(double lat, double lng) {
  return "[" + FormatFixedC(lat, 6) + "," + FormatFixedC(lng, 6) + "]";
}

}  // namespace

std::string LibraryDrivesScript(const std::vector<LibraryMapDrive>& drives) {
  std::string js = "library_drives([";
  bool firstDrive = true;
  for (const LibraryMapDrive& d : drives) {
    js += (firstDrive ? "" : ",") + std::string("{\"id\":") + std::to_string(d.id) + ",\"lines\":[";
    firstDrive = false;
    bool open = false, firstLine = true;
    for (const RoutePoint& p : d.route) {
      // A new line opens at the first point and at every gap: points A, B (gap before B), C give
      // [[A],[B,C]]. A gap on the first point opens nothing extra, and an empty route leaves
      // "lines":[].
      if (p.gapBefore || !open) {
        if (open) js += "]";
        js += firstLine ? "[" : ",[";
        firstLine = false;
        open = true;
      } else {
        js += ",";
      }
      js += LatLng(p.latitude, p.longitude);
    }
    if (open) js += "]";
    js += "]}";
  }
  return js + "])";
}

std::string LibraryMatchesScript(const std::vector<std::int64_t>& ids, bool fit) {
  std::string js = "library_matches([";
  // Ids 3 and 7 with fit give library_matches([3,7],true); no ids give an empty array.
  for (std::size_t i = 0; i < ids.size(); ++i) js += (i ? "," : "") + std::to_string(ids[i]);
  return js + "]," + (fit ? "true" : "false") + ")";
}

std::string LibraryPlaceScript(double latitude, double longitude, double radiusM) {
  return "library_place(" + FormatFixedC(latitude) + "," + FormatFixedC(longitude) + "," +
         FormatFixedC(radiusM, 1) + ")";
}

std::string LibraryBoxScript(const GeoBox& b) {
  return "library_box(" + FormatFixedC(b.minLat) + "," + FormatFixedC(b.minLon) + "," +
         FormatFixedC(b.maxLat) + "," + FormatFixedC(b.maxLon) + ")";
}

std::string LibraryTilesScript(const std::string& urlTemplate, const std::string& attribution) {
  return "library_tiles(" + Quoted(urlTemplate) + "," + Quoted(attribution) + ")";
}

std::string LibraryTextsScript(const std::string& hint) {
  return "library_texts({\"hint\":" + Quoted(hint) + "})";
}

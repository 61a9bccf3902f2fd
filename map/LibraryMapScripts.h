#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/LibraryTypes.h"

// The JavaScript calls the library's map page (resources/map/library.html)
// receives. Numbers in the C locale; positions latitude first.

// One drive as the library map draws it: its simplified route.
struct LibraryMapDrive {
  std::int64_t id = 0;
  std::vector<RoutePoint> route;
};

// library_drives([{"id":1,"lines":[[[lat,lng],..],..]},..]): every drive,
// each route split at its gaps; the map fits them all.
std::string LibraryDrivesScript(const std::vector<LibraryMapDrive>& drives);
// library_matches([ids], fit): the drives the search found, drawn over the
// rest (hot in the heat map); `fit` zooms onto them.
std::string LibraryMatchesScript(const std::vector<std::int64_t>& ids, bool fit);
// library_place(lat, lng, radius) / library_box(s, w, n, e) /
// library_clear_place(): what the search asks for, drawn on the map.
std::string LibraryPlaceScript(double latitude, double longitude, double radiusM);
std::string LibraryBoxScript(const GeoBox& box);
inline constexpr const char* kLibraryClearPlaceScript = "library_clear_place()";
// library_tiles('template', 'attribution'): the tiles under the drives;
// an empty template: none.
std::string LibraryTilesScript(const std::string& urlTemplate, const std::string& attribution);
// library_texts({"hint":".."}): the page's own texts in the user's language.
std::string LibraryTextsScript(const std::string& hint);

#pragma once

#include <string>

class Library;

enum class LibraryExportFormat { kGeoJson, kGeoPackage };

// What an export wrote.
struct LibraryExportCounts {
  int drives = 0;  // lines (a drive without a route has no geometry but is written)
  int events = 0;  // points
};

// Writes every drive as a line (its simplified route, split at gaps) and
// every event as a point, with their figures as attributes, through GDAL:
// a GeoPackage holds the layers "drives" and "events"; GeoJSON, which has
// one collection, holds both with "type" telling them apart. Written
// beside `path` first and moved into place when complete. False and a
// message on failure (nothing left at `path`).
bool ExportLibrary(Library& library, const std::string& path, LibraryExportFormat format,
                   LibraryExportCounts& counts, std::string& error);

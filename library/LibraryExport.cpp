/*
 * Writes every drive, with its route as lines, and every drive's events as points into a
 * GeoPackage or GeoJSON file through GDAL's C API. ExportLibrary picks the driver and creates the
 * data set under a hidden ".part-" name beside the target. WriteAll builds the layers and writes
 * all drives before all events. The file is renamed over the target only when every feature was
 * written and the data set was closed. GeoPackage gets two layers; GeoJSON gets a single
 * collection whose fields are the union of both tables.
 */
#include "library/LibraryExport.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "library/Library.h"

namespace {

namespace fs = std::filesystem;

struct Field {
  const char* name;
  OGRFieldType type;
};

// Fields of the drive layer. "type" is set to "drive" for these, so a merged GeoJSON collection
// can tell its members apart.
const Field kDriveFields[] = {{"type", OFTString},
                              {"drive", OFTInteger64},
                              {"card", OFTInteger64},
                              {"card_name", OFTString},
                              {"fingerprint", OFTString},
                              {"start", OFTString},
                              {"end", OFTString},
                              {"day", OFTString},
                              {"duration_ms", OFTInteger64},
                              {"moving_ms", OFTInteger64},
                              {"distance_m", OFTReal},
                              {"max_speed_kmh", OFTReal},
                              {"mean_speed_kmh", OFTReal},
                              {"events", OFTInteger},
                              {"cameras", OFTString},
                              {"first_recording", OFTString}};

// Fields of the event layer. type, drive and card repeat names from kDriveFields and collapse into
// one column each in the GeoJSON collection.
const Field kEventFields[] = {{"type", OFTString},      {"drive", OFTInteger64},
                              {"card", OFTInteger64},   {"kind", OFTString},
                              {"time", OFTString},      {"drive_ms", OFTInteger64},
                              {"peak_g", OFTReal},      {"speed_kmh", OFTReal},
                              {"recording", OFTString}, {"recording_ms", OFTInteger64}};

// Closes the data set (which writes it) on every way out.
struct DatasetCloser {
  // A null handle, left by a failed create, is ignored.
  void operator()(void* ds) const {
    if (ds) GDALClose(ds);
  }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// Returns null if the layer or any field cannot be made. The layer belongs to the data set and is
// not freed here.
OGRLayerH MakeLayer(GDALDatasetH ds, const char* name, OGRwkbGeometryType geometry,
                    const Field* fields, std::size_t count, OGRSpatialReferenceH wgs84) {
  OGRLayerH layer = GDALDatasetCreateLayer(ds, name, wgs84, geometry, nullptr);
  if (!layer) return nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    OGRFieldDefnH f = OGR_Fld_Create(fields[i].name, fields[i].type);
    const OGRErr err = OGR_L_CreateField(layer, f, TRUE);
    OGR_Fld_Destroy(f);
    if (err != OGRERR_NONE) return nullptr;
  }
  return layer;
}

// An absent value is written as a null field rather than 0.
void SetReal(OGRFeatureH f, const char* name, const std::optional<double>& v) {
  if (v) OGR_F_SetFieldDouble(f, OGR_F_GetFieldIndex(f, name), *v);
  else OGR_F_SetFieldNull(f, OGR_F_GetFieldIndex(f, name));
}
void SetText(OGRFeatureH f, const char* name, const std::string& v) {
  OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, name), v.c_str());
}
void SetInt(OGRFeatureH f, const char* name, std::int64_t v) {
  OGR_F_SetFieldInteger64(f, OGR_F_GetFieldIndex(f, name), v);
}
// Converts metres per second to km/h: 10 m/s gives 36.
std::optional<double> Kmh(const std::optional<double>& mps) {
  return mps ? std::optional<double>(*mps * 3.6) : std::nullopt;
}

// The route as a multi-line of the runs between gaps with two vertices or more.
OGRGeometryH RouteGeometry(const std::vector<RoutePoint>& route) {
  // A run closes at each gap and at the end, and a single-point run is destroyed. Points A, B,
  // C(gap), D(gap), E give lines A-B and D-E, with C dropped. Vertices go longitude first. An
  // empty route gives an empty multi-line.
  OGRGeometryH multi = OGR_G_CreateGeometry(wkbMultiLineString);
  OGRGeometryH line = nullptr;
  auto close = [&] {
    if (line && OGR_G_GetPointCount(line) >= 2) OGR_G_AddGeometryDirectly(multi, line);
    else if (line) OGR_G_DestroyGeometry(line);
    line = nullptr;
  };
  for (const RoutePoint& p : route) {
    if (p.gapBefore) close();
    if (!line) line = OGR_G_CreateGeometry(wkbLineString);
    OGR_G_AddPoint_2D(line, p.longitude, p.latitude);
  }
  close();
  return multi;
}

// The feature is destroyed whether or not it was written, so callers never free it.
bool WriteFeature(OGRLayerH layer, OGRFeatureH f, std::string& error) {
  const bool ok = OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
  OGR_F_Destroy(f);
  if (!ok) error = CPLGetLastErrorMsg();
  return ok;
}

// events is the total over every kind's count. The route geometry is handed to the feature with
// SetGeometryDirectly, and the feature owns it from then on.
bool WriteDrive(OGRLayerH layer, const DriveSummary& d, const std::vector<RoutePoint>& route,
                std::string& error) {
  OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
  int events = 0;
  for (int n : d.stats.eventCounts) events += n;
  SetText(f, "type", "drive");
  SetInt(f, "drive", d.id);
  SetInt(f, "card", d.cardId);
  SetText(f, "card_name", d.cardName);
  SetText(f, "fingerprint", d.cardFingerprint);
  SetText(f, "start", d.start);
  SetText(f, "end", d.end);
  SetText(f, "day", d.day);
  SetInt(f, "duration_ms", d.stats.durationMs);
  SetInt(f, "moving_ms", d.stats.movingMs);
  SetReal(f, "distance_m", d.stats.distanceM);
  SetReal(f, "max_speed_kmh", Kmh(d.stats.maxSpeedMps));
  SetReal(f, "mean_speed_kmh", Kmh(d.stats.meanSpeedMps));
  SetInt(f, "events", events);
  SetText(f, "cameras", d.cameras);
  SetText(f, "first_recording", d.firstRecording);
  OGR_F_SetGeometryDirectly(f, RouteGeometry(route));
  return WriteFeature(layer, f, error);
}

bool WriteEvent(OGRLayerH layer, const DriveSummary& d, const LibraryEvent& e, std::string& error) {
  OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
  SetText(f, "type", "event");
  SetInt(f, "drive", d.id);
  SetInt(f, "card", d.cardId);
  SetText(f, "kind", e.kind);
  SetText(f, "time", e.time);
  SetInt(f, "drive_ms", e.driveMs);
  SetReal(f, "peak_g", e.peakG);
  SetReal(f, "speed_kmh", Kmh(e.speedMps));
  SetText(f, "recording", e.recording);
  SetInt(f, "recording_ms", e.recordingMs);
  // Without both coordinates the event is written with no geometry.
  if (e.latitude && e.longitude) {
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_AddPoint_2D(point, *e.longitude, *e.latitude);
    OGR_F_SetGeometryDirectly(f, point);
  }
  return WriteFeature(layer, f, error);
}

bool WriteAll(Library& library, GDALDatasetH ds, LibraryExportFormat format,
              LibraryExportCounts& counts, std::string& error) {
  // EPSG 4326 is WGS 84 latitude and longitude.
  OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(wgs84, 4326);
  // Longitude first, as GeoJSON and GeoPackage store positions.
  OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
  OGRLayerH drives = nullptr, events = nullptr;
  if (format == LibraryExportFormat::kGeoPackage) {
    drives =
        MakeLayer(ds, "drives", wkbMultiLineString, kDriveFields, std::size(kDriveFields), wgs84);
    events = MakeLayer(ds, "events", wkbPoint, kEventFields, std::size(kEventFields), wgs84);
  } else {
    // One collection: every member of both kinds, "type" telling them apart.
    std::vector<Field> all(std::begin(kDriveFields), std::end(kDriveFields));
    for (const Field& f : kEventFields) {
      bool known = false;
      for (const Field& g : all) known = known || std::string(g.name) == f.name;
      if (!known) all.push_back(f);
    }
    // With one layer, drives and events share the same handle, so every feature lands in it;
    // wkbUnknown allows lines and points in the same layer.
    drives = events = MakeLayer(ds, "library", wkbUnknown, all.data(), all.size(), wgs84);
  }
  OSRDestroySpatialReference(wgs84);
  if (!drives || !events) {
    error = std::string("cannot make the layers: ") + CPLGetLastErrorMsg();
    return false;
  }
  // One transaction where the format has them (GeoPackage): thousands of
  // features otherwise commit one by one.
  const bool inTransaction = GDALDatasetStartTransaction(ds, FALSE) == OGRERR_NONE;
  // Drives are read once and walked twice: every drive feature first, then each drive's events,
  // with one Events query per drive.
  const std::vector<DriveSummary> all = library.Drives();
  for (const DriveSummary& d : all) {
    // A failed feature returns at once with the error set; counts keep what was written up to that
    // point.
    if (!WriteDrive(drives, d, library.Route(d.id), error)) return false;
    ++counts.drives;
  }
  for (const DriveSummary& d : all)
    for (const LibraryEvent& e : library.Events(d.id)) {
      if (!WriteEvent(events, d, e, error)) return false;
      ++counts.events;
    }
  // When no transaction was started, the features are already written and nothing is committed
  // here.
  if (inTransaction && GDALDatasetCommitTransaction(ds) != OGRERR_NONE) {
    error = std::string("cannot finish the file: ") + CPLGetLastErrorMsg();
    return false;
  }
  return true;
}

}  // namespace

bool ExportLibrary(Library& library, const std::string& path, LibraryExportFormat format,
                   LibraryExportCounts& counts, std::string& error) {
  // Drivers are registered once per process, and call_once makes that hold even when several
  // threads export at the same time.
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  const char* driverName = format == LibraryExportFormat::kGeoPackage ? "GPKG" : "GeoJSON";
  GDALDriverH driver = GDALGetDriverByName(driverName);
  if (!driver) {
    error = std::string("GDAL has no ") + driverName + " driver";
    return false;
  }
  // The part file keeps the extension: GDAL's GeoPackage driver wants it.
  const fs::path target(path);
  // For example, /tmp/out.gpkg is written first as /tmp/.part-out.gpkg. A leftover from an earlier
  // attempt is removed first so that GDALCreate starts from nothing.
  const fs::path part = target.parent_path() / (".part-" + target.filename().string());
  std::error_code ec;
  fs::remove(part, ec);
  // Counts start at zero, so a failed export reports only what this attempt wrote.
  counts = {};
  bool ok = false;
  {
    Dataset ds(GDALCreate(driver, part.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) {
      error = "cannot write " + path + ": " + CPLGetLastErrorMsg();
      return false;
    }
    ok = WriteAll(library, ds.get(), format, counts, error);
  }
  // The part file is renamed only after a full write; a failed write or a failed rename removes it
  // instead.
  if (ok) fs::rename(part, target, ec);
  if (ok && ec) error = "cannot write " + path + ": " + ec.message();
  if (!ok || ec) fs::remove(part, ec);
  return ok && error.empty();
}

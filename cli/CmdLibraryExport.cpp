// vantrel-cli library export --geojson|--gpkg FILE: every drive as a line
// and every event as a point, for a GIS.
#include <cstdio>

#include "cli/LibraryCommand.h"
#include "library/LibraryExport.h"

namespace {

int RunExport(const std::string& db, const std::vector<std::string>& args) {
  // Exactly two arguments: the format flag, then the output file.
  if (args.size() != 2 || (args[0] != "--geojson" && args[0] != "--gpkg"))
    return LibraryUsageError("export", "give --geojson FILE or --gpkg FILE");
  const LibraryExportFormat format =
      args[0] == "--gpkg" ? LibraryExportFormat::kGeoPackage : LibraryExportFormat::kGeoJson;
  return WithLibrary("export", db, [&](Library& library) {
    LibraryExportCounts counts;
    std::string error;
    // A failed export gives exit 1; a successful one prints the drive and event counts.
    if (!ExportLibrary(library, args[1], format, counts, error)) {
      std::fprintf(stderr, "vantrel-cli library export: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %d drives, %d events\n", args[1].c_str(), counts.drives, counts.events);
    return 0;
  });
}

}  // namespace

VANTREL_LIBRARY_COMMAND(export, "export",
                        "export --geojson|--gpkg FILE   drives as lines and events as points",
                        RunExport);

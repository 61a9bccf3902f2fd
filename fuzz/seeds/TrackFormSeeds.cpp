// Starting corpora for the forms kept beside videos: every DJI subtitle
// form (as a file and as one cue), a day's log in both forms, and FIT files
// with records, gps_metadata and compressed timestamps.
#include <cstdio>

#include "fuzz/seeds/LayoutSeeds.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/TrackFiles.h"

namespace fs = std::filesystem;
using namespace recgen;

namespace {

// A route that starts two seconds before the turn of a year, in the southern and western
// hemispheres, so negative coordinates are seeded.
std::vector<TrackFix> ShortRoute() {
  RouteProfile p;
  p.start = {2024, 12, 31, 23, 59, 58};
  p.count = 3;
  p.latitude = -34.6037;
  p.longitude = -58.3816;
  return InUtc(MakeRoute(p));
}

// Creates the parent folder first, since main does not create these folders. It reports failure by
// its return value instead of counting it.
bool Save(const fs::path& path, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string error;
  if (WriteBytes(path, bytes, &error)) return true;
  std::fprintf(stderr, "vantrel-fuzz-seeds: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

bool WriteTrackFormSeeds(const fs::path& out) {
  const std::vector<TrackFix> route = ShortRoute();
  bool ok = true;
  const SubtitleForm forms[] = {SubtitleForm::kDji,           SubtitleForm::kDjiHome,
                                SubtitleForm::kDjiLatLon,     SubtitleForm::kDjiBracket,
                                SubtitleForm::kDjiBracketOld, SubtitleForm::kUnknown};
  int n = 0;
  for (const SubtitleForm form : forms) {
    const std::string name = std::to_string(n++);
    // Save comes before '&& ok', so every file is still attempted after a failure, while ok stays
    // false once it is false.
    ok = Save(out / "subtitles" / ("file-" + name), Text(MakeSubtitles(form, route, 120))) && ok;
    ok =
        Save(out / "subtitles" / ("cue-" + name), Text(SubtitleText(form, route[0], 0, 120))) && ok;
  }
  ok = Save(out / "daily_log" / "fields", Text(MakeDailyLog(route, 60))) && ok;
  ok = Save(out / "daily_log" / "nmea", Text(MakeNmeaLog(route))) && ok;
  FitRecipe fit;
  fit.fixes = route;
  ok = Save(out / "fit" / "record", MakeFit(fit)) && ok;
  fit.gpsMetadata = true;
  fit.developerField = true;
  ok = Save(out / "fit" / "gps-metadata", MakeFit(fit)) && ok;
  // The gps-metadata flags are turned off again, so the compressed seed tests only compressed
  // times, big-endian order and short fields.
  fit.gpsMetadata = false;
  fit.developerField = false;
  fit.compressedTimes = true;
  fit.bigEndian = true;
  fit.shortFields = true;
  ok = Save(out / "fit" / "compressed", MakeFit(fit)) && ok;
  return ok;
}

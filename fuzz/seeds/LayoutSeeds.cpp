// Starting corpora for the readers of other cameras' layouts: one short
// recording of every form each reader knows.
#include "fuzz/seeds/LayoutSeeds.h"

#include <cstdio>

#include "tools/recgen/CameraLayouts.h"
#include "tools/recgen/MovieBuilder.h"

namespace fs = std::filesystem;
using namespace recgen;

namespace {

// Two fixes a second apart in the southern and western hemispheres.
std::vector<PlainFix> ShortFixes() {
  // The second fix is one second later and lies slightly further south and east.
  std::vector<PlainFix> fixes(2);
  for (int i = 0; i < 2; ++i) {
    fixes[i].latitude = -34.6037 - 0.0002 * i;
    fixes[i].longitude = -58.3816 + 0.0003 * i;
    fixes[i].altitude = 25;
    fixes[i].speedKmh = 40;
    fixes[i].headingDeg = 135;
    fixes[i].utc = 1735689590 + i;
  }
  return fixes;
}

bool Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  std::error_code ec;
  // Directory errors are ignored here; a failure surfaces through WriteBytes instead.
  fs::create_directories(dir, ec);
  std::string error;
  if (WriteBytes(dir / name, bytes, &error)) return true;
  // Reports to stderr and returns false, which clears the caller's `ok` without stopping the other
  // seeds.
  std::fprintf(stderr, "vantrel-fuzz-seeds: %s: %s\n", (dir / name).c_str(), error.c_str());
  return false;
}

// A form of blocks in `mdat` with small blocks (the reader takes any size),
// so that the fuzzer's inputs stay short.
Bytes SmallScannedMovie(const std::vector<PlainFix>& fixes, FreeGpsForm form,
                        const std::vector<Accel>& accel) {
  MovieBuilder movie;
  std::vector<PlainFix> before;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    // Each fix gets one 64-byte video sample and one data block; `accel[i]` needs at least as many
    // samples as fixes, and `before` passes the fixes already written.
    movie.AddVideoSample(64);
    movie.AddData(MakeFreeGpsBlock(fixes[i], form, &accel[i], 0x700, before));
    before.push_back(fixes[i]);
  }
  // Two fixes give 2000 here, with the first fix's UTC.
  return movie.Finish(static_cast<std::uint32_t>(fixes.size() * 1000), fixes.front().utc);
}

}  // namespace

bool WriteCameraLayoutSeeds(const fs::path& out) {
  const std::vector<PlainFix> fixes = ShortFixes();
  const std::vector<Accel> accel = {{0.1, -0.2, 1.0}, {0.0, 0.3, 0.9}};
  bool ok = true;
  // Walks every form value from 0 through kBeRecords and names each file by its number.
  for (int i = 0; i <= static_cast<int>(FreeGpsForm::kBeRecords); ++i) {
    const FreeGpsForm form = static_cast<FreeGpsForm>(i);
    const Bytes movie = IsScannedForm(form) ? SmallScannedMovie(fixes, form, accel)
                                            : MakeFreeGpsMovie(fixes, form, accel);
    // Save comes before `&& ok`, so every seed is still written after an earlier failure.
    ok = Save(out / "freegps", "freegps-" + std::to_string(i), movie) && ok;
  }
  ok = Save(out / "gps0", "gps0-0", MakeGps0Movie({fixes, accel, 2, false, false})) && ok;
  // The two gps0 seeds differ only in their fourth setting.
  ok = Save(out / "gps0", "gps0-1", MakeGps0Movie({fixes, accel, 2, true, false})) && ok;
  ok = Save(out / "70mai", "70mai-0", MakeGpsBoxMovie(fixes, fixes.front().utc)) && ok;
  ok = Save(out / "kenwood", "kenwood-0", MakeKenwoodMovie(fixes, accel, 1)) && ok;
  ok = Save(out / "riff_trailer", "riff-0", MakeRiffTrailerMovie(fixes, accel)) && ok;
  ok = Save(out / "ttad", "ttad-0", MakeTomTomMovie(fixes, accel, accel)) && ok;
  ok = Save(out / "garmin", "garmin-0", MakeGarminMovie(fixes)) && ok;
  ok = Save(out / "fmas", "fmas-0", MakeFmasMovie(fixes, accel)) && ok;
  ok = Save(out / "360fly", "360fly-0", MakeFly360Movie(fixes, accel, accel)) && ok;
  return ok;
}

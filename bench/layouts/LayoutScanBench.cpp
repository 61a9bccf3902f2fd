// The scan of a card that mixes every camera layout, as the catalogue does
// it for a recording whose container names no start: the parser the name
// chooses, then the telemetry sources asked for the start. Each file's
// page cache is dropped first (cold), then the same again (warm). Read
// system calls come from /proc/self/io; times from a steady clock.
//
// "shared" is the scan as it runs: the parse and every source read one
// open file, whose FileHandle keeps the walk of its boxes and the blocks
// read, so a probe reads again nothing the parse or another probe read.
// "apart" opens the file anew for the parse and for each source, so each
// probe walks the boxes itself, as before the walk was shared.
//
//   bench_layout_scan [--repeat N]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/TelemetrySource.h"
#include "telemetry/ZelVideoParser.h"
#include "tools/recgen/CameraLayouts.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/SampleTrackCameras.h"
#include "tools/recgen/TrackFiles.h"

namespace fs = std::filesystem;
using recgen::Bytes;

namespace {

// Returns the process's count of read system calls so far (the "syscr:" line of /proc/self/io).
// Callers take the difference of two calls around a scan. Returns 0 when the file cannot be read
// or has no such line.
unsigned long long ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return 0;
}

// Offset 0 with length 0 asks the kernel to drop the cached pages of the whole file, so the next
// scan of it reads from the disk ("cold"). If the file cannot be opened, this silently does
// nothing.
void DropCache(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Truncates or creates the file and writes the bytes as they are. No error is reported.
void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Builds a route along three waypoints, converts it to UTC, and cuts it to at most `seconds`
// fixes. A shorter route is kept whole because of the min.
std::vector<TrackFix> Route(int seconds) {
  const std::vector<recgen::Waypoint> legs = {
      {48.1351, 11.5820, 40}, {48.1400, 11.5900, 60}, {48.1450, 11.5850, 30}};
  auto route = recgen::InUtc(recgen::MakeRouteAlong(legs, {2024, 6, 1, 9, 0, 0}, 1, 35));
  route.resize(std::min<std::size_t>(route.size(), seconds));
  return route;
}

// `family` groups recordings in the per-family table of reads. `path` is the recording that gets
// scanned.
struct Recording {
  std::string family;
  fs::path path;
};

// One recording of every layout family and variant, a minute each.
std::vector<Recording> MakeCard(const fs::path& dir) {
  fs::create_directories(dir);
  const auto fixes = Route(60);
  const auto plain = recgen::PlainRoute(fixes);
  std::vector<recgen::Accel> accel;
  // 180 samples whose first axis cycles 0.00, 0.01 … 0.06 (i % 7 × 0.01), while the other two stay
  // fixed.
  for (int i = 0; i < 180; ++i) accel.push_back({0.01 * (i % 7), -0.2, 1.0});
  const std::int64_t startMs = 1717232400000;
  std::vector<Recording> card;
  int n = 0;
  // Names files REC_0001, REC_0002 … in call order across the whole card. It returns the path so
  // that a log beside the recording can take the same stem through replace_extension.
  auto add = [&](const std::string& family, const std::string& ext, const Bytes& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "REC_%04d", ++n);
    const fs::path path = dir / (name + ext);
    Write(path, bytes);
    card.push_back({family, path});
    return path;
  };
  using F = recgen::FreeGpsForm;
  // One movie for each of these 18 free-GPS forms, all in the "freegps" family.
  for (F form :
       {F::kXorText, F::kNmeaText, F::kAt0x10, F::kAkaso, F::kShiftedRmc, F::kDouble0x50,
        F::kAt0x40, F::kClassic, F::kClassicDouble, F::kGpmd0x00, F::kAtcRing, F::kType2Double,
        F::kIqsInt, F::kType3Float, F::kFloat0x40, F::kInnovv, F::kDouble0x20, F::kBeRecords})
    add("freegps", ".MOV", recgen::MakeFreeGpsMovie(plain, form, accel));
  // Two gps0 movies that differ only in one flag of the recipe.
  add("gps0", ".MOV", recgen::MakeGps0Movie({plain, accel, 2, false, true}));
  add("gps0", ".MOV", recgen::MakeGps0Movie({plain, accel, 2, true, true}));
  add("70mai-gps", ".MP4", recgen::MakeGpsBoxMovie(plain, plain.front().utc));
  add("kenwood", ".MP4", recgen::MakeKenwoodMovie(plain, accel, 2));
  add("riff-trailer", ".MOV", recgen::MakeRiffTrailerMovie(plain, accel));
  add("ttad", ".MP4", recgen::MakeTomTomMovie(plain, accel, accel));
  add("garmin-uuid", ".MP4", recgen::MakeGarminMovie(plain));
  add("fmas", ".MP4", recgen::MakeFmasMovie(plain, accel));
  add("360fly", ".MP4", recgen::MakeFly360Movie(plain, accel, accel));
  add("blackvue", ".mp4", recgen::MakeBlackVueMovie(fixes, accel, startMs));
  using T = recgen::TextForm;
  for (T form : {T::kNmea, T::kThinkware, T::kGTags, T::kMini0806, T::kDji, T::kRoadhawk,
                 T::kEprance, T::kMaskedA12, T::kGarminPndm, T::kYuneec})
    add("text-track", ".MOV", recgen::MakeTextTrackMovie(form, fixes, accel));
  add("udat", ".MP4", recgen::MakeUdatMovie(recgen::MakeNmeaLog(fixes), 60000));
  add("udat", ".MP4", recgen::MakeUdatMovie(recgen::MakeDenverLog(fixes), 60000));
  recgen::CammRecipe camm;
  camm.fixes = fixes;
  camm.accel = accel;
  add("camm", ".MP4", recgen::MakeCammMovie(camm));
  add("insta360", ".insv", recgen::MakeInsta360Movie(fixes, accel, accel, false));
  recgen::GpmfRecipe gpmf;
  gpmf.fixes = fixes;
  add("gpmf", ".MP4", recgen::MakeGpmfMovie(gpmf));
  add("parrot", ".MP4", recgen::MakeParrotMovie(fixes));
  // Logs beside a recording that holds no telemetry of its own.
  const Bytes bare = recgen::MakeUdatMovie("", 60000);
  WriteText(fs::path(add("nmea", ".MP4", bare)).replace_extension(".NMEA"),
            recgen::MakeNmeaLog(fixes));
  WriteText(fs::path(add("gpx", ".MP4", bare)).replace_extension(".gpx"),
            recgen::MakeGpxTrack(fixes));
  WriteText(fs::path(add("srt", ".MP4", bare)).replace_extension(".SRT"),
            recgen::MakeSrt(fixes, false));
  WriteText(fs::path(add("text-log", ".MP4", bare)).replace_extension(".csv"),
            recgen::MakeCsvLog(fixes));
  using S = recgen::SubtitleForm;
  // Each subtitle form appears twice: once as an .SRT file beside a bare movie, and once as a
  // track inside the movie.
  for (S form : {S::kDji, S::kDjiHome, S::kDjiLatLon, S::kDjiBracket, S::kDjiBracketOld}) {
    WriteText(fs::path(add("srt", ".MP4", bare)).replace_extension(".SRT"),
              recgen::MakeSubtitles(form, fixes, 120));
    add("text-track", ".MP4", recgen::MakeSubtitleTrackMovie(form, fixes, 120));
  }
  recgen::FitRecipe fit;
  fit.fixes = fixes;
  Write(fs::path(add("fit", ".MP4", bare)).replace_extension(".fit"), recgen::MakeFit(fit));
  // A day's log beside recordings named by their time: the scan never reads it.
  WriteText(dir / "20240601.TXT", recgen::MakeDailyLog(fixes, 120));
  // Added directly rather than through `add`, so it keeps its time-based name and the daily log
  // beside it matches.
  Write(dir / "20240601_110000_F.MP4", bare);
  card.push_back({"daily-log", dir / "20240601_110000_F.MP4"});
  // A recording made with the last flag false, with its .gps and .3gf files beside it under the
  // same time stem.
  const fs::path bv = dir / "20240601_090000_NF.mp4";
  Write(bv, recgen::MakeBlackVueMovie(fixes, accel, startMs, false));
  WriteText(dir / "20240601_090000_N.gps", recgen::MakeBlackVueGps(fixes, startMs));
  Write(dir / "20240601_090000_N.3gf", recgen::MakeBlackVue3gf(accel, 333));
  card.push_back({"blackvue", bv});
  return card;
}

// The scan of one recording: its parse, then the first source that claims
// it and the start it gives, all over one open file. False when no source
// claimed it.
bool ScanShared(const fs::path& path) {
  // The single handle is passed to both the parse and ProbeSourceStart. Anything either of them
  // reads through it stays with the handle for the other.
  const FileHandle file(path);
  ParseResult parsed = CreateParser(ChooseParser(path))->ParseFile(file);
  return ProbeSourceStart(file, path, parsed.info).source != nullptr;
}

// Tries the sources in the order TelemetrySources gives them. Each probe gets its own fresh
// handle, and the first source that claims the file gets yet another handle for its start. The
// function returns true even when that source has no start function.
bool ScanApart(const fs::path& path) {
  ParseResult parsed = CreateParser(ChooseParser(path))->ParseFile(path);
  for (const TelemetrySource& source : TelemetrySources()) {
    FileHandle file(path);
    ByteReader probe(file);
    if (!source.probe(probe, path, parsed.info)) continue;
    FileHandle again(path);
    ByteReader reader(again);
    TrackClock start;
    if (source.start) source.start(reader, path, parsed.info, start);
    return true;
  }
  return false;
}

// After Measure returns, `reads` and `ms` are means per recording, `maxReads` is the most read
// calls for any single recording, and `unclaimed` counts recordings that no source claimed.
struct Figures {
  double reads = 0, maxReads = 0, ms = 0;
  int unclaimed = 0;
};

// Scans every recording once and adds up the read calls and time for each one. When `perFamily` is
// given, it keeps the largest read count seen for each family across every call that shares the
// map.
Figures Measure(const std::vector<Recording>& card, bool (*scan)(const fs::path&), bool cold,
                std::map<std::string, double>* perFamily) {
  Figures f;
  std::map<std::string, int> count;
  for (const Recording& r : card) {
    if (cold) DropCache(r.path);
    const unsigned long long before = ReadCalls();
    const auto t0 = std::chrono::steady_clock::now();
    if (!scan(r.path)) ++f.unclaimed;
    const auto t1 = std::chrono::steady_clock::now();
    // Any read made by the process between the two counts is included, the scan's own reads among
    // them.
    const double reads = static_cast<double>(ReadCalls() - before);
    f.reads += reads;
    f.maxReads = std::max(f.maxReads, reads);
    f.ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (perFamily) {
      (*perFamily)[r.family] = std::max((*perFamily)[r.family], reads);
      ++count[r.family];
    }
  }
  // MakeCard always adds recordings, so the divisor is never zero here.
  f.reads /= static_cast<double>(card.size());
  f.ms /= static_cast<double>(card.size());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // With "--repeat N", values below 1 and non-numbers (which atoi reads as 0) become 1. If the
  // flag is given more than once, the last one counts.
  int repeat = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
  const fs::path dir = fs::path(VANTREL_BENCH_DATA) / "layout-card";
  // Removes a card left over from an earlier run before writing a new one.
  fs::remove_all(dir);
  const std::vector<Recording> card = MakeCard(dir);
  std::printf("card: %zu recordings of every layout family\n\n", card.size());
  std::printf("| scan | cache | reads / recording (mean) | reads (most) | ms / recording |\n");
  std::printf("|---|---|---:|---:|---:|\n");
  std::map<std::string, double> perFamily;
  // Runs each scan method cold and then warm, with `repeat` runs for each pairing.
  for (const auto& [name, scan] :
       {std::pair{"shared walk", &ScanShared}, std::pair{"walk per probe", &ScanApart}}) {
    for (const bool cold : {true, false}) {
      std::vector<Figures> runs;
      for (int k = 0; k < repeat; ++k)
        runs.push_back(
            Measure(card, scan, cold, scan == &ScanShared && cold ? &perFamily : nullptr));
      // Picks the run with the median time: index 1 of 3, or the upper middle of an even count
      // (index 2 of 4). The reads shown are that same run's reads, not a median of their own.
      std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
      const Figures& m = runs[runs.size() / 2];
      std::printf("| %s | %s | %.1f | %.0f | %.2f |\n", name, cold ? "cold" : "warm", m.reads,
                  m.maxReads, m.ms);
      if (m.unclaimed) std::printf("  (%d recordings claimed by no source)\n", m.unclaimed);
    }
  }
  std::printf(
      "\nmost reads of one recording by family (shared walk, cold), and of them the\n"
      "parse's:\n");
  // For each family, measures the parse alone on cold files and keeps the most reads among that
  // family's recordings. Shown beside the total, it separates the parse's share from that of the
  // sources.
  for (const auto& [family, reads] : perFamily) {
    double parse = 0;
    for (const Recording& r : card) {
      if (r.family != family) continue;
      DropCache(r.path);
      const unsigned long long before = ReadCalls();
      CreateParser(ChooseParser(r.path))->ParseFile(r.path);
      parse = std::max(parse, static_cast<double>(ReadCalls() - before));
    }
    std::printf("  %-14s %2.0f  %2.0f\n", family.c_str(), reads, parse);
  }
  // The parse runs before the cache is dropped, so only the reads of ProbeSourceStart (the
  // overload taking a path) are counted per recording.
  if (std::getenv("VANTREL_BENCH_VERBOSE"))
    for (const Recording& r : card) {
      ParseResult parsed = CreateParser(ChooseParser(r.path))->ParseFile(r.path);
      DropCache(r.path);
      const unsigned long long before = ReadCalls();
      const SourceStart start = ProbeSourceStart(r.path, parsed.info);
      std::printf("  %s %-14s %-12s parse start %lld, sources %llu reads\n",
                  r.path.filename().c_str(), r.family.c_str(), start.source ? start.source : "-",
                  static_cast<long long>(parsed.info.startTime), ReadCalls() - before);
    }
  // Removes the generated card, since it is rebuilt on every run anyway.
  fs::remove_all(dir);
  return 0;
}

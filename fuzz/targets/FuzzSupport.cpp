/*
 * Shared support for the fuzz targets: FuzzCheck aborts on a broken promise so libFuzzer keeps the
 * input, and FuzzScratch gives each process its own folder where an input becomes a real file.
 * ParseWithContract checks a video parser's in-memory result. RunCatalogue takes a file already
 * written with FuzzScratch::Write through the catalogue, the presenter and the KML export, and the
 * CheckingViews test what the presenter hands them. FuzzTelemetryReader gives a reader's probe,
 * read and start functions each a fresh ByteReader over the same bytes, and FuzzCheckTrack checks
 * what read returns.
 */
#include "fuzz/targets/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/DriveLayout.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/DriveTrack.h"
#include "catalog/MediaCatalog.h"
#include "mainwindow/core/DrivePresenter.h"
#include "telemetry/ByteReader.h"
#include "telemetry/ZelVideoParser.h"

namespace fs = std::filesystem;

namespace {

std::string ScratchBase() {
  std::error_code ec;
  // A memory file system keeps the per-input writes away from the disk.
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path(ec).string();
}

bool AllZero(const MediaInfo& a) {
  // Zero means equal to a default-constructed MediaInfo, field by field, with both sample lists
  // empty.
  const MediaInfo z;
  return a.gpsOffset == z.gpsOffset && a.gpsSize == z.gpsSize &&
         a.gsensorOffset == z.gsensorOffset && a.gsensorSize == z.gsensorSize &&
         a.width == z.width && a.height == z.height && a.startTime == z.startTime &&
         a.length == z.length && a.durationMs == z.durationMs && a.fileSize == z.fileSize &&
         a.gpsAttr == z.gpsAttr && a.gsensorAttr == z.gsensorAttr && a.gpsFixes.empty() &&
         a.gsensorSamples.empty();
}

// The views of a drive as the presenter feeds them: coordinates must be
// numbers, points inside the route, and every sample handed over is read,
// so a short buffer shows up under AddressSanitizer.
class CheckingViews : public IDriveMapView, public IMotionChartView, public IInstrumentView {
 public:
  void ShowTrack(const DriveTrack& track) override {
    // Kept so ShowPoint can check its index against the last route shown; -1 is also accepted.
    m_points = static_cast<int>(track.points.size());
    for (const DriveTrackPoint& p : track.points)
      FuzzCheck(std::isfinite(p.latitude) && std::isfinite(p.longitude),
                "the route holds a coordinate that is not a number");
  }
  void ShowPoint(int index) override {
    FuzzCheck(index >= -1 && index < m_points, "the map was shown a point outside the route");
  }
  void ShowSamples(const std::vector<MotionSample>& samples, std::vector<double>) override {
    // Every component is read into m_sum, so a sample vector shorter than it claims faults under
    // AddressSanitizer.
    for (const MotionSample& s : samples) m_sum += s.x + s.y + s.z;
  }
  void SetCursor(std::int64_t) override {}
  void ShowNoGps(bool) override {}
  // A null fix passes the check; only a non-null fix must be marked valid.
  void ShowFix(const TrackFix* fix) override {
    FuzzCheck(!fix || fix->state != FixState::kNone,
              "the instruments were shown a fix that is not marked valid");
  }

 private:
  int m_points = 0;
  double m_sum = 0;
};

std::string ReadWhole(const std::string& path) {
  // A file that cannot be opened gives an empty string, which then fails the "</kml>" check.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

FuzzScratch::FuzzScratch() {
  // The process id in the name keeps parallel fuzzing processes out of each other's folders.
  m_folder = ScratchBase() + "/vantrel-fuzz-" + std::to_string(::getpid()) + "/";
  std::error_code ec;
  fs::create_directories(m_folder, ec);
  FuzzCheck(!ec, "cannot create the scratch folder");
}

FuzzScratch::~FuzzScratch() {
  std::error_code ec;
  fs::remove_all(m_folder, ec);
}

std::string FuzzScratch::Write(const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
  const std::string path = m_folder + name;
  // O_TRUNC makes each input replace the previous one under the same name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FuzzCheck(fd >= 0, "cannot write the input file");
  std::size_t done = 0;
  // write may write less than asked, so the loop continues from where it stopped. An error or a
  // zero return ends it, and the check below aborts if the write was short.
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  FuzzCheck(done == size, "short write of the input file");
  return path;
}

void FuzzCheck(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  // abort makes libFuzzer report a crash and save the input that caused it.
  std::abort();
}

void ParseWithContract(CZelVideoParser& parser, const std::uint8_t* data, std::size_t size,
                       bool needsPictureFacts) {
  const ParseResult result = parser.ParseMemory({data, size});
  // OK, not-this-format and damaged go on to the general checks below. Cut-off returns after its
  // own checks, so it may carry facts. I/O error and any value outside the enum abort.
  switch (result.status) {
    case ParseStatus::kOk:
    case ParseStatus::kNotThisFormat:
    case ParseStatus::kDamaged: break;
    case ParseStatus::kCutOff:
      FuzzCheck(!result.error.empty(), "a cut-off recording does not say so");
      FuzzCheck(result.info.fileSize == size, "a cut-off recording reported a wrong file size");
      return;
    case ParseStatus::kIoError:
      FuzzCheck(false, "a parse from memory reported an I/O error");
      break;
    default: FuzzCheck(false, "a parse status outside the five");
  }
  if (!result.Ok()) {
    FuzzCheck(AllZero(result.info), "a failed parse carries facts");
    FuzzCheck(!result.error.empty(), "a failed parse does not say why");
    return;
  }
  FuzzCheck(result.info.fileSize == size, "the parse reported a wrong file size");
  if (needsPictureFacts)
    FuzzCheck(result.info.width != 0 && result.info.height != 0 && result.info.durationMs != 0,
              "a passed parse lacks the picture size or the duration");
}

void RunCatalogue(const FuzzScratch& scratch, const std::string& name) {
  MediaCatalog catalog;
  // An input the catalogue does not take as one file is not a failure, so the run just ends.
  if (catalog.AddFile(scratch.Folder(), name) != 1) return;
  FuzzCheck(catalog.EntryCount() == 1, "single-file mode added other than one entry");
  catalog.BuildGroups();
  // Selecting the entry and loading its telemetry come before DriveTelemetry reads the catalogue
  // to build the layout and track.
  catalog.Select(0);
  catalog.LoadTelemetry(0);
  CheckingViews views;
  DrivePresenter presenter({&views, &views, &views, nullptr});
  DriveTelemetry telemetry(catalog);
  DriveLayout layout = MakeDriveLayout(catalog.DriveOf(0), telemetry);
  DriveTrack track = MakeDriveTrack(layout, telemetry);
  presenter.ShowDrive(std::move(layout), std::move(track));
  const std::uint32_t duration = catalog.Entries()[0].facts.durationMs;
  // The start, the middle (integer half: 4001 ms gives 2000), the end, and 5 s past the end, so
  // the presenter also meets a time beyond the recording.
  for (const std::int64_t t : {std::int64_t{0}, std::int64_t{duration / 2}, std::int64_t{duration},
                               std::int64_t{duration} + 5000})
    presenter.ShowAt(t);

  std::string out;
  // No export is allowed; only a document that was written must be complete.
  if (!catalog.ExportKml(scratch.Folder(), out)) return;
  const std::string kml = ReadWhole(out);
  FuzzCheck(kml.find("</kml>") != std::string::npos, "the KML document is not complete");
  const auto first = kml.find("<coordinates>");
  const auto last = kml.find("</coordinates>");
  FuzzCheck(first != std::string::npos && last != std::string::npos && first < last,
            "the KML document has no coordinates element");
  // Only the text from the first "<coordinates>" up to the first "</coordinates>" is searched.
  // Non-finite doubles print as "nan" or "inf", "-nan" included.
  const std::string coordinates = kml.substr(first, last - first);
  FuzzCheck(
      coordinates.find("nan") == std::string::npos && coordinates.find("inf") == std::string::npos,
      "the KML document holds a coordinate that is not a number");
  std::error_code ec;
  // Removed so the next input's export does not find this one's file.
  fs::remove(out, ec);
}

void FuzzCheckTrack(const std::vector<TrackFix>& fixes, const std::vector<MotionSample>& motion) {
  // Starting far below any real offset lets the first finite offset pass the order check.
  double last = -1e300;
  for (const TrackFix& f : fixes) {
    FuzzCheck(std::isfinite(f.offsetMs) && f.offsetMs >= last, "fix offsets out of time order");
    last = f.offsetMs;
    if (f.position) {
      FuzzCheck(std::fabs(f.position->latitude) <= 90 && std::fabs(f.position->longitude) <= 180,
                "position off the globe");
    }
    FuzzCheck(!f.Valid() || f.position.has_value(), "a valid fix without a position");
    // Each optional value is checked only when present.
    for (const auto& v : {f.altitudeM, f.speedMps, f.headingDeg, f.dop})
      FuzzCheck(!v || std::isfinite(*v), "a value that is not a number");
    FuzzCheck(!f.headingDeg || (*f.headingDeg >= 0 && *f.headingDeg < 360), "heading out of range");
  }
  // Motion samples are ordered on their own, separately from the fixes.
  last = -1e300;
  for (const MotionSample& m : motion) {
    FuzzCheck(std::isfinite(m.offsetMs) && m.offsetMs >= last, "motion offsets out of time order");
    FuzzCheck(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z),
              "motion that is not a number");
    last = m.offsetMs;
  }
}

void FuzzTelemetryReader(const std::uint8_t* data, std::size_t size, FuzzProbe probe, FuzzRead read,
                         FuzzStart start) {
  // Every reader sees the same file name for every input.
  const std::filesystem::path name("FUZZ0001.MOV");
  const MediaInfo info;
  // Each call gets its own reader starting at offset 0, whatever the previous call consumed. The
  // probe's answer is ignored, so read must cope with bytes its probe would reject.
  ByteReader probeReader(data, size);
  probe(probeReader, name, info);
  ByteReader readReader(data, size);
  Track track;
  const bool ok = read(readReader, name, info, track);
  // Checked even when read fails, because no status from a memory read may be an I/O error.
  FuzzCheck(track.status != ParseStatus::kIoError, "memory cannot fail to read");
  if (ok) {
    FuzzCheckTrack(track.fixes, track.accel);
    // Gyro samples get the motion checks with an empty fix list.
    FuzzCheckTrack({}, track.gyro);
  }
  ByteReader startReader(data, size);
  TrackClock clock;
  // A start function that reports success must leave the clock holding a known time.
  if (start(startReader, name, info, clock)) FuzzCheck(clock.Known(), "a start that is not a time");
}

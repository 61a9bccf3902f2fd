/*
 * Shared helpers for the hostile tests: scratch folders, raw file reading and writing, and walkers
 * that list each box or chunk with the offset of its size field, so that tests can cut files or
 * overwrite sizes at exact places. ParseClean fills the parser's target with marker values before
 * parsing, so it can tell whether a failed parse wrote anything. RunCatalogue takes one file
 * through AddFile, BuildGroups, Select and LoadTelemetry, then the presenter with checking views,
 * then KML export, and checks each stage's output. ShortDrive builds the generated recording that
 * every test starts from.
 */
#include "HostileSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "catalog/DriveLayout.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/DriveTrack.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/ParserChoice.h"

namespace fs = std::filesystem;

namespace hostile {

namespace {

// Distinct non-zero values in every scalar and attribute field, so a write of zero or of any other
// value shows up; the fix and sample lists stay empty.
MediaInfo MarkedInfo() {
  MediaInfo m;
  m.gpsOffset = 0x1111;
  m.gpsSize = 0x2222;
  m.gsensorOffset = 0x3333;
  m.gsensorSize = 0x4444;
  m.width = 0x55;
  m.height = 0x66;
  m.startTime = 0x7777;
  m.length = 0x88;
  m.durationMs = 0x9999;
  m.fileSize = 0xAAAA;
  m.gpsAttr = {1, 2, 3, 4};
  m.gsensorAttr = {5, 6, 7, 8};
  return m;
}

// Also requires that a's fix and sample lists are still empty, so a parse that only appended fixes
// or samples also counts as a change.
bool SameFacts(const MediaInfo& a, const MediaInfo& b) {
  return a.gpsOffset == b.gpsOffset && a.gpsSize == b.gpsSize &&
         a.gsensorOffset == b.gsensorOffset && a.gsensorSize == b.gsensorSize &&
         a.width == b.width && a.height == b.height && a.startTime == b.startTime &&
         a.length == b.length && a.durationMs == b.durationMs && a.fileSize == b.fileSize &&
         a.gpsAttr == b.gpsAttr && a.gsensorAttr == b.gsensorAttr && a.gpsFixes.empty() &&
         a.gsensorSamples.empty();
}

// Big-endian read; the caller keeps at + 3 inside b. Bytes 00 00 01 00 give 256.
std::uint32_t U32Be(const Bytes& b, std::uint64_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Little-endian read of the same four bytes: 00 00 01 00 gives 0x00010000, or 65536.
std::uint32_t U32Le(const Bytes& b, std::uint64_t at) {
  return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 1]) << 8 | b[at];
}

// Four bytes as text: a box or chunk type code.
std::string Code(const Bytes& b, std::uint64_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

// Box types whose payload is walked as child boxes; stsd is handled apart because of its extra
// header.
bool IsBoxContainer(const std::string& type) {
  return type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl" ||
         type == "udta";
}

// Appends nodes in pre-order, each parent before its children, so Find returns the outermost box
// of a type.
void WalkBoxRange(const Bytes& b, std::uint64_t at, std::uint64_t end, int depth,
                  std::vector<Node>& out) {
  // A node needs a full 8-byte header inside the range.
  while (at + 8 <= end) {
    Node n;
    n.start = at;
    // A box's size field is its first four bytes, so it sits at the box start.
    n.sizeField = at;
    n.type = Code(b, at + 4);
    n.depth = depth;
    const std::uint32_t size = U32Be(b, at);
    // Sizes 0 and 1, which ISO boxes reserve for "to the end" and "64-bit size follows", stop the
    // walk just like a box running past its parent; the rest of that level is then not listed.
    if (size < 8 || at + size > end) return;  // the generator writes plain 32-bit sizes
    n.end = at + size;
    out.push_back(n);
    if (IsBoxContainer(n.type)) WalkBoxRange(b, at + 8, n.end, depth + 1, out);
    // stsd children begin after the 8-byte header, 4 bytes of version and flags, and a 4-byte
    // entry count.
    if (n.type == "stsd") WalkBoxRange(b, at + 16, n.end, depth + 1, out);
    at = n.end;
  }
}

// RIFF chunks: a four-character id, then a little-endian size that counts only the data after the
// 8-byte header.
void WalkChunkRange(const Bytes& b, std::uint64_t at, std::uint64_t end, int depth,
                    std::vector<Node>& out) {
  while (at + 8 <= end) {
    Node n;
    n.start = at;
    n.sizeField = at + 4;
    n.type = Code(b, at);
    n.depth = depth;
    const std::uint64_t size = U32Le(b, at + 4);
    // Unlike boxes, an oversized chunk is clipped, not dropped: a chunk at 100 claiming 0xFFFFFFFF
    // in a range ending at 5000 gets end 5000, so it is still listed for corruption.
    n.end = std::min<std::uint64_t>(at + 8 + size, end);
    out.push_back(n);
    // A LIST's data opens with a 4-byte list type, so its children start at +12.
    if (n.type == "LIST" && size >= 4) WalkChunkRange(b, at + 12, n.end, depth + 1, out);
    at = n.end;  // the camera writes no pad bytes
  }
}

}  // namespace

// mkdtemp fills in the XXXXXX in place; if it fails, m_path is not assigned.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vantrel-hostile-XXXXXX").string();
  if (::mkdtemp(pattern.data())) m_path = pattern;
}

// Tests leave read-only files and folders behind, so owner permissions are added first; links are
// skipped so their targets are left alone. All errors go into ec and are ignored.
TempDir::~TempDir() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(m_path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(m_path, ec);
}

// A fatal gtest assertion in a void helper ends only this function, not the calling test.
void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << file;
}

// A file that cannot be opened reads as no bytes.
Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks the parser contract on every call, so callers that ignore the outcome still test it: the
// result is 0 or -1, a failed parse leaves the target as marked, and a passed parse reports the
// real file size.
ParseOutcome ParseClean(const fs::path& file) {
  ParseOutcome out;
  // A parser is chosen and made fresh for each file.
  const ParserKind kind = ChooseParser(file);
  auto parser = CreateParser(kind);
  const MediaInfo marked = MarkedInfo();
  out.info = marked;
  FileStatus status;
  parser->SetInfoTarget(&out.info);
  parser->SetStatusTarget(&status);
  out.result = parser->Parse(file);
  out.targetUntouched = SameFacts(out.info, marked);
  EXPECT_TRUE(out.result == 0 || out.result == -1) << file << ": result " << out.result;
  if (out.result != 0) {
    EXPECT_TRUE(out.targetUntouched) << file << ": a failed parse changed its target";
    return out;
  }
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // The size on disk, or 0 when it cannot be read.
  EXPECT_EQ(out.info.fileSize, ec ? 0 : size) << file;
  // Only the non-MP4 parsers must give picture size and duration on success.
  if (kind != ParserKind::kMp4) {
    EXPECT_TRUE(out.info.width && out.info.height && out.info.durationMs)
        << file << ": a passed parse without picture size or duration";
  }
  return out;
}

// Keeps the point count so ShowPoint can check its index range; every point drawn must be finite.
void CheckingViews::ShowTrack(const DriveTrack& track) {
  points = static_cast<int>(track.points.size());
  for (const DriveTrackPoint& p : track.points)
    EXPECT_TRUE(std::isfinite(p.latitude) && std::isfinite(p.longitude))
        << p.latitude << ", " << p.longitude;
}

// -1 is accepted as "no point".
void CheckingViews::ShowPoint(int index) {
  ++shown;
  EXPECT_TRUE(index >= -1 && index < points) << index;
}

// Adds up every sample so that each one is read; the second argument is not used.
void CheckingViews::ShowSamples(const std::vector<MotionSample>& samples, std::vector<double>) {
  for (const MotionSample& s : samples) sum += s.x + s.y + s.z;
}

// The instruments get fixes marked valid only; one whose position failed
// the range check comes without a place, never with one that is no number.
void CheckingViews::ShowFix(const TrackFix* fix) {
  // A null fix means nothing is shown, which is allowed.
  if (!fix) return;
  EXPECT_NE(fix->state, FixState::kNone);
  EXPECT_TRUE(!fix->position ||
              (std::isfinite(fix->position->latitude) && std::isfinite(fix->position->longitude)));
}

CatalogueOutcome RunCatalogue(const std::string& folder, const std::string& name,
                              const std::string& exportFolder) {
  CatalogueOutcome out;
  MediaCatalog catalog;
  // Any count other than one ends the run here, with the rest of the outcome left at its defaults.
  out.added = catalog.AddFile(folder, name);
  if (out.added != 1) return out;
  EXPECT_EQ(catalog.EntryCount(), 1);
  // The order is grouping, selection, then telemetry, before facts and the track are read.
  catalog.BuildGroups();
  catalog.Select(0);
  catalog.LoadTelemetry(0);
  out.facts = catalog.Entries()[0].facts;
  out.fixes = catalog.ReadTrackOf(0).fixes.size();
  CheckingViews views;
  // The same checking views serve the first three roles; the fourth is null.
  DrivePresenter presenter({&views, &views, &views, nullptr});
  DriveTelemetry telemetry(catalog);
  DriveLayout layout = MakeDriveLayout(catalog.DriveOf(0), telemetry);
  DriveTrack track = MakeDriveTrack(layout, telemetry);
  presenter.ShowDrive(std::move(layout), std::move(track));
  const std::int64_t duration = out.facts.durationMs;
  // Start, middle, end, 5 s past the end and a negative time; for a 3000 ms drive that is 0, 1500,
  // 3000, 8000 and -5.
  for (const std::int64_t t :
       {std::int64_t{0}, duration / 2, duration, duration + 5000, std::int64_t{-5}})
    presenter.ShowAt(t);

  std::string written;
  out.kmlWritten = catalog.ExportKml(exportFolder, written);
  if (!out.kmlWritten) return out;
  std::ifstream in(written, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  out.kml = text.str();
  EXPECT_NE(out.kml.find("</kml>"), std::string::npos) << written;
  // Numbers in the coordinates block must not print as nan or inf.
  const auto first = out.kml.find("<coordinates>");
  const auto last = out.kml.find("</coordinates>");
  EXPECT_TRUE(first != std::string::npos && last != std::string::npos && first < last);
  if (first != std::string::npos && last != std::string::npos && first < last) {
    const std::string coordinates = out.kml.substr(first, last - first);
    EXPECT_EQ(coordinates.find("nan"), std::string::npos) << coordinates;
    EXPECT_EQ(coordinates.find("inf"), std::string::npos) << coordinates;
  }
  std::error_code ec;
  // Removes the export so that the next run writing to the same folder starts clean.
  fs::remove(written, ec);
  return out;
}

std::vector<Node> WalkBoxes(const Bytes& file) {
  std::vector<Node> out;
  WalkBoxRange(file, 0, file.size(), 0, out);
  return out;
}

// 12 bytes are the RIFF header plus its form type; the RIFF node is taken to span the whole file,
// whatever its size field says.
std::vector<Node> WalkChunks(const Bytes& file) {
  std::vector<Node> out;
  if (file.size() < 12) return out;
  Node riff{0, 4, file.size(), "RIFF", 0};
  out.push_back(riff);
  WalkChunkRange(file, 12, file.size(), 1, out);
  return out;
}

// 0x01020304 is written as 01 02 03 04.
void PutU32Be(Bytes& b, std::uint64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// 0x01020304 is written as 04 03 02 01.
void PutU32Le(Bytes& b, std::uint64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// count route records from a fixed start, with G-sensor data at rate 5 and 1000 ms per record
// (count 3 gives 3000 ms); the IDIT text matches the route start.
recgen::RecordingRecipe ShortDrive(recgen::Container container, recgen::Placement placement,
                                   int count) {
  recgen::RecordingRecipe recipe;
  recipe.container = container;
  recipe.placement = placement;
  recgen::RouteProfile route;
  route.count = count;
  route.start = recgen::DateTime{2024, 5, 17, 8, 30, 14};
  recipe.route = recgen::MakeRoute(route);
  recipe.gsensor = recgen::MakeGSensorSeries(count, 5, 8);
  recipe.gsensorRate = 5;
  recipe.idit = "2024-05-17 08:30:14";
  recipe.durationMs = static_cast<std::uint32_t>(count) * 1000;
  recipe.width = 640;
  recipe.height = 360;
  return recipe;
}

}  // namespace hostile

#pragma once

// A recording stand-in for the lists the catalogue fills, and helpers that
// put recordings with known telemetry on disk in the camera's own records.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/CatalogSinks.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/CameraRecords.h"

// Both lists in one object; every call is logged.
class FakeList : public IGroupListView, public IFileListView {
 public:
  std::vector<GroupRow> groupRows;
  std::vector<FileRow> fileRows;
  std::vector<std::string> log;
  std::set<int> checked;

  void DeleteAllRows() override {
    groupRows.clear();
    fileRows.clear();
    log.push_back("clear");
  }
  void SetRowMarked(int row, bool marked) override {
    log.push_back((marked ? "mark " : "unmark ") + std::to_string(row));
  }
  void EnsureRowVisible(int row) override { log.push_back("show " + std::to_string(row)); }
  int InsertGroupRow(const GroupRow& row) override {
    groupRows.push_back(row);
    return 1;
  }
  bool IsRowChecked(int row) const override { return checked.count(row) != 0; }
  int InsertFileRow(const FileRow& row) override {
    fileRows.push_back(row);
    return 1;
  }
};

// A fresh folder below the build tree, removed at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : m_path(std::filesystem::path(VANTREL_BINARY_DIR) / "test-tmp" / "catalog" / name) {
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }
  std::string str() const { return m_path.string() + "/"; }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Degrees from degrees and minutes (signed like the degrees).
inline double Dm(int degrees, double minutes) {
  return degrees < 0 ? degrees - minutes / 60 : degrees + minutes / 60;
}

// A fix as a camera record holds it: decimal degrees, metres, km/h and
// degrees (kept in 2-degree steps by the record).
inline TrackFix Fix(double lat, double lon, bool valid = true, double alt = 0, double speedKmh = 0,
                    double headingDeg = 0) {
  TrackFix f;
  f.position = GeoPosition{lat, lon};
  f.altitudeM = alt;
  f.speedMps = speedKmh * kMpsPerKmh;
  f.headingDeg = headingDeg;
  f.state = valid ? FixState::kValid : FixState::kNone;
  return f;
}

// The camera's record of a fix, for a data track's list.
inline GpsFix CameraRecord(const TrackFix& f) { return GpsFix::Decode(EncodeCameraFix(f).data()); }

// A G-sensor reading in g.
inline MotionSample G(double x, double y, double z) { return {0, x, y, z}; }

// File bytes: `lead` filler bytes, then the GPS records, then the G-sensor
// records (a sensor of ±4 G). Returns the entry describing it, as a parser
// would.
// Changes the parser's record behind an entry's facts, as a parse that
// found what `change` writes would have left it (the start as the facts say).
inline void ChangeRecord(MediaEntry& e, const std::function<void(MediaInfo&)>& change) {
  ParseResult parsed{ParseStatus::kOk, "", e.facts.record ? *e.facts.record : MediaInfo{}};
  parsed.info.startTime = e.facts.startTime;
  change(parsed.info);
  e.facts = FactsOf(e.facts.layout, std::move(parsed));
}

inline MediaEntry PutRecording(const std::string& root, const std::string& subPath,
                               const std::string& name, const std::vector<TrackFix>& fixes,
                               const std::vector<MotionSample>& samples = {},
                               std::uint8_t gpsRate = 1, std::uint8_t gsensorRate = 10) {
  constexpr double kRangeG = 4;
  std::string bytes(100, 'x');
  MediaEntry e;
  e.root = root;
  e.subPath = subPath;
  e.name = name;
  MediaInfo info;
  info.gpsOffset = bytes.size();
  info.gpsSize = 0;
  for (const TrackFix& f : fixes) {
    const auto rec = EncodeCameraFix(f);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
    info.gpsSize += static_cast<std::uint32_t>(rec.size());
  }
  info.gsensorOffset = bytes.size();
  info.gsensorSize = 0;
  for (const MotionSample& s : samples) {
    const auto rec = EncodeCameraSample(s, kRangeG);
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.size());
    info.gsensorSize += static_cast<std::uint32_t>(rec.size());
  }
  info.gpsAttr[0] = gpsRate;
  info.gsensorAttr[0] = gsensorRate;
  info.gsensorAttr[1] = static_cast<std::uint8_t>(kRangeG);
  info.width = 1920;
  info.height = 1080;
  info.durationMs = 60000;
  info.fileSize = bytes.size();
  e.facts = FactsOf(ParserKind::kBox, ParseResult{ParseStatus::kOk, "", std::move(info)});
  WriteFile(root + subPath + name, bytes);
  return e;
}

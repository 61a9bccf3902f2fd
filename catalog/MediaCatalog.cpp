#include "catalog/MediaCatalog.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/FileSystem.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CarClipName.h"
#include "telemetry/RecordingFacts.h"
#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryUtil.h"

namespace fs = std::filesystem;

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Videos only: a card also holds photos, logs and the camera's own files.
// Besides the containers the player reads, the names of other video files
// are taken too, so that a video it cannot read is listed and named rather
// than passed over in silence.
bool HasVideoExtension(const std::string& name) {
  static const char* const kExtensions[] = {".mov", ".mp4", ".3gp",  ".avi", ".m4v",
                                            ".mkv", ".mts", ".m2ts", ".ts",  ".webm",
                                            ".wmv", ".mpg", ".mpeg", ".flv"};
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = AsciiLower(c);
  return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

// The start a car's clip name tells (its local wall clock); 0 for any other
// name.
CalendarTime CarClipStart(const std::string& name) {
  CarClipName clip;
  if (!ParseCarClipName(name, clip)) return 0;
  // The wall clock's fields, back from their reading as UTC.
  const std::time_t wall = static_cast<std::time_t>(clip.wallMs / 1000);
  std::tm tm{};
  if (gmtime_r(&wall, &tm) == nullptr) return 0;
  CalendarTime start = 0;
  if (!LocalDateTimeToCalendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec, start))
    return 0;
  return start;
}

// Fills entry.facts with the parser the file's bytes call for; a failed
// parse leaves the facts empty but the file's size, and marks the entry. A
// cut-off recording keeps what its headers told, and takes its start from
// its name when they tell none. A recording whose own records name no start
// takes it from another camera's telemetry in or beside it, else from its
// container's creation time, so that it still chains into its drive. The
// parse and the sources read one open file, so that the probes find the
// blocks the parse read (a file that does not open parses as unreadable).
void ParseInto(MediaEntry& entry, const std::string& path) {
  const FileHandle file(path);
  entry.facts = ParseRecording(file, path);
  RecordingFacts& facts = entry.facts;
  entry.cutOff = facts.status == ParseStatus::kCutOff;
  entry.unreadable = !facts.Ok() && !entry.cutOff;
  if (entry.cutOff && facts.startTime == 0) {
    facts.startTime = MediaCatalog::StartTimeFromName(entry.name);
    if (facts.startTime != 0) facts.startOrigin = StartOrigin::kFileName;
  }
  if (facts.Ok()) {
    // A car's clip starts at the time in its name: its pictures' times run
    // from there, whatever its container says.
    if (const CalendarTime named = CarClipStart(entry.name)) {
      facts.startTime = named;
      facts.startOrigin = StartOrigin::kRecording;
    }
    if (facts.startTime == 0) {
      const SourceStart source = ProbeSourceStart(file, path, facts);
      facts.startTime = source.startTime;
      entry.sourceStart = source.start;
      if (facts.startTime != 0) facts.startOrigin = StartOrigin::kTelemetry;
    }
    if (facts.startTime == 0 && facts.containerCreated != 0) {
      facts.startTime = facts.containerCreated;
      facts.startOrigin = StartOrigin::kContainer;
    }
    return;
  }
  if (!entry.unreadable) return;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec) facts.fileSizeBytes = size;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

}  // namespace

void MediaCatalog::Attach(IGroupListView* groupList, IFileListView* fileList) {
  m_groupList = groupList;
  m_fileList = fileList;
  m_currentIndex = -1;
  m_currentGroup = 0;
  m_entries.clear();
  m_groups.clear();
  m_members.clear();
}

void MediaCatalog::Clear() {
  m_entries.clear();
  m_groups.clear();
  m_members.clear();
  m_currentIndex = -1;
  // No entry is current, so no telemetry is loaded either.
  ClearLists();
}

void MediaCatalog::ClearLists() {
  if (m_groupList) m_groupList->DeleteAllRows();
  if (m_fileList) m_fileList->DeleteAllRows();
}

int MediaCatalog::Load(std::string folder, std::string file, const ScanProgress& progress) {
  BeginScan();
  int found;
  if (file.empty()) {
    m_progress = progress ? &progress : nullptr;
    found = WalkFolder(folder, [this](const ScanItem& item) { OnScanItem(item); });
    m_progress = nullptr;
  } else {
    found = AddFile(folder, file);
  }
  if (found == 0) return 0;
  AddScanned({});
  return 1;
}

void MediaCatalog::BeginScan() { Clear(); }

void MediaCatalog::AddScanned(std::vector<MediaEntry> batch) {
  for (MediaEntry& entry : batch) m_entries.push_back(std::move(entry));
  if (m_entries.empty()) return;
  // The lists are filled afresh from the regrouped catalogue.
  ClearLists();
  PlaceCutOffRecordings(m_entries);
  SortByStartTime();
  BuildGroups();
}

int MediaCatalog::WalkFolder(std::string root, const ScanCallback& callback,
                             const std::atomic<bool>* stop) {
  if (root.empty() || !FileExists(root)) return 0;
  if (root.back() != '/') root += '/';

  // An explicit stack of open listings instead of recursion: the depth is
  // bounded and every listing closes when its level is left.
  struct Level {
    fs::directory_iterator it;
    std::string subPath;
  };
  std::vector<Level> stack;
  std::error_code ec;
  fs::directory_iterator first(root, ec);
  if (ec) return 1;  // a file or an unreadable folder: nothing to list
  stack.push_back({std::move(first), std::string()});

  while (!stack.empty()) {
    if (stop && stop->load(std::memory_order_relaxed)) break;
    Level& top = stack.back();
    if (top.it == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    const fs::directory_entry item = *top.it;
    top.it.increment(ec);
    if (ec) top.it = fs::directory_iterator();  // listing failed: leave this folder

    const std::string name = item.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden, and "." / ".."
    std::error_code statusError;
    const fs::file_status linkStatus = item.symlink_status(statusError);
    if (statusError) continue;

    if (fs::is_directory(linkStatus)) {
      // Levels below kMaxScanDepth are not entered.
      if (static_cast<int>(stack.size()) > kMaxScanDepth) continue;
      const std::string subPath = top.subPath;
      callback({root, subPath, name, true});
      std::error_code openError;
      fs::directory_iterator child(root + subPath + name, openError);
      if (openError) continue;
      stack.push_back({std::move(child), subPath + name + "/"});
      continue;
    }
    // Links to folders are not followed (no loops); links to files are.
    // FIFOs, sockets and devices are no recordings and could block a read.
    const fs::file_status status =
        fs::is_symlink(linkStatus) ? item.status(statusError) : linkStatus;
    if (statusError || !fs::is_regular_file(status)) continue;
    callback({root, top.subPath, name, false});
  }
  return 1;
}

void MediaCatalog::OnScanItem(const ScanItem& item) {
  MediaEntry entry;
  if (!ReadScanItem(item, entry)) return;
  m_entries.push_back(std::move(entry));
  if (m_progress) (*m_progress)(static_cast<int>(m_entries.size()));
}

bool MediaCatalog::ReadScanItem(const ScanItem& item, MediaEntry& entry) {
  if (item.isDirectory) return false;
  const std::string folder = item.root + item.subPath;
  if (!HasVideoExtension(item.name)) return false;

  entry = MediaEntry{};
  entry.root = item.root;
  entry.subPath = item.subPath;
  entry.name = item.name;
  entry.flags = LockMarksOf(folder, item.name);
  ParseInto(entry, folder + item.name);
  return true;
}

bool MediaCatalog::CheckScanName(const std::string& folder, const std::string& name, bool& gMark,
                                 bool& readOnly) {
  // Every video is a recording, whoever named it: its time comes from its
  // telemetry or its container, not from its name.
  gMark = HasGMark(name);
  readOnly = false;
  if (!HasVideoExtension(name)) return false;
  readOnly = (LockMarksOf(folder, name) & kEntryReadOnly) != 0;
  return true;
}

int MediaCatalog::AddFile(std::string folder, const std::string& file) {
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  MediaEntry entry;
  entry.name = file;
  entry.root = folder;
  const std::string path = folder + file;
  if (file.empty() || !FileExists(path)) return 0;

  // A folder, FIFO or device in place of a file is listed without facts.
  if (IsRegularFile(path)) ParseInto(entry, path);
  else entry.unreadable = true;
  entry.flags = LockMarksOf(folder, file);
  m_entries.push_back(std::move(entry));
  return 1;
}

CalendarTime MediaCatalog::StartTimeFromName(const std::string& name) {
  constexpr std::size_t kDigits = 14;  // YYYYMMDDhhmmss
  std::string digits;
  for (std::size_t i = 0; i < name.size() && digits.size() < kDigits; ++i) {
    const char c = name[i];
    if (IsAsciiDigit(c)) {
      digits += c;
    } else if ((c != '_' && c != '-') || digits.empty()) {
      digits.clear();
    }
  }
  if (digits.size() < kDigits) return 0;
  const auto field = [&digits](std::size_t at, std::size_t n) {
    return std::stoi(digits.substr(at, n));
  };
  const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  const int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
  CalendarTime t = 0;
  if (year < 2000 || year > 2099 || !IsValidDateTime(year, month, day, hour, minute, second) ||
      !LocalDateTimeToCalendar(year, month, day, hour, minute, second, t))
    return 0;
  return t;
}

void MediaCatalog::SortByStartTime() { SortByStartTime(m_entries); }

void MediaCatalog::SortByStartTime(std::vector<MediaEntry>& entries) {
  // Equal start times are ordered by path so the same card always lists
  // the same way.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(entries[i].FullPath(), i);
  std::sort(keys.begin(), keys.end(), [&entries](const auto& a, const auto& b) {
    const MediaEntry& ea = entries[a.second];
    const MediaEntry& eb = entries[b.second];
    // What could not be read, and a cut-off recording nothing tells the
    // time of, have no time to sort by: they go last.
    const bool lostA = ea.unreadable || (ea.cutOff && ea.facts.startTime == 0);
    const bool lostB = eb.unreadable || (eb.cutOff && eb.facts.startTime == 0);
    if (lostA != lostB) return lostB;
    if (ea.facts.startTime != eb.facts.startTime) return ea.facts.startTime < eb.facts.startTime;
    return a.first < b.first;
  });
  std::vector<MediaEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
}

int MediaCatalog::UnreadableCount() const {
  return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                        [](const MediaEntry& e) { return e.unreadable; }));
}

int MediaCatalog::RefreshTicks() {
  int any = 0;
  for (std::size_t j = 0; j < m_groups.size(); ++j) {
    const bool ticked = m_groupList && m_groupList->IsRowChecked(static_cast<int>(j));
    m_groups[j].checked = ticked ? 1 : 0;
    if (ticked) any = 1;
  }
  return any;
}

void MediaCatalog::RemoveEntry(int i) {
  if (i < 0 || i >= EntryCount()) return;
  m_entries.erase(m_entries.begin() + i);
  if (i < static_cast<int>(m_members.size())) m_members.erase(m_members.begin() + i);
}

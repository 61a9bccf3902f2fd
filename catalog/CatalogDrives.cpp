// Drives: which channel made each recording, the recordings of one minute,
// the minutes that continue one another, the catalogue order that follows
// from them, and the groups and list rows of the drives.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "catalog/CameraNaming.h"
#include "catalog/CarEvents.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/Resolutions.h"

namespace {

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
  if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
  return a + b;
}

std::int64_t Distance(CalendarTime a, CalendarTime b) {
  const std::int64_t d = SaturatingAdd(a, -b);
  return d == INT64_MIN ? INT64_MAX : (d < 0 ? -d : d);
}

// The start of a cut-short recording whose own records name none, from
// the recordings around it (PlaceCutOffRecordings); 0 when none tells it.
template <typename Find>
CalendarTime NeighbourStart(const std::vector<MediaEntry>& entries, const MediaEntry& e,
                            const Find& find) {
  // A repaired copy starts where its original does.
  const std::string original = OriginalOfRepaired(e.name);
  if (!original.empty()) {
    const MediaEntry* o = find(e.Folder() + original);
    if (o && o->facts.startTime != 0) return o->facts.startTime;
  }
  // Another camera's recording of the same minute, when it knows its own
  // start, starts with it.
  const Camera camera = CameraOfRecording(e.Folder(), e.name);
  for (Camera other : kAllCameras) {
    if (other == camera) continue;
    for (const std::string& path : ChannelCandidatesOf(e.FullPath(), other)) {
      const MediaEntry* o = find(path);
      if (o && !o->unreadable && o->facts.startTime != 0 && !o->startFromNeighbour)
        return o->facts.startTime;
    }
  }
  // Else where the recording before it by name ends (same folder and camera).
  const MediaEntry* before = nullptr;
  for (const MediaEntry& other : entries) {
    if (other.CutShort() || other.unreadable || other.facts.startTime == 0 ||
        other.name >= e.name || other.Folder() != e.Folder() ||
        CameraOfRecording(other.Folder(), other.name) != camera)
      continue;
    if (!before || other.name > before->name) before = &other;
  }
  return before ? SaturatingAdd(before->facts.startTime, before->facts.LengthSeconds()) : 0;
}

}  // namespace

bool MediaCatalog::ContinuesCutShort(CalendarTime previousStart, TimeSpan previousLength,
                                     CalendarTime start, TimeSpan length) {
  const CalendarTime held = SaturatingAdd(previousStart, previousLength);
  const CalendarTime segment = SaturatingAdd(previousStart, std::max(previousLength, length));
  return SaturatingAdd(start, 2) >= held && SaturatingAdd(start, -2) <= segment;
}

bool MediaCatalog::IsContinuation(CalendarTime previousStart, TimeSpan previousLength,
                                  CalendarTime start) {
  // The times come from files, so the sums saturate instead of overflowing.
  const CalendarTime end = SaturatingAdd(previousStart, previousLength);
  return SaturatingAdd(start, 2) >= end && SaturatingAdd(start, -2) <= end;
}

void MediaCatalog::PlaceCutOffRecordings(std::vector<MediaEntry>& entries) {
  // Cut-off recordings first: a repaired copy may take its original's place.
  std::vector<std::size_t> unplaced[2];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MediaEntry& e = entries[i];
    if (e.CutShort() && (e.facts.startTime == 0 || e.startFromNeighbour))
      unplaced[e.cutOff ? 0 : 1].push_back(i);
  }
  if (unplaced[0].empty() && unplaced[1].empty()) return;
  std::unordered_map<std::string, std::size_t> byPath;
  for (std::size_t i = 0; i < entries.size(); ++i) byPath.emplace(entries[i].FullPath(), i);
  const auto find = [&](const std::string& path) -> const MediaEntry* {
    const auto it = byPath.find(path);
    return it == byPath.end() ? nullptr : &entries[it->second];
  };
  for (const auto& pass : unplaced) {
    for (std::size_t i : pass) {
      MediaEntry& e = entries[i];
      e.facts.startTime = 0;
      e.startFromNeighbour = false;
      e.facts.startTime = NeighbourStart(entries, e, find);
      e.startFromNeighbour = e.facts.startTime != 0;
      e.facts.startOrigin = e.startFromNeighbour ? StartOrigin::kNeighbour : StartOrigin::kNone;
    }
  }
}

void MediaCatalog::BuildGroups() {
  m_groups.clear();
  m_members.clear();
  PairCameras();
  OrderByDrive();
  CollectGroups();
  FillLists();
}

void MediaCatalog::PairCameras() {
  // The fronts lead their minutes; every other channel, in order, joins the
  // leads or leads minutes of its own. Recordings without a start time
  // stay alone.
  std::vector<int> leads;
  std::array<std::vector<int>, kCameraCount> byChannel;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    MediaEntry& e = m_entries[i];
    e.camera = CameraOfRecording(e.Folder(), e.name);
    e.eventFolder = CarEventFolderOf(e.Folder()).path;
    e.partner = -1;
    if (e.facts.startTime == 0) continue;
    auto& list = e.camera == Camera::kFront ? leads : byChannel[static_cast<int>(e.camera)];
    list.push_back(static_cast<int>(i));
  }
  const auto earlier = [this](int a, int b) {
    const CalendarTime ta = m_entries[a].facts.startTime, tb = m_entries[b].facts.startTime;
    return ta != tb ? ta < tb : a < b;
  };
  std::sort(leads.begin(), leads.end(), earlier);
  for (Camera camera : kAllCameras) {
    std::vector<int>& members = byChannel[static_cast<int>(camera)];
    if (camera == Camera::kFront || members.empty()) continue;
    std::sort(members.begin(), members.end(), earlier);
    const std::vector<int> alone = PairChannel(leads, members);
    std::vector<int> merged;
    merged.reserve(leads.size() + alone.size());
    std::merge(leads.begin(), leads.end(), alone.begin(), alone.end(), std::back_inserter(merged),
               earlier);
    leads = std::move(merged);
  }
}

std::vector<int> MediaCatalog::PairChannel(const std::vector<int>& leads,
                                           const std::vector<int>& members) {
  auto startOf = [this](int i) { return m_entries[i].facts.startTime; };
  // Every lead-member pair close enough, closest first; ties keep the
  // catalogue order so the same card always pairs the same way.
  std::vector<std::tuple<std::int64_t, int, int>> candidates;
  for (int lead : leads) {
    const CalendarTime from = SaturatingAdd(startOf(lead), -kPairSeconds);
    auto it = std::lower_bound(members.begin(), members.end(), from,
                               [&](int m, CalendarTime t) { return startOf(m) < t; });
    for (; it != members.end(); ++it) {
      const std::int64_t d = Distance(startOf(*it), startOf(lead));
      if (startOf(*it) > startOf(lead) && d > kPairSeconds) break;
      // A car's event folder holds copies of minutes found elsewhere too:
      // its recordings pair among themselves only.
      if (d <= kPairSeconds && m_entries[*it].eventFolder == m_entries[lead].eventFolder)
        candidates.emplace_back(d, lead, *it);
    }
  }
  // A lead that plays takes a member before one that cannot (a cut-off
  // recording beside its repaired copy, both at one time).
  const auto silent = [this](int lead) { return PlaysThrough(lead) ? 0 : 1; };
  std::sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
    const auto [da, la, ma] = a;
    const auto [db, lb, mb] = b;
    return std::make_tuple(da, silent(la), la, ma) < std::make_tuple(db, silent(lb), lb, mb);
  });
  std::vector<std::uint8_t> leadTaken(m_entries.size(), 0);
  for (const auto& [distance, lead, member] : candidates) {
    if (leadTaken[lead] || m_entries[member].partner >= 0) continue;
    leadTaken[lead] = 1;
    m_entries[member].partner = lead;
  }
  std::vector<int> alone;
  for (int m : members)
    if (m_entries[m].partner < 0) alone.push_back(m);
  return alone;
}

void MediaCatalog::OrderByDrive() {
  // The recordings beside each lead, in channel order.
  std::vector<std::vector<int>> beside(m_entries.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const int lead = m_entries[i].partner;
    if (lead >= 0) beside[lead].push_back(static_cast<int>(i));
  }
  for (auto& list : beside) {
    std::stable_sort(list.begin(), list.end(),
                     [this](int a, int b) { return m_entries[a].camera < m_entries[b].camera; });
  }
  // Each lead in catalogue order continues the drive of the lead before it
  // in its own event folder (or outside any) when it follows on in time,
  // else starts a drive; drives in the order they start, each lead with its
  // minute behind it.
  std::vector<std::vector<int>> drives;
  std::map<std::string, std::size_t> openDrive;  // by event folder
  std::vector<int> unreadable;                   // listed last, in no drive
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const int index = static_cast<int>(i);
    if (!PlaysOnFirstChannel(index)) continue;
    if (m_entries[i].unreadable) {
      unreadable.push_back(index);
      continue;
    }
    const RecordingFacts& facts = m_entries[i].facts;
    const auto open = openDrive.find(m_entries[i].eventFolder);
    bool continues = false;
    if (open != openDrive.end() && facts.startTime != 0) {
      const MediaEntry& before = m_entries[drives[open->second].back()];
      const RecordingFacts& prev = before.facts;
      continues =
          prev.startTime != 0 &&
          (IsContinuation(prev.startTime, prev.LengthSeconds(), facts.startTime) ||
           (before.CutShort() && ContinuesCutShort(prev.startTime, prev.LengthSeconds(),
                                                   facts.startTime, facts.LengthSeconds())));
    }
    if (continues) {
      drives[open->second].push_back(index);
      continue;
    }
    drives.push_back({index});
    openDrive[m_entries[i].eventFolder] = drives.size() - 1;
  }
  std::vector<int> order;
  order.reserve(m_entries.size());
  std::vector<char> starts;  // per position in `order`
  starts.reserve(m_entries.size());
  for (const std::vector<int>& drive : drives) {
    for (std::size_t k = 0; k < drive.size(); ++k) {
      order.push_back(drive[k]);
      starts.push_back(k == 0 ? 1 : 0);
      for (int other : beside[static_cast<std::size_t>(drive[k])]) {
        order.push_back(other);
        starts.push_back(0);
      }
    }
  }
  for (int index : unreadable) {
    order.push_back(index);
    starts.push_back(0);
  }

  std::vector<int> newIndex(m_entries.size(), -1);
  for (std::size_t k = 0; k < order.size(); ++k) newIndex[order[k]] = static_cast<int>(k);
  std::vector<MediaEntry> sorted;
  sorted.reserve(m_entries.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    MediaEntry e = std::move(m_entries[order[k]]);
    e.groupStart = starts[k];
    if (e.partner >= 0) e.partner = newIndex[e.partner];
    sorted.push_back(std::move(e));
  }
  m_entries = std::move(sorted);
}

// A file that could not be read as a recording is listed but makes no
// drive: nothing of it plays, so a drive of it would be an empty promise.
void MediaCatalog::CollectGroups() {
  MediaGroup running;
  bool open = false;
  std::int32_t counter = 0;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const MediaEntry& e = m_entries[i];
    if (e.unreadable) {
      GroupMember outside;
      outside.group = -1;
      outside.entryIndex = static_cast<std::int32_t>(i);
      outside.fileSize = e.facts.fileSizeBytes;
      m_members.push_back(outside);
      continue;
    }
    if (e.groupStart != 0 || !open) {
      if (open) m_groups.push_back(running);
      running = MediaGroup{};
      running.number = counter++;
      running.firstEntry = static_cast<std::int32_t>(i);
      open = true;
    }
    GroupMember member;
    member.group = running.number;
    member.indexInGroup = running.memberCount;
    member.entryIndex = static_cast<std::int32_t>(i);
    member.fileSize = e.facts.fileSizeBytes;
    member.durationMs = e.facts.durationMs;
    m_members.push_back(member);
    running.memberCount += 1;
    running.fileSize += e.facts.fileSizeBytes;
    // The drive lasts as long as its first channel plays; the others run beside it.
    if (PlaysOnFirstChannel(static_cast<int>(i))) running.durationMs += e.facts.durationMs;
    running.flags |= static_cast<std::uint8_t>(e.flags);
  }
  if (open) m_groups.push_back(running);
}

void MediaCatalog::FillLists() {
  for (const MediaGroup& g : m_groups) {
    if (!m_groupList) break;
    const RecordingFacts& first = m_entries[g.firstEntry].facts;
    // The picture size of the first recording that tells one (a cut-off
    // one may lead the drive without).
    PictureSize sized;
    for (int i = g.firstEntry; i < g.firstEntry + g.memberCount; ++i) {
      const std::optional<PictureSize>& picture =
          m_entries[static_cast<std::size_t>(i)].facts.picture;
      if (!picture) continue;
      sized = *picture;
      break;
    }
    GroupRow row;
    row.number = g.number;
    row.resolution = FindResolutionName(sized.width, sized.height);
    row.startTime = first.startTime;
    row.durationMs = g.durationMs;
    row.fileSize = g.fileSize;
    row.flags = g.flags;
    m_groupList->InsertGroupRow(row);
  }
  for (const GroupMember& m : m_members) {
    if (!m_fileList) break;
    m_fileList->InsertFileRow(FileRowOf(m_entries[m.entryIndex], m.group, m.indexInGroup));
  }
  // Lists filled anew (an unlock renames rows) keep the playing drive and
  // file marked.
  MarkCurrent(false);
}

FileRow MediaCatalog::FileRowOf(const MediaEntry& e, std::int32_t group,
                                std::int32_t indexInGroup) {
  FileRow row;
  row.group = group;
  row.indexInGroup = indexInGroup;
  row.folder = e.Folder();
  row.name = e.name;
  row.startTime = e.facts.startTime;
  row.durationMs = e.facts.durationMs;
  row.fileSize = e.facts.fileSizeBytes;
  row.flags = e.flags;
  row.cutOff = e.cutOff;
  row.camera = e.camera;
  return row;
}

int MediaCatalog::LeadOf(int entry) const {
  if (entry < 0 || entry >= EntryCount()) return -1;
  const int partner = m_entries[entry].partner;
  if (partner < 0) return entry;
  return partner < EntryCount() ? partner : -1;
}

int MediaCatalog::ChannelOf(int entry, Camera camera) const {
  const int lead = LeadOf(entry);
  if (lead < 0) return -1;
  if (m_entries[lead].camera == camera) return lead;
  // A lead's minute follows it directly.
  for (int k = lead + 1; k < EntryCount() && m_entries[k].partner == lead; ++k)
    if (m_entries[k].camera == camera) return k;
  return -1;
}

int MediaCatalog::CompanionOf(int entry) const {
  // LeadOf answers -1 for an entry out of range, which must not pass as its own lead.
  if (entry < 0 || LeadOf(entry) != entry || m_entries[entry].camera == Camera::kRear) return -1;
  return ChannelOf(entry, Camera::kRear);
}

std::vector<Camera> MediaCatalog::CompanionChannels(int drive) const {
  std::vector<Camera> out;
  if (drive < 0 || drive >= static_cast<int>(m_groups.size())) return out;
  const MediaGroup& g = m_groups[drive];
  const int end = std::min(g.firstEntry + g.memberCount, EntryCount());
  std::array<bool, kCameraCount> seen{};
  for (int i = g.firstEntry; i < end; ++i)
    if (!PlaysOnFirstChannel(i)) seen[static_cast<int>(m_entries[i].camera)] = true;
  for (Camera camera : kAllCameras)
    if (seen[static_cast<int>(camera)] && out.size() + 1 < kMaxDriveCameras) out.push_back(camera);
  return out;
}

bool MediaCatalog::PlaysOnFirstChannel(int entry) const {
  if (entry < 0 || entry >= EntryCount()) return false;
  return m_entries[entry].partner < 0;
}

int MediaCatalog::DriveOf(int entry) const {
  if (entry < 0 || entry >= EntryCount() || entry >= static_cast<int>(m_members.size())) return -1;
  return m_members[entry].group;
}

bool MediaCatalog::DriveRange(int entry, int& first, int& end) const {
  const int drive = DriveOf(entry);
  if (drive < 0 || drive >= static_cast<int>(m_groups.size())) return false;
  first = m_groups[drive].firstEntry;
  end = std::min(first + m_groups[drive].memberCount, EntryCount());
  return true;
}

bool MediaCatalog::PlaysThrough(int entry) const {
  if (!PlaysOnFirstChannel(entry)) return false;
  const MediaEntry& e = m_entries[entry];
  return !(e.cutOff && e.facts.durationMs == 0);
}

std::vector<int> MediaCatalog::DriveRecordings(int drive) const {
  std::vector<int> out;
  if (drive < 0 || drive >= static_cast<int>(m_groups.size())) return out;
  const MediaGroup& g = m_groups[drive];
  const int end = std::min(g.firstEntry + g.memberCount, EntryCount());
  for (int i = g.firstEntry; i < end; ++i)
    if (PlaysThrough(i)) out.push_back(i);
  return out;
}

int MediaCatalog::NextInDrive(int entry) const {
  int first = 0, end = 0;
  if (!DriveRange(entry, first, end)) return -1;
  // A recording beside a lead stands for the lead, which sits before it.
  if (!PlaysOnFirstChannel(entry)) entry = m_entries[entry].partner;
  for (int i = entry + 1; i < end; ++i)
    if (PlaysThrough(i)) return i;
  return -1;
}

int MediaCatalog::PreviousInDrive(int entry) const {
  int first = 0, end = 0;
  if (!DriveRange(entry, first, end)) return -1;
  if (!PlaysOnFirstChannel(entry)) entry = m_entries[entry].partner;
  for (int i = entry - 1; i >= first; --i)
    if (PlaysThrough(i)) return i;
  return -1;
}

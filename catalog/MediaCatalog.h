#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/CatalogSinks.h"
#include "catalog/MediaEntry.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"
#include "telemetry/TrackFile.h"

struct DriveLayout;
struct DriveTrack;

// The catalogue of recordings: the folder scan, the continuous-drive
// groups, the current entry and the track of the current file. A model:
// it fills the two lists through their row interfaces (each may be null)
// and shows nothing else; what the map, the chart and the instruments show
// comes from a drive's track (DriveTrack.h) through the main window's
// presenter. Not thread-safe; everything runs on the thread that owns it.
class MediaCatalog {
 public:
  // Called once per recording found while a folder is scanned, with the
  // number found so far, so a window can show progress and stay responsive.
  using ScanProgress = std::function<void(int found)>;

  // One item the folder walk reports. Return value of the callback is
  // ignored (the walk runs to the end unless it is told to stop).
  struct ScanItem {
    const std::string& root;     // ends in '/'
    const std::string& subPath;  // each level followed by '/'
    const std::string& name;
    bool isDirectory;
  };
  using ScanCallback = std::function<void(const ScanItem&)>;

  // Deepest folder level below the root that the walk enters.
  static constexpr int kMaxScanDepth = 40;

  MediaCatalog() = default;
  MediaCatalog(const MediaCatalog&) = delete;
  MediaCatalog& operator=(const MediaCatalog&) = delete;

  // Stores the list views (each may be null) and empties everything.
  void Attach(IGroupListView* groupList, IFileListView* fileList);
  // Empties entries, groups, members and both lists; no current entry.
  void Clear();

  // Scan mode when `file` is empty (every recording below `folder`), else
  // single-file mode (folder + file). Returns 0 when the folder or file does
  // not exist, else 1, also when nothing was found.
  int Load(std::string folder, std::string file, const ScanProgress& progress = {});
  // Load in steps, for a scan that reads the files elsewhere (FolderScan):
  // BeginScan empties the catalogue as Load does; AddScanned appends what
  // was read so far, then sorts, groups and lists everything held. After the
  // last batch the catalogue is what Load makes of the same folder.
  void BeginScan();
  void AddScanned(std::vector<MediaEntry> batch);

  // Depth-first walk below `root`: directories are reported before their
  // contents. Skips dot-files, entries that are neither regular files nor
  // directories, symbolic links to directories, unreadable directories and
  // anything deeper than kMaxScanDepth. Returns 0 when root does not exist.
  // Ends early, before the next item, once `stop` is set.
  static int WalkFolder(std::string root, const ScanCallback& callback,
                        const std::atomic<bool>* stop = nullptr);
  void OnScanItem(const ScanItem& item);
  // What OnScanItem adds for an item: false for folders and names that are
  // no recordings, else true and the parsed entry. Touches no catalogue.
  static bool ReadScanItem(const ScanItem& item, MediaEntry& entry);
  // A video's extension in any case: the containers the player reads
  // (.mov, .mp4, .3gp, .avi) and other video files (.mkv, .ts, ...), which
  // are listed as unreadable; whatever the rest of the name. Sets gMark
  // from a name of the camera's pattern (four characters, four digits, 'G'
  // as the fourth) and readOnly from the file at folder + name.
  static bool CheckScanName(const std::string& folder, const std::string& name, bool& gMark,
                            bool& readOnly);
  int AddFile(std::string folder, const std::string& file);
  // Ascending start time; equal start times ordered by full path; entries
  // that could not be read, and cut-off ones without a start, last (by path).
  void SortByStartTime();
  static void SortByStartTime(std::vector<MediaEntry>& entries);
  // Makes the drives from entries in start-time order (SortByStartTime):
  // sets every entry's channel; makes minutes, each led by a front with the
  // recordings of the other channels that start within kPairSeconds of it
  // (channel by channel in the order rear, interior, side; closest first,
  // one per channel and minute; a recording no lead takes leads a minute
  // of its own, which later channels may join); chains minutes into drives
  // (IsContinuation of the end of the previous lead, or ContinuesCutShort
  // after one cut short); reorders the entries
  // (drives in time order; in a drive its minutes in time order, each lead
  // directly followed by its other channels in channel order), then fills
  // the groups, members and lists. An entry without a start time (its
  // parse failed) pairs with nothing and is a drive of its own: nothing
  // says what it continues.
  void BuildGroups();
  // The local date and time a camera wrote into a recording's name
  // ("20240517_083000_NF.mp4", "2024-05-17-08-30-00.MOV"): the first
  // fourteen digits as YYYYMMDDhhmmss, '_' and '-' between them allowed;
  // 0 when the name holds none that is a valid time.
  static CalendarTime StartTimeFromName(const std::string& name);
  // Cut-off recordings whose start nothing told, and repaired copies of
  // them ("NAME.repaired.EXT") whose own records tell none: a repaired copy
  // starts where its original does; else each starts with another camera's
  // recording of the same minute (CameraNaming's candidates) that knows its
  // own start; else where the recording before it by name ends (same folder
  // and camera, start known). Run again as a scan adds recordings.
  static void PlaceCutOffRecordings(std::vector<MediaEntry>& entries);
  // Within two seconds before or after the end of the previous recording.
  static bool IsContinuation(CalendarTime previousStart, TimeSpan previousLength,
                             CalendarTime start);
  // After a recording cut short (cut off, or repaired from one), which holds
  // less than the camera's segment: from two seconds before the end of what
  // it holds to two seconds after a whole segment (the longer of the two
  // recordings) from its start.
  static bool ContinuesCutShort(CalendarTime previousStart, TimeSpan previousLength,
                                CalendarTime start, TimeSpan length);
  // Recordings of two channels whose start times differ by at most this
  // much are one minute of both.
  static constexpr CalendarTime kPairSeconds = 2;
  void CollectGroups();
  void FillLists();
  // The file list's row of an entry; a group below 0 (not yet in a drive)
  // leaves the ID empty.
  static FileRow FileRowOf(const MediaEntry& e, std::int32_t group, std::int32_t indexInGroup);

  // Drives and channels; valid after BuildGroups. A drive is a group. The
  // first channel plays each minute's lead: its front, or its first
  // channel when it has no front; the minute's other recordings play
  // beside it.
  // The rear beside a lead; -1 for a lead without one, a rear lead, a
  // recording beside a lead or a bad index.
  int CompanionOf(int entry) const;
  // The lead of the minute of `entry`; -1 for a bad index.
  int LeadOf(int entry) const;
  // The recording of `camera` of the minute of `entry` (the lead or one
  // beside it, asked through any of them); -1 when the minute has none.
  int ChannelOf(int entry, Camera camera) const;
  // The channels that play beside the first channel somewhere in the
  // drive, in channel order; empty for a bad number.
  std::vector<Camera> CompanionChannels(int drive) const;
  // Leads; false for a bad index.
  bool PlaysOnFirstChannel(int entry) const;
  // On the first channel and playable: a cut-off recording without an
  // index (no duration) is listed in its drive, but playing goes past it.
  bool PlaysThrough(int entry) const;
  // The drive (group) number of an entry; -1 for a bad index.
  int DriveOf(int entry) const;
  // The first-channel entries of a drive that play, in time order; empty
  // for a bad number.
  std::vector<int> DriveRecordings(int drive) const;
  // The next / previous entry of the same drive that plays through; -1 at
  // the end / start or for a bad index. A recording beside a lead counts as
  // its lead.
  int NextInDrive(int entry) const;
  int PreviousInDrive(int entry) const;

  // Catalogue contents (the file operations edit entries in place).
  std::vector<MediaEntry>& Entries() { return m_entries; }
  const std::vector<MediaEntry>& Entries() const { return m_entries; }
  const std::vector<MediaGroup>& Groups() const { return m_groups; }
  std::vector<MediaGroup>& Groups() { return m_groups; }
  const std::vector<GroupMember>& Members() const { return m_members; }
  int EntryCount() const { return static_cast<int>(m_entries.size()); }
  bool Empty() const { return m_entries.empty(); }
  // Entries whose file could not be read as a recording.
  int UnreadableCount() const;
  // Copies the group list's check boxes into the groups; 1 when any is set.
  int RefreshTicks();
  // Removes entry i and the member at the same index (groups and partner
  // indices are stale until BuildGroups).
  void RemoveEntry(int i);
  // Deletes every row of both lists.
  void ClearLists();

  // Current entry.
  // Makes entry i current, whichever channel it is (a recording beside a
  // lead stays itself: the caller decides what to play); 0 for a bad index.
  int Select(int i);
  // Makes the drive's first first-channel entry current; 0 for a bad number.
  int SelectGroupFirst(int g);
  // What plays after the current entry: the next first-channel entry of
  // its drive, else the first one of the next drive, else -1.
  int NextIndex() const;
  int CurrentIndex();
  int CurrentGroup() const { return m_currentGroup; }
  std::string PathOf(int i) const;
  std::string CurrentPath();

  // The index of the entry at `fullPath`; -1 when none is.
  int FindEntry(const std::string& fullPath) const;

  // Makes entry i current before it plays; 0 for a bad index or a file
  // that could not be parsed. No track is kept: the drive's tracks are
  // DriveTelemetry's, and a route export reads the one it writes.
  int LoadTelemetry(int i);

  // Track files chosen for recordings (the window's "Use track file...",
  // the command line's --track): entry i's positions then come from the
  // file, moved by the choice's offset, wherever the catalogue's tracks are
  // read (ReadTrackOf, DriveTelemetry, LoadTelemetry). Kept by the
  // recording's path, so they outlive a rescan; false for a bad index.
  bool UseTrackFile(int i, const TrackFileChoice& choice);
  void ForgetTrackFile(int i);
  // The choice for entry i; null when there is none.
  const TrackFileChoice* TrackFileOf(int i) const;
  // Entry i's track: ReadTelemetry, with the chosen track file's positions
  // where one was chosen (TrackFile.h); empty for a bad index.
  Track ReadTrackOf(int i) const;

  // Writes the current entry's route into `folder`; true and the file's
  // path in outPath on success, false and outPath unchanged otherwise.
  bool ExportKml(const std::string& folder, std::string& outPath);
  bool ExportGpx(const std::string& folder, std::string& outPath);

 private:
  void RemoveMarks();
  void MarkCurrent(bool scroll);
  // Steps of BuildGroups.
  void PairCameras();
  // Pairs the recordings of one channel (`members`, by start time) with the
  // leads; returns those that stay unpaired.
  std::vector<int> PairChannel(const std::vector<int>& leads, const std::vector<int>& members);
  void OrderByDrive();
  // The drive range [first, end) that holds entry; false for a bad index.
  bool DriveRange(int entry, int& first, int& end) const;
  std::string ExportPath(const std::string& folder, const MediaEntry& e,
                         const char* extension) const;

  std::vector<MediaEntry> m_entries;
  std::vector<MediaGroup> m_groups;
  std::vector<GroupMember> m_members;

  IGroupListView* m_groupList = nullptr;
  IFileListView* m_fileList = nullptr;

  const ScanProgress* m_progress = nullptr;  // set while a scan runs

  int m_currentIndex = -1;
  int m_currentGroup = 0;
  std::map<std::string, TrackFileChoice> m_trackFiles;  // by the recording's full path
};

enum class RouteFormat { kKml, kGpx };

// Loads the one recording at `path` and writes its route into `folder` as
// the export buttons do. Returns 1 and the written file's path, or 0 and a
// message for the user: a missing file, an unreadable one, one without any
// exportable fix, or a document that could not be written (nothing is
// left half-written).
int ExportRouteOfFile(const std::string& path, const std::string& folder, RouteFormat format,
                      std::string& outPath, std::string& error);

// Scans `cardFolder` and writes the route of its drive `drive` (the number
// the scan gives it, from 0) into `folder`: every valid fix of the drive's
// recordings in time order, a new line wherever there was no fix. Same
// results and messages as ExportRouteOfFile.
int ExportRouteOfDrive(const std::string& cardFolder, int drive, const std::string& folder,
                       RouteFormat format, std::string& outPath, std::string& error);

// Writes the route of drive `drive` of a catalogue already loaded, its
// layout and track made, to `path`. Returns 1, or 0 and the reason in
// `error` (no such drive, no fixes, the file cannot be written).
int WriteRouteOfDrive(const MediaCatalog& catalog, int drive, const DriveLayout& layout,
                      const DriveTrack& track, const std::string& path, RouteFormat format,
                      std::string& error);

// The name the route of a drive is written under ("<first recording's
// name>_drive<N>_<its start>.KML"); empty for an empty layout.
std::string RouteFileNameOfDrive(const MediaCatalog& catalog, const DriveLayout& layout, int drive,
                                 RouteFormat format);

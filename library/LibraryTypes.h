#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the library keeps of every card, drive, recording and event, in the
// track model's units (degrees, metres, m/s, ms). Times are texts as the
// drive's own clock shows them (FormatTrackClockIso: the camera's wall
// clock without an offset where it knows no zone), so a day is the day the
// lists show, whatever machine reads the library.

// Driving event kinds in DrivingEventKind order; the columns of the
// per-kind counts are named after them.
inline constexpr std::size_t kLibraryEventKinds = 5;

// One recording of a card as the card holds it.
struct LibraryRecording {
  std::string relativePath;  // below the card's folder, '/' separated
  std::string name;          // file name
  std::uint64_t size = 0;    // bytes
  std::string start;         // ISO text of its start; empty when unknown
  std::int64_t durationMs = 0;
  std::string camera;  // "front", "rear", "interior", "side"
  // "present" (read as a recording), "unreadable" (on the card, not a
  // readable recording) or, for a recording the card no longer holds,
  // "missing".
  std::string status = "present";
  // Where its first-channel piece begins on its drive's line; empty for a
  // recording beside the lead or one in no drive.
  std::optional<std::int64_t> driveMs;
  int drive = -1;   // index into IndexedCard::drives; -1 none
  std::string key;  // identity: name, size and start time (CardIdentity.h)
};

// A vertex of a drive's simplified route.
struct RoutePoint {
  double latitude = 0;  // decimal degrees, WGS-84
  double longitude = 0;
  std::int64_t driveMs = 0;  // its place on the drive's line
  bool gapBefore = false;    // no line joins it to the vertex before
};

struct LibraryEvent {
  std::string kind;  // DrivingEventKindName
  std::int64_t driveMs = 0;
  std::string time;  // ISO text of the peak; empty when unknown
  std::optional<double> latitude, longitude;
  double peakG = 0;
  std::optional<double> speedMps;  // at the event's point
  std::string recording;           // relative path of the recording that holds it
  std::int64_t recordingMs = 0;    // the peak into that recording
};

// A drive's figures. Distance, joined time and moving time come from the
// same joined fixes; the mean and the top speed from one source (the speed
// field where the fixes give one, else the positions), so the mean never
// exceeds the top.
struct DriveStatistics {
  std::int64_t durationMs = 0;  // the drive's line
  std::int64_t joinedMs = 0;    // time along joined fixes
  std::int64_t movingMs = 0;    // time along joined fixes moving at walking pace or more
  double distanceM = 0;
  std::optional<double> maxSpeedMps;
  std::optional<double> meanSpeedMps;
  std::array<int, kLibraryEventKinds> eventCounts{};
  int fixes = 0;
};

struct LibraryDrive {
  std::string key;        // identity in its card: its first recording's relative path
  std::string signature;  // its recordings' keys hashed: unchanged drives are not rewritten
  std::string start;      // ISO texts of its clock
  std::string end;
  std::string clock;  // "utc", "local" or empty
  // The start as the track model holds it (TrackClock: ms and, for UTC, the
  // camera's offset where known); moments are placed from it.
  std::int64_t startMs = 0;
  std::optional<int> offsetMinutes;
  std::string day;    // "YYYY-MM-DD" of `start` as shown; empty when unknown
  std::string week;   // ISO week "YYYY-Www"
  std::string month;  // "YYYY-MM"
  std::vector<std::string> cameras;
  std::string firstRecording;  // relative path
  DriveStatistics stats;
  std::vector<RoutePoint> route;  // simplified for drawing and search
  std::vector<LibraryEvent> events;
};

// A card read for the library: what one add writes.
struct IndexedCard {
  std::string fingerprint;  // CardIdentity.h
  std::string root;         // the folder as it was read, absolute
  std::string name;         // its folder's name, for people
  std::vector<LibraryRecording> recordings;
  std::vector<LibraryDrive> drives;
};

// ----------------------------------------------------------------------
// What the library answers.

struct CardSummary {
  std::int64_t id = 0;
  std::string fingerprint;
  std::string name;
  std::string root;  // where it was read last
  std::string addedAt, updatedAt;
  int drives = 0;
  int recordings = 0;
  int missing = 0;  // recordings the card no longer holds
  bool reachable = false;
};

struct DriveSummary {
  std::int64_t id = 0;
  std::int64_t cardId = 0;
  std::string cardName, cardFingerprint, cardRoot;
  std::string key, start, end, clock, day;
  std::int64_t startMs = 0;
  std::optional<int> offsetMinutes;
  std::string cameras;  // comma separated
  std::string firstRecording;
  DriveStatistics stats;
  double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
  bool reachable = false;  // its first recording is where the card was read last
};

// A moment of a drive that matched: where to seek.
struct LibraryMoment {
  std::string kind;  // "near" for a pass by the place, else the event's kind
  std::int64_t driveMs = 0;
  std::string time;
  std::optional<double> latitude, longitude;
  std::optional<double> distanceM;  // from the place asked for
  std::string recording;            // relative path of the recording to open
  std::int64_t recordingMs = 0;     // and the position in it
};

struct DriveMatch {
  DriveSummary drive;
  std::vector<LibraryMoment> moments;
};

struct GeoBox {
  double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
};

struct LibraryQuery {
  std::optional<double> nearLat, nearLon;
  double radiusM = 200;
  std::optional<GeoBox> box;   // drives that pass through a box
  std::string fromDay, toDay;  // "YYYY-MM-DD", inclusive; empty: open
  std::string eventKind;       // only drives with such an event; its moments
  std::string camera;          // only drives that recorded this camera
};

enum class StatsPeriod { kDay, kWeek, kMonth };

struct StatsRow {
  std::string period;  // "2024-05-17", "2024-W20", "2024-05"
  int drives = 0;
  DriveStatistics stats;  // summed; max of the maxima; the means weighted by joined time
};

struct AddResult {
  std::int64_t cardId = 0;
  bool newCard = false;
  int drivesAdded = 0;
  int drivesUpdated = 0;
  int recordingsAdded = 0;
  int recordingsMissing = 0;  // marked missing by this add
};

// A segment of a simplified route, as a spatial index returns it.
struct RouteSegment {
  std::int64_t driveId = 0;
  int seq = 0;  // order along the drive
  double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
  std::int64_t ms1 = 0, ms2 = 0;
};

// A first-channel recording's place on its drive, to turn a drive position
// into a recording and an offset.
struct DrivePieceRow {
  std::int64_t driveId = 0;
  std::string relativePath;
  std::string start;
  std::int64_t driveMs = 0;
};

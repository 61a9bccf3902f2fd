#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/DriveLayout.h"
#include "catalog/DriveMoments.h"
#include "catalog/DriveTrack.h"
#include "catalog/MediaCatalog.h"
#include "cli/core/Record.h"

class DriveTelemetry;

// Version of the records' members (docs/cli-json.md). Raised when a member
// changes its meaning or goes away; new members do not raise it.
// 2: `scan` lists recordings only (no drives) and reads no track.
inline constexpr int kSchemaVersion = 2;

// The name of a recording's camera channel in every output ("front",
// "rear"): the one place that names it.
const char* ChannelName(Camera camera);

// "utc" (the time is tied to UTC: its text carries the offset) or "local"
// (the camera's own clock, zone unknown: its text carries none); empty when
// the time is unknown.
const char* ClockKindName(const TrackClock& clock);

// A card, a folder or one recording read into a catalogue: a folder is
// scanned; a file is a catalogue of one recording. `root` is the absolute
// path of the card (the folder, or the file's folder).
struct Card {
  std::string root;
  std::unique_ptr<MediaCatalog> catalog = std::make_unique<MediaCatalog>();
};

// False and a message when `path` is neither a folder nor a file. With
// `track`, every recording of the card takes its positions from that
// track file (MediaCatalog::UseTrackFile), each those of its own span.
bool OpenCard(const std::string& path, Card& card, std::string& error,
              const std::optional<TrackFileChoice>& track = std::nullopt);

// The recordings a path names: the file itself, or every file below a
// folder whose name the scan accepts, in path order.
std::vector<std::string> RecordingsBelow(const std::string& path);

// A drive read whole: its layout, route, moments and figures.
struct DriveData {
  int number = 0;
  DriveLayout layout;
  DriveTrack track;
  std::vector<DriveMoment> moments;
  DriveFigures figures;
};

// Every drive of the card that holds a readable recording (a file named
// like a recording that is none is no drive), each recording read once.
std::vector<DriveData> ReadDrives(const Card& card, DriveTelemetry& telemetry);

// The members that say where a recording is and what it is: path,
// relativePath, locked, readOnly, readable, start, end, clock, as the scan
// read them (the container's start, or the one a telemetry source named).
void AddRecordingMembers(Record& r, const Card& card, int entry);
// One record per recording of the card in catalogue order.
std::vector<Record> RecordingRecords(const Card& card);
// The drive's summary; `geometry`: its route as lines, split at the gaps.
Record DriveRecord(const Card& card, const DriveData& drive, bool geometry);
// One record per moment of the drive; `firstNumber` numbers them on
// through the card.
std::vector<Record> EventRecords(const Card& card, const DriveData& drive, int firstNumber);
// Messages for the card's recordings that could not be read.
std::string UnreadableMessages(const Card& card, const char* command);
// Messages for the first-channel recordings whose telemetry could not be
// read or whose G-sensor samples carry no timing, and what their readers
// passed over (TrackNote); true when one could not be read (an input that
// failed).
bool TelemetryMessages(const Card& card, DriveTelemetry& telemetry, const char* command,
                       std::string& messages);

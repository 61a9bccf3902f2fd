#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "telemetry/ParseResult.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/Track.h"
#include "telemetry/TrackFile.h"

class FileHandle;
struct SourceStart;

// What the layers above telemetry know of one recording, whatever
// container and camera wrote it. The parsers' own record (where each
// camera keeps its payloads, its rates and ranges) stays inside this layer:
// the facts carry it unopened, for the readers to read the track again.

struct PictureSize {
  int width = 0;   // pixels
  int height = 0;  // pixels
  bool operator==(const PictureSize&) const = default;
};

// Where a recording's start came from, most trusted first.
enum class StartOrigin : std::uint8_t {
  kNone,       // nothing tells it
  kRecording,  // the recording's own records or headers (a car's clip: its name)
  kTelemetry,  // another camera's telemetry in or beside the recording
  kContainer,  // the container's creation time (a camera without GPS)
  kFileName,   // a recording cut off by a power loss: the time in its name
  kNeighbour,  // a recording cut short: the recordings around it
};

// "none", "records", "telemetry", "container", "name" or "neighbour".
const char* StartOriginName(StartOrigin origin);

struct RecordingFacts {
  ParseStatus status = ParseStatus::kNotThisFormat;
  std::string error;                     // why the parse failed, for the user; empty when ok
  ParserKind layout = ParserKind::kBox;  // the container form it was read as
  std::uint32_t durationMs = 0;          // 0 when nothing indexes the pictures
  std::optional<PictureSize> picture;    // absent when no header tells it
  std::uint64_t fileSizeBytes = 0;       // also of a file that failed to parse
  // The camera's wall clock at the first picture, read in this machine's
  // zone, seconds since 1970 (CalendarTime); 0 when unknown.
  CalendarTime startTime = 0;
  StartOrigin startOrigin = StartOrigin::kNone;
  // The container's own creation time (seconds since 1970 UTC), a start of
  // last resort for cameras that record no GPS and no date text; 0 when none.
  CalendarTime containerCreated = 0;
  // Whole seconds an index of the container states apart from the
  // duration (AVI); absent elsewhere.
  std::optional<std::int64_t> indexLengthSeconds;
  // Telemetry packets the container's sample table lists, counted without
  // reading them (a data track); 0 elsewhere.
  std::uint32_t listedFixes = 0;
  std::uint32_t listedSamples = 0;

  bool Ok() const { return status == ParseStatus::kOk; }
  // Whole seconds the recording lasts: its duration rounded, else the
  // index's length.
  std::int64_t LengthSeconds() const;

  // The parser's own record, for the readers of this layer; null when the
  // parse found nothing. Shared by copies: it is never changed.
  std::shared_ptr<const MediaInfo> record;
};

// The border: the facts of a parse by the parser of `layout` (a failed
// parse keeps its status only; a cut-off one what its headers told).
RecordingFacts FactsOf(ParserKind layout, ParseResult parsed);
// Parses the open `file` at `path` with the parser its bytes call for
// (ParserChoice.h). The blocks the parse read stay with the handle.
RecordingFacts ParseRecording(const FileHandle& file, const std::filesystem::path& path);
// The same, opening `path` itself.
RecordingFacts ParseRecording(const std::filesystem::path& path);

// The readers of this layer over a recording known by its facts (the
// start and size as the facts now say, which the catalogue may have
// completed).
Track ReadTelemetry(const std::filesystem::path& path, const RecordingFacts& facts);
Track ReadTelemetryWithTrackFile(const std::filesystem::path& recording,
                                 const RecordingFacts& facts, const TrackFileChoice& choice);
Track ApplyTrackFile(Track own, const RecordingFacts& facts, const TrackFileChoice& choice);
SourceStart ProbeSourceStart(const FileHandle& file, const std::filesystem::path& path,
                             const RecordingFacts& facts);

// Whether the facts count a data track's packets that the parse left
// unread (a scan reads none): its counts need no read of the track.
bool CountedUnread(const RecordingFacts& facts);

// The facts as the JSON members `vantrel-cli info` and `scan` print
// (MediaInfoJson.h), with `track`'s counts and reader when it is given.
std::string FactsJsonMembers(const RecordingFacts& facts, const Track* track = nullptr);
// The same facts as `vantrel-cli info` prints them, one "name: value" line
// each, from the payload offsets through the telemetry counts.
std::string FactsText(const RecordingFacts& facts, const Track& track);

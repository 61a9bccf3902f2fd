/*
 * Turns a parse into RecordingFacts and back into a parser record. FactsOf copies the headline
 * values out of the parser's MediaInfo and keeps that MediaInfo unchanged behind a shared pointer.
 * RecordOf rebuilds a MediaInfo from that record, overwritten by what the facts now hold, so that
 * a start the catalogue filled in reaches the readers. Each reader wrapper and both printers go
 * through RecordOf. ParseRecording chooses the parser from the file's bytes when the handle is
 * open, and from the path alone otherwise.
 */
#include "telemetry/RecordingFacts.h"

#include <utility>

#include "telemetry/ByteReader.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/TelemetrySource.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// The parser's record as the readers need it, with what the facts say
// now: the catalogue completes a start the record lacked (from the name,
// another source, the neighbours), and the readers look for sidecars and
// logs around that start.
MediaInfo RecordOf(const RecordingFacts& facts) {
  // A failed parse has no record, so the rebuilt record starts from defaults: its payload offsets
  // and attributes print as their defaults.
  MediaInfo info = facts.record ? *facts.record : MediaInfo{};
  info.startTime = facts.startTime;
  info.durationMs = facts.durationMs;
  info.fileSize = facts.fileSizeBytes;
  // An absent picture gives 0 by 0, the same form FactsOf refused to turn into a PictureSize.
  info.width = facts.picture ? static_cast<std::uint16_t>(facts.picture->width) : 0;
  info.height = facts.picture ? static_cast<std::uint16_t>(facts.picture->height) : 0;
  // An absent index length goes back to 0, the parser's own value for "none" that FactsOf left
  // absent.
  info.length = facts.indexLengthSeconds.value_or(0);
  info.containerStartTime = facts.containerCreated;
  return info;
}

// Four bytes as decimal numbers joined by spaces, e.g. {1, 0, 2, 255} gives "1 0 2 255".
std::string Attr(const std::array<std::uint8_t, 4>& a) {
  return std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]) + " " +
         std::to_string(a[3]);
}

}  // namespace

const char* StartOriginName(StartOrigin origin) {
  switch (origin) {
    case StartOrigin::kRecording: return "records";
    case StartOrigin::kTelemetry: return "telemetry";
    case StartOrigin::kContainer: return "container";
    case StartOrigin::kFileName: return "name";
    case StartOrigin::kNeighbour: return "neighbour";
    // kNone leaves the switch, and so does any value outside the enumerators; both give "none".
    case StartOrigin::kNone: break;
  }
  return "none";
}

std::int64_t RecordingFacts::LengthSeconds() const {
  // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. The index length is used
  // only when the duration is 0.
  if (durationMs != 0) return (static_cast<std::int64_t>(durationMs) + 500) / 1000;
  return indexLengthSeconds.value_or(0);
}

RecordingFacts FactsOf(ParserKind layout, ParseResult parsed) {
  RecordingFacts facts;
  facts.status = parsed.status;
  facts.error = std::move(parsed.error);
  facts.layout = layout;
  // A cut-off parse keeps what its headers told. Any other failure keeps only its status, error
  // and layout, and its record stays null.
  if (!parsed.Ok() && parsed.status != ParseStatus::kCutOff) return facts;
  const MediaInfo& info = parsed.info;
  facts.durationMs = info.durationMs;
  if (info.width != 0 && info.height != 0) facts.picture = PictureSize{info.width, info.height};
  facts.fileSizeBytes = info.fileSize;
  facts.startTime = info.startTime;
  // The origin is set only for a nonzero start. Otherwise kNone stays, for the catalogue to
  // complete.
  if (info.startTime != 0) facts.startOrigin = StartOrigin::kRecording;
  facts.containerCreated = info.containerStartTime;
  if (info.length != 0) facts.indexLengthSeconds = info.length;
  facts.listedFixes = info.trackFixCount;
  facts.listedSamples = info.trackSampleCount;
  // `info` refers into parsed.info, so the move must come after every field has been copied from
  // it.
  facts.record = std::make_shared<const MediaInfo>(std::move(parsed.info));
  return facts;
}

RecordingFacts ParseRecording(const FileHandle& file, const std::filesystem::path& path) {
  ByteReader reader(file);
  const ParserKind kind = file.IsOpen() ? ChooseParser(reader, path) : ChooseParser(path);
  return FactsOf(kind, CreateParser(kind)->ParseFile(file));
}

RecordingFacts ParseRecording(const std::filesystem::path& path) {
  FileHandle file;
  // The parser tells a file that does not open, with the system's reason.
  if (!file.Open(path))
    return FactsOf(ChooseParser(path), CreateParser(ChooseParser(path))->ParseFile(path));
  return ParseRecording(file, path);
}

Track ReadTelemetry(const std::filesystem::path& path, const RecordingFacts& facts) {
  return ReadTelemetry(path, RecordOf(facts));
}

Track ReadTelemetryWithTrackFile(const std::filesystem::path& recording,
                                 const RecordingFacts& facts, const TrackFileChoice& choice) {
  return ReadTelemetryWithTrackFile(recording, RecordOf(facts), choice);
}

Track ApplyTrackFile(Track own, const RecordingFacts& facts, const TrackFileChoice& choice) {
  return ApplyTrackFile(std::move(own), RecordOf(facts), choice);
}

SourceStart ProbeSourceStart(const FileHandle& file, const std::filesystem::path& path,
                             const RecordingFacts& facts) {
  return ProbeSourceStart(file, path, RecordOf(facts));
}

bool CountedUnread(const RecordingFacts& facts) {
  // True when the container listed packets but the record holds no decoded fixes, e.g. listedFixes
  // 120 with empty gpsFixes.
  return (facts.listedFixes != 0 || facts.listedSamples != 0) &&
         (!facts.record || facts.record->gpsFixes.empty());
}

std::string FactsJsonMembers(const RecordingFacts& facts, const Track* track) {
  return MediaInfoJsonMembers(RecordOf(facts), track);
}

std::string FactsText(const RecordingFacts& facts, const Track& track) {
  const MediaInfo i = RecordOf(facts);
  // An empty track shows the record's listed counts instead of zeros, e.g. trackFixCount 120
  // prints "gpsFixCount: 120". Otherwise the counts come from the track that was read.
  const bool counted = track.Empty() && (i.trackFixCount || i.trackSampleCount);
  const std::size_t fixes = counted ? std::size_t{i.trackFixCount} : track.fixes.size();
  const std::size_t samples = counted ? std::size_t{i.trackSampleCount} : track.accel.size();
  return "gpsOffset: " + std::to_string(i.gpsOffset) + "\ngpsSize: " + std::to_string(i.gpsSize) +
         "\ngsensorOffset: " + std::to_string(i.gsensorOffset) +
         "\ngsensorSize: " + std::to_string(i.gsensorSize) + "\nwidth: " + std::to_string(i.width) +
         "\nheight: " + std::to_string(i.height) + "\nstartTime: " + std::to_string(i.startTime) +
         "\nstartTimeLocal: " + FormatLocalIso(i.startTime) +
         "\nlength: " + std::to_string(i.length) + "\ndurationMs: " + std::to_string(i.durationMs) +
         "\nfileSize: " + std::to_string(i.fileSize) + "\ngpsAttr: " + Attr(i.gpsAttr) +
         "\ngsensorAttr: " + Attr(i.gsensorAttr) + "\ngpsFixCount: " + std::to_string(fixes) +
         "\ngsensorSampleCount: " + std::to_string(samples) + "\n";
}

#include "telemetry/ReadTelemetry.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "telemetry/ByteReader.h"

namespace {

Track IoFailure(const std::string& text) {
  Track t;
  t.status = ParseStatus::kIoError;
  t.error = text;
  return t;
}

void AskSources(const FileHandle& file, const std::filesystem::path& path, const MediaInfo& info,
                std::span<const TelemetrySource> sources, Track& track) {
  // The probes share one reader while none has failed it (see
  // ProbeSourceStart); each read has its own.
  ByteReader shared(file);
  std::vector<TrackNote> notes;  // of sources that claimed the file but read nothing
  for (const TelemetrySource& source : sources) {
    ByteReader fresh(file);
    ByteReader& probeReader = shared.Seek(0) ? shared : fresh;
    if (!source.probe(probeReader, path, info)) continue;
    Track candidate;
    ByteReader reader(file);
    if (!source.read(reader, path, info, candidate)) {
      notes.insert(notes.end(), candidate.notes.begin(), candidate.notes.end());
      // A payload that reached past the end is told even when nothing
      // complete was in it.
      track.cutOff = track.cutOff || candidate.cutOff;
      continue;
    }
    if (!candidate.Ok()) {
      track = std::move(candidate);  // the disk failed: no other source reads in its place
      return;
    }
    if (candidate.layout.empty()) candidate.layout = source.name;
    if (!candidate.start.Known()) candidate.start = StartOfFixes(candidate.fixes);
    track = std::move(candidate);
    break;
  }
  track.notes.insert(track.notes.begin(), notes.begin(), notes.end());
}

}  // namespace

Track ReadTelemetry(const std::filesystem::path& path, const MediaInfo& info,
                    std::span<const TelemetrySource> sources) {
  FileHandle file;
  if (!file.Open(path)) return IoFailure(std::strerror(errno));
  ByteReader reader(file);
  if (!reader.Ok()) return IoFailure(reader.IoErrorText());
  Track track;
  AskSources(file, path, info, sources, track);
  KeepPlausibleTimes(track, static_cast<double>(info.durationMs));
  return track;
}

#include "telemetry/ReadTelemetry.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/CameraRecords.h"
#include "telemetry/ZelMP4Parser.h"

namespace {

// The complete records of the payload of `size` bytes at `offset` that lie
// inside the file. Sets `cutOff` when the payload runs past the end; false
// only when the reader fails (an I/O error: every read is bounded first).
template <typename Record>
bool ReadPayload(ByteReader& reader, std::uint64_t offset, std::uint64_t size,
                 std::vector<Record>& out, bool& cutOff) {
  if (size == 0) return true;
  const std::uint64_t available = offset <= reader.Size() ? reader.Size() - offset : 0;
  if (size > available) cutOff = true;
  const std::uint64_t count = (size < available ? size : available) / Record::kFileSize;
  if (count == 0) return true;
  reader.Seek(offset);
  const std::vector<std::uint8_t> bytes =
      reader.ReadBytes(static_cast<std::size_t>(count * Record::kFileSize));
  if (!reader.Ok()) return false;
  ByteReader records(bytes.data(), bytes.size());
  out.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) out.push_back(Record::Read(records));
  return true;
}

// The records a data track holds.
struct DataTrack {
  std::vector<GpsFix> fixes;
  std::vector<GSensorWideSample> samples;
};

// A data track's packets, when the scan only counted them: the track is
// read now, packet by packet. False with `error` when the file cannot be
// read; a file that no longer parses gives no packets.
bool ReadDataTrack(const FileHandle& file, const MediaInfo& info, DataTrack& out,
                   std::string& error) {
  if (!info.gpsFixes.empty() || !info.gsensorSamples.empty()) {
    out.fixes = info.gpsFixes;
    out.samples = info.gsensorSamples;
    return true;
  }
  if (info.trackFixCount == 0 && info.trackSampleCount == 0) return true;
  ByteReader reader(file);
  ParseResult track = CZelMP4Parser(CZelMP4Parser::Depth::kSeries).ParseReader(reader);
  if (track.status == ParseStatus::kIoError) {
    error = track.error;
    return false;
  }
  out.fixes = std::move(track.info.gpsFixes);
  out.samples = std::move(track.info.gsensorSamples);
  return true;
}

Track IoFailure(const std::string& text) {
  Track t;
  t.status = ParseStatus::kIoError;
  t.error = text;
  return t;
}

void DecodeFixes(const std::vector<GpsFix>& fixes, const MediaInfo& info, Track& out) {
  const double rate = info.gpsAttr[0] != 0 ? info.gpsAttr[0] : 1.0;
  out.fixes.reserve(fixes.size());
  for (std::size_t k = 0; k < fixes.size(); ++k)
    out.fixes.push_back(CameraFixToTrack(fixes[k], static_cast<double>(k) * 1000.0 / rate));
}

// Milliseconds between samples; 0 when nothing times them.
double SampleStepMs(const MediaInfo& info, std::size_t count) {
  if (info.gsensorAttr[0] != 0) return 1000.0 / info.gsensorAttr[0];
  if (info.durationMs != 0 && count != 0)
    return static_cast<double>(info.durationMs) / static_cast<double>(count);
  return 0;
}

template <typename Sample, typename Decode>
void DecodeSamples(const std::vector<Sample>& samples, const MediaInfo& info, Decode decode,
                   Track& out) {
  if (samples.empty()) return;
  const double step = SampleStepMs(info, samples.size());
  const double range = CameraRangeG(info);
  out.accelTimed = step > 0;
  out.accelRangeG = range;
  out.accel.reserve(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const double at = step > 0 ? static_cast<double>(k) * step : static_cast<double>(k);
    out.accel.push_back(decode(samples[k], range, at));
  }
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
      continue;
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
  std::vector<GpsFix> fixes;
  std::vector<GSensorSample> samples;
  if (!ReadPayload(reader, info.gpsOffset, info.gpsSize, fixes, track.cutOff) ||
      !ReadPayload(reader, info.gsensorOffset, info.gsensorSize, samples, track.cutOff))
    return IoFailure(reader.IoErrorText());
  DataTrack data;
  std::string error;
  if (!ReadDataTrack(file, info, data, error)) return IoFailure(error);

  const bool payload = !fixes.empty() || !samples.empty();
  DecodeFixes(fixes.empty() ? data.fixes : fixes, info, track);
  if (!samples.empty()) DecodeSamples(samples, info, CameraSampleToTrack, track);
  else DecodeSamples(data.samples, info, CameraWideSampleToTrack, track);
  if (!track.Empty()) {
    track.layout = payload ? "zel-payload" : "zel-datatrack";
    KeepPlausibleTimes(track, static_cast<double>(info.durationMs));
    track.start = StartOfFixes(track.fixes);
    return track;
  }
  AskSources(file, path, info, sources, track);
  KeepPlausibleTimes(track, static_cast<double>(info.durationMs));
  return track;
}

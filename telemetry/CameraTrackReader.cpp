#include "telemetry/CameraTrackReader.h"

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

// A read the disk failed: the source keeps the file, with the failure.
bool IoFailure(const std::string& text, Track& out) {
  out = Track{};
  out.status = ParseStatus::kIoError;
  out.error = text;
  return true;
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

// What both rows do once the records are decoded: times no recording can
// hold dropped first, so the start is that of the first plausible fix.
bool Finish(const MediaInfo& info, Track& out) {
  if (out.Empty()) return false;
  KeepPlausibleTimes(out, static_cast<double>(info.durationMs));
  out.start = StartOfFixes(out.fixes);
  return true;
}

}  // namespace

bool ProbeCameraPayload(ByteReader&, const std::filesystem::path&, const MediaInfo& info) {
  return info.gpsSize != 0 || info.gsensorSize != 0;
}

bool ReadCameraPayload(ByteReader& file, const std::filesystem::path&, const MediaInfo& info,
                       Track& out) {
  std::vector<GpsFix> fixes;
  std::vector<GSensorSample> samples;
  if (!ReadPayload(file, info.gpsOffset, info.gpsSize, fixes, out.cutOff) ||
      !ReadPayload(file, info.gsensorOffset, info.gsensorSize, samples, out.cutOff))
    return IoFailure(file.IoErrorText(), out);
  DecodeFixes(fixes, info, out);
  DecodeSamples(samples, info, CameraSampleToTrack, out);
  return Finish(info, out);
}

bool ProbeCameraDataTrack(ByteReader&, const std::filesystem::path&, const MediaInfo& info) {
  return !info.gpsFixes.empty() || !info.gsensorSamples.empty() || info.trackFixCount != 0 ||
         info.trackSampleCount != 0;
}

bool ReadCameraDataTrack(ByteReader& file, const std::filesystem::path&, const MediaInfo& info,
                         Track& out) {
  std::vector<GpsFix> fixes = info.gpsFixes;
  std::vector<GSensorWideSample> samples = info.gsensorSamples;
  // A scan counted the packets only: the track is read now. A file that no
  // longer parses gives no packets.
  if (fixes.empty() && samples.empty()) {
    file.Seek(0);
    ParseResult track = CZelMP4Parser(CZelMP4Parser::Depth::kSeries).ParseReader(file);
    if (track.status == ParseStatus::kIoError) return IoFailure(track.error, out);
    fixes = std::move(track.info.gpsFixes);
    samples = std::move(track.info.gsensorSamples);
  }
  DecodeFixes(fixes, info, out);
  DecodeSamples(samples, info, CameraWideSampleToTrack, out);
  return Finish(info, out);
}

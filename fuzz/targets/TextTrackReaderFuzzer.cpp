// Hostile bytes through the text-track reader, held in memory: the movie
// walk, the sample tables and every sample they point at, and the sample
// decoder alone on the whole input in each of its modes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/ByteReader.h"
#include "telemetry/TextSampleDecoder.h"
#include "telemetry/TextTrackReader.h"

namespace {

void CheckSample(const TextSampleData& d) {
  for (const TrackFix& f : d.fixes)
    FuzzCheck(!f.position || (std::fabs(f.position->latitude) <= 90 &&
                              std::fabs(f.position->longitude) <= 180),
              "sample position off the globe");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MediaInfo info;
  ByteReader probe(data, size);
  if (ProbeTextTrack(probe, "", info)) {
    ByteReader file(data, size);
    Track t;
    ReadTextTrack(file, "", info, t);
    CheckTrack(t);
  }
  TextSampleData d;
  for (bool subtitle : {false, true}) {
    DecodeTextSample({data, size}, subtitle, d);
    CheckSample(d);
  }
  DecodeSubtitleText({reinterpret_cast<const char*>(data), size}, d);
  CheckSample(d);
  return 0;
}

// Hostile text through the drones' subtitle forms: as a subtitle file beside
// a recording, as one cue, and as a sample of an MP4's subtitle track.
// Every fix is on the globe and on the time line in order; a text read as
// a form gives a fix.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/SrtSidecar.h"
#include "telemetry/TextSampleDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Track srt;
  DecodeSrt(text, srt);
  CheckTrack(srt);
  for (const bool subtitleTrack : {false, true}) {
    TextSampleData cue;
    const bool read =
        subtitleTrack ? DecodeTextSample({data, size}, true, cue) : DecodeSubtitleText(text, cue);
    Track t;
    t.fixes = cue.fixes;
    CheckTrack(t);
    FuzzCheck(!read || cue.variant != nullptr, "a form read names its variant");
  }
  SpeaksOfPosition(text);
  return 0;
}

// Hostile text through the log decoders that take text rather than a
// file: the `udat` box log (NMEA or Denver lines), drone subtitle files
// and the logs beside a recording (NMEA or a table), and the `udat` reader
// over the input as a movie, all held in memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/targets/TrackChecks.h"
#include "telemetry/ByteReader.h"
#include "telemetry/SrtSidecar.h"
#include "telemetry/TextLogSidecar.h"
#include "telemetry/UdatReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Track log, srt, table;
  DecodeGpsLog(text, log);
  DecodeSrt(text, srt);
  DecodeTextLog(text, table);
  for (const Track* t : {&log, &srt, &table}) CheckTrack(*t);
  const MediaInfo info;
  ByteReader probe(data, size);
  if (ProbeUdat(probe, "", info)) {
    ByteReader file(data, size);
    Track t;
    ReadUdat(file, "", info, t);
  }
  return 0;
}

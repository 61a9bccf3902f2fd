// Hostile bytes through the reader of a car's telemetry in the SEI of its
// pictures, held in memory: the movie walk, the first bytes of every
// picture and the SEI units before the slice; the unit decoder alone on the
// whole input; and the input as an event folder's event.json.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/CarEvents.h"
#include "fuzz/targets/FuzzSupport.h"
#include "telemetry/SeiReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzTelemetryReader(data, size, ProbeSei, ReadSei, SeiStartTime);
  Track direct;
  if (DecodeSeiNal({data, size}, 40, TrackClock::Local(0), direct))
    FuzzCheckTrack(direct.fixes, direct.accel);
  const auto event = ParseCarEvent(std::string_view(reinterpret_cast<const char*>(data), size),
                                   DrivingEventKind::kSaved);
  if (event && event->event.position) {
    FuzzCheck(event->event.position->latitude >= -90 && event->event.position->latitude <= 90,
              "an event placed off the globe");
  }
  return 0;
}

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "telemetry/Track.h"

// NMEA 0183 position sentences wherever cameras put them: in logs beside a
// recording, in boxes and in the samples of text tracks, sometimes with
// the camera's own clock in front ("[1499547289000]$GPRMC,..."). RMC and
// GGA sentences of any talker are read; a sentence whose "*hh" checksum is
// given and wrong is skipped, one without a checksum is taken.

struct NmeaSentence {
  enum class Kind : std::uint8_t { kRmc, kGga };
  Kind kind = Kind::kRmc;
  std::string_view timeText;  // "hhmmss.sss" as written: equal texts are one moment
  double secondOfDay = 0;
  std::optional<std::int64_t> dayMs;  // RMC: midnight UTC of its date, ms since 1970
  bool active = false;                // RMC status 'A'; GGA quality 1 to 8
  std::optional<GeoPosition> position;
  std::optional<double> knots;           // RMC
  std::optional<double> courseDeg;       // RMC
  std::optional<int> satellites;         // GGA
  std::optional<double> hdop;            // GGA
  std::optional<double> altitudeM;       // GGA
  std::optional<std::int64_t> prefixMs;  // the "[ms]" in front of the sentence
};

// Decodes the fields after the talker and type ("GPRMC,123519,A,...",
// without '$' and checksum). False when it is no RMC or GGA or a field
// that must be there is malformed.
bool ParseNmeaSentence(std::string_view body, NmeaSentence& out);

// Every RMC and GGA sentence in `text` in order: "$" sentences, or with
// `bare` also those written without '$' ("GNRMC,...", a camera's
// subtitle form). A sentence ends at '*', a line end, NUL or the next '$'.
std::vector<NmeaSentence> FindNmeaSentences(std::string_view text, bool bare = false);

// True when the text holds an RMC or GGA sentence with a correct checksum.
bool HasCheckedNmeaSentence(std::string_view text);

// Sentences of one moment made into fixes: consecutive sentences with the
// same time text are one fix (RMC: date, speed, course, validity; GGA:
// altitude, satellites, DOP). A moment without a date takes the date of
// the one before (a day later when the clock passed midnight), or of the
// first dated one after it.
class NmeaFixBuilder {
 public:
  void Add(const NmeaSentence& s);
  // The fixes so far, dated; `offsetMs` is left 0 for the caller to place.
  // `prefixMs` of each fix (the first of its sentences that has one) is in
  // the parallel list.
  std::vector<TrackFix> Finish();
  const std::vector<std::optional<std::int64_t>>& Prefixes() const { return m_prefixes; }

 private:
  struct Moment {
    NmeaSentence first;
    TrackFix fix;
    std::optional<std::int64_t> dayMs;
    double secondOfDay = 0;
    bool haveRmc = false;
  };
  std::vector<Moment> m_moments;
  std::vector<std::optional<std::int64_t>> m_prefixes;
};

/*
 * Finds the first text, subtitle or gpmd metadata track in a movie whose first samples decode,
 * then passes its samples through DecodeTextSample. FindTextTrack lists each candidate track's
 * samples and probes a few of them. Decode shifts each fix's in-sample offset by the sample's
 * time, drops fixes that go back in time, and spreads accelerations over the sample. The three
 * entry points share this path; TextTrackStartTime lists fewer samples and stops at the first
 * known start.
 */
#include "telemetry/TextTrackReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieTracks.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TextSampleDecoder.h"

namespace {

constexpr std::uint32_t kMaxSample = 1u << 20;  // text samples are a few hundred bytes
constexpr std::size_t kMaxSamples = 1u << 20;   // a day of 10 samples a second
constexpr std::size_t kProbeSamples = 3;        // a track's first samples tell its form
constexpr std::size_t kStartSamples = 120;      // a receiver searching for two minutes

// `subtitle` is true only for an sbtl track in tx3g format, and it limits the decoder to the drone
// forms.
struct TextTrack {
  Movie movie;
  std::vector<TrackSample> samples;
  bool subtitle = false;
};

bool IsMaskedMetadata(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kMarker[] = {0, 0, 0xF2, 0xE1, 0xF0, 0xEE, 'T', 'T'};
  // A gpmd sample counts only when it starts with all 8 of these bytes.
  return b.size() >= sizeof kMarker && std::memcmp(b.data(), kMarker, sizeof kMarker) == 0;
}

// True when one of the first samples is in a known form (and, for a
// metadata track, starts with the masked text's marker).
bool SpeaksAForm(ByteReader& file, const TextTrack& t, bool metadata) {
  // Copies at most the first three samples.
  std::vector<TrackSample> first(t.samples.begin(),
                                 t.samples.begin() + std::min(t.samples.size(), kProbeSamples));
  bool found = false;
  ForEachSample(file, first, kMaxSample, [&](const TrackSample&, std::span<const std::uint8_t> b) {
    TextSampleData data;
    found = (!metadata || IsMaskedMetadata(b)) && DecodeTextSample(b, t.subtitle, data);
    // Returns false once a sample decodes, which ends the walk over the samples.
    return !found;
  });
  return found;
}

bool FindTextTrack(ByteReader& file, std::size_t maxSamples, TextTrack& out) {
  if (ReadMovie(file, out.movie) != ParseStatus::kOk) return false;
  for (const MovieTrack& track : out.movie.tracks) {
    const bool text = track.handler == MakeFourCC("text");
    const bool subtitle = track.handler == MakeFourCC("sbtl");
    const bool metadata = track.handler == MakeFourCC("meta") && track.format == MakeFourCC("gpmd");
    if (!text && !subtitle && !metadata) continue;
    // Set again for each candidate track.
    out.subtitle = subtitle && track.format == MakeFourCC("tx3g");
    // A track whose samples cannot be listed is skipped.
    if (ListSamples(out.movie, track, out.samples, maxSamples) != ParseStatus::kOk) continue;
    if (SpeaksAForm(file, out, metadata)) return true;
  }
  return false;
}

// Spreads a sample's accelerations over its duration.
void AddAccel(const TrackSample& s, const TextSampleData& d, Track& out) {
  // For example, a 1000 ms sample with four triples places them at 0, 250, 500 and 750 ms after
  // the sample's time.
  const double step = d.accel.empty() ? 0 : s.durationMs / static_cast<double>(d.accel.size());
  for (std::size_t i = 0; i < d.accel.size(); ++i)
    out.accel.push_back(
        {s.timeMs + step * static_cast<double>(i), d.accel[i][0], d.accel[i][1], d.accel[i][2]});
}

ParseStatus Decode(ByteReader& file, const TextTrack& t, bool untilTimed, Track& out) {
  out.layout = "text-track";
  return ForEachSample(
      file, t.samples, kMaxSample, [&](const TrackSample& s, std::span<const std::uint8_t> b) {
        TextSampleData d;
        if (!DecodeTextSample(b, t.subtitle, d)) return true;
        // The first variant wins, except that beginsensor gives way to the first later form that
        // has fixes.
        if (out.variant.empty() || (out.variant == "beginsensor" && !d.fixes.empty()))
          out.variant = d.variant;
        for (TrackFix f : d.fixes) {
          f.offsetMs += s.timeMs;
          // A fix earlier than the last one kept is dropped, so the fixes stay in time order.
          if (!out.fixes.empty() && f.offsetMs < out.fixes.back().offsetMs) continue;
          out.fixes.push_back(f);
        }
        AddAccel(s, d, out);
        out.start = StartOfFixes(out.fixes);
        // In start-time mode the walk ends at the first known start.
        return !(untilTimed && out.start.Known());
      });
}

Track Failure(ByteReader& file) {
  Track t;
  t.status = ParseStatus::kIoError;
  t.error = file.IoErrorText();
  return t;
}

}  // namespace

bool ProbeTextTrack(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  TextTrack t;
  return FindTextTrack(file, kMaxSamples, t);
}

bool ReadTextTrack(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  TextTrack t;
  if (!FindTextTrack(file, kMaxSamples, t)) return false;
  // An I/O error replaces everything decoded so far.
  if (Decode(file, t, false, out) == ParseStatus::kIoError) {
    out = Failure(file);
    return false;
  }
  // Headings are filled only after all the fixes are in.
  FillHeadings(out.fixes);
  return !out.Empty();
}

bool TextTrackStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                        TrackClock& out) {
  TextTrack t;
  // Lists only the first 120 samples.
  if (!FindTextTrack(file, kStartSamples, t)) return false;
  Track track;
  if (Decode(file, t, true, track) != ParseStatus::kOk) return false;
  out = track.start;
  return out.Known();
}

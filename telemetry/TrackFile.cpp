/*
 * Reads a user-chosen track file into a shared log whose form is chosen by content. The file's
 * fixes then replace a recording's own: they are cut to a window from the recording's start, moved
 * by the clock offset, for the recording's length. A file that cannot be read, or holds nothing in
 * that window, leaves the recording's track as it was, with a note.
 */
#include "telemetry/TrackFile.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "telemetry/DailyLogSidecar.h"
#include "telemetry/FitReader.h"
#include "telemetry/GpxSidecar.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr double kUnknownLengthMs = 24 * 3600 * 1000.0;
constexpr double kMaxOffsetSeconds = 400.0 * 24 * 3600;  // clocks a year and more apart

// FIT is tested first by its bytes, then GPX. Anything else goes to the day-log decoder, and the
// layout is set last over all three forms.
void DecodeTrackFile(const std::string& content, SpanningLog& out) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()),
                                            content.size());
  if (LooksLikeFit(bytes)) {
    DecodeFitLog(content, out);
    out.variant = "fit";
  } else if (LooksLikeGpx(content)) {
    GpxData gpx;
    ParseGpx(content, gpx);
    out.fixes = std::move(gpx.fixes);
    out.variant = "gpx";
  } else {
    DecodeDailyLog(content, out);  // NMEA sentences or a day log's lines
  }
  out.layout = "track-file";
}

Track WithNote(Track own, TrackNote::Kind kind, const std::filesystem::path& file) {
  own.notes.push_back({kind, file.string()});
  return own;
}

}  // namespace

std::shared_ptr<const SpanningLog> ReadTrackFileLog(const std::filesystem::path& file) {
  return SharedLog(file, "track-file", DecodeTrackFile);
}

Track ApplyTrackFile(Track own, const MediaInfo& info, const TrackFileChoice& choice) {
  const std::shared_ptr<const SpanningLog> log = ReadTrackFileLog(choice.file);
  if (!log || log->Empty())
    return WithNote(std::move(own), TrackNote::Kind::kTrackFileUnreadable, choice.file);
  // A non-finite offset counts as 0, and any other offset is clamped to 400 days either way.
  const double offset =
      std::isfinite(choice.offsetSeconds)
          ? std::clamp(choice.offsetSeconds, -kMaxOffsetSeconds, kMaxOffsetSeconds)
          : 0.0;
  // The start comes from the track's own UTC start, then the catalogue's startTime in seconds,
  // then the log's first entry. With a start of 1000000000 ms and an offset of -7200 s, the window
  // opens at 992800000 ms.
  std::int64_t start = 0;
  if (const auto ownStart = UtcMsOf(own.start)) start = *ownStart;
  else if (info.startTime > 0) start = info.startTime * 1000;
  else start = log->atMs.front();
  const std::int64_t from = start + std::llround(offset * 1000);
  const double length = info.durationMs > 0 ? info.durationMs : kUnknownLengthMs;
  std::vector<TrackFix> fixes = log->Within(from, from + static_cast<std::int64_t>(length));
  if (fixes.empty())
    return WithNote(std::move(own), TrackNote::Kind::kTrackFileOutside, choice.file);
  FillHeadings(fixes);
  own.fixes = std::move(fixes);
  own.layout = log->layout;
  own.variant = log->variant;
  // The start is taken again from the new fixes before the times are checked against the
  // recording's duration.
  own.start = StartOfFixes(own.fixes);
  KeepPlausibleTimes(own, static_cast<double>(info.durationMs));
  return own;
}

Track ReadTelemetryWithTrackFile(const std::filesystem::path& recording, const MediaInfo& info,
                                 const TrackFileChoice& choice) {
  Track own = ReadTelemetry(recording, info);
  if (!own.Ok()) return own;
  return ApplyTrackFile(std::move(own), info, choice);
}

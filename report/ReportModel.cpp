/*
 * Builds the report model from the resolved source. Each recording of each drive that overlaps the
 * span is listed with its absolute path and size and read for telemetry. Each such piece then adds
 * its fixes, route, acceleration and events on the span's time line. A row is made for each second
 * of the span from whichever piece covers it. The moment gets its fix, car signals, event and
 * position. SpanPiece carries a recording's clock range and track between these steps, and
 * FormatDms renders a coordinate as degrees, minutes and seconds.
 */
#include "report/ReportModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "catalog/CarEvents.h"
#include "telemetry/CarClipName.h"
#include "telemetry/ReadTelemetry.h"

namespace {

// One recording of the span with the track that gives its telemetry (the
// front camera's, else the rear's).
struct SpanPiece {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  Track track;
  std::string path;  // the recording the track is of
};

std::int64_t StartMs(const ExportRecording& r) { return r.frontFacts.startTime * 1000; }
std::int64_t EndMs(const ExportRecording& r) { return StartMs(r) + r.frontFacts.durationMs; }

ReportRecording RecordingOf(const std::string& path, const RecordingFacts& facts, bool rear) {
  ReportRecording r;
  std::error_code ec;
  // A path that cannot be made absolute is kept as given; when the file's size cannot be read, the
  // size from the recording facts is used.
  r.path = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) r.path = path;
  const auto size = std::filesystem::file_size(path, ec);
  r.size = ec ? facts.fileSizeBytes : size;
  r.startMs = facts.startTime * 1000;
  r.durationMs = facts.durationMs;
  r.rear = rear;
  return r;
}

// Returns the first piece, in drive order, whose half-open range holds the time; nullptr when the
// time falls in a gap.
const SpanPiece* PieceAt(const std::vector<SpanPiece>& pieces, std::int64_t ms) {
  for (const SpanPiece& p : pieces) {
    if (ms >= p.startMs && ms < p.endMs) return &p;
  }
  return nullptr;
}

std::optional<TrackFix> ValidFixAt(const SpanPiece& p, std::int64_t ms) {
  // Index lookups take offsets into the recording, so the lookup uses clock time minus the
  // recording's start. A fix that is found but not valid is treated as none.
  const int i = p.track.FixIndexAt(static_cast<double>(ms - p.startMs));
  if (i < 0 || !p.track.fixes[static_cast<std::size_t>(i)].Valid()) return std::nullopt;
  return p.track.fixes[static_cast<std::size_t>(i)];
}

std::optional<MotionSample> AccelAt(const SpanPiece& p, std::int64_t ms) {
  const int i = p.track.AccelIndexAt(static_cast<double>(ms - p.startMs));
  if (i < 0) return std::nullopt;
  return p.track.accel[static_cast<std::size_t>(i)];
}

// The span's series and route from one piece, moved onto the span's time line.
void AddSeries(const SpanPiece& p, ReportModel& m) {
  // shift moves recording offsets onto the span: a recording that starts 3000 ms after fromMs adds
  // 3000 to each offset, and only offsets in [0, span) are kept.
  const double shift = static_cast<double>(p.startMs - m.fromMs);
  const double span = static_cast<double>(m.toMs - m.fromMs);
  for (TrackFix f : p.track.fixes) {
    f.offsetMs += shift;
    if (f.offsetMs >= 0 && f.offsetMs < span) m.spanFixes.push_back(f);
  }
  // The route is added over the same window in recording time, -shift to span - shift, and broken
  // afterwards so consecutive pieces are not joined.
  m.route.Add(p.track.fixes, -shift, span - shift);
  m.route.Break();
  // Acceleration is used only when it has timestamps.
  if (!p.track.accelTimed) return;
  for (MotionSample s : p.track.accel) {
    s.offsetMs += shift;
    if (s.offsetMs >= 0 && s.offsetMs < span) m.spanAccel.push_back(s);
  }
}

void AddEvents(const SpanPiece& p, ReportModel& m) {
  if (!p.track.Ok()) return;
  for (const DrivingEvent& e : DetectDrivingEvents(p.track)) {
    const std::int64_t at = p.startMs + e.timeMs;
    if (at >= m.fromMs && at < m.toMs) m.events.push_back({at, e});
  }
  // The event a car saved, when it falls in this recording of its folder.
  const std::filesystem::path path(p.path);
  CarClipName clip;
  // Only recordings whose file name parses as a car clip name are searched for a saved event,
  // which is read from the event folder of the recording's folder.
  if (!ParseCarClipName(path.filename().string(), clip)) return;
  const std::optional<CarEvent> saved =
      ReadCarEvent(CarEventFolderOf(path.parent_path().string() + "/"));
  if (!saved) return;
  // The saved event's wall time minus the clip's wall time is its offset into this recording. The
  // event is kept only when it falls inside both this recording and the span.
  const std::int64_t at = p.startMs + (saved->wallMs - clip.wallMs);
  if (at < p.startMs || at >= p.endMs || at < m.fromMs || at >= m.toMs) return;
  DrivingEvent e = saved->event;
  e.timeMs = saved->wallMs - clip.wallMs;
  m.events.push_back({at, e});
  // Re-sorted after the saved event is appended, because it can fall before detected ones; the
  // stable sort keeps equal times in order.
  std::stable_sort(
      m.events.begin(), m.events.end(),
      [](const ReportEvent& a, const ReportEvent& b) { return a.clockMs < b.clockMs; });
}

std::optional<CarSignalSample> SignalsAt(const SpanPiece& p, std::int64_t ms) {
  const int k = p.track.SignalIndexAt(static_cast<double>(ms - p.startMs));
  if (k < 0) return std::nullopt;
  return p.track.carSignals[static_cast<std::size_t>(k)];
}

// The event nearest the moment within a few seconds, when none was asked for.
std::optional<ReportEvent> EventNear(const std::vector<ReportEvent>& events, std::int64_t ms) {
  constexpr std::int64_t kNearMs = 5000;
  const ReportEvent* best = nullptr;
  for (const ReportEvent& e : events) {
    // Example: with the moment at 60000, events at 57000 and 64000 are 3000 and 4000 away, so
    // 57000 wins; on a tie the one earlier in the list is kept.
    if (std::llabs(e.clockMs - ms) > kNearMs) continue;
    if (!best || std::llabs(e.clockMs - ms) < std::llabs(best->clockMs - ms)) best = &e;
  }
  return best ? std::optional<ReportEvent>(*best) : std::nullopt;
}

}  // namespace

ReportModel BuildReportModel(const ReportSource& source) {
  ReportModel m;
  m.momentMs = source.momentMs;
  m.fromMs = source.fromMs;
  m.toMs = source.toMs;
  std::vector<SpanPiece> pieces;
  for (const auto& drive : source.drives) {
    bool crossed = false;
    for (const ExportRecording& r : drive) {
      if (EndMs(r) <= m.fromMs || StartMs(r) >= m.toMs) continue;
      crossed = true;
      if (!r.frontPath.empty())
        m.recordings.push_back(RecordingOf(r.frontPath, r.frontFacts, false));
      if (!r.rearPath.empty()) m.recordings.push_back(RecordingOf(r.rearPath, r.rearFacts, true));
      SpanPiece p;
      p.startMs = StartMs(r);
      p.endMs = EndMs(r);
      const bool front = !r.frontPath.empty();
      p.path = front ? r.frontPath : r.rearPath;
      // The track is read from the front recording when there is one, else from the rear.
      p.track = ReadTelemetry(p.path, r.frontFacts);
      pieces.push_back(std::move(p));
    }
    // Counts the drives that have at least one recording in the span.
    m.drivesCrossed += crossed ? 1 : 0;
  }
  for (const SpanPiece& p : pieces) {
    AddSeries(p, m);
    AddEvents(p, m);
  }
  // One row per second from fromMs. Any second that no piece covers marks the span as having gaps.
  for (std::int64_t t = m.fromMs; t < m.toMs; t += 1000) {
    ReportSecond row;
    row.clockMs = t;
    if (const SpanPiece* p = PieceAt(pieces, t)) {
      row.recorded = true;
      row.fix = ValidFixAt(*p, t);
      row.g = AccelAt(*p, t);
    }
    m.spanHasGaps = m.spanHasGaps || !row.recorded;
    m.seconds.push_back(row);
  }
  if (const SpanPiece* p = PieceAt(pieces, m.momentMs)) {
    m.momentFix = ValidFixAt(*p, m.momentMs);
    m.momentSignals = SignalsAt(*p, m.momentMs);
  }
  if (m.momentFix) m.momentPosition = m.momentFix->position;
  // An event that was asked for is placed at the moment itself; otherwise the nearest event within
  // 5 s is used, if there is one.
  if (source.event) m.momentEvent = ReportEvent{m.momentMs, *source.event};
  else m.momentEvent = EventNear(m.events, m.momentMs);
  // A car's saved event without a fix is placed where the car placed it.
  if (!m.momentPosition && m.momentEvent && m.momentEvent->event.position)
    m.momentPosition = m.momentEvent->event.position;
  return m;
}

std::string FormatDms(double degrees, bool latitude) {
  const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
  // Rounded in tenths of a second first, so 59.96" never shows as 60.0".
  const long long tenths = std::llround(std::fabs(degrees) * 36000.0);
  char text[48];
  // Example: 12.5 degrees gives 450000 tenths, which splits into 12 degrees, 750 % 60 = 30
  // minutes, 0 seconds and 0 tenths, printed as 12°30'00.0".
  std::snprintf(text, sizeof text, "%lld\u00b0%02lld'%02lld.%lld\"%c", tenths / 36000,
                tenths / 600 % 60, tenths / 10 % 60, tenths % 10, hemisphere);
  return text;
}

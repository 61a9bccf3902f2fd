/*
 * Turns an opened card's catalogue and its telemetry into the listing records the command line
 * prints: recordings, drives with their figures and route, and each drive's moments as events.
 * OpenCard loads a folder or a single file into the Card's catalogue and may bind a track file to
 * every entry. ReadDrives then builds each drive's layout, track, moments and figures from the
 * shared DriveTelemetry, and DriveRecord and EventRecords read that DriveData together with the
 * catalogue entries it indexes. The message helpers walk the same catalogue to report unreadable
 * recordings and telemetry problems for stderr.
 */
#include "cli/core/CardRecords.h"

#include <algorithm>
#include <filesystem>

#include "app/CarNames.h"
#include "catalog/CameraNaming.h"
#include "catalog/DriveTelemetry.h"
#include "catalog/EventListing.h"
#include "telemetry/TelemetryUtil.h"

namespace fs = std::filesystem;

const char* ChannelName(Camera camera) { return CameraWord(camera); }

const char* ClockKindName(const TrackClock& clock) {
  switch (clock.kind) {
    case TrackClock::Kind::kUtc: return "utc";
    case TrackClock::Kind::kLocal: return "local";
    case TrackClock::Kind::kNone: break;
  }
  // The kNone case falls out of the switch to this empty string, which TextOrNull then writes as
  // null.
  return "";
}

namespace {

// Resolves `path` to an absolute, lexically normalised form and strips trailing slashes (a lone
// '/' is kept), so "card/" and "./card" give the same root. A folder is loaded whole with an empty
// file name, while a regular file loads only itself and its parent becomes the root. Fails on an
// empty path, a resolution error, anything that is neither folder nor file, or when the
// catalogue's Load returns 0.
bool LoadCard(const std::string& path, Card& card) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec || path.empty()) return false;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (fs::is_directory(text, ec)) {
    card.root = text;
    return card.catalog->Load(text, std::string()) != 0;
  }
  if (!fs::is_regular_file(text, ec)) return false;
  const fs::path file(text);
  card.root = file.parent_path().string();
  return card.catalog->Load(card.root, file.filename().string()) != 0;
}

}  // namespace

bool OpenCard(const std::string& path, Card& card, std::string& error,
              const std::optional<TrackFileChoice>& track) {
  if (!LoadCard(path, card)) {
    error = "no such file or folder: " + path;
    return false;
  }
  // The track choice is applied only after a successful load, to every entry index then present;
  // without `track` the loop body never runs.
  for (int i = 0; track && i < card.catalog->EntryCount(); ++i)
    card.catalog->UseTrackFile(i, *track);
  return true;
}

std::vector<std::string> RecordingsBelow(const std::string& path) { return RecordingsUnder(path); }

namespace {

// No bounds check is made here; callers pass indices taken from the catalogue's counts or groups,
// or from drive data built from it.
const MediaEntry& EntryAt(const Card& card, int i) {
  return card.catalog->Entries()[static_cast<std::size_t>(i)];
}

// Metres per second times 3.6 gives km/h; for example, 12.5 m/s becomes 45 km/h. An absent speed
// stays absent, so Number writes null.
std::optional<double> Kmh(std::optional<double> mps) {
  return mps ? std::optional<double>(*mps * 3.6) : std::nullopt;
}

// "start", "end" and "clock" of a span.
void AddTimes(Record& r, const TrackClock& start, std::int64_t durationMs) {
  r.TextOrNull("start", FormatTrackClockIso(start));
  r.TextOrNull("end", FormatTrackClockIso(start.Plus(durationMs)));
  // An unknown clock yields an empty kind name, which is written as null.
  r.TextOrNull("clock", ClockKindName(start));
}

}  // namespace

// Produces one DriveData per catalogue group whose layout is not empty; other groups are skipped,
// so `number` keeps the group's number and the numbers can have gaps. Each stage feeds the next:
// the track is built from the layout, the moments from both, and the figures from all three plus
// the start clock.
std::vector<DriveData> ReadDrives(const Card& card, DriveTelemetry& telemetry) {
  std::vector<DriveData> drives;
  const MediaCatalog& catalog = *card.catalog;
  for (const MediaGroup& g : catalog.Groups()) {
    DriveData d;
    d.number = g.number;
    d.layout = MakeDriveLayout(g.number, telemetry);
    if (d.layout.Empty()) continue;
    d.track = MakeDriveTrack(d.layout, telemetry);
    d.moments = MakeDriveMoments(d.layout, d.track, telemetry);
    const int first = d.layout.pieces.front().entry;
    // The drive's start clock comes from its first piece's entry, combining that entry's container
    // facts with its telemetry.
    const TrackClock start = RecordingStartClock(EntryAt(card, first).facts, telemetry.Of(first));
    d.figures = SummarizeDrive(d.layout, d.track, d.moments, start);
    drives.push_back(std::move(d));
  }
  return drives;
}

void AddRecordingMembers(Record& r, const Card& card, int entry) {
  const MediaEntry& e = EntryAt(card, entry);
  r.Text("path", e.FullPath()).Text("relativePath", e.subPath + e.name);
  r.Bool("locked", (e.flags & kEntryGMark) != 0).Bool("readOnly", (e.flags & kEntryReadOnly) != 0);
  r.Bool("readable", !e.unreadable);
  // An unreadable entry keeps a default-constructed TrackClock as its start.
  TrackClock start;
  if (!e.unreadable)
    start = e.sourceStart.Known() ? e.sourceStart : RecordingStartClock(e.facts, {});
  AddTimes(r, start, e.facts.durationMs);
}

std::vector<Record> RecordingRecords(const Card& card) {
  std::vector<Record> out;
  const MediaCatalog& catalog = *card.catalog;
  for (int i = 0; i < catalog.EntryCount(); ++i) {
    const MediaEntry& e = EntryAt(card, i);
    Record r;
    r.Int("schemaVersion", kSchemaVersion).Text("type", "recording").Text("card", card.root);
    r.Text("name", e.name);
    // An unreadable entry belongs to no drive, so the drive is written as null rather than a
    // number.
    if (e.unreadable) r.Null("drive");
    else r.Int("drive", catalog.DriveOf(i));
    r.Text("camera", ChannelName(e.camera));
    AddRecordingMembers(r, card, i);
    r.Int("durationMs", e.facts.durationMs)
        .Int("fileSize", static_cast<std::int64_t>(e.facts.fileSizeBytes));
    // A missing picture size writes PictureSize's default width and height.
    const PictureSize picture = e.facts.picture.value_or(PictureSize{});
    r.Int("width", picture.width).Int("height", picture.height);
    out.push_back(std::move(r));
  }
  return out;
}

Record DriveRecord(const Card& card, const DriveData& drive, bool geometry) {
  const MediaCatalog& catalog = *card.catalog;
  // Looks the group up by the drive's number, which ReadDrives copied from the group.
  const MediaGroup& g = catalog.Groups()[static_cast<std::size_t>(drive.number)];
  const DriveFigures& f = drive.figures;
  Record r;
  r.Int("schemaVersion", kSchemaVersion).Text("type", "drive").Text("card", card.root);
  r.Int("drive", drive.number);
  AddTimes(r, f.start, f.durationMs);
  r.Int("durationMs", f.durationMs).Number("distanceM", f.distanceM, 1);
  r.Number("maxSpeedKmh", Kmh(f.maxSpeedMps), 2).Number("meanSpeedKmh", Kmh(f.meanSpeedMps), 2);
  std::vector<std::string> channels;
  // Walks the group's members, also stopping at the catalogue's end, and collects distinct channel
  // names in first-seen order; for example, members front, rear, front give [front, rear].
  for (int i = g.firstEntry; i < g.firstEntry + g.memberCount && i < catalog.EntryCount(); ++i) {
    const std::string name = ChannelName(EntryAt(card, i).camera);
    if (std::find(channels.begin(), channels.end(), name) == channels.end())
      channels.push_back(name);
  }
  r.Int("recordings", g.memberCount).Texts("channels", channels);
  r.Bool("locked", (g.flags & kEntryGMark) != 0).Bool("readOnly", (g.flags & kEntryReadOnly) != 0);
  r.Int("fileSize", static_cast<std::int64_t>(g.fileSize));
  r.Int("fixes", static_cast<std::int64_t>(drive.track.points.size()));
  r.Int("events", static_cast<std::int64_t>(drive.moments.size()));
  Record counts;
  // Adds one member per event kind, keyed by the kind's name, for kind values 0 up to the size of
  // eventCounts.
  for (int k = 0; k < static_cast<int>(f.eventCounts.size()); ++k)
    counts.Int(DrivingEventKindName(static_cast<DrivingEventKind>(k)), f.eventCounts[k]);
  r.Object("eventCounts", std::move(counts));
  r.Text("firstRecording", EntryAt(card, drive.layout.pieces.front().entry).FullPath());
  // Without geometry no lines are set, so a GeoJSON feature of this record gets a null geometry.
  if (!geometry) return r;
  std::vector<std::vector<Record::LonLat>> lines;
  for (const DriveTrackPoint& p : drive.track.points) {
    // A new line starts at the first point and at each point flagged as following a gap; for
    // example, points A, B, C (gap), D give [[A,B],[C,D]].
    if (lines.empty() || p.gapBefore) lines.emplace_back();
    lines.back().push_back({p.longitude, p.latitude});
  }
  // A line needs two positions; a lone fix between gaps draws nothing.
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](const auto& l) { return l.size() < 2; }),
      lines.end());
  r.SetLines(std::move(lines));
  return r;
}

namespace {

// The members of an event a car saved itself: its reason as written and in
// words, the city and the car's index of the camera that saw it; null for
// the others, so that every event has the same members.
void AddCarEvent(Record& r, const DrivingEvent& e) {
  // This is the language asked of CarReasonWords; the worded reason is looked up only when a
  // reason exists, and is otherwise null.
  constexpr std::uint16_t kEnglish = 0x0409;
  r.TextOrNull("reason", e.reason)
      .TextOrNull("reasonText", e.reason.empty() ? "" : CarReasonWords(e.reason, kEnglish))
      .TextOrNull("city", e.city);
  if (e.camera) r.Int("camera", *e.camera);
  else r.Null("camera");
}

}  // namespace

std::vector<Record> EventRecords(const Card& card, const DriveData& drive, int firstNumber) {
  std::vector<Record> out;
  for (const DriveMoment& m : drive.moments) {
    const DrivingEvent& e = m.event;
    // A moment's point index may be negative or past the track's end. In that case there is no
    // fix: the position falls back to the event's own, and speed and heading become null.
    const DriveTrackPoint* point =
        m.point >= 0 && m.point < static_cast<int>(drive.track.points.size())
            ? &drive.track.points[static_cast<std::size_t>(m.point)]
            : nullptr;
    Record r;
    // Members appear in JSON and CSV in the order they are added here, so moving a call changes
    // the member and column order.
    r.Text("path", EntryAt(card, m.entry).FullPath()).Int("timeMs", e.timeMs);
    r.Int("schemaVersion", kSchemaVersion).Text("type", "event");
    r.TextOrNull("time", FormatTrackClockIso(m.clock)).TextOrNull("clock", ClockKindName(m.clock));
    // `firstNumber` is a by-value copy, incremented once per event written.
    r.Text("card", card.root).Int("drive", drive.number).Int("event", firstNumber++);
    r.Int("driveMs", m.driveMs);
    // A car's saved event without a fix lies where the car placed it.
    const std::optional<GeoPosition> at =
        point ? std::optional<GeoPosition>(GeoPosition{point->latitude, point->longitude})
              : e.position;
    r.Number("latitude", at ? std::optional<double>(at->latitude) : std::nullopt, 7);
    r.Number("longitude", at ? std::optional<double>(at->longitude) : std::nullopt, 7);
    r.Number("speedKmh", point ? Kmh(point->fix.speedMps) : std::nullopt, 2);
    r.Number("headingDeg", point ? point->fix.headingDeg : std::nullopt, 1);
    std::vector<std::string> paths;
    for (int entry : m.recordings) paths.push_back(EntryAt(card, entry).FullPath());
    r.Texts("recordings", paths);
    AddCarEvent(r, e);
    r.Text("kind", DrivingEventKindName(e.kind)).Number("peakG", e.peakG, 3);
    r.Number("speedBeforeKmh", Kmh(e.speedBeforeMps), 2)
        .Number("speedAfterKmh", Kmh(e.speedAfterMps), 2);
    // Only an event with a position gets a Point geometry; without one, the feature's geometry is
    // null.
    if (at) r.SetPoint({at->longitude, at->latitude});
    out.push_back(std::move(r));
  }
  return out;
}

// Writes one line per unreadable entry, in catalogue order, prefixed by the command's name; the
// result is empty when every entry is readable.
std::string UnreadableMessages(const Card& card, const char* command) {
  std::string out;
  for (const MediaEntry& e : card.catalog->Entries())
    if (e.unreadable)
      out += std::string(command) + ": " + e.FullPath() + ": not a readable recording\n";
  return out;
}

bool TelemetryMessages(const Card& card, DriveTelemetry& telemetry, const char* command,
                       std::string& messages) {
  bool failed = false;
  const MediaCatalog& catalog = *card.catalog;
  for (int i = 0; i < catalog.EntryCount(); ++i) {
    const MediaEntry& e = EntryAt(card, i);
    // Only readable entries that play on the first channel are checked.
    if (e.unreadable || !catalog.PlaysOnFirstChannel(i)) continue;
    const Track& track = telemetry.Of(i);
    const std::string prefix = std::string(command) + ": " + e.FullPath() + ": ";
    // A failed read sets the result to true; G-sensor samples without timing only add a message
    // and leave the result unchanged.
    if (!track.Ok()) {
      messages += prefix + ParseStatusName(track.status) + ": " + track.error + "\n";
      failed = true;
    } else if (!track.accel.empty() && !track.accelTimed) {
      messages += prefix + "the G-sensor samples carry no timing; none searched\n";
    }
    // Notes are written for every checked entry, whether or not its read failed, and without the
    // path prefix.
    for (const TrackNote& note : track.notes)
      messages += std::string(command) + ": " + TrackNoteText(note) + "\n";
  }
  return failed;
}

// Route export of the current entry: KML (the document the KML button
// writes) and GPX; and the route of a whole drive in either form.
#include <cmath>
#include <utility>
#include <vector>

#include "catalog/CatalogRows.h"
#include "catalog/DriveLayout.h"
#include "catalog/DriveTrack.h"
#include "catalog/GpxWriter.h"
#include "catalog/KmlWriter.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// KML keeps whole metres, as the route exports always wrote them.
std::int32_t KmlAltitude(const TrackFix& fix) {
  // A missing altitude counts as 0 m, so a fix without one is still written, at sea level.
  const double metres = fix.altitudeM.value_or(0);
  // The finite and below-2e9 test keeps lround and the int32 cast in range; NaN, infinity or a
  // larger magnitude becomes 0. For example, 123.6 m is written as 124 and -0.4 m as 0.
  return std::isfinite(metres) && std::fabs(metres) < 2e9
             ? static_cast<std::int32_t>(std::lround(metres))
             : 0;
}

// The fixes a route holds: valid, with a position.
std::vector<const TrackFix*> RouteFixes(const Track& track) {
  // The vector holds pointers into track.fixes, so the Track passed in must outlive it; the
  // callers keep the track in a local for the whole loop.
  std::vector<const TrackFix*> out;
  out.reserve(track.fixes.size());
  for (const TrackFix& fix : track.fixes)
    if (fix.Valid()) out.push_back(&fix);
  return out;
}

}  // namespace

// Builds folder + '/' (only when the folder is non-empty and lacks one) + the name without its
// last four characters + the local start time + extension. For example, "out" with "CLIP.MP4"
// gives "out/CLIP_<time>" + extension; a name shorter than four characters keeps no stem.
std::string MediaCatalog::ExportPath(const std::string& folder, const MediaEntry& e,
                                     const char* extension) const {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  // The name without its dot and three-letter extension.
  path += e.name.substr(0, e.name.size() >= 4 ? e.name.size() - 4 : 0);
  path += FormatLocalTime(e.facts.startTime, "_%Y_%m_%d_%H-%M-%S");
  path += extension;
  return path;
}

// Exports the current entry only; returns false with no current entry, when the file cannot be
// opened or when the footer fails, and sets outPath only on success.
bool MediaCatalog::ExportKml(const std::string& folder, std::string& outPath) {
  const int i = CurrentIndex();
  if (i < 0) return false;
  const MediaEntry& e = m_entries[i];
  const std::string path = ExportPath(folder, e, ".KML");
  CKmlWriter writer;
  if (!writer.Open(path)) return false;
  const std::string description = "\"" + e.subPath + "/" + e.name + "\"" +
                                  FormatLocalTime(e.facts.startTime, " %Y/%m/%d %H:%M:%S");
  writer.WriteHeader(e.name, std::string(), description);
  // The track is read again here; the pointers from RouteFixes refer into this local, which lives
  // until the function returns.
  const Track track = ReadTrackOf(i);
  for (const TrackFix* f : RouteFixes(track))
    writer.WriteCoordinate(f->position->latitude, f->position->longitude, KmlAltitude(*f));
  // Only the footer's result decides success; the coordinate writes return nothing that is
  // checked.
  if (!writer.WriteFooter()) return false;
  outPath = path;
  return true;
}

// Follows ExportKml step for step, but writes GPX points; its description joins subPath and name
// without quotes.
bool MediaCatalog::ExportGpx(const std::string& folder, std::string& outPath) {
  const int i = CurrentIndex();
  if (i < 0) return false;
  const MediaEntry& e = m_entries[i];
  const std::string path = ExportPath(folder, e, ".GPX");
  GpxWriter writer;
  if (!writer.Open(path)) return false;
  writer.WriteHeader(e.name,
                     e.subPath + e.name + FormatLocalTime(e.facts.startTime, " %Y/%m/%d %H:%M:%S"));
  const Track track = ReadTrackOf(i);
  for (const TrackFix* f : RouteFixes(track)) {
    GpxPoint point;
    // A fix that GpxPointOfFix rejects is left out, and the rest of the track is still written.
    if (GpxPointOfFix(*f, point)) writer.WritePoint(point);
  }
  if (!writer.WriteFooter()) return false;
  outPath = path;
  return true;
}

// Exports the route of one recording given by path. It returns 1 on success, or 0 with a message
// in error that tells which step failed.
int ExportRouteOfFile(const std::string& path, const std::string& folder, RouteFormat format,
                      std::string& outPath, std::string& error) {
  const std::size_t slash = path.rfind('/');
  // Splits at the last '/': "cards/A.MP4" gives dir "cards/" and name "A.MP4"; with no slash, dir
  // is empty and name is the whole path.
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  MediaCatalog catalog;
  // A path ending in '/' leaves name empty and is reported as no such file.
  if (name.empty() || !catalog.Load(dir, name) || catalog.Empty()) {
    error = "no such file: " + path;
    return 0;
  }
  // The exports below act on the current entry, so the only loaded recording is made current.
  catalog.Select(0);
  // This read is only for the checks; ExportKml and ExportGpx read the track again.
  const Track track = catalog.ReadTrackOf(0);
  if (catalog.Entries()[0].unreadable || !track.Ok()) {
    error = "cannot read " + path;
    return 0;
  }
  // Reading succeeded but nothing is usable, so this gets its own message rather than "cannot
  // read".
  if (!track.HasValidFix()) {
    error = "no valid GPS fixes in " + path;
    return 0;
  }
  const bool ok = format == RouteFormat::kKml ? catalog.ExportKml(folder, outPath)
                                              : catalog.ExportGpx(folder, outPath);
  // Reading was already checked, so a failure here is reported as a write failure; an empty folder
  // is shown as ".".
  if (!ok) {
    error = "cannot write the document into " + (folder.empty() ? std::string(".") : folder);
    return 0;
  }
  return 1;
}

namespace {

// "<first recording's name>_drive<N>_<its start>.KML" in `folder`.
std::string DriveExportPath(const std::string& folder, const MediaEntry& first, int drive,
                            const char* extension) {
  // Same scheme as ExportPath with "_drive<N>" before the time. For example, first "CLIP.MP4",
  // drive 3 and ".GPX" give "CLIP_drive3_<time>.GPX".
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += first.name.substr(0, first.name.size() >= 4 ? first.name.size() - 4 : 0);
  path += "_drive" + std::to_string(drive);
  path += FormatLocalTime(first.facts.startTime, "_%Y_%m_%d_%H-%M-%S");
  return path + extension;
}

// One icon colour per kind of driving event (aabbggrr), as on the map.
std::vector<KmlPointStyle> EventStyles() {
  // KML orders colour bytes as alpha, blue, green, red; each style id is "event-" plus the kind's
  // name, and WriteDriveKml's point marks refer to styles by that same id.
  const std::pair<DrivingEventKind, const char*> colours[] = {
      {DrivingEventKind::kBraking, "ff1c19d7"},
      {DrivingEventKind::kAcceleration, "ff50981a"},
      {DrivingEventKind::kCornering, "ff1b7cf0"},
      {DrivingEventKind::kImpact, "ff94327b"},
      {DrivingEventKind::kHarsh, "ff29c2e6"}};
  std::vector<KmlPointStyle> styles;
  for (const auto& [kind, colour] : colours)
    styles.push_back({std::string("event-") + DrivingEventKindName(kind), colour});
  return styles;
}

bool WriteDriveKml(const std::string& path, const DriveTrack& track, const std::string& name,
                   const std::string& description) {
  CKmlWriter writer;
  if (!writer.Open(path)) return false;
  // Event styles go into the header only when there are events to mark.
  writer.WriteHeader(name, std::string(), description,
                     track.events.empty() ? std::vector<KmlPointStyle>() : EventStyles());
  for (std::size_t i = 0; i < track.points.size(); ++i) {
    const DriveTrackPoint& p = track.points[i];
    // The first point never starts with a break, whatever its gapBefore says, so no empty segment
    // is written.
    if (i > 0 && p.gapBefore) writer.WriteBreak();
    writer.WriteCoordinate(p.latitude, p.longitude, KmlAltitude(p.fix));
  }
  for (const DriveTrackEvent& e : track.events) {
    // Events whose point PointOf cannot find are skipped rather than placed elsewhere.
    const DriveTrackPoint* p = track.PointOf(e);
    if (!p) continue;
    const std::string kind = DrivingEventKindName(e.event.kind);
    // A clock of 0 means none is known, and the summary then has no time prefix.
    const std::string clock = e.clock ? FormatLocalTime(e.clock, "%H:%M:%S") + ", " : std::string();
    writer.WritePointMark(
        {p->latitude, p->longitude, kind, clock + DrivingEventSummary(e.event), "event-" + kind});
  }
  return writer.WriteFooter() != 0;
}

// The waypoint of a driving event. Its time is that of its point's fix,
// moved by the event's distance from the point, so it lines up with the
// track's times; without a fix time, the recording's clock.
GpxWaypoint EventWaypoint(const DriveTrackEvent& e, const DriveTrackPoint& p) {
  // Position and optional elevation come from the point. Example: fix time 1,000,000 ms, point
  // driveMs 5,000, event driveMs 6,500 gives utcMs 1,001,500. Without a fix time, the clock's
  // seconds are multiplied by 1000; with neither, the waypoint has no time.
  GpxWaypoint w;
  w.latitude = p.latitude;
  w.longitude = p.longitude;
  w.elevationM = p.fix.altitudeM;
  w.utcMs = UtcMsOf(p.fix.time);
  if (w.utcMs) {
    *w.utcMs += e.driveMs - p.driveMs;
  } else if (e.clock) {
    w.utcMs = e.clock * 1000;
  }
  w.name = DrivingEventKindName(e.event.kind);
  w.description = DrivingEventSummary(e.event);
  w.type = "event";
  return w;
}

bool WriteDriveGpx(const std::string& path, const DriveTrack& track, const std::string& name,
                   const std::string& description) {
  GpxWriter writer;
  if (!writer.Open(path)) return false;
  writer.WriteHeader(name, description);
  // Waypoints are written before the track, the order GPX 1.1 requires for wpt and trk elements.
  for (const DriveTrackEvent& e : track.events)
    if (const DriveTrackPoint* p = track.PointOf(e)) writer.WriteWaypoint(EventWaypoint(e, *p));
  for (std::size_t i = 0; i < track.points.size(); ++i) {
    const DriveTrackPoint& t = track.points[i];
    // As in the KML, a gap starts a new segment, except before the first point.
    if (i > 0 && t.gapBefore) writer.WriteSegmentBreak();
    GpxPoint point;
    if (GpxPointOfFix(t.fix, point)) writer.WritePoint(point);
  }
  return writer.WriteFooter() != 0;
}

}  // namespace

// Writes an already built drive track to path. It returns 0 with a message for an empty layout,
// for a track with no points or for a write failure, and 1 on success.
int WriteRouteOfDrive(const MediaCatalog& catalog, int drive, const DriveLayout& layout,
                      const DriveTrack& track, const std::string& path, RouteFormat format,
                      std::string& error) {
  if (layout.Empty()) {
    error = "no drive " + std::to_string(drive);
    return 0;
  }
  if (track.Empty()) {
    error = "no valid GPS fixes in drive " + std::to_string(drive);
    return 0;
  }
  // The first piece's entry names the file and the description; layout emptiness was checked
  // above, so front() has an element.
  const MediaEntry& first =
      catalog.Entries()[static_cast<std::size_t>(layout.pieces.front().entry)];
  const std::string name = "drive " + std::to_string(drive);
  // subPath ends in '/' already (or is empty at the card's root).
  const std::string description = "\"" + first.subPath + first.name + "\"" +
                                  FormatLocalTime(first.facts.startTime, " %Y/%m/%d %H:%M:%S") +
                                  ", " + std::to_string(layout.pieces.size()) + " recordings";
  // Any format other than kKml writes GPX.
  const bool ok = format == RouteFormat::kKml ? WriteDriveKml(path, track, name, description)
                                              : WriteDriveGpx(path, track, name, description);
  if (!ok) {
    error = "cannot write " + path;
    return 0;
  }
  return 1;
}

// Returns the file name alone (an empty folder adds no slash), or an empty string when the drive
// has no pieces.
std::string RouteFileNameOfDrive(const MediaCatalog& catalog, const DriveLayout& layout, int drive,
                                 RouteFormat format) {
  if (layout.Empty()) return std::string();
  const MediaEntry& first =
      catalog.Entries()[static_cast<std::size_t>(layout.pieces.front().entry)];
  return DriveExportPath(std::string(), first, drive,
                         format == RouteFormat::kKml ? ".KML" : ".GPX");
}

int ExportRouteOfDrive(const std::string& cardFolder, int drive, const std::string& folder,
                       RouteFormat format, std::string& outPath, std::string& error) {
  MediaCatalog catalog;
  if (!catalog.Load(cardFolder, std::string()) || catalog.Empty()) {
    error = "no recordings in " + cardFolder;
    return 0;
  }
  const DriveLayout layout = MakeDriveLayout(catalog, drive, false);
  // Checked before naming the file, because RouteFileNameOfDrive gives an empty name for an empty
  // layout.
  if (layout.Empty()) {
    error = "no drive " + std::to_string(drive) + " in " + cardFolder;
    return 0;
  }
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += RouteFileNameOfDrive(catalog, layout, drive, format);
  const DriveTrack track = MakeDriveTrack(catalog, layout);
  if (!WriteRouteOfDrive(catalog, drive, layout, track, path, format, error)) {
    // An empty track keeps WriteRouteOfDrive's "no valid GPS fixes" message; since the layout was
    // checked above, any other failure is a write failure and is reported with the folder.
    if (!track.Empty())
      error = "cannot write the document into " + (folder.empty() ? std::string(".") : folder);
    return 0;
  }
  outPath = path;
  return 1;
}

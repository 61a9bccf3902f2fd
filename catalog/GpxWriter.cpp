/*
 * Writes a GPX 1.1 file in a fixed order: header with metadata, waypoints, one track of segments
 * holding points, then the footer, which commits the file. GpxWriter keeps one flag,
 * m_trackStarted, set by the first point, segment break or footer; after that, waypoints are
 * refused. Open and WriteHeader clear the flag, and each write returns 1 on success and 0 when the
 * file is not open. GpxPointOfFix turns a valid fix into a point for WritePoint.
 */
#include "catalog/GpxWriter.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "telemetry/TelemetryUtil.h"

namespace {

// xsd:dateTime in UTC, with milliseconds when the time has them; empty
// when the time cannot be represented.
std::string UtcTimeText(std::int64_t utcMs) {
  // Floor division, so times before the epoch still get millis in 0..999: utcMs = -1 gives seconds
  // -1 and millis 999.
  const std::int64_t seconds = utcMs / 1000 - (utcMs % 1000 < 0 ? 1 : 0);
  const int millis = static_cast<int>(utcMs - seconds * 1000);
  const std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // A seconds value that time_t cannot hold, or that gmtime_r rejects, gives empty text, and
  // callers then leave the time element out.
  if (static_cast<std::int64_t>(tt) != seconds || gmtime_r(&tt, &tm) == nullptr) return {};
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  if (n == 0) return {};
  // Whole seconds get no fraction: 1500 ms ends in ".500Z", 2000 ms in ":02Z".
  if (millis != 0)
    n += static_cast<std::size_t>(std::snprintf(buf + n, sizeof buf - n, ".%03d", millis));
  return std::string(buf, n) + "Z";
}

std::string Elevation(double metres) {
  // A non-finite altitude is written as 0.0.
  return FormatFixedC(std::isfinite(metres) ? metres : 0.0, 1);
}

std::string Position(double latitude, double longitude) {
  return "lat=\"" + FormatFixedC(latitude, 7) + "\" lon=\"" + FormatFixedC(longitude, 7) + "\"";
}

}  // namespace

bool GpxPointOfFix(const TrackFix& fix, GpxPoint& point) {
  if (!fix.Valid()) return false;
  // Cleared first so fields the fix lacks are not left over from whatever the caller passed in.
  point = {};
  point.latitude = fix.position->latitude;
  point.longitude = fix.position->longitude;
  point.elevationM = fix.altitudeM;
  point.utcMs = UtcMsOf(fix.time);
  point.speedMps = fix.speedMps;
  point.courseDeg = fix.headingDeg;
  return true;
}

int GpxWriter::Open(const std::string& path) {
  m_trackStarted = false;
  return m_file.Open(path) ? 1 : 0;
}

int GpxWriter::WriteHeader(const std::string& name, const std::string& description) {
  if (!m_file.IsOpen()) return 0;
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<gpx version=\"1.1\" creator=\"VANTREL\" xmlns=\"http://www.topografix.com/GPX/1/1\"";
  s += " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n";
  s += "  <metadata>\n";
  s += "    <name>" + XmlEscapeText(name) + "</name>\n";
  s += "    <desc>" + XmlEscapeText(description) + "</desc>\n";
  s += "  </metadata>\n";
  m_file.Write(s);
  m_trackStarted = false;
  return 1;
}

void GpxWriter::StartTrack() {
  // Only the first call opens trk and its first trkseg; WriteFooter calls it too, so a file with
  // no points still closes an empty track.
  if (m_trackStarted) return;
  m_trackStarted = true;
  m_file.Write("  <trk>\n    <name>CAR PATH</name>\n    <trkseg>\n");
}

int GpxWriter::WriteWaypoint(const GpxWaypoint& w) {
  // Refused once the track has begun, because GPX places every wpt before trk.
  if (!m_file.IsOpen() || m_trackStarted) return 0;
  // The schema's order: ele, time, name, desc, type.
  std::string s;
  s += "  <wpt " + Position(w.latitude, w.longitude) + ">\n";
  if (w.elevationM) s += "    <ele>" + Elevation(*w.elevationM) + "</ele>\n";
  const std::string time = w.utcMs ? UtcTimeText(*w.utcMs) : std::string();
  if (!time.empty()) s += "    <time>" + time + "</time>\n";
  if (!w.name.empty()) s += "    <name>" + XmlEscapeText(w.name) + "</name>\n";
  if (!w.description.empty()) s += "    <desc>" + XmlEscapeText(w.description) + "</desc>\n";
  if (!w.type.empty()) s += "    <type>" + XmlEscapeText(w.type) + "</type>\n";
  s += "  </wpt>\n";
  m_file.Write(s);
  return 1;
}

int GpxWriter::WritePoint(const GpxPoint& p) {
  if (!m_file.IsOpen()) return 0;
  StartTrack();
  std::string s;
  s += "      <trkpt " + Position(p.latitude, p.longitude) + ">\n";
  if (p.elevationM) s += "        <ele>" + Elevation(*p.elevationM) + "</ele>\n";
  const std::string time = p.utcMs ? UtcTimeText(*p.utcMs) : std::string();
  if (!time.empty()) s += "        <time>" + time + "</time>\n";
  // The extension block is written only when speed (m/s) or course (degrees) is present and
  // finite.
  const bool speed = p.speedMps && std::isfinite(*p.speedMps);
  const bool course = p.courseDeg && std::isfinite(*p.courseDeg);
  if (speed || course) {
    s += "        <extensions>\n";
    s += "          <gpxtpx:TrackPointExtension>\n";
    if (speed)
      s += "            <gpxtpx:speed>" + FormatFixedC(*p.speedMps, 3) + "</gpxtpx:speed>\n";
    if (course)
      s += "            <gpxtpx:course>" + FormatFixedC(*p.courseDeg, 1) + "</gpxtpx:course>\n";
    s += "          </gpxtpx:TrackPointExtension>\n";
    s += "        </extensions>\n";
  }
  s += "      </trkpt>\n";
  m_file.Write(s);
  return 1;
}

int GpxWriter::WriteSegmentBreak() {
  if (!m_file.IsOpen()) return 0;
  StartTrack();
  // Ends the current segment and opens the next, so readers draw no line across the break.
  m_file.Write("    </trkseg>\n    <trkseg>\n");
  return 1;
}

int GpxWriter::WriteFooter() {
  if (!m_file.IsOpen()) return 0;
  StartTrack();
  m_file.Write("    </trkseg>\n  </trk>\n</gpx>\n");
  // The result follows Commit, so a file that cannot be finished reports 0.
  return m_file.Commit() ? 1 : 0;
}

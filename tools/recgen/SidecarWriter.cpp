/*
 * Renders track fixes as text sidecars. MakeNmeaLog writes an RMC and then a GGA sentence for each
 * fix, and NmeaSentence frames and checksums each one. MakeGpxTrack writes one GPX track segment
 * with one point per fix. Both read times through Utc and positions through Lat and Lon, which
 * give 0 for a fix without a position.
 */
#include <cmath>
#include <cstdio>
#include <ctime>

#include "tools/recgen/OtherCameras.h"

namespace recgen {

namespace {

// A UTC time broken down, and its milliseconds.
std::tm Utc(std::int64_t utcMs, int& millis) {
  // This is floor division, so times before 1970 keep millis within 0..999: utcMs -1500 gives
  // -1500/1000 = -1 with remainder -500 < 0, so seconds is -2 and millis is 500.
  const std::int64_t seconds = utcMs / 1000 - (utcMs % 1000 < 0 ? 1 : 0);
  millis = static_cast<int>(utcMs - seconds * 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

// NMEA's ddmm.mmmmmm (or dddmm.mmmmmm) and the hemisphere letter.
std::string Coordinate(double degrees, int width, char positive, char negative) {
  // The sign goes only into the hemisphere letter. Latitude 37.4275 gives whole 37 and minutes
  // 25.65, printed as 3725.650000,N. With width 3, -122.1697 prints as 12210.182000,W.
  const double a = std::fabs(degrees);
  double whole = std::floor(a);
  double minutes = (a - whole) * 60.0;
  if (minutes >= 59.9999995) {  // would print as 60.000000
    // The carry goes into the degrees: 12.99999999999 becomes 13 and prints as 1300.000000.
    whole += 1;
    minutes = 0;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%0*.0f%09.6f,%c", width, whole, minutes,
                degrees < 0 ? negative : positive);
  return buf;
}

double Lat(const TrackFix& f) { return f.position ? f.position->latitude : 0; }
double Lon(const TrackFix& f) { return f.position ? f.position->longitude : 0; }

}  // namespace

std::string NmeaSentence(const std::string& body) {
  // The checksum is the XOR of every body byte, so the body must not include the leading $ or the
  // *.
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

std::string MakeNmeaLog(const std::vector<TrackFix>& fixes) {
  std::string out;
  char buf[200];
  for (const TrackFix& f : fixes) {
    int ms = 0;
    const std::tm tm = Utc(f.time.ms, ms);
    const bool valid = f.state != FixState::kNone;
    const std::string lat = Coordinate(Lat(f), 2, 'N', 'S');
    const std::string lon = Coordinate(Lon(f), 3, 'E', 'W');
    // Status is A or V from the fix state, speed is converted to knots, and the date is ddmmyy
    // with the year modulo 100.
    std::snprintf(buf, sizeof buf, "GPRMC,%02d%02d%02d.%03d,%c,%s,%s,%.3f,%.2f,%02d%02d%02d,,,A",
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms, valid ? 'A' : 'V', lat.c_str(), lon.c_str(),
                  f.speedMps.value_or(0) / kMpsPerKnot, f.headingDeg.value_or(0), tm.tm_mday,
                  tm.tm_mon + 1, tm.tm_year % 100);
    out += NmeaSentence(buf) + "\r\n";
    // Quality 1 or 0 follows the same validity, while the satellite count 08 and dilution 0.9 are
    // fixed.
    std::snprintf(buf, sizeof buf, "GPGGA,%02d%02d%02d.%03d,%s,%s,%d,08,0.9,%.2f,M,0.0,M,,",
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms, lat.c_str(), lon.c_str(), valid ? 1 : 0,
                  f.altitudeM.value_or(0));
    out += NmeaSentence(buf) + "\r\n";
  }
  return out;
}

std::string MakeGpxTrack(const std::vector<TrackFix>& fixes, bool withTimes, bool version10) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += version10 ? "<gpx version=\"1.0\" creator=\"vantrel-gen\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
                   : "<gpx version=\"1.1\" creator=\"vantrel-gen\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  out += "<trk><name>drive</name><trkseg>\n";
  char buf[256];
  for (const TrackFix& f : fixes) {
    std::snprintf(buf, sizeof buf, "<trkpt lat=\"%.9f\" lon=\"%.9f\"><ele>%.2f</ele>", Lat(f),
                  Lon(f), f.altitudeM.value_or(0));
    out += buf;
    if (withTimes) {
      int ms = 0;
      const std::tm tm = Utc(f.time.ms, ms);
      std::snprintf(buf, sizeof buf, "<time>%04d-%02d-%02dT%02d:%02d:%02d.%03dZ</time>",
                    tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                    ms);
      out += buf;
    }
    // Course and speed, in m/s, appear only in GPX 1.0 points, after ele and time.
    if (version10) {
      std::snprintf(buf, sizeof buf, "<course>%.2f</course><speed>%.4f</speed>",
                    f.headingDeg.value_or(0), f.speedMps.value_or(0));
      out += buf;
    }
    out += "</trkpt>\n";
  }
  out += "</trkseg></trk>\n</gpx>\n";
  return out;
}

}  // namespace recgen

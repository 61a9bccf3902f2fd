/*
 * Reads a GPX sidecar beside the recording with a small tag scanner rather than a full XML parser.
 * NextTag splits out one tag at a time and Attribute pulls quoted values. ParseGpx collects track
 * points and route points into separate lists, filling each point from the text of its child
 * elements. It keeps the track when there is one, else the route, then derives missing speeds and
 * lays the fixes on the time line. ReadGpx then clips the fixes to the recording, places them
 * again and adds headings. GpxStartTime skips the clipping.
 */
#include "telemetry/GpxSidecar.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "telemetry/SidecarFile.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Only this much of the sidecar is read when probing.
constexpr std::size_t kProbeBytes = 4096;
// Mean Earth radius used by the haversine distance below.
constexpr double kEarthRadius = 6371008.8;  // metres

std::filesystem::path SidecarOf(const std::filesystem::path& recording) {
  return FindSidecarOf(recording, SidecarKind::kGpx);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Surrounding white space is trimmed so that text content such as "\n 12.5 \n" parses.
bool Number(std::string_view s, double& out) { return ParseDecimal(Trim(s), out); }

// One tag: its name without a namespace prefix, its attributes' text and
// whether it closes (</x>) or is empty (<x/>).
struct Tag {
  std::string_view name;
  std::string_view attributes;
  bool closing = false;
  bool empty = false;
};

// The tag starting at text[at] == '<'; advances `at` past it. Comments,
// declarations and processing instructions give a tag without a name.
bool NextTag(std::string_view text, std::size_t& at, Tag& tag) {
  tag = Tag{};
  if (text.compare(at, 4, "<!--") == 0) {
    const std::size_t end = text.find("-->", at + 4);
    if (end == std::string_view::npos) return false;
    at = end + 3;
    return true;
  }
  const std::size_t end = text.find('>', at);
  if (end == std::string_view::npos) return false;
  std::string_view inside = text.substr(at + 1, end - at - 1);
  at = end + 1;
  // "<?…?>", "<!…>" and "<>" yield a tag with an empty name, which callers skip.
  if (inside.empty() || inside[0] == '?' || inside[0] == '!') return true;
  if (inside[0] == '/') {
    tag.closing = true;
    inside.remove_prefix(1);
  }
  if (!inside.empty() && inside.back() == '/') {
    tag.empty = true;
    inside.remove_suffix(1);
  }
  std::size_t n = 0;
  while (n < inside.size() && !IsSpace(inside[n])) ++n;
  tag.name = inside.substr(0, n);
  const std::size_t colon = tag.name.find(':');
  // Namespace prefixes are dropped, so "gpx:trkpt" matches "trkpt".
  if (colon != std::string_view::npos) tag.name.remove_prefix(colon + 1);
  tag.attributes = inside.substr(n);
  return true;
}

// The value of attribute `name` (quoted with ' or ").
bool Attribute(std::string_view attributes, std::string_view name, std::string_view& value) {
  std::size_t at = 0;
  while ((at = attributes.find(name, at)) != std::string_view::npos) {
    // A match counts only at the start or after white space, so searching "lat" does not take
    // "xlat=".
    const bool starts = at == 0 || IsSpace(attributes[at - 1]);
    std::size_t p = at + name.size();
    at = p;
    if (!starts) continue;
    while (p < attributes.size() && IsSpace(attributes[p])) ++p;
    if (p >= attributes.size() || attributes[p] != '=') continue;
    ++p;
    while (p < attributes.size() && IsSpace(attributes[p])) ++p;
    if (p >= attributes.size() || (attributes[p] != '"' && attributes[p] != '\'')) continue;
    const std::size_t close = attributes.find(attributes[p], p + 1);
    // A value whose closing quote is missing fails outright.
    if (close == std::string_view::npos) return false;
    value = attributes.substr(p + 1, close - p - 1);
    return true;
  }
  return false;
}

// Reads exactly `width` digits; -1 when the text is too short or holds a non-digit.
int Field(std::string_view s, std::size_t at, std::size_t width) {
  if (at + width > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm|-hh:mm] -> UTC milliseconds, with the
// offset when the text gives one; kNone otherwise.
TrackClock IsoTime(std::string_view s) {
  s = Trim(s);
  if (s.size() < 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') ||
      s[13] != ':' || s[16] != ':')
    return {};
  // Malformed digits reach UtcFromFields as -1; a negative result rejects the time.
  const CalendarTime t = UtcFromFields(Field(s, 0, 4), Field(s, 5, 2), Field(s, 8, 2),
                                       Field(s, 11, 2), Field(s, 14, 2), Field(s, 17, 2));
  if (t < 0) return {};
  std::int64_t ms = t * 1000;
  std::size_t p = 19;
  if (p < s.size() && s[p] == '.') {
    double fraction = 0, unit = 0.1;
    // Any number of fraction digits is accepted and rounded to the millisecond, e.g. ".1234" gives
    // 123 ms.
    for (++p; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p, unit /= 10)
      fraction += (s[p] - '0') * unit;
    ms += std::llround(fraction * 1000);
  }
  if (p == s.size() || (s[p] == 'Z' && p + 1 == s.size())) return TrackClock::Utc(ms);
  // An offset must be exactly ±hh:mm and end the text.
  if ((s[p] != '+' && s[p] != '-') || s.size() != p + 6 || s[p + 3] != ':') return {};
  const int h = Field(s, p + 1, 2), m = Field(s, p + 4, 2);
  if (h < 0 || h > 14 || m < 0 || m > 59) return {};
  const int offset = (s[p] == '+' ? 1 : -1) * (h * 60 + m);
  // The local fields minus the offset give UTC. E.g. "…T12:00:00+02:00" gives 120 minutes, and the
  // fix's time is 10:00 UTC.
  return TrackClock::Utc(ms - std::int64_t{offset} * 60000, offset);
}

double Distance(const GeoPosition& a, const GeoPosition& b) {
  constexpr double k = 3.14159265358979323846 / 180.0;
  const double dLat = (b.latitude - a.latitude) * k, dLon = (b.longitude - a.longitude) * k;
  const double h =
      std::sin(dLat / 2) * std::sin(dLat / 2) +
      std::cos(a.latitude * k) * std::cos(b.latitude * k) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Haversine; fmin keeps rounding from pushing asin's argument above 1.
  return 2 * kEarthRadius * std::asin(std::sqrt(std::fmin(1.0, h)));
}

// Speeds for fixes whose file gives none: towards the next timed fix; the
// last one keeps the speed before it.
void FillSpeeds(std::vector<TrackFix>& fixes) {
  // Dereferences positions without a check, which holds because ParseGpx only keeps placed points.
  // E.g. 100 m to a fix 20 s later gives 5 m/s.
  for (std::size_t i = 0; i + 1 < fixes.size(); ++i) {
    TrackFix& f = fixes[i];
    if (f.speedMps || !f.time.Known()) continue;
    for (std::size_t j = i + 1; j < fixes.size(); ++j) {
      // Later fixes with the same or an earlier time are passed over, so the divisor is always
      // positive.
      if (!fixes[j].time.Known() || fixes[j].time.ms <= f.time.ms) continue;
      f.speedMps = Distance(*f.position, *fixes[j].position) /
                   (static_cast<double>(fixes[j].time.ms - f.time.ms) / 1000.0);
      break;
    }
  }
  if (fixes.size() >= 2 && !fixes.back().speedMps)
    fixes.back().speedMps = fixes[fixes.size() - 2].speedMps;
}

struct Collected {
  std::vector<TrackFix> fixes;
};

}  // namespace

void ParseGpx(std::string_view text, GpxData& out) {
  Collected track, route;
  Collected* current = nullptr;
  TrackFix fix;
  std::string_view open;  // the child element whose text is being read
  std::size_t textStart = 0;
  std::size_t at = 0;
  // Each pass handles one tag; text between tags is only read by slicing once a child closes.
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::size_t tagStart = at;
    Tag tag;
    if (!NextTag(text, at, tag)) break;
    if (tag.name.empty()) continue;
    const bool isPoint = tag.name == "trkpt" || tag.name == "rtept";
    if (isPoint && !tag.closing) {
      std::string_view latText, lonText;
      double latitude = 0, longitude = 0;
      fix = TrackFix{};
      // A point counts only with both attributes present, numeric and Placeable.
      const bool placed = Attribute(tag.attributes, "lat", latText) &&
                          Attribute(tag.attributes, "lon", lonText) && Number(latText, latitude) &&
                          Number(lonText, longitude) && Placeable(latitude, longitude);
      if (placed) {
        fix.position = GeoPosition{latitude, longitude};
        fix.state = FixState::kValid;
      }
      // An unplaced point leaves `current` null, so its children are ignored and its closing tag
      // adds nothing.
      current = placed ? (tag.name == "trkpt" ? &track : &route) : nullptr;
      if (!placed) ++out.skipped;
      // A self-closing point has no children and is stored at once.
      if (tag.empty && current) {
        current->fixes.push_back(fix);
        current = nullptr;
      }
      continue;
    }
    if (isPoint && tag.closing) {
      if (current) current->fixes.push_back(fix);
      current = nullptr;
      continue;
    }
    if (!current) continue;
    if (!tag.closing && !tag.empty) {
      open = tag.name;
      // The element's text starts right after its opening tag.
      textStart = at;
      continue;
    }
    // Only the closing tag of the innermost opened element is read. Elements nested deeper, e.g. a
    // prefixed speed inside extensions, are read too once their prefix is dropped.
    if (!tag.closing || tag.name != open) continue;
    const std::string_view value = text.substr(textStart, tagStart - textStart);
    double v;
    if (open == "ele" && Number(value, v)) fix.altitudeM = v;
    else if (open == "time") fix.time = IsoTime(value);
    else if (open == "speed" && Number(value, v) && v >= 0) fix.speedMps = v;
    else if (open == "course" && Number(value, v) && v >= 0 && v < 360) fix.headingDeg = v;
    else if (open == "sat" && Number(value, v) && v >= 0 && v < 1000)
      fix.satellites = static_cast<int>(v);
    else if ((open == "hdop" || open == "pdop") && Number(value, v) && v >= 0 && !fix.dop)
      fix.dop = v;
    // Cleared so that the closing tag of an enclosing element is not read as this element's text.
    open = {};
  }
  // Route points are used only when the file has no track points.
  Collected& chosen = track.fixes.empty() ? route : track;
  FillSpeeds(chosen.fixes);
  PlaceByTime(chosen.fixes);
  out.fixes = std::move(chosen.fixes);
}

bool LooksLikeGpx(std::string_view text) {
  // Skips a UTF-8 byte-order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    if (at >= text.size() || text[at] != '<') return false;
    Tag tag;
    if (!NextTag(text, at, tag)) return false;
    if (tag.name.empty()) continue;
    // The first named tag must be the opening <gpx>; anything else, including text before it,
    // rejects the file.
    return !tag.closing && tag.name == "gpx";
  }
}

bool ProbeGpx(ByteReader&, const std::filesystem::path& path, const MediaInfo&) {
  const std::filesystem::path sidecar = SidecarOf(path);
  std::string head;
  return !sidecar.empty() && ReadSidecarHead(sidecar, kProbeBytes, head) && LooksLikeGpx(head);
}

bool ReadGpx(ByteReader&, const std::filesystem::path& path, const MediaInfo& info, Track& out) {
  std::string text;
  const std::filesystem::path sidecar = SidecarOf(path);
  if (sidecar.empty() || !ReadSidecar(sidecar, text) || !LooksLikeGpx(text)) return false;
  GpxData data;
  ParseGpx(text, data);
  // Clipping can drop fixes, so the time-line placement is computed again afterwards, before
  // headings are filled from the placed fixes.
  ClipToRecording(data.fixes, info);
  PlaceByTime(data.fixes);
  FillHeadings(data.fixes);
  out.fixes = std::move(data.fixes);
  out.layout = "gpx";
  out.start = StartOfFixes(out.fixes);
  return !out.fixes.empty();
}

bool GpxStartTime(ByteReader&, const std::filesystem::path& path, const MediaInfo&,
                  TrackClock& out) {
  std::string text;
  const std::filesystem::path sidecar = SidecarOf(path);
  if (sidecar.empty() || !ReadSidecar(sidecar, text) || !LooksLikeGpx(text)) return false;
  GpxData data;
  ParseGpx(text, data);
  // Unclipped: the start is that of the whole file's first timed fixes.
  out = StartOfFixes(data.fixes);
  return out.Known();
}

/*
 * Turns a list of track fixes into track files of several forms: SRT subtitles in several layouts,
 * the same texts as samples of a tx3g subtitle track in a movie, a comma-separated daily log, and
 * FIT files built from definition and data messages. The text forms show wall-clock time, which is
 * the fix's UTC plus zoneMinutes, while FIT stores UTC. WriteTrackFile maps a form name to one of
 * these builders and writes the resulting bytes, treating an empty result as an unknown form.
 */
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "telemetry/FitReader.h"
#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/MovieWriter.h"
#include "tools/recgen/OtherCameras.h"
#include "tools/recgen/TrackFiles.h"

namespace recgen {

namespace {

// vsnprintf cuts output longer than 511 characters short.
std::string Format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// The wall clock `zoneMinutes` ahead of the fix's UTC time, broken down.
std::tm Wall(const TrackFix& f, int zoneMinutes, int& millis) {
  // The zone offset is applied before the breakdown, so gmtime_r yields wall time; 120 minutes add
  // 7,200,000 ms. Seconds use floor division, so millis stays within 0..999.
  const std::int64_t ms = f.time.ms + zoneMinutes * 60000LL;
  const std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  millis = static_cast<int>(ms - seconds * 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::string DateLine(const TrackFix& f, int zoneMinutes, char separator, bool millis) {
  int ms = 0;
  const std::tm t = Wall(f, zoneMinutes, ms);
  std::string line = Format("%04d%c%02d%c%02d %02d:%02d:%02d", t.tm_year + 1900, separator,
                            t.tm_mon + 1, separator, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return millis ? line + Format(".%03d", ms) : line;
}

double Lat(const TrackFix& f) { return f.position ? f.position->latitude : 0; }
double Lon(const TrackFix& f) { return f.position ? f.position->longitude : 0; }
double Alt(const TrackFix& f) { return f.altitudeM.value_or(0); }

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void PutFitHeader(Bytes& out, std::uint32_t dataSize) {
  Bytes h;
  // A 14-byte header: size, protocol, profile, data size and the .FIT tag, then a CRC over those
  // first 12 bytes.
  h.push_back(14);
  h.push_back(0x20);  // protocol 2.0
  PutLe(h, 2132, 2);  // profile 21.32
  PutLe(h, dataSize, 4);
  PutCode(h, ".FIT");
  PutLe(h, FitCrc(h), 2);
  Append(out, h);
}

// A definition of local message `local`: fields as (number, size, base type).
void Define(Bytes& out, int local, int global, bool bigEndian,
            const std::vector<std::array<int, 3>>& fields, bool developer = false) {
  // 0x40 marks a definition, 0x20 adds developer fields, and the low bits hold the local number.
  // Then come a reserved byte, the architecture byte (1 means big-endian) and the global number in
  // that byte order.
  out.push_back(static_cast<std::uint8_t>(0x40 | (developer ? 0x20 : 0) | local));
  out.push_back(0);
  out.push_back(bigEndian ? 1 : 0);
  if (bigEndian) PutBe(out, static_cast<std::uint64_t>(global), 2);
  else PutLe(out, static_cast<std::uint64_t>(global), 2);
  out.push_back(static_cast<std::uint8_t>(fields.size()));
  for (const auto& f : fields)
    for (int v : f) out.push_back(static_cast<std::uint8_t>(v));
  // Defines one developer field, 2 bytes wide, which matches the 2-byte value each record carries
  // after its motion fields.
  if (developer) {
    out.push_back(1);
    for (int v : {0, 2, 0}) out.push_back(static_cast<std::uint8_t>(v));
  }
}

void Put(Bytes& out, std::uint64_t v, int n, bool bigEndian) {
  if (bigEndian) PutBe(out, v, n);
  else PutLe(out, v, n);
}

constexpr std::int64_t kFitEpoch = 631065600;

std::uint32_t FitTime(const TrackFix& f) {
  // Unix seconds minus kFitEpoch, with the milliseconds dropped.
  return static_cast<std::uint32_t>(f.time.ms / 1000 - kFitEpoch);
}

std::uint32_t Semicircles(double degrees) {
  // Degrees times 2^31 / 180, rounded and taken through int32 so that negative values keep their
  // two's-complement bits: 37.4275 gives 446527468.
  return static_cast<std::uint32_t>(
      static_cast<std::int32_t>(std::llround(degrees * 2147483648.0 / 180.0)));
}

// Position, altitude and speed of a record or gps_metadata message.
void PutMotion(Bytes& out, const TrackFix& f, bool shortFields, bool bigEndian) {
  const bool valid = f.state != FixState::kNone && f.position;
  // Without a valid fix and position, both coordinates become 0x7FFFFFFF. The write order of lat,
  // lon, altitude and speed must match the field order of every definition that uses this.
  Put(out, valid ? Semicircles(Lat(f)) : 0x7FFFFFFF, 4, bigEndian);
  Put(out, valid ? Semicircles(Lon(f)) : 0x7FFFFFFF, 4, bigEndian);
  // Altitude is stored as (m + 500) * 5, so 20 m gives 2600. Speed is in mm/s, so 15 m/s gives
  // 15000.
  const long long alt = std::llround((Alt(f) + 500) * 5);
  const long long speed = std::llround(f.speedMps.value_or(0) * 1000);
  Put(out, static_cast<std::uint64_t>(alt), shortFields ? 2 : 4, bigEndian);
  Put(out, static_cast<std::uint64_t>(speed), shortFields ? 2 : 4, bigEndian);
}

}  // namespace

std::string SubtitleText(SubtitleForm form, const TrackFix& f, std::size_t i, int zoneMinutes) {
  const double speed = f.speedMps.value_or(0);
  // Each layout's camera values are literal text. HOME sits 0.001 degrees below the fix on both
  // axes, and the bracket layouts number frames from i + 1.
  switch (form) {
    case SubtitleForm::kDji:
      return "<font size=\"28\">" + DateLine(f, zoneMinutes, '-', false) +
             Format(
                 "\nF/2.8, SS 320, ISO 100, EV 0, GPS (%.6f, %.6f, 18), HOME (%.6f, %.6f), "
                 "D 24.26m, H %.2fm, H.S %.2fm/s, V.S 0.00m/s </font>\n",
                 Lon(f), Lat(f), Lon(f) - 0.001, Lat(f) - 0.001, Alt(f), speed);
    case SubtitleForm::kDjiHome:
      return Format("HOME(%.6f,%.6f) ", Lon(f) - 0.001, Lat(f) - 0.001) +
             DateLine(f, zoneMinutes, '.', false) +
             Format("\nGPS(%.6f,%.6f,16) BAROMETER:%.1f\nISO:100 Shutter:60 EV:0 Fnum:F2.2 \n",
                    Lon(f), Lat(f), Alt(f));
    case SubtitleForm::kDjiLatLon:
      return DateLine(f, zoneMinutes, '-', false) +
             Format("\r\nGPS(%.6f,%.6f,%.2fM) ISO:100 Shutter:1/120 \r\n", Lat(f), Lon(f), Alt(f));
    case SubtitleForm::kDjiBracket:
      return Format("<font size=\"28\">SrtCnt : %zu, DiffTime : 1000ms\n", i + 1) +
             DateLine(f, zoneMinutes, '-', true) +
             Format(
                 "\n[iso : 100] [shutter : 1/500.0] [fnum : 2.8] [ev : 0] [latitude: %.6f] "
                 "[longitude: %.6f] [rel_alt: 1.500 abs_alt: %.3f] </font>\n",
                 Lat(f), Lon(f), Alt(f));
    case SubtitleForm::kDjiBracketOld:
      return Format("FrameCnt: %zu, DiffTime: 1000ms\n", i + 1) +
             DateLine(f, zoneMinutes, '-', false) + ",000,000" +
             Format(
                 "\n[iso : 100] [shutter : 1/500.0] [fnum : 280] [ev : 0] [ct : 5500] "
                 "[focal_len : 240] [latitude : %.6f] [longtitude : %.6f] [altitude: %.3f] \n",
                 Lat(f), Lon(f), Alt(f));
    case SubtitleForm::kUnknown:
      return DateLine(f, zoneMinutes, '-', false) + Format("\nGPS(%.6f,%.6f) \n", Lat(f), Lon(f));
  }
  // Reached only for a value outside the enum.
  return {};
}

std::string MakeSubtitles(SubtitleForm form, const std::vector<TrackFix>& fixes, int zoneMinutes) {
  // Only the lat-lon layout uses CRLF line breaks.
  const char* end = form == SubtitleForm::kDjiLatLon ? "\r\n" : "\n";
  std::string out;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    // Each cue lasts one second, from i to i + 1: i = 61 gives cue 62 with 00:01:01,000 -->
    // 00:01:02,000. Every layout's text already ends in a line break, so the appended end makes
    // the blank line between cues.
    out += Format("%zu%s00:%02zu:%02zu,000 --> 00:%02zu:%02zu,000%s", i + 1, end, i / 60, i % 60,
                  (i + 1) / 60, (i + 1) % 60, end);
    out += SubtitleText(form, fixes[i], i, zoneMinutes) + end;
  }
  return out;
}

Bytes MakeSubtitleTrackMovie(SubtitleForm form, const std::vector<TrackFix>& fixes,
                             int zoneMinutes) {
  MovieParts parts;
  parts.brand = "mp42";
  MovieTrackPart track{"sbtl", SampleEntry("tx3g", Bytes(38, 0)), {}, {}};
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const std::string text = SubtitleText(form, fixes[i], i, zoneMinutes);
    Bytes sample;
    // A timed-text sample is a 2-byte big-endian text length followed by the text.
    PutBe(sample, text.size(), 2);
    Append(sample, Text(text));
    track.samples.push_back(sample);
  }
  parts.tracks.push_back(track);
  return MakeMovie(parts);
}

std::string MakeDailyLog(const std::vector<TrackFix>& fixes, int zoneMinutes) {
  std::string out;
  for (const TrackFix& f : fixes) {
    int ms = 0;
    const std::tm t = Wall(f, zoneMinutes, ms);
    // Each line has yyyymmddhhmmss wall time, unsigned coordinates with hemisphere letters, speed
    // in knots and altitude to one decimal, ending in CRLF.
    out += Format("%04d%02d%02d%02d%02d%02d,%.6f,%c,%.6f,%c,%.3f,%.1f\r\n", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, std::fabs(Lat(f)),
                  Lat(f) < 0 ? 'S' : 'N', std::fabs(Lon(f)), Lon(f) < 0 ? 'W' : 'E',
                  f.speedMps.value_or(0) / kMpsPerKnot, Alt(f));
  }
  return out;
}

std::uint16_t FitCrc(const Bytes& bytes) { return FitCrc16(bytes); }

Bytes MakeFit(const FitRecipe& r) {
  const bool be = r.bigEndian;
  const int altSize = r.shortFields ? 2 : 4;
  // Short fields use record fields 2 and 6 with the 2-byte unsigned type 0x84; otherwise fields 78
  // and 73 with the 4-byte type 0x86.
  const int altField = r.shortFields ? 2 : 78, speedField = r.shortFields ? 6 : 73;
  const int unsignedType = r.shortFields ? 0x84 : 0x86;
  Bytes data;
  // file_id: type activity, manufacturer garmin, time_created.
  Define(data, 0, 0, false, {{0, 1, 0x00}, {1, 2, 0x84}, {4, 4, 0x86}});
  // The data for local 0 is little-endian as defined, and time_created is the first fix's time, or
  // 0 when there are no fixes.
  data.push_back(0);
  data.push_back(4);
  PutLe(data, 1, 2);
  PutLe(data, r.fixes.empty() ? 0 : FitTime(r.fixes.front()), 4);
  const std::vector<std::array<int, 3>> motion = {{0, 4, 0x85},
                                                  {1, 4, 0x85},
                                                  {altField, altSize, unsignedType},
                                                  {speedField, altSize, unsignedType}};
  std::vector<std::array<int, 3>> timed = {{253, 4, 0x86}};
  timed.insert(timed.end(), motion.begin(), motion.end());
  // Local 1 is a record with a timestamp, and local 3 is the same global message without one, for
  // compressed-time headers. Local 2 carries global 160 and is always little-endian.
  Define(data, 1, 20, be, timed, r.developerField);
  if (r.compressedTimes) Define(data, 3, 20, be, motion, r.developerField);
  if (r.gpsMetadata)
    Define(data, 2, 160, false,
           {{253, 4, 0x86},
            {0, 2, 0x84},
            {1, 4, 0x85},
            {2, 4, 0x85},
            {3, 4, 0x86},
            {4, 4, 0x86},
            {5, 2, 0x84}});
  bool first = true;
  for (std::size_t i = 0; i < r.fixes.size(); ++i) {
    const TrackFix& f = r.fixes[i];
    if (r.gpsMetadata) {
      // With gpsMetadata, this message is written for every fix, whether or not a record follows
      // it.
      data.push_back(2);
      PutLe(data, FitTime(f), 4);
      PutLe(data, static_cast<std::uint64_t>(f.time.ms % 1000), 2);
      PutMotion(data, f, false, false);
      PutLe(data, static_cast<std::uint64_t>(std::llround(f.headingDeg.value_or(0) * 100)), 2);
    }
    // Records are written only for every recordEvery-th fix (recordEvery 5 keeps fixes 0, 5, 10
    // and so on); zero or less writes none.
    if (r.recordEvery <= 0 || i % static_cast<std::size_t>(r.recordEvery) != 0) continue;
    if (r.compressedTimes && !first) {
      // A compressed header sets the top bit, puts local type 3 in bits 5-6 and the low 5 bits of
      // the time below them. The first record is always a full one, so a reader has a time to
      // count from.
      data.push_back(static_cast<std::uint8_t>(0x80 | (3 << 5) | (FitTime(f) & 0x1F)));
    } else {
      data.push_back(1);
      Put(data, FitTime(f), 4, be);
    }
    first = false;
    PutMotion(data, f, r.shortFields, be);
    if (r.developerField) PutLe(data, 0xBEEF, 2);
  }
  Bytes out;
  PutFitHeader(out, static_cast<std::uint32_t>(data.size()));
  Append(out, data);
  // The file CRC covers header and data and comes last, little-endian.
  PutLe(out, FitCrc(out), 2);
  return out;
}

bool WriteTrackFile(const std::string& form, const std::vector<TrackFix>& fixes, int zoneMinutes,
                    const std::filesystem::path& out, std::string* error) {
  static const std::pair<const char*, SubtitleForm> kSubtitles[] = {
      {"srt-dji", SubtitleForm::kDji},
      {"srt-dji-home", SubtitleForm::kDjiHome},
      {"srt-dji-latlon", SubtitleForm::kDjiLatLon},
      {"srt-dji-bracket", SubtitleForm::kDjiBracket},
      {"srt-dji-bracket-old", SubtitleForm::kDjiBracketOld}};
  Bytes bytes;
  // The name is checked against each branch in turn; a name that matches none leaves bytes empty.
  for (const auto& [name, subtitle] : kSubtitles)
    if (form == name) bytes = Text(MakeSubtitles(subtitle, fixes, zoneMinutes));
  if (form == "daylog") bytes = Text(MakeDailyLog(fixes, zoneMinutes));
  // The NMEA log takes no zone, so its times are UTC.
  if (form == "daylog-nmea") bytes = Text(MakeNmeaLog(fixes));
  if (form == "fit" || form == "fit-metadata") {
    FitRecipe recipe;
    recipe.fixes = fixes;
    recipe.gpsMetadata = form == "fit-metadata";
    // Only gpsMetadata is set here; the other fields keep FitRecipe's defaults.
    bytes = MakeFit(recipe);
  }
  if (bytes.empty()) {
    SetError(error, "unknown track form " + form);
    return false;
  }
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed write is reported in error, and the stream state is returned.
  if (!file) SetError(error, "cannot write " + out.string());
  return static_cast<bool>(file);
}

}  // namespace recgen

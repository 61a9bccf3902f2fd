#pragma once

// Telemetry people keep beside their videos, written from the public
// descriptions of its forms: the subtitle files (and subtitle tracks) of
// DJI drones and cameras, the GPS log of a day some dash cameras write, and
// FIT files of action cameras and bike computers. Fixes come in the track
// model's units with their times as UTC (InUtc).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

enum class SubtitleForm {
  kDji,         // "F/2.8, SS 320, ... GPS (lon, lat, 18), HOME (lon, lat), D ..m, H <alt>m,
                // H.S <speed>m/s" and a date line
  kDjiHome,     // "HOME(lon,lat) YYYY.MM.DD HH:MM:SS" / "GPS(lon,lat,16) BAROMETER:<alt>"
  kDjiLatLon,   // a date line, "GPS(lat,lon,<alt>M)", CRLF line ends
  kDjiBracket,  // a time line to the ms, "[latitude: ..] [longitude: ..] [rel_alt: .. abs_alt: ..]"
  kDjiBracketOld,  // "[latitude : ..] [longtitude : ..] [altitude: ..]"
  kUnknown,        // "GPS(a,b)": a position in no form any camera is known to write
};

// A subtitle file: one cue a fix (1 s each), with the camera's wall clock
// `zoneMinutes` ahead of UTC on its date line. Positions to 6 decimals,
// heights to the centimetre, speeds to the centimetre per second.
std::string MakeSubtitles(SubtitleForm form, const std::vector<TrackFix>& fixes,
                          int zoneMinutes = 0);
// The text of fix i's cue alone (what a subtitle track's sample holds).
std::string SubtitleText(SubtitleForm form, const TrackFix& fix, std::size_t i, int zoneMinutes);
// A movie whose subtitle track (`sbtl`, tx3g) holds the same texts, a
// sample a fix.
Bytes MakeSubtitleTrackMovie(SubtitleForm form, const std::vector<TrackFix>& fixes,
                             int zoneMinutes = 0);

// A day's GPS log in the "fields" form: "YYYYMMDDHHMMSS,lat,N|S,lon,E|W,
// knots,altitude" a line, the time as the camera's wall clock `zoneMinutes`
// ahead of UTC, degrees to 6 decimals, knots to 3, metres to 1.
std::string MakeDailyLog(const std::vector<TrackFix>& fixes, int zoneMinutes = 0);

// A FIT activity file: file_id, then a `record` message for every
// `recordEvery`-th fix (timestamp, position, enhanced altitude and speed,
// or the short altitude and speed fields), and with `gpsMetadata` a
// `gps_metadata` message for every fix (timestamp and ms, position,
// altitude, speed, heading). A fix without a good state is a record
// without a position.
struct FitRecipe {
  std::vector<TrackFix> fixes;
  int recordEvery = 1;
  bool gpsMetadata = false;
  bool compressedTimes = false;  // records after the first by compressed-timestamp headers
  bool bigEndian = false;        // the record definition's architecture
  bool shortFields = false;      // altitude (2) and speed (6) instead of the enhanced ones
  bool developerField = false;   // a developer field in each record (two bytes)
};
Bytes MakeFit(const FitRecipe& recipe);

// The file of `form` for `fixes` (UTC times), as `vantrel-gen track` writes
// it: "srt-dji", "srt-dji-home", "srt-dji-latlon", "srt-dji-bracket",
// "srt-dji-bracket-old", "daylog", "daylog-nmea", "fit", "fit-metadata";
// false and `error` for another form or a file that cannot be written.
bool WriteTrackFile(const std::string& form, const std::vector<TrackFix>& fixes, int zoneMinutes,
                    const std::filesystem::path& out, std::string* error);
// The FIT CRC-16 of the bytes.
std::uint16_t FitCrc(const Bytes& bytes);

}  // namespace recgen

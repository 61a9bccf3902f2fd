/*
 * A fixed table of the telemetry layouts the readers know, with lookups over it. Each entry holds
 * an id, a comma-separated list of its variants, the devices it covers, a bit set of what it
 * yields and a closing note. CameraLayouts exposes the whole table, FindCameraLayout finds one
 * entry by id, and GivesText turns a bit set into words.
 */
#include "telemetry/CameraLayouts.h"

namespace {

// The flags of a full fix. Entries add their motion flags to it, and those lacking some fix field
// spell out theirs instead.
constexpr unsigned kFix =
    kGivesPosition | kGivesTime | kGivesSpeed | kGivesHeading | kGivesAltitude;

// The variant lists name the strings the readers set, as BlackVueReader sets "box" and "sidecar".
// The table's order is the order CameraLayouts returns.
const CameraLayout kLayouts[] = {
    {"zel-payload", "", "the camera's own MOV, MP4, 3GP and AVI recordings", kFix | kGivesAccel,
     "QuickTime gps0/gsen (Process_gps0, Process_gsen)"},
    {"zel-datatrack", "", "the camera's own MP4 data-track recordings", kFix | kGivesAccel, "-"},
    {"gpmf", "gps5, gps9, karma", "GoPro HERO5 and later, GoPro Karma and Max",
     kFix | kGivesAccel | kGivesGyro, "GoPro.pm ProcessGoPro (GPS5, GLPI/SYST)"},
    {"freegps",
     "xor-text, nmea-text, at-0x10, akaso, shifted-rmc, double-0x50, eachpai, at-0x40, classic, "
     "classic-double, gpmd-0x00, atc-ring, type2-double, iqs-int, type3-float, float-0x40, "
     "innovv, double-0x20, be-records",
     "Novatek-based dash cameras: Viofo, Kenwood, Azdome, NextBase, Akaso, Redtiger, Vantrue, "
     "Transcend, INNOVV and rebrands",
     kFix | kGivesAccel, "ProcessFreeGPS, ProcessFreeGPS2"},
    {"gps0", "binary, xor-text", "DuDuBell, VSYS, Navitel and other gps0/gsen cameras, Lamax",
     kFix | kGivesAccel, "Process_gps0, Process_gsen"},
    {"70mai-gps", "", "70mai (top-level GPS box)", kGivesPosition | kGivesSpeed,
     "QuickTime GPS box"},
    {"kenwood", "", "Kenwood DRV-A301W (top-level udta)",
     kGivesPosition | kGivesTime | kGivesSpeed | kGivesAltitude | kGivesAccel, "ProcessKenwood"},
    {"riff-trailer", "", "Auto-Vox (RIFF chunks after the movie)",
     kGivesPosition | kGivesTime | kGivesSpeed | kGivesHeading | kGivesAccel, "ProcessRIFFTrailer"},
    {"ttad", "", "TomTom Bandit", kFix | kGivesAccel | kGivesGyro, "ProcessTTAD"},
    {"garmin-uuid", "", "Garmin DriveAssist", kGivesPosition | kGivesTime | kGivesSpeed,
     "ProcessGarminGPS"},
    {"fmas", "", "Vantrue N2S (FMAS samples)",
     kGivesPosition | kGivesTime | kGivesSpeed | kGivesHeading | kGivesAccel, "ProcessFMAS"},
    {"360fly", "", "360Fly",
     kGivesPosition | kGivesSpeed | kGivesHeading | kGivesAltitude | kGivesAccel | kGivesGyro,
     "Process360Fly"},
    {"blackvue", "box, sidecar", "BlackVue (Pittasoft) dash cameras", kFix | kGivesAccel,
     "ProcessNMEA, Process_3gf"},
    {"text-track",
     "nmea, thinkware, g-tags, mini0806, dji, dji-home, dji-latlon, dji-bracket, roadhawk, "
     "eprance, xor-aa, garmin-pndm, yuneec, beginsensor",
     "Thinkware and other NMEA subtitle cameras, Mini 0806, Roadhawk, E-PRANCE, Ambarella A12 "
     "(Rove, BlueSkySea), Garmin (PNDM), DJI and Yuneec drones, DJI cameras",
     kFix | kGivesAccel,
     "Process_text, Process_tx3g, ProcessSamples; dji-home, dji-latlon, dji-bracket: the samples' "
     "own text"},
    {"udat", "nmea, denver", "Datakam-written logs, Denver ACG-8050WMK2", kFix, "ProcessGPSLog"},
    {"camm", "gps, position, motion", "Camera Motion Metadata (Street View cameras, Insta360)",
     kFix | kGivesAccel | kGivesGyro, "ProcessCAMM"},
    {"sei", "gps, signals",
     "Cars that record to a USB drive (TeslaCam): SEI before each front picture, with the car's "
     "gear, pedal, steering, brake, turn signals and driver assistance",
     kFix | kGivesAccel, "protoc --decode"},
    {"insta360", "gps, motion20, motion56", "Insta360 action and 360 cameras (MP4, INSV)",
     kFix | kGivesAccel | kGivesGyro, "ProcessInsta360"},
    {"parrot", "v2, v3", "Parrot drones (Anafi, Bebop): `mett` metadata tracks",
     kGivesPosition | kGivesSpeed | kGivesHeading | kGivesAltitude, "Parrot.pm Process_mett"},
    {"nmea", "", "NMEA logs beside a recording (FILE.NMEA, .nmea, .gps)", kFix, "-"},
    {"gpx", "", "GPX 1.0 and 1.1 tracks beside a recording", kFix, "-"},
    {"srt", "dji, dji-home, dji-latlon, dji-bracket, yuneec",
     "DJI and Yuneec drones' and DJI cameras' per-frame subtitle files",
     kGivesPosition | kGivesTime | kGivesSpeed | kGivesAltitude,
     "Process_text (dji, via a text track); the other forms: the file's own text"},
    {"text-log", "nmea, csv", "DDPAI (NMEA in FILE.gpx), loggers' FILE.txt/.log/.csv tables", kFix,
     "ProcessNMEA (via a udat box)"},
    {"fit", "record, gps-metadata",
     "Garmin action cameras (VIRB), bike computers and watches: FIT files beside a recording", kFix,
     "GPSBabel garmin_fit (record); gps-metadata: the protocol's description"},
    {"daily-log", "fields, nmea",
     "cameras writing one GPS log a day beside the recordings "
     "(YYYYMMDD.dat, .txt, .nmea)",
     kFix, "the log's own text"},
    {"track-file", "fit, gpx, nmea, fields",
     "a track file chosen for a recording (--track FILE --offset S)", kFix, "as its form"},
};

}  // namespace

// The span covers the static array, so it stays valid for the life of the program.
std::span<const CameraLayout> CameraLayouts() { return kLayouts; }

// An exact, case-sensitive comparison; the first match is returned as a pointer into the static
// table, and null for an unknown id.
const CameraLayout* FindCameraLayout(std::string_view id) {
  for (const CameraLayout& l : kLayouts)
    if (id == l.id) return &l;
  return nullptr;
}

std::string GivesText(unsigned gives) {
  // Named by bit position: bit i of `gives` is named by kNames[i].
  static const char* const kNames[] = {"position", "time",  "speed", "heading",
                                       "altitude", "accel", "gyro"};
  std::string out;
  // The output follows this list's order, whatever the caller's, and bits past the seventh are
  // ignored. Example: gives 0b101 gives "position, speed", and 0 gives an empty string.
  for (unsigned i = 0; i < std::size(kNames); ++i) {
    if (!(gives & (1u << i))) continue;
    // Puts a separator between names only, never before the first one.
    if (!out.empty()) out += ", ";
    out += kNames[i];
  }
  return out;
}

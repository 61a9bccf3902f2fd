#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/ParseResult.h"

// A recording's telemetry in real units, whatever camera wrote it. Every
// reader converts its own layout into this at the border; nothing above the
// telemetry layer knows a device's units (degrees x 100 + minutes, 2-degree
// heading steps, G-sensor counts, knots).

// A moment as a source tells it. Cameras keep either UTC (GPS time, often
// with their offset from it) or their own wall clock with no zone; the two
// are kept apart so a clock is never shown as something it is not.
struct TrackClock {
  enum class Kind : std::uint8_t {
    kNone,   // the source gives no time
    kUtc,    // ms is UTC
    kLocal,  // ms is the camera's wall clock read as if it were UTC; its
             // offset from UTC is unknown
  };
  Kind kind = Kind::kNone;
  std::int64_t ms = 0;  // milliseconds since 1970-01-01 00:00:00 (see kind)
  // kUtc: the camera's offset from UTC in minutes, where the source says it.
  std::optional<int> offsetMinutes;

  static TrackClock Utc(std::int64_t ms, std::optional<int> offsetMinutes = std::nullopt) {
    return {Kind::kUtc, ms, offsetMinutes};
  }
  static TrackClock Local(std::int64_t wallMs) { return {Kind::kLocal, wallMs, std::nullopt}; }

  bool Known() const { return kind != Kind::kNone; }
  // This moment moved by `deltaMs`, same kind and offset.
  // Saturates instead of overflowing (a hostile time cannot wrap round).
  TrackClock Plus(std::int64_t deltaMs) const {
    TrackClock c = *this;
    if (Known() && __builtin_add_overflow(ms, deltaMs, &c.ms))
      c.ms = deltaMs < 0 ? INT64_MIN : INT64_MAX;
    return c;
  }
  bool operator==(const TrackClock&) const = default;
};

// How good a fix is. kValid: the source says the fix is good but not
// whether it is 2D or 3D (the camera family's own records carry one valid bit).
enum class FixState : std::uint8_t { kNone, kValid, k2D, k3D };

struct GeoPosition {
  double latitude = 0;   // decimal degrees, WGS-84, north positive
  double longitude = 0;  // decimal degrees, WGS-84, east positive
  bool operator==(const GeoPosition&) const = default;
};

// One GPS fix. Every measured value is optional: a source that does not
// give it leaves it empty rather than zero.
struct TrackFix {
  // Where the fix lies on the recording's own time line (ms from its first
  // picture): from this moment on it is the fix shown.
  double offsetMs = 0;
  TrackClock time;                      // the fix's own time, where given
  std::optional<GeoPosition> position;  // kept even when the fix is not valid
  std::optional<double> altitudeM;      // metres above sea level
  std::optional<double> speedMps;       // metres per second over ground
  std::optional<double> headingDeg;     // course over ground, [0, 360) from north
  FixState state = FixState::kNone;
  std::optional<int> satellites;
  std::optional<double> dop;  // dilution of precision (horizontal, or the one given)

  // A fix to place on a map: a good state and a position.
  bool Valid() const { return state != FixState::kNone && position.has_value(); }
  double SpeedKmh() const { return speedMps ? *speedMps * 3.6 : 0.0; }
};

// One three-axis sample: acceleration in g, or rotation in degrees per
// second. Axes as the camera mounts its sensor: x to the right, y forward,
// z up where the source says so, else as stored.
struct MotionSample {
  double offsetMs = 0;  // on the recording's time line, like TrackFix::offsetMs
  double x = 0, y = 0, z = 0;
};

// Something a reader passed over that the user should hear of, naming the
// file it concerns (a subtitle file beside the recording, a track file).
struct TrackNote {
  enum class Kind : std::uint8_t {
    kUnknownSubtitleForm,  // cues that speak of a position in a form not known
    kTrackFileUnreadable,  // a chosen track file that cannot be read or holds no track
    kTrackFileOutside,     // a chosen track file without a fix within the recording
  };
  Kind kind = Kind::kUnknownSubtitleForm;
  std::string file;
  bool operator==(const TrackNote&) const = default;
};
// The note as a line of English for the command line's messages.
std::string TrackNoteText(const TrackNote& note);

// The car's own signals at one moment, where a car records them beside its
// pictures. Every value is optional: a source that does not give it leaves
// it empty rather than zero.
enum class CarGear : std::uint8_t { kPark, kDrive, kReverse, kNeutral };
enum class DriverAssist : std::uint8_t {
  kNone,         // the driver drives
  kSelfDriving,  // the car steers, brakes and keeps its speed on a route
  kAutosteer,    // lane keeping with cruise control
  kCruise,       // traffic-aware cruise control only
};

struct CarSignalSample {
  double offsetMs = 0;  // on the recording's time line, like TrackFix::offsetMs
  std::optional<CarGear> gear;
  std::optional<double> acceleratorPercent;  // pedal travel, 0 released .. 100 floored
  std::optional<double> steeringWheelDeg;    // steering wheel angle, degrees, as the car signs it
  std::optional<bool> brake;                 // brake pedal applied
  std::optional<bool> blinkerLeft;
  std::optional<bool> blinkerRight;
  std::optional<DriverAssist> assist;
  bool operator==(const CarSignalSample&) const = default;
};

// "park", "drive", "reverse", "neutral"; "none", "self-driving",
// "autosteer", "cruise": the words of the command line's records.
const char* CarGearWord(CarGear gear);
const char* DriverAssistWord(DriverAssist assist);

struct Track {
  ParseStatus status = ParseStatus::kOk;  // kOk, or kIoError with `error`
  std::string error;

  std::vector<TrackFix> fixes;              // in time order
  std::vector<MotionSample> accel;          // g, in time order
  std::vector<MotionSample> gyro;           // degrees per second, where recorded
  std::vector<CarSignalSample> carSignals;  // the car's signals in time order, where recorded
  // False when the source gives the samples no timing (no rate and no
  // duration): their offsets are then sample numbers, not milliseconds.
  bool accelTimed = true;
  // The sensor's full scale in g where the source says it (the chart's
  // default range); empty when unknown.
  std::optional<double> accelRangeG;

  // The layout that supplied the series ("zel-payload", "zel-datatrack",
  // "gpmf", "freegps", "nmea", "gpx", ...); empty when none did.
  std::string layout;
  std::string variant;  // a layout's sub-form where it has several
  // The recording's start by the source's first timed fix (its time less
  // its offset); kNone when unknown.
  TrackClock start;
  // A payload reached past the end of the file; its complete records are kept.
  bool cutOff = false;
  // What was passed over on the way (the track may still be empty).
  std::vector<TrackNote> notes;

  bool Ok() const { return status == ParseStatus::kOk; }
  bool Empty() const {
    return fixes.empty() && accel.empty() && gyro.empty() && carSignals.empty();
  }
  bool HasValidFix() const;
  // The fix shown at `offsetMs`: the last one whose offset has come; -1
  // before the first one or without fixes.
  int FixIndexAt(double offsetMs) const;
  // The accelerometer sample at `offsetMs` (the last one whose offset has
  // come); -1 before the first one, without samples or without timing.
  int AccelIndexAt(double offsetMs) const;
  // The car's signals at `offsetMs` (the last sample whose offset has
  // come); -1 before the first one or without any.
  int SignalIndexAt(double offsetMs) const;
  // Offset of the last fix or sample, whichever is later; 0 when empty.
  double EndMs() const;
};

// A route as runs of positions: a run ends where the fix was lost, so a
// line drawn along it never crosses a stretch without fixes.
struct RouteRuns {
  std::vector<std::vector<GeoPosition>> runs;

  bool Empty() const { return runs.empty(); }
  // Appends the valid fixes whose offsets lie in [fromMs, toMs), going on
  // with the last run unless a lost fix (or Break) ended it.
  void Add(const std::vector<TrackFix>& fixes, double fromMs, double toMs);
  void Break() { m_open = false; }

 private:
  bool m_open = false;
};

// The recording's start by its first timed fix (its time less its offset):
// what a reader leaves in Track::start when it knows no better; kNone
// without a timed fix.
TrackClock StartOfFixes(const std::vector<TrackFix>& fixes);

// Drops what no recording `durationMs` long (0: unknown) can hold, so that
// no arithmetic on its times overflows further up: fixes and samples whose
// offsets are not finite, fall before the recording's start or lie past its
// end by more than a margin; clocks outside 1990-2100 (a hostile or
// garbled date) are dropped while their fixes are kept. Track::start too.
void KeepPlausibleTimes(Track& track, double durationMs);

// The clock of the fixes at `offsetMs` into their recording, the time a
// picture there shows: between two timed fixes their times interpolated,
// before the first or after the last one's time moved by the distance;
// kNone without timed fixes. The export's overlay and the window's data on
// the picture both tell it.
TrackClock FixesClockAt(const std::vector<TrackFix>& fixes, double offsetMs);

// The usual time between fixes: their span shared over their count less
// one; a second with fewer than two. Where a recording's fixes are taken
// to end (the last one's offset plus a step) and whether a drive's line
// runs on into the next recording depend on it.
double FixStepMs(const std::vector<TrackFix>& fixes);

// Unit conversions at the border, one place for the constants.
constexpr double kMpsPerKmh = 1.0 / 3.6;
constexpr double kMpsPerKnot = 1852.0 / 3600.0;
constexpr double kMpsPerMph = 0.44704;
constexpr double kStandardGravity = 9.80665;  // m/s² per g

/*
 * Gathers the fix and the moment shown at a drive position, and formats that moment as a local
 * date, time and UTC offset. FactsAt falls back to the layout's recording clock when no fix has a
 * time. LocalDateTime then chooses the zone from the clock's kind and offset.
 */
#include "mainwindow/core/SnapshotFacts.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "mainwindow/core/DrivePresenter.h"

namespace {

std::string Format(const std::tm& tm) {
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y:%m:%d %H:%M:%S", &tm);
  return buf;
}

std::string Offset(long seconds) {
  // For example, -19800 s gives 330 minutes, shown as "-05:30".
  const long minutes = std::labs(seconds) / 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", seconds < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

// Whole seconds, rounded down also before 1970.
std::time_t Seconds(std::int64_t ms) {
  // For example, -1500 ms gives -1 - 1 = -2 s rather than -1.
  return static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
}

}  // namespace

SnapshotFacts FactsAt(const DrivePresenter& presenter, std::int64_t driveMs) {
  SnapshotFacts facts;
  if (const DriveTrackPoint* point = presenter.FixShownAt(driveMs)) {
    const TrackFix& fix = point->fix;
    facts.position = fix.position;
    facts.altitudeM = fix.altitudeM;
    facts.speedMps = fix.speedMps;
    facts.headingDeg = fix.headingDeg;
    // The fix's time is moved on by the gap to the asked moment: a fix at 40 000 ms asked at 40
    // 600 ms gains 600 ms.
    if (fix.time.Known()) facts.time = fix.time.Plus(driveMs - point->driveMs);
  }
  if (!facts.time.Known()) {
    const std::int64_t clock = presenter.Layout().ClockAt(driveMs);
    // A clock of 0 counts as unknown; any other clock is multiplied by 1000 before it becomes a
    // UTC time.
    if (clock != 0) facts.time = TrackClock::Utc(clock * 1000);
  }
  return facts;
}

bool LocalDateTime(const TrackClock& time, std::string& dateTime, std::string& offset) {
  dateTime.clear();
  offset.clear();
  if (!time.Known()) return false;
  std::tm tm{};
  if (time.kind == TrackClock::Kind::kLocal) {
    const std::time_t wall = Seconds(time.ms);
    // A wall clock is already local, so it is broken down unshifted, and the offset stays empty.
    if (!gmtime_r(&wall, &tm)) return false;
    dateTime = Format(tm);
    return true;
  }
  if (time.offsetMinutes) {
    // The camera's own offset is added before the breakdown, so the machine's zone plays no part.
    const std::time_t shifted = Seconds(time.ms + std::int64_t{*time.offsetMinutes} * 60'000);
    if (!gmtime_r(&shifted, &tm)) return false;
    dateTime = Format(tm);
    offset = Offset(*time.offsetMinutes * 60L);
    return true;
  }
  const std::time_t utc = Seconds(time.ms);
  if (!localtime_r(&utc, &tm)) return false;
  dateTime = Format(tm);
  offset = Offset(tm.tm_gmtoff);
  return true;
}

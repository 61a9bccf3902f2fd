/*
 * Keeps the drive shown on the map and turns each change into a call from MapScripts.h, sent
 * through CHtmlMapDlg::RunScript. The track is kept even without a map, so DriveMsOf and PointInfo
 * can answer the page's click and hover questions from it.
 */
#include "map/MapDrive.h"

#include <cmath>
#include <utility>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "map/HtmlMapDlg.h"
#include "map/MapScripts.h"
#include "telemetry/TelemetryUtil.h"

void CMapDrive::Show(DriveTrack track) {
  m_track = std::move(track);
  // Reset to "none sent", so the next ShowPoint sends its point even when it equals the last
  // drive's, such as -1.
  m_shown = -2;
  if (!m_map) return;
  m_map->RunScript(DriveRouteScript(m_track));
  // The route cleared the last drive's events; a drive without any sends none.
  if (!m_track.Empty() && !m_track.events.empty()) m_map->RunScript(DriveEventsScript(m_track));
}

void CMapDrive::ShowTexts() {
  if (!m_map) return;
  m_map->RunScript(PageTextsScript(LoadLocalizedString(kStrMapTilesUnavailable),
                                   LoadLocalizedString(kStrNoGpsInRecording)));
}

void CMapDrive::ShowNoGps(bool noGps) {
  if (noGps == m_noGps) return;
  // Only a change is sent, and the state is kept even without a map.
  m_noGps = noGps;
  if (m_map) m_map->RunScript(DriveNoGpsScript(noGps));
}

void CMapDrive::ShowPoint(int point) {
  if (point == m_shown || m_track.Empty()) return;
  m_shown = point;
  if (m_map) m_map->RunScript(DrivePosScript(point));
}

void CMapDrive::SetMph(bool mph) {
  // Unlike ShowNoGps, this sends on every call; m_mph also sets the unit PointInfo uses.
  m_mph = mph;
  if (m_map) m_map->RunScript(DriveUnitsScript(mph));
}

std::int64_t CMapDrive::DriveMsOf(int index) const {
  // The index comes from the page, so it is bounds-checked against the track's points before use.
  if (index < 0 || index >= static_cast<int>(m_track.points.size())) return -1;
  return m_track.points[static_cast<std::size_t>(index)].driveMs;
}

QString CMapDrive::PointInfo(int index) const {
  if (index < 0 || index >= static_cast<int>(m_track.points.size())) return {};
  const DriveTrackPoint& p = m_track.points[static_cast<std::size_t>(index)];
  // The same figures as the speed display: whole km/h; mph are km/h x 10 / 16.
  const long kmh = std::lround(p.fix.SpeedKmh());
  // Integer division truncates: 57 km/h gives 570 / 16 = 35 mph.
  const long speed = m_mph ? kmh * 10 / 16 : kmh;
  QString text = QStringLiteral("%1 %2").arg(speed).arg(
      QString::fromStdString(LoadLocalizedString(m_mph ? kStrOverlayMph : kStrOverlayKmh)));
  // The fix's own time where it has one, else the recording's clock there.
  const std::string clock = p.fix.time.Known() ? FormatTrackClock(p.fix.time, "%H:%M:%S")
                            : p.clock != 0     ? FormatLocalTime(p.clock, "%H:%M:%S")
                                               : std::string();
  if (clock.empty()) return text;
  return QString::fromStdString(clock) + QStringLiteral(" · ") + text;
}

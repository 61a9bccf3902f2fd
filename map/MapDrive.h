// CMapDrive: the map's typed view of a drive, in degrees.
#pragma once

#include <QString>
#include <cstdint>

#include "catalog/DriveTrack.h"

class CHtmlMapDlg;

// What the map shows of a drive: its route and its driving events, sent to
// the page once, then the point shown, which moves the driven part and the
// marker (one short call, and only when the point changes). Answers the
// map page's two questions: the drive position of a clicked point and the
// text for a hovered one. The calls' texts come from MapScripts.h.
class CMapDrive {
 public:
  void SetMap(CHtmlMapDlg* map) { m_map = map; }
  CHtmlMapDlg* Map() const { return m_map; }
  // A new drive: its route and its events (an empty track clears it).
  void Show(DriveTrack track);
  // Point `index` of the route is the one shown; -1 before the first.
  void ShowPoint(int index);
  // The point shown at `driveMs` (DriveTrack::PointAt).
  void SetPosition(std::int64_t driveMs) { ShowPoint(m_track.PointAt(driveMs)); }
  // The legend's unit, as the speed display shows it.
  void SetMph(bool mph);

  // Where point `index` is on the drive's line; -1 for a bad index.
  std::int64_t DriveMsOf(int index) const;
  // "hh:mm:ss · 57 km/h" for point `index` (the clock part, the fix's own
  // time or else the recording's clock, only when known); empty for a bad
  // index.
  QString PointInfo(int index) const;
  const DriveTrack& Track() const { return m_track; }
  int ShownPoint() const { return m_shown; }

 private:
  CHtmlMapDlg* m_map = nullptr;
  DriveTrack m_track;
  int m_shown = -2;  // no point sent yet
  bool m_mph = false;
};

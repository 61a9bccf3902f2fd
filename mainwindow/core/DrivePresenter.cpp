/*
 * Holds the shown drive's layout and track and, at each position, pushes the piece, map point, fix
 * and car signals to whichever views are set; a null view is skipped. ShowDrive resets the cached
 * state so the following ShowAt tells the views afresh. After that, ShowAt repaints only what
 * changed. Fixes and signals are compared by address, so a different object counts as a change
 * even with equal values.
 */
#include "mainwindow/core/DrivePresenter.h"

#include <algorithm>
#include <utility>

#include "mainwindow/core/DriveEvents.h"

void DrivePresenter::ShowDrive(DriveLayout layout, DriveTrack track) {
  m_layout = std::move(layout);
  m_track = std::move(track);
  m_eventMs.clear();
  for (const DriveTrackEvent& e : m_track.events) m_eventMs.push_back(e.driveMs);
  // With the told flags false, the next ShowAt reports the fix and signals to the views even when
  // both are null.
  m_piece = m_point = kUnset;
  m_fixTold = false;
  m_signalsTold = false;
  if (m_views.map) {
    m_views.map->ShowTrack(m_track);
    // No GPS is shown only when the drive has recordings but its track has no points.
    m_views.map->ShowNoGps(!m_layout.Empty() && m_track.Empty());
  }
  if (m_views.timeline) m_views.timeline->ShowDrive(m_layout, m_eventMs);
}

void DrivePresenter::Clear() {
  // Piece -1 gives the chart no event offsets, since PieceEventOffsets returns none for it.
  ShowDrive({}, {});
  ShowPiece(-1);
  ClearInstruments();
}

const DriveTrackPoint* DrivePresenter::FixShownAt(std::int64_t driveMs) const {
  const int point = m_track.PointAt(driveMs);
  if (point < 0) return nullptr;
  const DriveTrackPoint& p = m_track.points[static_cast<std::size_t>(point)];
  // A track point counts only if it lies in the recording playing at driveMs and outside every
  // span without a fix.
  if (p.piece != m_layout.PieceAt(driveMs)) return nullptr;
  for (const auto& [from, to] : m_layout.noFixSpans)
    if (driveMs >= from && driveMs < to) return nullptr;
  return &p;
}

const TrackFix* DrivePresenter::InstrumentFixAt(std::int64_t driveMs) const {
  if (const DriveTrackPoint* shown = FixShownAt(driveMs)) return &shown->fix;
  // Falls back to a fix the track did not place on the route, so the instruments can show one that
  // FixShownAt rejects.
  const DriveUnplacedFix* unplaced = m_track.UnplacedAt(driveMs);
  return unplaced ? &unplaced->fix : nullptr;
}

void DrivePresenter::ShowPiece(int piece) {
  m_piece = piece;
  if (!m_views.chart) return;
  m_views.chart->ShowSamples(m_track.MotionOf(piece),
                             PieceEventOffsets(m_layout, m_eventMs, piece));
}

bool DrivePresenter::ShowAt(std::int64_t driveMs) {
  if (m_views.timeline) m_views.timeline->SetPosition(driveMs);
  const int piece = m_layout.PieceAt(driveMs);
  // The chart reloads only when the piece changes; within a piece only its cursor moves, in ms
  // into that recording.
  if (piece != m_piece) ShowPiece(piece);
  if (piece >= 0 && m_views.chart)
    m_views.chart->SetCursor(driveMs - m_layout.pieces[static_cast<std::size_t>(piece)].startMs);
  const int point = m_track.PointAt(driveMs);
  if (point != m_point) {
    m_point = point;
    if (m_views.map) m_views.map->ShowPoint(point);
  }
  const TrackFix* fix = InstrumentFixAt(driveMs);
  if (!m_fixTold || fix != m_fix) {
    m_fix = fix;
    m_fixTold = true;
    if (m_views.instruments) m_views.instruments->ShowFix(fix);
  }
  const CarSignalSample* shownSignals = SignalsAt(driveMs);
  if (m_views.carSignals && (!m_signalsTold || shownSignals != m_signals))
    m_views.carSignals->ShowSignals(shownSignals);
  m_signals = shownSignals;
  m_signalsTold = true;
  // Only a placed fix counts here, not an unplaced one; the window sets its GPS indicator from
  // this result.
  return FixShownAt(driveMs) != nullptr;
}

const CarSignalSample* DrivePresenter::SignalsAt(std::int64_t driveMs) const {
  const int piece = m_layout.PieceAt(driveMs);
  const std::vector<CarSignalSample>& samples = m_track.SignalsOf(piece);
  if (samples.empty()) return nullptr;
  const double offset =
      static_cast<double>(driveMs - m_layout.pieces[static_cast<std::size_t>(piece)].startMs);
  // The sample before the first one past offset is the latest at or before it. Example: samples at
  // 0, 500 and 1000 with offset 700 give the 500 sample; an offset before the first sample gives
  // null.
  const auto after =
      std::upper_bound(samples.begin(), samples.end(), offset,
                       [](double ms, const CarSignalSample& s) { return ms < s.offsetMs; });
  return after == samples.begin() ? nullptr : &*(after - 1);
}

void DrivePresenter::ClearInstruments() {
  m_fix = nullptr;
  // The told flags stay true, so the next ShowAt reports only a fix or signals that differ from
  // null.
  m_fixTold = true;
  if (m_views.instruments) m_views.instruments->ShowFix(nullptr);
  m_signals = nullptr;
  m_signalsTold = true;
  if (m_views.carSignals) m_views.carSignals->ShowSignals(nullptr);
}

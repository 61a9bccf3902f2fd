/*
 * Builds a drive's time line by appending each recording as a piece right after the previous one.
 * Positions on that line map back to a piece, to an offset into it, or to a calendar time. When
 * fixes are read, LayoutOf marks each piece's spans without a valid fix straight after appending
 * it, so spans arrive in drive order.
 */
#include "catalog/DriveLayout.h"

#include <algorithm>

#include "catalog/DriveTelemetry.h"
#include "catalog/MediaCatalog.h"

void DriveLayout::Append(int entry, std::int64_t durationMs, bool locked, std::int64_t startTime) {
  DrivePiece piece;
  piece.startTime = startTime;
  piece.entry = entry;
  // The new piece starts where the line currently ends. A negative duration is stored as 0, so
  // later starts never go backwards.
  piece.startMs = LengthMs();
  piece.durationMs = std::max<std::int64_t>(durationMs, 0);
  piece.locked = locked;
  pieces.push_back(piece);
}

std::int64_t DriveLayout::LengthMs() const {
  if (pieces.empty()) return 0;
  return pieces.back().startMs + pieces.back().durationMs;
}

int DriveLayout::PieceAt(std::int64_t driveMs) const {
  if (pieces.empty()) return -1;
  // The last piece whose start is at or before the position.
  const auto after =
      std::upper_bound(pieces.begin(), pieces.end(), driveMs,
                       [](std::int64_t ms, const DrivePiece& p) { return ms < p.startMs; });
  // A position before the first start clamps to piece 0, and past the end upper_bound yields the
  // last piece. With starts 0 and 60000, driveMs 60000 gives index 1.
  if (after == pieces.begin()) return 0;
  return static_cast<int>(after - pieces.begin()) - 1;
}

int DriveLayout::PieceOf(int entry) const {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].entry == entry) return static_cast<int>(i);
  }
  return -1;
}

std::int64_t DriveLayout::DriveMsOf(int entry, std::int64_t offsetMs) const {
  const int i = PieceOf(entry);
  if (i < 0) return -1;
  const DrivePiece& p = pieces[i];
  return p.startMs + std::clamp<std::int64_t>(offsetMs, 0, p.durationMs);
}

std::int64_t DriveLayout::ClockAt(std::int64_t driveMs) const {
  const int i = PieceAt(driveMs);
  // A piece with start time 0 has no known clock, so 0 is returned rather than an offset from the
  // epoch.
  if (i < 0 || pieces[i].startTime == 0) return 0;
  const DrivePiece& p = pieces[i];
  return p.startTime + std::clamp<std::int64_t>(driveMs - p.startMs, 0, p.durationMs) / 1000;
}

void DriveLayout::AddNoFixSpan(int piece, std::int64_t fromMs, std::int64_t toMs) {
  if (piece < 0 || piece >= static_cast<int>(pieces.size())) return;
  const DrivePiece& p = pieces[piece];
  const std::int64_t from = p.startMs + std::clamp<std::int64_t>(fromMs, 0, p.durationMs);
  const std::int64_t to = p.startMs + std::clamp<std::int64_t>(toMs, 0, p.durationMs);
  if (to <= from) return;
  // Spans arrive in drive order, so only the last one can touch or overlap the new one; that span
  // is extended instead of adding another.
  if (!noFixSpans.empty() && noFixSpans.back().second >= from) {
    noFixSpans.back().second = std::max(noFixSpans.back().second, to);
    return;
  }
  noFixSpans.emplace_back(from, to);
}

void MarkNoFixSpans(DriveLayout& layout, int piece, const std::vector<TrackFix>& fixes) {
  if (piece < 0 || piece >= static_cast<int>(layout.pieces.size())) return;
  const std::int64_t duration = layout.pieces[piece].durationMs;
  // gapFrom is where an open gap began, or -1 when none is open. With no fixes the whole piece is
  // a gap, and a first fix after 0 opens one at 0.
  std::int64_t gapFrom = fixes.empty() ? 0 : -1;
  if (!fixes.empty() && fixes.front().offsetMs > 0) gapFrom = 0;
  for (const TrackFix& fix : fixes) {
    const auto at = static_cast<std::int64_t>(fix.offsetMs);
    if (at >= duration) break;
    if (!fix.Valid()) {
      if (gapFrom < 0) gapFrom = at;
      continue;
    }
    if (gapFrom >= 0) layout.AddNoFixSpan(piece, gapFrom, at);
    gapFrom = -1;
  }
  if (!fixes.empty()) {
    // The track is taken to end one fix step after its last fix. If that falls before the piece
    // ends and no gap is open, the rest becomes a gap.
    const auto end = static_cast<std::int64_t>(fixes.back().offsetMs + FixStepMs(fixes));
    if (gapFrom < 0 && end < duration) gapFrom = end;
  }
  if (gapFrom >= 0) layout.AddNoFixSpan(piece, gapFrom, duration);
}

namespace {

DriveLayout LayoutOf(const MediaCatalog& catalog, int drive, DriveTelemetry* telemetry) {
  DriveLayout layout;
  for (int entry : catalog.DriveRecordings(drive)) {
    const MediaEntry& e = catalog.Entries()[static_cast<std::size_t>(entry)];
    const bool locked = IsLocked(e.flags);
    layout.Append(entry, e.facts.durationMs, locked, e.facts.startTime);
    if (!telemetry) continue;
    MarkNoFixSpans(layout, static_cast<int>(layout.pieces.size()) - 1,
                   telemetry->OfMinute(entry).fixes);
  }
  return layout;
}

}  // namespace

DriveLayout MakeDriveLayout(const MediaCatalog& catalog, int drive, bool readFixes) {
  if (!readFixes) return LayoutOf(catalog, drive, nullptr);
  DriveTelemetry telemetry(catalog);
  return LayoutOf(catalog, drive, &telemetry);
}

DriveLayout MakeDriveLayout(int drive, DriveTelemetry& telemetry) {
  return LayoutOf(telemetry.Catalog(), drive, &telemetry);
}

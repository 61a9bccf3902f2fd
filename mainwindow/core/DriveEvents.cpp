#include "mainwindow/core/DriveEvents.h"

std::vector<double> PieceEventOffsets(const DriveLayout& layout,
                                      const std::vector<std::int64_t>& positions, int piece) {
  std::vector<double> offsets;
  if (piece < 0 || piece >= static_cast<int>(layout.pieces.size())) return offsets;
  const DrivePiece& p = layout.pieces[static_cast<std::size_t>(piece)];
  for (std::int64_t ms : positions) {
    // A position on a boundary belongs to the later recording, as PieceAt has it.
    if (ms >= p.startMs &&
        (ms < p.startMs + p.durationMs || piece + 1 == static_cast<int>(layout.pieces.size())))
      offsets.push_back(static_cast<double>(ms - p.startMs));
  }
  return offsets;
}

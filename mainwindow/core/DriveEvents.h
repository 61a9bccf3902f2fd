#pragma once

#include <cstdint>
#include <vector>

#include "catalog/DriveLayout.h"

// The events of `positions` (drive ms, as a drive's track places them) that fall inside piece
// `piece` of the layout, as ms into that recording (what the G-sensor chart marks).
std::vector<double> PieceEventOffsets(const DriveLayout& layout,
                                      const std::vector<std::int64_t>& positions, int piece);

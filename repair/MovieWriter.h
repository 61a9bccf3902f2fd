#pragma once

#include <cstdint>
#include <vector>

#include "repair/MediaWalk.h"
#include "repair/MovieTemplate.h"

// The movie box of a repaired recording: the template's, every track with
// sample tables of the samples the walk found (moved by `offsetShift`
// bytes, where the media data lands in the new file), durations to match,
// and none of the template's own dates or tags. Tracks the walk found no
// sample of are left out. Video is shown in the order its picture order
// counts give (composition offsets and an edit that starts it at 0).
std::vector<std::uint8_t> BuildMovieBox(const MovieTemplate& tmpl, const WalkResult& walk,
                                        std::int64_t offsetShift);

// The presentation position of each picture in frames, from the picture
// order counts; empty when they are unknown or do not form a plausible
// order (the pictures are then shown in decoding order).
std::vector<std::int64_t> PresentationOrder(const std::vector<WalkSample>& pictures);

#pragma once

#include <string>

#include "repair/RepairPlan.h"
#include "telemetry/CutOffProbe.h"
#include "telemetry/ParseResult.h"

class ByteReader;

// The plan of a repaired MP4/MOV: the cut-off file's head (a stale movie
// box in it turned into free space), a new mdat header, its media data up
// to the last whole chunk, and a movie box built from `tmpl` (a healthy
// recording of the same camera, or the file itself when its own index
// lists the first part). `cut` says where the media data lies
// (ProbeMovieCutOff / ProbeUnindexedTail). kDamaged, with `why`, when no
// whole picture or sample is found; `progress` may cancel the walk by
// returning false (then plan.cancelled is set).
ParseStatus PlanMovieRepair(ByteReader& file, ByteReader& tmpl, const CutOffFacts& cut,
                            const std::function<bool(double)>& progress, RepairPlan& plan,
                            std::string& why);

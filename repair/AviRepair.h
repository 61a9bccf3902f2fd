#pragma once

#include <functional>
#include <string>

#include "repair/RepairPlan.h"
#include "telemetry/CutOffProbe.h"
#include "telemetry/ParseResult.h"

class ByteReader;

// The plan of a repaired AVI: its headers with the counts filled in (main
// header frames, each stream's length, the OpenDML total; super indexes
// whose chunks never got written turned into JUNK), the movi list up to
// its last whole chunk with its size, and an idx1 listing every chunk
// (key frames marked from the video's own bitstream). The AVI needs no
// template: its headers describe its streams. `cut` is what
// ProbeAviCutOff found. kDamaged, with `why`, when movi holds no whole
// chunk of a stream the headers declare.
ParseStatus PlanAviRepair(ByteReader& file, const CutOffFacts& cut,
                          const std::function<bool(double)>& progress, RepairPlan& plan,
                          std::string& why);

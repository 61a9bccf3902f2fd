// Hostile bytes in place of a cut-off recording and of the healthy one it
// is repaired after, planned in memory: the repair never crashes, never
// hangs and never plans to copy bytes the recording does not hold.
//
// Input: one byte (bit 0: the recording is an AVI), the template's length
// as two bytes (big-endian), the template, then the cut-off recording.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/FuzzSupport.h"
#include "repair/AviRepair.h"
#include "repair/MovieRepair.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CutOffProbe.h"

namespace {

void CheckPlan(const RepairPlan& plan, std::size_t inputSize) {
  for (const RepairPlan::Piece& p : plan.pieces)
    FuzzCheck(p.length == 0 || (p.from <= inputSize && p.length <= inputSize - p.from),
              "the plan copies bytes the recording does not hold");
  const std::uint64_t size = plan.OutputSize();
  for (const RepairPlan::Patch& p : plan.patches)
    FuzzCheck(p.at <= size && p.bytes.size() <= size - p.at,
              "a patch lies outside the repaired file");
  FuzzCheck(plan.recoveredBytes <= plan.mediaBytes, "more recovered than the media data holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool avi = data[0] & 1;
  const std::size_t templateSize =
      std::min<std::size_t>((std::size_t(data[1]) << 8) | data[2], size - 3);
  ByteReader tmpl(data + 3, templateSize);
  const std::uint8_t* recording = data + 3 + templateSize;
  const std::size_t recordingSize = size - 3 - templateSize;
  ByteReader file(recording, recordingSize);
  CutOffFacts cut;
  RepairPlan plan;
  std::string why;
  ParseStatus status = ParseStatus::kNotThisFormat;
  if (avi) {
    if (!ProbeAviCutOff(file, cut)) return 0;
    status = PlanAviRepair(file, cut, {}, plan, why);
  } else {
    if (!ProbeMovieCutOff(file, cut) && !ProbeUnindexedTail(file, cut)) return 0;
    status = PlanMovieRepair(file, tmpl, cut, {}, plan, why);
  }
  FuzzCheck(cut.mediaOffset <= cut.mediaEnd && cut.mediaEnd <= recordingSize,
            "the probe's media data lies outside");
  FuzzCheck(status != ParseStatus::kIoError, "a plan from memory reported an I/O error");
  if (status == ParseStatus::kOk) CheckPlan(plan, recordingSize);
  else FuzzCheck(!why.empty(), "a refused repair does not say why");
  return 0;
}

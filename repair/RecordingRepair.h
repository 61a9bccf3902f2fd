#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "repair/RepairPlan.h"

// Repairs a recording cut off by a power loss (CutOffProbe.h) into a new
// file, never changing the original. An MP4/MOV gets its index rebuilt
// from its media data after the example of a healthy recording of the
// same camera (the template); an AVI gets idx1 and its header counts.

struct RepairRequest {
  std::string input;         // the cut-off recording
  std::string templatePath;  // MP4/MOV: empty for FindRepairTemplate
  std::string output;        // empty for RepairedPath(input); a folder for RepairedPath(input, it)
};

struct RepairResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;         // why it could not be repaired, for the user
  std::string output;        // the repaired file
  std::string templateUsed;  // MP4/MOV
  RepairPlan facts;          // what was recovered (its pieces are dropped)
};

// Runs on the caller's thread; `progress` gets the fraction done (0..1)
// and `cancel` stops the work at the next look (nothing is left behind).
RepairResult RepairRecording(const RepairRequest& request, const RepairProgress& progress = {},
                             const std::atomic<bool>* cancel = nullptr);

// "NAME.repaired.EXT" beside `input`, or in `folder` when it is given.
std::string RepairedPath(const std::string& input, const std::string& folder = std::string());

// The healthy recording a cut-off MP4/MOV is repaired after: the nearest
// one before it by name of the same camera, in its folder, with the same
// extension (else the nearest after it); empty when there is none.
std::string FindRepairTemplate(const std::string& input);

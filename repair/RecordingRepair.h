#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "repair/RepairPlan.h"

// Repairs a recording cut off by a power loss (CutOffProbe.h) into a new
// file, never changing the original. An MP4/MOV gets its index rebuilt
// from its media data after the example of a healthy recording of the
// same camera (the template); an AVI gets idx1 and its header counts. A
// template that does not fit (another camera; another codec, picture size
// or track layout, which leave the media data unread or the pictures
// undecodable) is refused with the reason.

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
  // Everything the recording held before the cut is in the repaired file;
  // false when whole samples past what could be read were lost (facts say
  // how much was kept).
  bool keptAll = true;
};

// Runs on the caller's thread; `progress` gets the fraction done (0..1)
// and `cancel` stops the work at the next look (nothing is left behind).
RepairResult RepairRecording(const RepairRequest& request, const RepairProgress& progress = {},
                             const std::atomic<bool>* cancel = nullptr);

// "NAME.repaired.EXT" beside `input`, or in `folder` when it is given.
std::string RepairedPath(const std::string& input, const std::string& folder = std::string());

// The healthy recordings a cut-off MP4/MOV may be repaired after, nearest
// first: recordings of the same camera (CameraNaming) that parse whole, in
// its folder (the same extension first; before it by name, then after),
// then in the folders of that camera beside it (…/Event/F beside
// …/Movie/F). The repair takes the first that fits the media data whole.
std::vector<std::string> RepairTemplateCandidates(const std::string& input);

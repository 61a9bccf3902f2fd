#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FileHandle;

// A repaired recording as a recipe over the cut-off one: runs of its bytes
// copied unchanged (the media data, the headers before it) and new bytes
// (the index), in file order, then a few fields overwritten in place (the
// counts of AVI headers). Worked out from the bytes alone, so it can be
// checked in memory; written by WriteRepairPlan.
struct RepairPlan {
  struct Piece {
    std::uint64_t from = 0;           // input offset of a copied run
    std::uint64_t length = 0;         // its length; 0 for new bytes
    std::vector<std::uint8_t> bytes;  // new bytes
  };
  struct Patch {
    std::uint64_t at = 0;  // offset in the new file
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Piece> pieces;
  std::vector<Patch> patches;

  // What was recovered, for the user.
  std::uint64_t mediaBytes = 0;      // media data the cut-off file holds
  std::uint64_t recoveredBytes = 0;  // of it, in whole samples or chunks
  std::uint32_t durationMs = 0;      // of the repaired recording
  std::size_t pictures = 0;
  std::size_t audioFrames = 0;
  std::size_t dataSamples = 0;  // telemetry samples or packets
  // Bytes of whole samples at the end the cut may have taken with it: the
  // sample it went through and a chunk around it.
  std::uint64_t cutSlack = 0;
  bool cancelled = false;  // planning stopped on request

  void Copy(std::uint64_t from, std::uint64_t length) { pieces.push_back({from, length, {}}); }
  void Add(std::vector<std::uint8_t> bytes) { pieces.push_back({0, 0, std::move(bytes)}); }
  std::uint64_t OutputSize() const;
  // What the media data held before the cut is all there: what is left
  // over is no more than cutSlack. More means whole samples past the end
  // of what was read could not be read.
  bool KeptAllHeld() const;
  // The share of the media data taken, 0 to 1.
  double KeptShare() const;
};

// fraction of the work done, 0 to 1.
using RepairProgress = std::function<void(double fraction)>;

// Writes the plan into a new file at `output` (never replacing a file
// there): first into a hidden file beside it, renamed when complete.
// Returns false with a message when it cannot, or when `cancel` is set
// (then `cancelled`); nothing is left behind either way.
bool WriteRepairPlan(const RepairPlan& plan, const FileHandle& input, const std::string& output,
                     const RepairProgress& progress, const std::atomic<bool>* cancel,
                     bool& cancelled, std::string& error);

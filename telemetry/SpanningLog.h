#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "telemetry/Track.h"

// A log whose fixes span many recordings: a camera's GPS log of a day
// beside its recordings, a bike computer's FIT file, a track chosen for a
// recording. It is read once and each recording takes the fixes of its
// own span, matched by time.
struct SpanningLog {
  std::vector<TrackFix> fixes;  // in time order, every one with a time
  // Each fix's moment as the catalogue compares times (UtcMsOf: UTC as it
  // is, a wall clock read in this machine's zone, as recordings' starts are).
  std::vector<std::int64_t> atMs;
  std::string layout;
  std::string variant;

  // Drops the fixes without a time, orders the others by time (a log
  // written in two sessions may not be) and computes atMs.
  void Index();
  bool Empty() const { return fixes.empty(); }
  // The fixes in [fromMs, toMs) (in atMs's terms), each placed on the
  // recording's time line at its distance from fromMs.
  std::vector<TrackFix> Within(std::int64_t fromMs, std::int64_t toMs) const;
};

// Fills a log from a file's whole content; leaves it empty when the content
// is not of its form.
using SpanningLogDecoder = std::function<void(const std::string& content, SpanningLog& out)>;

// The log at `path` as `decode` makes it (`kind` names the decoder), read
// and decoded on the first ask and kept while the file keeps its size and
// modification time, so that the recordings of a scan share one read. The
// last few logs are kept; safe to call from several threads. Null when the
// file cannot be read (or is larger than a sidecar may be).
std::shared_ptr<const SpanningLog> SharedLog(const std::filesystem::path& path, const char* kind,
                                             const SpanningLogDecoder& decode);

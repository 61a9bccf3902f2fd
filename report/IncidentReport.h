#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/ClipExport.h"
#include "report/ReportPdf.h"
#include "report/ReportTiles.h"

// Makes an incident report folder: report.pdf, clip.mp4 and clip.gpx of the
// span, and manifest.json with the SHA-256 of every original and every
// file of the folder. Runs on the caller's thread; the window runs it on a
// worker and cancels through the progress callback. The files appear in
// the folder only when everything is written; a cancelled or failed report
// leaves the folder as it was.

struct ReportRequest {
  // Where the recordings come from: a card, folder or recording (the
  // command line), or the drives themselves in time order (the window).
  std::string source;
  std::vector<std::vector<ExportRecording>> drives;
  // The moment: event n as `vantrel-cli events SOURCE` numbers them (from
  // 0, as every command and the window count), else `atMs` on the recordings' clock (local time,
  // ms).
  std::optional<int> eventNumber;
  std::int64_t atMs = 0;
  int beforeSeconds = 20;
  int afterSeconds = 10;
  std::string outDir;
  std::uint16_t languageId = 0x0409;
  PaperSize paper = PaperSize::kA4;
  bool clip = true;  // clip.mp4 and clip.gpx
  // The clip's x264 preset: the fastest, so a report of half a minute of
  // two 1080p cameras stays within seconds; the picture keeps its quality
  // at a larger size.
  std::string preset = "ultrafast";
  // Map tiles under the route: an XYZ URL template with {z}, {x} and {y}
  // (http://, https:// or file://); empty: none. When a tile cannot be
  // had, the route is drawn without tiles and the report says so.
  std::string tileUrl = kDefaultTileUrl;
};

struct ReportResult {
  bool ok = false;
  bool cancelled = false;
  ExportMessage error;                 // when !ok && !cancelled
  std::vector<ExportMessage> notices;  // what was done differently (no clip, ...)
  std::string pdfPath;
  std::vector<std::string> files;  // every file written, manifest last
};

// The part done (0..1); returning false cancels.
using ReportProgress = std::function<bool(double fraction)>;

ReportResult MakeIncidentReport(const ReportRequest& request, const ReportProgress& progress = {});

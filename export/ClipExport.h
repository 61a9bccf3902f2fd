#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/CameraNaming.h"
#include "export/OverlayRenderer.h"
#include "telemetry/RecordingFacts.h"

// Export of a span of a drive to an MP4 file and a GPX track beside it.
// Plain C++ on FFmpeg's libraries; the command line and a dialog share it.
// The caller hands over the drive and the span (the window the drive it
// plays, the command line the one it resolved, see ExportSource.h). Runs
// on the caller's thread; a dialog runs it on a worker thread and cancels
// through the progress callback.

enum class ExportLayout {
  kFront,
  kRear,
  kSideBySide,
  kPictureInPicture,
  kInterior,
  kSide,  // one camera
  kGrid,
  kLargeStrip,   // every camera: a grid, the front large with the others below
  kEveryCamera,  // one file per camera, copied unchanged
};

// Side by side and picture in picture show both cameras; the others one.
constexpr bool UsesBothCameras(ExportLayout layout) {
  return layout == ExportLayout::kSideBySide || layout == ExportLayout::kPictureInPicture;
}

// The grid and the large picture with a strip show every camera of the span.
constexpr bool UsesEveryCamera(ExportLayout layout) {
  return layout == ExportLayout::kGrid || layout == ExportLayout::kLargeStrip;
}

// The camera a one-camera layout shows; the front for the others.
Camera CameraOfLayout(ExportLayout layout);

// One recording of the drive a clip is cut from: the minute's lead (the
// front camera's, or its first camera's without a front) with the other
// cameras' recordings of the same minute.
struct ExportRecording {
  std::string frontPath;      // empty for a minute without a front
  std::string rearPath;       // empty when the minute has no rear recording
  RecordingFacts frontFacts;  // what the parse learned of the lead
  RecordingFacts rearFacts;
  std::string interiorPath;      // empty when the minute has no interior recording
  std::string sidePath;          // the same for the side camera
  std::string leftRepeaterPath;  // and for a car's four cameras along its sides
  std::string rightRepeaterPath;
  std::string leftPillarPath;
  std::string rightPillarPath;

  const std::string& PathOf(Camera camera) const;
  std::string& PathOf(Camera camera);
  // The lead's recording: the front, else the first camera there is.
  const std::string& LeadPath() const;
};

// A message of the export for people: a text of the string tables whose
// %1 and %2 are replaced by `args` (a file, a time, FFmpeg's reason). The
// window shows it in the user's language, the command line in English.
struct ExportMessage {
  int text = 0;  // a StringId; 0: no message
  std::vector<std::string> args;
  // A StringId whose text, in the message's own language, stands for %1
  // (a camera's name); the args then stand for %2 on. 0: none.
  int nameText = 0;

  bool Empty() const { return text == 0; }
  std::string Localized() const;
  std::string English() const;
};

struct ExportRequest {
  // The drive the clip lies in, its recordings in time order.
  std::vector<ExportRecording> drive;
  CalendarTime start = 0;  // local clock time as the player shows it
  CalendarTime end = 0;    // exclusive; after start
  ExportLayout layout = ExportLayout::kFront;
  bool overlay = false;  // composed mode: burn in clock, speed, heading and G values
  OverlayPreset overlayPreset = OverlayPreset::kFull;
  double overlayMargin = 0.02;        // gap to the picture's top edge, share of its height
  std::uint16_t overlayLanguage = 0;  // 0: the language of the settings
  // Draws the overlay (the painter layer's, handed in by the program);
  // without one the overlay is a plain line of text at the bottom.
  OverlayRendererFactory overlayRenderer;
  bool copy = false;    // one camera, streams copied without re-encoding (kEveryCamera: always)
  bool mph = false;     // overlay speed unit
  std::string outPath;  // FILE.mp4 (kEveryCamera: FILE-front.mp4, ...); the track goes to FILE.gpx
  // Composed mode: x264 preset (speed against size).
  std::string preset = "superfast";
};

// Called often with the part done (0..1). Returning false cancels the
// export; it then ends with `cancelled` and leaves no file behind.
using ExportProgress = std::function<bool(double fraction)>;

struct ExportResult {
  bool ok = false;
  bool cancelled = false;
  ExportMessage error;                  // for the user when !ok && !cancelled
  std::vector<ExportMessage> notices;   // things done differently from the request
  std::string videoPath;                // set when ok (kEveryCamera: the first file)
  std::vector<std::string> videoPaths;  // every video written, in camera order
  std::string gpxPath;                  // set when ok and the span has fixes
  int gpxPoints = 0;
  int skippedFrames = 0;  // unreadable pictures left out
  double seconds = 0;     // length of the exported video
};

// Exports the span. Nothing appears under outPath (or its GPX name, or
// the camera files) unless the whole export succeeded; an existing file
// there is replaced only then.
ExportResult ExportClip(const ExportRequest& request, const ExportProgress& progress = {});

// "YYYY-MM-DD HH:MM:SS" in local time; false for anything else.
bool ParseLocalClock(const std::string& text, CalendarTime& out);
// "front", "rear", "interior", "side", "side-by-side", "pip", "grid",
// "large-strip", "each".
bool ParseExportLayout(const std::string& text, ExportLayout& out);
// Where kEveryCamera writes `camera`'s file for `outPath`: FILE-rear.mp4.
std::string CameraFilePath(const std::string& outPath, Camera camera);

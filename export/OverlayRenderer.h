#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/Track.h"

// What the export hands the drawing of its overlay to: the export knows
// where the pictures lie and what the telemetry says at each frame; a
// renderer (the painter layer's, in the programs) turns that into a
// translucent image that the export blends onto the picture. The export
// itself draws nothing but what the renderer gives it.

enum class OverlayPreset { kMinimal, kFull };

// Where one camera's picture lies on the canvas.
struct OverlayPicture {
  int x = 0, y = 0, width = 0, height = 0;
  int channel = 0;     // 0 front, 1 rear, further channels on
  bool inset = false;  // drawn over another picture (picture in picture)
};

// Everything that stays the same through one export.
struct OverlayScene {
  int width = 0, height = 0;  // the canvas
  std::vector<OverlayPicture> pictures;
  OverlayPreset preset = OverlayPreset::kFull;
  bool mph = false;
  double marginShare = 0.02;     // gap to the canvas edge, share of its height
  std::uint16_t languageId = 0;  // 0: the language of the settings
  RouteRuns route;               // the span's route
  bool carSignals = false;       // the span's recordings carry the car's own signals
};

// What the overlay shows at one frame.
struct OverlayMoment {
  // The camera's clock at the frame as the player shows it,
  // "YYYY-MM-DD hh:mm:ss"; empty when nothing tells it.
  std::string clock;
  const TrackFix* fix = nullptr;                // the fix shown, or null
  const MotionSample* g = nullptr;              // the accelerometer, or null
  const CarSignalSample* carSignals = nullptr;  // the car's own signals, or null
};

// A rectangle of the overlay image that holds something to blend.
struct OverlayRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The drawn overlay: premultiplied 8-bit B, G, R, A per pixel (Qt's
// ARGB32_Premultiplied on a little-endian machine), canvas-sized; only the
// listed rectangles are blended, everything outside them is left alone.
struct OverlayImage {
  const std::uint8_t* pixels = nullptr;
  int stride = 0;  // bytes per row
  std::vector<OverlayRect> rects;
};

class OverlayRenderer {
 public:
  virtual ~OverlayRenderer() = default;
  // Called once before the first frame; false when it cannot draw.
  virtual bool Begin(const OverlayScene& scene) = 0;
  // The overlay of one frame; valid until the next call.
  virtual const OverlayImage& Draw(const OverlayMoment& moment) = 0;
};

// Makes a renderer for one export (the export may run on a worker thread).
using OverlayRendererFactory = std::function<std::unique_ptr<OverlayRenderer>()>;

// Blends the listed rectangles of `overlay` onto a YUV 4:2:0 picture
// (limited range, BT.601): planes and their strides as FFmpeg keeps them.
void BlendOverlay(const OverlayImage& overlay, std::uint8_t* const planes[3], const int strides[3],
                  int width, int height);

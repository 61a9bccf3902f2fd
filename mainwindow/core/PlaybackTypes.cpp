/*
 * Fits a video picture into a panel while keeping its aspect ratio, and finds the rear camera's
 * file for a recording. ComputeFit works out the centring offset and the one fitted side. Apply
 * moves a rectangle by those offsets, so one panel's fit can be carried onto another rectangle.
 */
#include "mainwindow/core/PlaybackTypes.h"

#include <filesystem>
#include <system_error>

#include "catalog/CameraNaming.h"

namespace {

struct FitOffsets {
  int dx = 0, dy = 0;
  int width = -1, height = -1;  // -1: unchanged
};

FitOffsets ComputeFit(const LayoutRect& panel, int vw, int vh) {
  FitOffsets f;
  if (vw <= 0 || vh <= 0) return f;
  const std::int64_t w = panel.Width();
  const std::int64_t h = panel.Height();
  if (w <= 0 || h <= 0) return f;
  // Aspect ratios are compared by cross-multiplying in 64 bits, with no division. For example, a
  // 400x400 panel with 1920x1080 video is too tall: the height becomes 400*1080/1920 = 225, and dy
  // = (400-225)/2 = 87. When the ratios are equal, nothing changes.
  if (h * vw > w * vh) {
    const int fitted = static_cast<int>(w * vh / vw);
    f.dy = static_cast<int>((h - fitted) / 2);
    f.height = fitted;
  } else if (h * vw < w * vh) {
    const int fitted = static_cast<int>(h * vw / vh);
    f.dx = static_cast<int>((w - fitted) / 2);
    f.width = fitted;
  }
  return f;
}

LayoutRect Apply(const LayoutRect& r, const FitOffsets& f) {
  LayoutRect out = r;
  out.left += f.dx;
  out.top += f.dy;
  // A width or height of -1 keeps the original edge.
  out.right = f.width >= 0 ? out.left + f.width : r.right;
  out.bottom = f.height >= 0 ? out.top + f.height : r.bottom;
  return out;
}

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  // A status error, a missing path or a directory all count as no file.
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace

LayoutRect FitPictureRect(const LayoutRect& panel, int videoWidth, int videoHeight) {
  return Apply(panel, ComputeFit(panel, videoWidth, videoHeight));
}

LayoutRect FitLikeReference(const LayoutRect& reference, const LayoutRect& other, int videoWidth,
                            int videoHeight) {
  return Apply(other, ComputeFit(reference, videoWidth, videoHeight));
}

std::string FindCompanionFile(const std::string& path) {
  for (const std::string& candidate : RearCandidatesOf(path))
    if (IsExistingFile(candidate)) return candidate;
  return {};
}

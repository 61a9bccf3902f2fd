#pragma once

// The picture number (tools/recgen/FrameCounter.h) the X screen shows in a
// rectangle, read from the root window with a plain XGetImage: what the
// server shows, whatever drew it.
#include <cstdint>
#include <vector>

#include "tools/recgen/FrameCounter.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

inline int NumberOnScreen(Display* display, int x, int y, int width, int height) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return -1;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      pixels[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col)] =
          static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu;
  XDestroyImage(image);
  return recgen::DecodeFrameCounter({pixels.data(), width, 0, 0, width, height});
}

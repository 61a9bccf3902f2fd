// Blending the renderer's premultiplied BGRA onto the YUV 4:2:0 canvas in
// fixed point: BT.601 limited range, the source's alpha already in its
// colours, so each target value is source + target x (1 - alpha).
#include <algorithm>
#include <cstdint>

#include "export/OverlayRenderer.h"

namespace {

// 8-bit value x (255 - a) / 255, rounded.
inline int Keep(int value, int a) { return (value * (255 - a) * 257 + 32768) >> 16; }

inline int LumaOf(int b, int g, int r, int a) {
  return (16829 * r + 33039 * g + 6416 * b + 4112 * a + 32768) >> 16;
}
inline int CbOf(int b, int g, int r, int a) {
  return (-9714 * r - 19070 * g + 28784 * b + 32897 * a + 32768) >> 16;
}
inline int CrOf(int b, int g, int r, int a) {
  return (28784 * r - 24103 * g - 4681 * b + 32897 * a + 32768) >> 16;
}

void BlendLuma(const OverlayImage& o, std::uint8_t* luma, int stride, int x0, int y0, int x1,
               int y1) {
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* s = o.pixels + static_cast<std::ptrdiff_t>(y) * o.stride + x0 * 4;
    std::uint8_t* d = luma + static_cast<std::ptrdiff_t>(y) * stride + x0;
    for (int x = x0; x < x1; ++x, s += 4, ++d) {
      const int a = s[3];
      if (a == 0) continue;
      *d = static_cast<std::uint8_t>(std::min(255, LumaOf(s[0], s[1], s[2], a) + Keep(*d, a)));
    }
  }
}

// Each chroma sample takes the mean of its 2 x 2 source pixels.
void BlendChroma(const OverlayImage& o, std::uint8_t* cb, std::uint8_t* cr, int strideCb,
                 int strideCr, int cx0, int cy0, int cx1, int cy1) {
  for (int cy = cy0; cy < cy1; ++cy) {
    const std::uint8_t* top = o.pixels + static_cast<std::ptrdiff_t>(2 * cy) * o.stride;
    const std::uint8_t* bottom = top + o.stride;
    for (int cx = cx0; cx < cx1; ++cx) {
      const std::uint8_t* p[4] = {top + 8 * cx, top + 8 * cx + 4, bottom + 8 * cx,
                                  bottom + 8 * cx + 4};
      int b = 0, g = 0, r = 0, a = 0;
      for (const std::uint8_t* q : p) b += q[0], g += q[1], r += q[2], a += q[3];
      if (a == 0) continue;
      b = (b + 2) >> 2, g = (g + 2) >> 2, r = (r + 2) >> 2, a = (a + 2) >> 2;
      std::uint8_t& u = cb[static_cast<std::ptrdiff_t>(cy) * strideCb + cx];
      std::uint8_t& v = cr[static_cast<std::ptrdiff_t>(cy) * strideCr + cx];
      u = static_cast<std::uint8_t>(std::clamp(CbOf(b, g, r, a) + Keep(u, a), 0, 255));
      v = static_cast<std::uint8_t>(std::clamp(CrOf(b, g, r, a) + Keep(v, a), 0, 255));
    }
  }
}

}  // namespace

void BlendOverlay(const OverlayImage& overlay, std::uint8_t* const planes[3], const int strides[3],
                  int width, int height) {
  if (!overlay.pixels) return;
  // Chroma works on whole 2 x 2 blocks: the rectangles are widened to even
  // edges and the canvas cut to them.
  const int evenW = width & ~1, evenH = height & ~1;
  for (const OverlayRect& r : overlay.rects) {
    const int x0 = std::max(0, r.x) & ~1, y0 = std::max(0, r.y) & ~1;
    const int x1 = std::min(evenW, (r.x + r.width + 1) & ~1);
    const int y1 = std::min(evenH, (r.y + r.height + 1) & ~1);
    if (x1 <= x0 || y1 <= y0) continue;
    BlendLuma(overlay, planes[0], strides[0], x0, y0, x1, y1);
    BlendChroma(overlay, planes[1], planes[2], strides[1], strides[2], x0 / 2, y0 / 2, x1 / 2,
                y1 / 2);
  }
}

/*
 * Builds YUV420P canvases for encoding. Setup lays out one main picture with an optional rear one,
 * either side by side or inset. SetupTiles lays out a grid of tiles instead. One of them must run
 * first, because it fixes the canvas size that PrepareCanvas allocates. Compose or ComposeTiles
 * then scales each source into its region, each region with its own cached swscale context.
 * Pictures and TilePictures describe the same regions for the overlay, and DrawLine writes a text
 * line along the bottom.
 */
#include "export/FrameComposer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "export/OverlayText.h"

namespace {

// Rounds down to an even number, at least 2, because 4:2:0 chroma halves both axes. Example: 7
// gives 6, and 1 gives 2.
int Even(long long v) { return static_cast<int>(std::max(2LL, v & ~1LL)); }

}  // namespace

FrameComposer::~FrameComposer() {
  sws_freeContext(m_mainScaler);
  sws_freeContext(m_rearScaler);
  for (SwsContext* scaler : m_tileScalers) sws_freeContext(scaler);
}

bool FrameComposer::SetupTiles(const TileLayout& tiles) {
  if (tiles.width <= 0 || tiles.height <= 0 || tiles.tiles.empty()) return false;
  m_width = tiles.width;
  m_height = tiles.height;
  m_hasRear = false;
  m_tiles.clear();
  for (const Tile& t : tiles.tiles) m_tiles.push_back({t.x, t.y, t.w, t.h});
  // There is one cached scaler per tile, because each tile's source can differ in size or format.
  m_tileScalers.assign(m_tiles.size(), nullptr);
  return true;
}

bool FrameComposer::ComposeTiles(const std::vector<const AVFrame*>& pictures, AVFrame* canvas) {
  if (!PrepareCanvas(canvas)) return false;
  for (std::size_t i = 0; i < m_tiles.size(); ++i) {
    const Region tile = m_tiles[i];
    // The tile is blackened first. That leaves black bars around a fitted picture, and a black
    // tile where a camera has no picture.
    Blacken(canvas, tile);
    const AVFrame* picture = i < pictures.size() ? pictures[i] : nullptr;
    if (!picture || picture->width <= 0 || picture->height <= 0) continue;
    // The picture in its own shape, centred in the tile.
    Region to = tile;
    // Aspect ratios are compared by cross-multiplying. Example: a 640x360 tile and a 1440x1080
    // picture give 518,400 against 691,200, so the width shrinks to 480 and the x offset is 80.
    if (static_cast<long long>(picture->width) * tile.h >
        static_cast<long long>(tile.w) * picture->height)
      to.h =
          std::min(tile.h, Even(static_cast<long long>(tile.w) * picture->height / picture->width));
    else
      to.w =
          std::min(tile.w, Even(static_cast<long long>(tile.h) * picture->width / picture->height));
    // Offsets are kept even so the chroma positions at x/2 and y/2 line up with the luma.
    to.x += ((tile.w - to.w) / 2) & ~1;
    to.y += ((tile.h - to.h) / 2) & ~1;
    if (!Scale(m_tileScalers[i], picture, to, canvas)) return false;
  }
  return true;
}

bool FrameComposer::Setup(ExportLayout layout, int mainW, int mainH, int rearW, int rearH) {
  if (mainW <= 0 || mainH <= 0) return false;
  m_main = {0, 0, Even(mainW), Even(mainH)};
  m_width = m_main.w;
  m_height = m_main.h;
  // A rear region exists only when a rear size is given and the layout uses both cameras.
  m_hasRear = rearW > 0 && rearH > 0 && UsesBothCameras(layout);
  m_inset = layout == ExportLayout::kPictureInPicture;
  if (!m_hasRear) return true;
  if (layout == ExportLayout::kSideBySide) {
    // Side by side, the rear takes the main height, with its width from the rear's aspect.
    // Example: a 1920x1080 main and a 1280x720 rear give a rear 1920 wide and a 3840-wide canvas.
    m_rear = {m_main.w, 0, Even(static_cast<long long>(rearW) * m_main.h / rearH), m_main.h};
    m_width += m_rear.w;
  } else {
    // The inset is a third of the main width at the top right. Example: a 1920 main gives w 640,
    // margin 48 and x 1232.
    const int w = Even(m_main.w / 3);
    const int margin = Even(m_main.w / 40);
    m_rear = {Even(m_main.w - w - margin), margin, w,
              Even(static_cast<long long>(rearH) * w / rearW)};
    // A tall rear is cut so it stays inside the main picture.
    m_rear.h = std::min(m_rear.h, Even(m_main.h - margin));
  }
  return true;
}

bool FrameComposer::Scale(SwsContext*& context, const AVFrame* source, Region to, AVFrame* canvas) {
  context = sws_getCachedContext(context, source->width, source->height,
                                 static_cast<AVPixelFormat>(source->format), to.w, to.h,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!context) return false;
  // The scaler writes straight into the region. It uses plane pointers moved to the region, with
  // chroma at half coordinates, and the canvas's own strides.
  std::uint8_t* planes[4] = {canvas->data[0] + to.y * canvas->linesize[0] + to.x,
                             canvas->data[1] + to.y / 2 * canvas->linesize[1] + to.x / 2,
                             canvas->data[2] + to.y / 2 * canvas->linesize[2] + to.x / 2, nullptr};
  return sws_scale(context, source->data, source->linesize, 0, source->height, planes,
                   canvas->linesize) > 0;
}

void FrameComposer::Blacken(AVFrame* canvas, Region r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    // 16 for luma and 128 for chroma are black in limited-range YUV.
    std::memset(canvas->data[0] + y * canvas->linesize[0] + r.x, 16, r.w);
  }
  for (int p = 1; p < 3; ++p) {
    for (int y = r.y / 2; y < (r.y + r.h) / 2; ++y) {
      std::memset(canvas->data[p] + y * canvas->linesize[p] + r.x / 2, 128, r.w / 2);
    }
  }
}

bool FrameComposer::PrepareCanvas(AVFrame* canvas) {
  // The buffer is allocated only on first use. av_frame_make_writable then gives a private copy if
  // the buffer is still shared.
  if (!canvas->data[0]) {
    canvas->format = AV_PIX_FMT_YUV420P;
    canvas->width = m_width;
    canvas->height = m_height;
    if (av_frame_get_buffer(canvas, 0) < 0) return false;
  }
  return av_frame_make_writable(canvas) >= 0;
}

bool FrameComposer::Compose(const AVFrame* main, const AVFrame* rear, AVFrame* canvas) {
  if (!PrepareCanvas(canvas)) return false;
  if (!Scale(m_mainScaler, main, m_main, canvas)) return false;
  if (!m_hasRear) return true;
  // A missing rear picture, or one that fails to scale, leaves black rather than the previous
  // frame.
  if (rear && Scale(m_rearScaler, rear, m_rear, canvas)) return true;
  Blacken(canvas, m_rear);
  return true;
}

std::vector<OverlayPicture> FrameComposer::Pictures(bool frontMain) const {
  // The fifth value is 0 for the main region when the front is main, and 1 otherwise. The rear
  // region always gets 1 and the inset flag.
  std::vector<OverlayPicture> pictures{{m_main.x, m_main.y, m_main.w, m_main.h, frontMain ? 0 : 1}};
  if (m_hasRear) pictures.push_back({m_rear.x, m_rear.y, m_rear.w, m_rear.h, 1, m_inset});
  return pictures;
}

std::vector<OverlayPicture> FrameComposer::TilePictures(const std::vector<Camera>& cameras) const {
  std::vector<OverlayPicture> pictures;
  // Regions are made only for tiles that have a camera.
  for (std::size_t k = 0; k < m_tiles.size() && k < cameras.size(); ++k) {
    const Region& t = m_tiles[k];
    pictures.push_back({t.x, t.y, t.w, t.h, static_cast<int>(cameras[k])});
  }
  return pictures;
}

void FrameComposer::DrawLine(AVFrame* canvas, const std::string& text) const {
  // The text grows by one step per 240 rows. Example: a height of 1080 gives scale 4 and margin
  // 16.
  const int scale = std::max(1, m_height / 240);
  const int margin = 4 * scale;
  PlaneView luma{canvas->data[0], canvas->linesize[0], m_width, m_height};
  PlaneView cb{canvas->data[1], canvas->linesize[1], m_width / 2, m_height / 2};
  PlaneView cr{canvas->data[2], canvas->linesize[2], m_width / 2, m_height / 2};
  DrawOverlayText(luma, cb, cr, margin, m_height - margin - OverlayTextHeight(scale), scale, text);
}

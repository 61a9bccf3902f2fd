#include "export/ChannelTiles.h"

#include <algorithm>
#include <cstdint>

namespace {

int Even(std::int64_t v) {
  return static_cast<int>(std::max<std::int64_t>(0, v & ~std::int64_t{1}));
}

// Two columns up to four pictures; three for five and six, so that a car's
// six cameras fill a wide frame in two rows.
TileLayout Grid(int count, int w, int h) {
  TileLayout out;
  const int columns = count > 4 ? 3 : 2;
  const int rows = (count + columns - 1) / columns;
  out.width = columns * w;
  out.height = rows * h;
  for (int i = 0; i < count; ++i) out.tiles.push_back({(i % columns) * w, (i / columns) * h, w, h});
  return out;
}

// The large picture and the others at 1/(count - 1) of its size, in a row
// below it or a column beside it.
TileLayout LargeWithOthers(int count, int w, int h, bool below) {
  TileLayout out;
  out.tiles.push_back({0, 0, w, h});
  const int others = count - 1;
  const int sw = Even(w / std::max(others, 1)), sh = Even(h / std::max(others, 1));
  for (int i = 0; i < others; ++i) {
    if (below) out.tiles.push_back({i * sw, h, sw, sh});
    else out.tiles.push_back({w, i * sh, sw, sh});
  }
  out.width = below || others == 0 ? w : w + sw;
  out.height = below && others > 0 ? h + sh : h;
  return out;
}

TileLayout CarAround(int count, int w, int h) {
  TileLayout out;
  const int sw = Even(w / 2), sh = Even(h / 2);
  out.width = w + 2 * sw;
  out.height = h + sh;
  const Tile places[kCarAroundPlaces] = {
      {sw, 0, w, h},                         // front
      {sw + Even((w - sw) / 2), h, sw, sh},  // rear, below the front
      {0, sh, sw, sh},                       // left repeater
      {sw + w, sh, sw, sh},                  // right repeater
      {0, 0, sw, sh},                        // left pillar
      {sw + w, 0, sw, sh},                   // right pillar
  };
  for (int i = 0; i < count && i < kCarAroundPlaces; ++i) out.tiles.push_back(places[i]);
  return out;
}

}  // namespace

TileLayout ArrangeTiles(TileArrangement arrangement, int count, int pictureWidth,
                        int pictureHeight) {
  const int w = Even(pictureWidth), h = Even(pictureHeight);
  if (count <= 0 || w <= 0 || h <= 0) return {};
  switch (arrangement) {
    case TileArrangement::kGrid: return Grid(count, w, h);
    case TileArrangement::kLargeWithStrip: return LargeWithOthers(count, w, h, true);
    case TileArrangement::kLargeWithColumn: return LargeWithOthers(count, w, h, false);
    case TileArrangement::kCarAround: return CarAround(count, w, h);
  }
  return {};
}

TileLayout FitTiles(const TileLayout& layout, int x, int y, int width, int height) {
  TileLayout out;
  if (layout.width <= 0 || layout.height <= 0 || width <= 0 || height <= 0) return out;
  // The scale as a fraction, so that the places stay exact integers.
  std::int64_t num = width, den = layout.width;
  if (std::int64_t{height} * layout.width < std::int64_t{width} * layout.height) {
    num = height;
    den = layout.height;
  }
  const auto scaled = [&](int v) { return Even(v * num / den); };
  out.width = scaled(layout.width);
  out.height = scaled(layout.height);
  const int left = x + Even((width - out.width) / 2), top = y + Even((height - out.height) / 2);
  for (const Tile& t : layout.tiles)
    out.tiles.push_back({left + scaled(t.x), top + scaled(t.y), scaled(t.w), scaled(t.h)});
  return out;
}

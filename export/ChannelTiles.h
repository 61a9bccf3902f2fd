#pragma once

#include <vector>

// Where the pictures of several channels go on one canvas, for the
// composed clips, the window and the snapshot of every channel. Pictures
// keep their shape; the first is the large one where there is one. Every
// place starts and measures in even pixels (the clips' colour planes are
// halved).

enum class TileArrangement {
  kGrid,             // two columns (three for more than four), as many rows as needed
  kLargeWithStrip,   // the first picture, the others in one row below it
  kLargeWithColumn,  // the first picture, the others in one column beside it
  // A car's cameras where they look from: the first (the front) large in
  // the middle, the second (the rear) below it, the third and fourth (the
  // repeaters, looking back along the sides) left and right of its lower
  // half, the fifth and sixth (the pillars, looking sideways) above those;
  // the others at half the large one's size. For five and six pictures.
  kCarAround,
};

struct Tile {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Tile&) const = default;
};

struct TileLayout {
  int width = 0, height = 0;  // the canvas
  std::vector<Tile> tiles;    // one per picture, in order
};

// Six places at most in kCarAround.
inline constexpr int kCarAroundPlaces = 6;

// `count` pictures of `pictureWidth` x `pictureHeight` each (the size of
// the large one where there is one); an empty layout for no pictures or no
// size.
TileLayout ArrangeTiles(TileArrangement arrangement, int count, int pictureWidth,
                        int pictureHeight);

// The same layout scaled into a box of `width` x `height`, centred in it,
// its places offset by (x, y).
TileLayout FitTiles(const TileLayout& layout, int x, int y, int width, int height);

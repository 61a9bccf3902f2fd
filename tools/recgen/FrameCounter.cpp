/*
 * Draws a picture number into video and reads it back from a grabbed picture. FrameCounterFilter
 * builds an ffmpeg drawbox chain that paints each bit and check cell black, then white under a
 * per-picture enable expression. DecodeFrameCounter samples the same cells, judges each one
 * against the two reference cells and checks both parity cells, returning -1 on any doubt. Both
 * sides take the band and cell edges from BandOf and CellLeft, so they agree at any picture size.
 */
#include "tools/recgen/FrameCounter.h"

#include <algorithm>

namespace recgen {

namespace {

using L = FrameCounterLayout;

struct Band {
  int top = 0, height = 0;
};

// A height of 360 gives a band starting at row 64 and 30 rows high. The band is at least 2 rows
// however small the picture is.
Band BandOf(int pictureHeight) {
  const int top = static_cast<int>(pictureHeight * L::kBandTop);
  const int height = std::max(2, static_cast<int>(pictureHeight * L::kBandHeight));
  return {top, height};
}

// Integer division shares the width among the cells with no gaps: at width 640, cell 3 starts at
// 96.
int CellLeft(int cell, int width) { return cell * width / L::kCells; }

std::string Box(int cell, int width, const Band& band, const char* color,
                const std::string& enable) {
  const int x = CellLeft(cell, width);
  std::string box = "drawbox=x=" + std::to_string(x) + ":y=" + std::to_string(band.top) +
                    ":w=" + std::to_string(CellLeft(cell + 1, width) - x) +
                    ":h=" + std::to_string(band.height) + ":color=" + color + ":t=fill";
  if (!enable.empty()) box += ":enable='" + enable + "'";
  return box;
}

// Bit `bit` of picture n's number, as an ffmpeg expression (0 or 1).
std::string BitOf(int first, int bit) {
  // For first 100, picture 5 and bit 2, floor(105/4) is 26, so the bit is 0.
  return "mod(floor((n+" + std::to_string(first) + ")/" + std::to_string(1 << bit) + "),2)";
}

std::string ParityOf(int first, int startBit) {
  std::string sum;
  for (int bit = startBit; bit < L::kBits; bit += 2) {
    if (!sum.empty()) sum += "+";
    sum += BitOf(first, bit);
  }
  return "mod(" + sum + ",2)";
}

// The plain-integer counterpart of ParityOf: 5 has ones at bits 0 and 2, so Parity(5, 0) is 0.
int Parity(int number, int startBit) {
  int ones = 0;
  for (int bit = startBit; bit < L::kBits; bit += 2) ones += (number >> bit) & 1;
  return ones & 1;
}

// Mean brightness (0..765) of the middle half of one cell.
int CellBrightness(const PixelView& v, int cell, const Band& band) {
  const int x0 = v.left + CellLeft(cell, v.width), x1 = v.left + CellLeft(cell + 1, v.width);
  const int w = x1 - x0;
  const int y0 = v.top + band.top + band.height / 4, y1 = v.top + band.top + band.height * 3 / 4;
  long sum = 0, count = 0;
  for (int y = y0; y <= std::max(y0, y1 - 1); ++y) {
    for (int x = x0 + w / 4; x <= std::max(x0 + w / 4, x1 - w / 4 - 1); ++x) {
      const std::uint32_t p = v.pixels[static_cast<std::size_t>(y) * v.stride + x];
      sum += static_cast<long>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
      ++count;
    }
  }
  return count ? static_cast<int>(sum / count) : 0;
}

}  // namespace

std::string FrameCounterFilter(int first, int width, int height) {
  const Band band = BandOf(height);
  std::string f = Box(0, width, band, "white", "");
  f += "," + Box(1, width, {band.top, band.height}, "black", "");
  for (int i = 0; i < L::kBits; ++i) {
    const int cell = L::kFirstBitCell + i;
    f += "," + Box(cell, width, band, "black", "");
    // Cell 2 shows bit 15, and the bits run down to bit 0 in cell 17.
    f += "," + Box(cell, width, band, "white", BitOf(first, L::kBits - 1 - i));
  }
  const int check = L::kFirstBitCell + L::kBits;
  for (int k = 0; k < 2; ++k) {
    f += "," + Box(check + k, width, band, "black", "");
    f += "," + Box(check + k, width, band, "white", ParityOf(first, k));
  }
  return f;
}

int DecodeFrameCounter(const PixelView& v) {
  // Rejects a view that is too small to hold readable cells: narrower than 40 pixels or lower than
  // 24 rows.
  if (!v.pixels || v.width < L::kCells * 2 || v.height < 24) return -1;
  const Band band = BandOf(v.height);
  const int one = CellBrightness(v, 0, band), zero = CellBrightness(v, 1, band);
  // The references must differ clearly, else this is no counter band.
  if (one - zero < 300) return -1;
  // With references of 750 and 30, the middle is 390 and the margin is 180, so a cell reading
  // between 210 and 570 is refused.
  const int middle = (one + zero) / 2, margin = (one - zero) / 4;
  auto bitAt = [&](int cell) {
    const int b = CellBrightness(v, cell, band);
    if (b > middle - margin && b < middle + margin) return -1;  // neither: blended
    return b >= middle ? 1 : 0;
  };
  int number = 0;
  for (int i = 0; i < L::kBits; ++i) {
    const int bit = bitAt(L::kFirstBitCell + i);
    if (bit < 0) return -1;
    number = number * 2 + bit;
  }
  const int check = L::kFirstBitCell + L::kBits;
  // A blended check cell reads -1, which never equals a parity.
  if (bitAt(check) != Parity(number, 0) || bitAt(check + 1) != Parity(number, 1)) return -1;
  return number;
}

}  // namespace recgen

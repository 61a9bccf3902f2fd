#pragma once

// A picture's number burned into generated video so that a grab of the
// screen tells which picture is shown.
//
// The number sits in a band across the whole picture, kBandTop to
// kBandTop + kBandHeight of its height, split into kCells equal cells from
// left to right:
//   cell 0        always white (the reference for "one")
//   cell 1        always black (the reference for "zero")
//   cells 2..17   the number's 16 bits, the highest first (white = 1)
//   cell 18       white when the even-numbered bits (0, 2, ..) hold an odd
//                 count of ones
//   cell 19       the same for the odd-numbered bits
// Large plain cells survive the encoder, any scaling of the picture and a
// grab of a part of it; the two check cells tell a picture half drawn or
// badly scaled from a real number.
#include <cstdint>
#include <string>

namespace recgen {

struct FrameCounterLayout {
  static constexpr int kCells = 20;
  static constexpr int kBits = 16;
  static constexpr int kFirstBitCell = 2;
  // Band position as fractions of the picture's height.
  static constexpr double kBandTop = 0.18;
  static constexpr double kBandHeight = 1.0 / 12;
  static constexpr int kLargest = (1 << kBits) - 1;
};

// The ffmpeg filter chain (to follow the picture's other filters) that
// draws picture n's number as `first + n` on a picture of the given size.
std::string FrameCounterFilter(int first, int width, int height);

// One grabbed picture in 32-bit pixels 0x00RRGGBB (an X server's ZPixmap
// at depth 24 reads so), `stride` pixels per row. `left`, `top`, `width`
// and `height` give where the picture lies in it.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int stride = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

// The number shown in `view`; -1 when the band holds no number (no picture,
// another picture, a half-drawn one).
int DecodeFrameCounter(const PixelView& view);

}  // namespace recgen

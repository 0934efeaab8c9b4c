/*
 * Converts integer point sizes to pixel heights, and keeps a byte canvas that is sized once,
 * cleared by rectangles and brightened per pixel by coverage, with every write clipped to its
 * bounds.
 */
#include "platform/font/Font.h"

#include <algorithm>
#include <cstdint>

namespace zelvo::font {

int CharHeightOfPoints(int Points, int PixelsPerInch) {
  const int64_t Product = int64_t{Points} * PixelsPerInch;
  // Half of 72 is added with the product's sign, because division truncates toward zero: 1 pt at
  // 108 ppi gives (108 + 36) / 72 = 2, so 1.5 rounds to 2.
  const int64_t Half = Product < 0 ? -36 : 36;
  return static_cast<int>((Product + Half) / 72);
}

TGlyphCanvas::TGlyphCanvas(int Width, int Height)
    : Width_(std::max(Width, 0)),
      Height_(std::max(Height, 0)),
      Pixels_(static_cast<size_t>(Width_) * static_cast<size_t>(Height_), 0) {}

uint8_t TGlyphCanvas::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= Width_ || Y >= Height_) return 0;
  return Pixels_[static_cast<size_t>(Y) * Width_ + X];
}

void TGlyphCanvas::Fill(int X, int Y, int W, int H, uint8_t Value) {
  const int Left = std::clamp(X, 0, Width_);
  // The sum is taken in 64 bits so a huge W cannot overflow int before the clamp.
  const int Right = static_cast<int>(std::clamp(int64_t{X} + W, int64_t{0}, int64_t{Width_}));
  const int Top = std::clamp(Y, 0, Height_);
  const int Bottom = static_cast<int>(std::clamp(int64_t{Y} + H, int64_t{0}, int64_t{Height_}));
  for (int Row = Top; Row < Bottom; ++Row) {
    auto Start = Pixels_.begin() + static_cast<ptrdiff_t>(Row) * Width_;
    std::fill(Start + Left, Start + std::max(Left, Right), Value);
  }
}

void TGlyphCanvas::Blend(int X, int Y, uint8_t Coverage) {
  if (X < 0 || Y < 0 || X >= Width_ || Y >= Height_ || Coverage == 0) return;
  uint8_t& Target = Pixels_[static_cast<size_t>(Y) * Width_ + X];
  // Coverage takes its share of the headroom left to white, rounded: Target 100 and Coverage 128
  // give 100 + (155 × 128 + 127) / 255 = 178.
  Target = static_cast<uint8_t>(Target + ((255 - Target) * Coverage + 127) / 255);
}

}  // namespace zelvo::font

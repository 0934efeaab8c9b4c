#pragma once
// Fonts and ink measures shared by the font tests.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font/Font.h"

namespace zelvo::font::test {

inline TFontRequest Request(std::string Face, int CharHeight = 32, int Weight = WeightNormal) {
  TFontRequest Result;
  Result.Face = std::move(Face);
  Result.CharHeight = CharHeight;
  Result.Weight = Weight;
  return Result;
}

// The font of Wanted; notes of its making are appended to Notes.
inline std::unique_ptr<TRasterFont> Make(const TFontRequest& Wanted, std::vector<std::string>* Notes = nullptr) {
  return CreateRasterFont(Wanted, [Notes](const std::string& Line) {
    if (Notes) Notes->push_back(Line);
  });
}

// Bounds and amount of the ink on a canvas (values above 0).
struct TInk {
  int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;  // inclusive
  int64_t Sum = 0;
  bool Empty() const { return Right < 0; }
  int Width() const { return Empty() ? 0 : Right - Left + 1; }
  int Height() const { return Empty() ? 0 : Bottom - Top + 1; }
};

inline TInk InkOf(const TGlyphCanvas& Canvas, int Top = 0, int Bottom = INT_MAX) {
  TInk Ink;
  for (int Y = std::max(Top, 0); Y < std::min(Bottom, Canvas.Height()); ++Y) {
    for (int X = 0; X < Canvas.Width(); ++X) {
      const uint8_t Value = Canvas.Pixel(X, Y);
      if (Value == 0) continue;
      Ink.Left = std::min(Ink.Left, X);
      Ink.Right = std::max(Ink.Right, X);
      Ink.Top = std::min(Ink.Top, Y);
      Ink.Bottom = std::max(Ink.Bottom, Y);
      Ink.Sum += Value;
    }
  }
  return Ink;
}

// Margin around the cell of a text drawn by Drawn.
inline constexpr int Margin = 8;

// Text drawn at (Margin, Margin) on a canvas with Margin pixels around its cell.
inline TGlyphCanvas Drawn(const TRasterFont& Font, std::string_view Text) {
  const TTextExtent Cell = Font.TextExtent(Text);
  TGlyphCanvas Canvas(Cell.cx + 2 * Margin, Cell.cy + 2 * Margin);
  Font.TextOut(Canvas, Margin, Margin, Text);
  return Canvas;
}

}  // namespace zelvo::font::test

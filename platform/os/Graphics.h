#pragma once
// The window toolkit's drawing values that components publish as properties.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// A colour as the toolkit keeps it: 0x00BBGGRR.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description.
struct TFont {
  std::string Name = "Arial";
  int Size = 8;
  TColor Color = clBlack;
  TFontPitch Pitch = TFontPitch::fpDefault;
  bool operator==(const TFont&) const = default;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

// A line style.
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  bool operator==(const TPen&) const = default;
};

// A bitmap: 32-bit pixels 0x00BBGGRR, row 0 at the top; empty when Width or Height is 0.
struct TBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  bool operator==(const TBitmap&) const = default;
};

}  // namespace zelvo

#pragma once
// Fonts of the system rasterised into glyph bitmaps: a family name, a character height and a weight
// become a font that measures texts and draws them white on black, the way the engine bakes its
// glyph textures. Texts are 8-bit in the Western Windows code page, as the game's data is written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::font {

// Logical pixels per inch of the screen, by which point sizes become pixel heights.
inline constexpr int ScreenPixelsPerInch = 96;

// Weights of a regular and of a bold font.
inline constexpr int WeightNormal = 400;
inline constexpr int WeightBold = 700;

// Character height in pixels of a font of Points at PixelsPerInch: Points × PixelsPerInch / 72,
// rounded to the nearest integer, halves away from zero.
int CharHeightOfPoints(int Points, int PixelsPerInch = ScreenPixelsPerInch);

// What a font is made from. CharHeight is the height of the em square in pixels, the character
// height without internal leading; the cell of a line (ascent + descent) is taller.
struct TFontRequest {
  std::string Face;
  int CharHeight = 0;
  int Weight = WeightNormal;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool Antialiased = true;
};

// Size of a text in pixels: the sum of its advances, and the font's cell height.
struct TTextExtent {
  int cx = 0;
  int cy = 0;
  bool operator==(const TTextExtent&) const = default;
};

// An 8-bit canvas, row 0 at the top, black (0) when made; a value is the brightness of all three
// colour channels alike, since text is drawn white on black.
class TGlyphCanvas {
public:
  // A Width × Height canvas; negative sides count as 0.
  TGlyphCanvas(int Width, int Height);
  // Side in pixels.
  int Width() const { return Width_; }
  int Height() const { return Height_; }
  // The value at (X, Y); 0 outside the canvas.
  uint8_t Pixel(int X, int Y) const;
  // Every value, row after row.
  const std::vector<uint8_t>& Pixels() const { return Pixels_; }
  // Sets the rectangle of W × H pixels at (X, Y) to Value, clipped to the canvas.
  void Fill(int X, int Y, int W, int H, uint8_t Value);
  // Lays white of Coverage (0..255) over the pixel at (X, Y); nothing outside the canvas.
  void Blend(int X, int Y, uint8_t Coverage);

private:
  int Width_ = 0;
  int Height_ = 0;
  std::vector<uint8_t> Pixels_;
};

// A font ready to measure and draw.
class TRasterFont {
public:
  virtual ~TRasterFont() = default;
  // Family name of the font file in use (the metric-compatible one for a substituted face).
  virtual std::string Family() const = 0;
  // Advances of Text summed, without kerning; cy is the cell height whatever the characters.
  virtual TTextExtent TextExtent(std::string_view Text) const = 0;
  // Draws Text with its cell's top-left corner at (X, Y): the cell (TextExtent) is first filled
  // black, then the glyphs are laid on in white; ink that overhangs the cell stays. Clipped.
  virtual void TextOut(TGlyphCanvas& Canvas, int X, int Y, std::string_view Text) const = 0;
};

// Receives the notes of making a font: a face replaced by the default one, why no font was made.
using TFontLog = std::function<void(const std::string& Line)>;

// A font of the system that fits Request. A face that names no installed family nor an alias of
// one falls back to the default sans font with a note; nullptr (with a note) when no font can be
// opened or the height is not 1..4096 pixels.
std::unique_ptr<TRasterFont> CreateRasterFont(const TFontRequest& Request, const TFontLog& Log = {});

// The font file (and its face index) that CreateRasterFont would open for Request, for drawing
// layers that rasterise on their own; empty, with a note, when there is none.
struct TFontFileName {
  std::string Path;
  int Index = 0;
};
bool FindFontFile(const TFontRequest& Request, TFontFileName& File, const TFontLog& Log = {});

}  // namespace zelvo::font

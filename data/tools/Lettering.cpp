/*
 * Sets text through FreeType from one face at a fixed pixel size. Render loads one character and
 * copies its coverage bitmap into a Glyph. TextWidth and Draw walk a string byte by byte and move
 * the pen by each glyph's advance; Draw blends the coverage into an Image. DrawCentred measures
 * the text first and then draws it. The destructor frees the face before the library.
 */
#include "Lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace zelvo::datatools {

const char* const SerifBold = "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
const char* const SansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

Lettering::Lettering(const std::string& FontFile, int PixelSize) {
  if (FT_Init_FreeType(&FLibrary)) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(FLibrary, FontFile.c_str(), 0, &FFace)) {
    // A constructor that throws gets no destructor call, so the library that has already started
    // is released here.
    FT_Done_FreeType(FLibrary);
    throw std::runtime_error("cannot open the font " + FontFile);
  }
  FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(PixelSize));
}

Lettering::~Lettering() {
  FT_Done_Face(FFace);
  FT_Done_FreeType(FLibrary);
}

Lettering::Glyph Lettering::Render(char32_t Code) const {
  if (FT_Load_Char(FFace, Code, FT_LOAD_RENDER)) throw std::runtime_error("no glyph");
  const FT_GlyphSlot S = FFace->glyph;
  Glyph G;
  G.Width = static_cast<int>(S->bitmap.width);
  G.Height = static_cast<int>(S->bitmap.rows);
  G.Left = S->bitmap_left;
  G.Top = S->bitmap_top;
  // FreeType gives the advance in 1/64 pixel, so 1024 becomes 16 pixels.
  G.Advance = S->advance.x / 64.0;
  G.Cover.resize(static_cast<size_t>(G.Width) * G.Height);
  for (int Y = 0; Y < G.Height; ++Y)
    for (int X = 0; X < G.Width; ++X)
      G.Cover[static_cast<size_t>(Y) * G.Width + X] = S->bitmap.buffer[Y * S->bitmap.pitch + X];
  return G;
}

double Lettering::Ascender() const { return FFace->size->metrics.ascender / 64.0; }
double Lettering::Descender() const { return -FFace->size->metrics.descender / 64.0; }

double Lettering::TextWidth(const std::string& Text) const {
  double W = 0;
  // Each byte becomes its own character code; the cast to unsigned char keeps bytes above 127 from
  // turning negative.
  for (char C : Text) W += Render(static_cast<unsigned char>(C)).Advance;
  return W;
}

void Lettering::Draw(Image& Target, const std::string& Text, double X, double Baseline, Colour C) const {
  double Pen = X;
  for (char Ch : Text) {
    const Glyph G = Render(static_cast<unsigned char>(Ch));
    const int Ox = static_cast<int>(std::lround(Pen)) + G.Left;
    // The glyph's origin is rounded to whole pixels; Top counts upward from the baseline, so it is
    // subtracted for image rows.
    const int Oy = static_cast<int>(std::lround(Baseline)) - G.Top;
    for (int Y = 0; Y < G.Height; ++Y)
      for (int Xg = 0; Xg < G.Width; ++Xg)
        Target.Blend(Ox + Xg, Oy + Y, C, G.Cover[static_cast<size_t>(Y) * G.Width + Xg] / 255.0);
    Pen += G.Advance;
  }
}

void Lettering::DrawCentred(Image& Target, const std::string& Text, double X, double Baseline, Colour C) const {
  Draw(Target, Text, X - TextWidth(Text) / 2, Baseline, C);
}

}  // namespace zelvo::datatools

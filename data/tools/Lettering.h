#pragma once
// Text set in an outline font through FreeType, for the lettered textures and the game's font.
#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace zelvo::datatools {

// The fonts the generators set text in (package fonts-liberation).
extern const char* const SerifBold;
extern const char* const SansBold;

class Lettering {
public:
  // The font file at a size of PixelSize pixels to the em.
  Lettering(const std::string& FontFile, int PixelSize);
  ~Lettering();
  Lettering(const Lettering&) = delete;
  Lettering& operator=(const Lettering&) = delete;

  struct Glyph {
    int Width = 0, Height = 0;  // of the coverage bitmap
    int Left = 0, Top = 0;      // bitmap's offset from the pen, Top above the baseline
    double Advance = 0;         // pixels
    std::vector<uint8_t> Cover; // Width x Height, row by row
  };
  Glyph Render(char32_t Code) const;
  double Ascender() const;   // pixels above the baseline
  double Descender() const;  // pixels below it (positive)
  double TextWidth(const std::string& Text) const;
  // Draws Text with its pen starting at (X, Baseline).
  void Draw(Image& Target, const std::string& Text, double X, double Baseline, Colour C) const;
  // Draws Text centred on X.
  void DrawCentred(Image& Target, const std::string& Text, double X, double Baseline, Colour C) const;

private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

}  // namespace zelvo::datatools

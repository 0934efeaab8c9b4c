#pragma once
// A font face opened by FreeType at one pixel height.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "platform/font/Font.h"
#include "platform/font/fc/FontMatch.h"

namespace zelvo::font {

class TFreeTypeFont final : public TRasterFont {
public:
  // The face of File at Request's height; nullptr with a note on Log when FreeType cannot use it.
  static std::unique_ptr<TFreeTypeFont> Open(const TFontFile& File, const TFontRequest& Request,
                                             const TFontLog& Log);

  std::string Family() const override { return File_.Family; }
  TTextExtent TextExtent(std::string_view Text) const override;
  void TextOut(TGlyphCanvas& Canvas, int X, int Y, std::string_view Text) const override;

private:
  struct LibraryDone {
    void operator()(FT_Library Library) const { FT_Done_FreeType(Library); }
  };
  struct FaceDone {
    void operator()(FT_Face Face) const { FT_Done_Face(Face); }
  };

  TFreeTypeFont(const TFontFile& File, const TFontRequest& Request);
  void MeasureLines();
  // Loads the glyph of Code into the face's slot, made bold or oblique as the file needs; returns
  // its advance in pixels, or -1 when the face cannot load it.
  int LoadGlyph(unsigned char Code) const;
  void DrawLoadedGlyph(TGlyphCanvas& Canvas, int PenX, int Baseline) const;

  TFontFile File_;
  TFontRequest Request_;
  std::unique_ptr<FT_LibraryRec_, LibraryDone> Library_;
  std::unique_ptr<FT_FaceRec_, FaceDone> Face_;
  int Ascent_ = 0;
  int Descent_ = 0;
  int UnderlineTop_ = 0;  // rows below the cell's top
  int UnderlineSize_ = 1;
  int StrikeTop_ = 0;
  int StrikeSize_ = 1;
};

}  // namespace zelvo::font

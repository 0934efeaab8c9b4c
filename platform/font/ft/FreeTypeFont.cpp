/*
 * CreateRasterFont checks the height, asks fontconfig for a file and opens that file through a
 * FreeType library of the font's own. Open sets the pixel size, and MeasureLines then fixes the
 * cell (ascent plus descent) and the underline and strike-out rows once. Measuring and drawing
 * load each glyph again through LoadGlyph, which maps the 8-bit code to Unicode and applies any
 * synthetic bold or oblique. The face's single glyph slot is state shared by every call, so a
 * loaded glyph stays valid only until the next LoadGlyph. TextOut clears the cell, blends each
 * rendered glyph at the baseline, then fills the line rules.
 */
#include "platform/font/ft/FreeTypeFont.h"

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>

namespace zelvo::font {
namespace {

// Largest pixel height CreateRasterFont accepts.
constexpr int MaxCharHeight = 4096;

// Characters 0x80..0x9F of the Western Windows code page; the rest of it is Latin-1. The five
// codes it leaves undefined map to themselves, as the system's own conversion does.
constexpr char16_t WesternHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

FT_ULong UnicodeOf(unsigned char Code) {
  return Code >= 0x80 && Code < 0xA0 ? WesternHigh[Code - 0x80] : Code;
}

// Font units scaled to whole pixels.
int PixelsOf(FT_Long Units, FT_Fixed Scale) {
  // FT_MulFix yields 26.6 fixed point; adding 32 and shifting by 6 rounds to the nearest pixel,
  // e.g. 800 (12.5 px) gives 832 >> 6 = 13.
  return static_cast<int>((FT_MulFix(Units, Scale) + 32) >> 6);
}

uint8_t CoverageAt(const FT_Bitmap& Bitmap, unsigned Row, unsigned Column) {
  const int Pitch = Bitmap.pitch;
  // A negative pitch is read as rows stored bottom-up, so row Row is fetched from line rows - 1 -
  // Row.
  const unsigned Stride = static_cast<unsigned>(Pitch < 0 ? -Pitch : Pitch);
  const unsigned Line = Pitch < 0 ? Bitmap.rows - 1 - Row : Row;
  const unsigned char* Bytes = Bitmap.buffer + static_cast<size_t>(Line) * Stride;
  if (Bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
    return (Bytes[Column / 8] & (0x80 >> (Column % 8))) ? 255 : 0;
  if (Bitmap.num_grays == 256) return Bytes[Column];
  // Fewer grey levels are stretched to 0..255: with 16 levels, 15 becomes 255 and 8 becomes 136;
  // the max guards against 0 or 1 levels.
  return static_cast<uint8_t>(Bytes[Column] * 255 / std::max(1, Bitmap.num_grays - 1));
}

}  // namespace

TFreeTypeFont::TFreeTypeFont(const TFontFile& File, const TFontRequest& Request)
    : File_(File), Request_(Request) {}

std::unique_ptr<TFreeTypeFont> TFreeTypeFont::Open(const TFontFile& File,
                                                   const TFontRequest& Request,
                                                   const TFontLog& Log) {
  // The font is made first so that each handle belongs to it as soon as it exists, and any early
  // return frees what was already opened.
  std::unique_ptr<TFreeTypeFont> Font(new TFreeTypeFont(File, Request));
  FT_Library Library = nullptr;
  if (FT_Init_FreeType(&Library) != 0) {
    if (Log) Log("The font rasteriser could not be started");
    return nullptr;
  }
  // Library_ is declared before Face_, so the face is destroyed before the library it came from.
  Font->Library_.reset(Library);
  FT_Face Face = nullptr;
  if (FT_New_Face(Library, File.Path.c_str(), File.Index, &Face) != 0) {
    if (Log) Log("Font file " + File.Path + " could not be opened");
    return nullptr;
  }
  Font->Face_.reset(Face);
  // Codes from UnicodeOf are looked up through this map.
  FT_Select_Charmap(Face, FT_ENCODING_UNICODE);
  // A width of 0 makes FreeType take it from the height, so CharHeight becomes the em height in
  // pixels.
  if (!FT_IS_SCALABLE(Face) || FT_Set_Pixel_Sizes(Face, 0, Request.CharHeight) != 0) {
    if (Log) Log("Font file " + File.Path + " has no outlines to scale");
    return nullptr;
  }
  Font->MeasureLines();
  return Font;
}

// The cell follows the Windows ascent and descent of the face, as the metric-compatible faces
// were made to match; underline and strike-out sit where the face puts them.
void TFreeTypeFont::MeasureLines() {
  FT_Face Face = Face_.get();
  const FT_Fixed Scale = Face->size->metrics.y_scale;
  const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
  // When the Windows ascent and descent are both zero, FreeType's ascender and descender are used
  // instead; the descender is negative, hence the minus.
  const bool HasWindowsLines = Os2 && Os2->usWinAscent + Os2->usWinDescent > 0;
  Ascent_ = PixelsOf(HasWindowsLines ? Os2->usWinAscent : Face->ascender, Scale);
  Descent_ = PixelsOf(HasWindowsLines ? Os2->usWinDescent : -Face->descender, Scale);
  if (Face->underline_thickness > 0) {
    UnderlineSize_ = std::max(1, PixelsOf(Face->underline_thickness, Scale));
    // underline_position is negative below the baseline, so subtracting it moves down from the
    // baseline at Ascent_, and half the thickness centres the rule: ascent 13, position -2 px,
    // size 1 gives row 15.
    UnderlineTop_ = Ascent_ - PixelsOf(Face->underline_position, Scale) - UnderlineSize_ / 2;
  } else {
    // Without face data, the rule is a sixteenth of the height thick (at least 1) and sits halfway
    // into the descent.
    UnderlineSize_ = std::max(1, Request_.CharHeight / 16);
    UnderlineTop_ = Ascent_ + Descent_ / 2;
  }
  if (Os2 && Os2->yStrikeoutSize > 0) {
    StrikeSize_ = std::max(1, PixelsOf(Os2->yStrikeoutSize, Scale));
    StrikeTop_ = Ascent_ - PixelsOf(Os2->yStrikeoutPosition, Scale);
  } else {
    StrikeSize_ = UnderlineSize_;
    // The fallback strike row is a third of the ascent above the baseline: an ascent of 12 gives
    // row 8.
    StrikeTop_ = Ascent_ - Ascent_ / 3;
  }
}

int TFreeTypeFont::LoadGlyph(unsigned char Code) const {
  FT_Face Face = Face_.get();
  const FT_UInt Index = FT_Get_Char_Index(Face, UnicodeOf(Code));
  const FT_Int32 Target = Request_.Antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(Face, Index, FT_LOAD_DEFAULT | Target) != 0) return -1;
  if (File_.NeedsBold) FT_GlyphSlot_Embolden(Face->glyph);
  if (File_.NeedsOblique) FT_GlyphSlot_Oblique(Face->glyph);
  // The advance is read after synthesis, in 26.6 fixed point rounded to whole pixels.
  return static_cast<int>((Face->glyph->advance.x + 32) >> 6);
}

TTextExtent TFreeTypeFont::TextExtent(std::string_view Text) const {
  TTextExtent Extent{0, Ascent_ + Descent_};
  // A glyph that fails to load adds nothing, just as TextOut skips it.
  for (char Character : Text) Extent.cx += std::max(0, LoadGlyph(static_cast<unsigned char>(Character)));
  return Extent;
}

void TFreeTypeFont::DrawLoadedGlyph(TGlyphCanvas& Canvas, int PenX, int Baseline) const {
  FT_GlyphSlot Slot = Face_->glyph;
  const FT_Render_Mode Mode = Request_.Antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
  // If rendering fails, the glyph is not drawn, but TextOut still moves the pen by its advance.
  if (FT_Render_Glyph(Slot, Mode) != 0) return;
  const FT_Bitmap& Bitmap = Slot->bitmap;
  if (Bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && Bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  const int Left = PenX + Slot->bitmap_left;
  // bitmap_top counts upward from the baseline, so it is subtracted to get a canvas row.
  const int Top = Baseline - Slot->bitmap_top;
  for (unsigned Row = 0; Row < Bitmap.rows; ++Row) {
    for (unsigned Column = 0; Column < Bitmap.width; ++Column)
      Canvas.Blend(Left + static_cast<int>(Column), Top + static_cast<int>(Row),
                   CoverageAt(Bitmap, Row, Column));
  }
}

void TFreeTypeFont::TextOut(TGlyphCanvas& Canvas, int X, int Y, std::string_view Text) const {
  const TTextExtent Cell = TextExtent(Text);
  // TextExtent has already loaded every glyph; the loop loads each again because the slot holds
  // only one glyph at a time.
  Canvas.Fill(X, Y, Cell.cx, Cell.cy, 0);
  int Pen = X;
  for (char Character : Text) {
    const int Advance = LoadGlyph(static_cast<unsigned char>(Character));
    if (Advance < 0) continue;
    DrawLoadedGlyph(Canvas, Pen, Y + Ascent_);
    Pen += Advance;
  }
  // The rules are filled after the glyphs, at full white, across the summed advances.
  if (Request_.Underline) Canvas.Fill(X, Y + UnderlineTop_, Cell.cx, UnderlineSize_, 255);
  if (Request_.StrikeOut) Canvas.Fill(X, Y + StrikeTop_, Cell.cx, StrikeSize_, 255);
}

std::unique_ptr<TRasterFont> CreateRasterFont(const TFontRequest& Request, const TFontLog& Log) {
  // The height is checked before fontconfig is touched.
  if (Request.CharHeight < 1 || Request.CharHeight > MaxCharHeight) {
    if (Log)
      Log("Font height " + std::to_string(Request.CharHeight) + " is outside 1.." +
          std::to_string(MaxCharHeight));
    return nullptr;
  }
  const std::optional<TFontFile> File = MatchFontFile(Request, Log);
  if (!File) return nullptr;
  return TFreeTypeFont::Open(*File, Request, Log);
}

}  // namespace zelvo::font

/*
 * Draws on a Cairo RGB24 image surface owned by the canvas state. SetSize creates that surface and
 * its context, and every drawing call returns without effect while there is none. Colours are
 * 0x00BBGGRR values that are split into Cairo's fractions, and bitmaps are turned into ARGB32
 * surfaces by ImageOf before they are painted. Fonts come from a process-wide cache that finds
 * each family's file and opens it through FreeType. SaveState and RestoreState are counted so that
 * restores stay balanced, and Pixel and Data flush the surface before reading it back.
 */
#include "platform/os/Graphics.h"

#include <cairo/cairo-ft.h>
#include <cairo/cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/font/Font.h"

namespace zelvo {

namespace {

// Picks the low, middle and high byte as red, green and blue in 0..1; for example, 0x00FF8000
// gives red 0, green 128/255 and blue 1.
double Red(TColor C) { return (C & 0xFF) / 255.0; }
double Green(TColor C) { return ((C >> 8) & 0xFF) / 255.0; }
double Blue(TColor C) { return ((C >> 16) & 0xFF) / 255.0; }

// 0x00BBGGRR to Cairo's 0x00RRGGBB word, with the given alpha byte.
uint32_t ToWord(TColor C, uint32_t Alpha) {
  // Worked example: 0x00112233 with alpha 255 becomes 0xFF332211. The channels are not scaled by
  // Alpha, so the callers pass 255 for visible pixels.
  return (Alpha << 24) | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

struct SurfaceFree {
  void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// A bitmap as a Cairo image; Alpha chooses the alpha of each pixel (x, y).
template <class AlphaOf>
SurfacePtr ImageOf(const TBitmap& Bitmap, int W, int H, AlphaOf Alpha) {
  // Rows are addressed by Cairo's stride, which may exceed W * 4. W and H must not exceed the
  // bitmap's own size.
  SurfacePtr S(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  uint8_t* Data = cairo_image_surface_get_data(S.get());
  const int Stride = cairo_image_surface_get_stride(S.get());
  for (int Y = 0; Y < H; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(Data + static_cast<ptrdiff_t>(Y) * Stride);
    for (int X = 0; X < W; ++X) {
      const uint32_t A = Alpha(X, Y);
      // Premultiplied: a transparent pixel is all zero.
      Row[X] = A ? ToWord(Bitmap.Pixels[static_cast<size_t>(Y) * Bitmap.Width + X], A) : 0;
    }
  }
  // Tells Cairo that its pixels were written directly, which is needed before the surface is used
  // as a source.
  cairo_surface_mark_dirty(S.get());
  return S;
}

// Pixels must cover Width * Height, or ImageOf would index past the end. The product is taken in
// size_t so that it cannot overflow int.
bool Whole(const TBitmap& B) {
  return !B.Empty() && B.Pixels.size() >= static_cast<size_t>(B.Width) * static_cast<size_t>(B.Height);
}

// Weights red, green and blue 3:6:1 out of 10. White gives (765 + 1530 + 255) / 10 = 255, and
// black gives 0.
int Luminance(TColor C) { return static_cast<int>(((C & 0xFF) * 3 + ((C >> 8) & 0xFF) * 6 + ((C >> 16) & 0xFF)) / 10); }

// Font faces by family name, opened once for the process; a family without any file maps to nullptr.
class TFaceCache {
public:
  // The lock is held while opening, so that two first requests for one family open it once. A
  // failed family is stored as nullptr and is not searched again.
  cairo_font_face_t* Face(const std::string& Family) {
    std::lock_guard<std::mutex> Lock(FMutex);
    auto It = FFaces.find(Family);
    if (It != FFaces.end()) return It->second;
    cairo_font_face_t* Face = Open(Family);
    FFaces.emplace(Family, Face);
    return Face;
  }

private:
  cairo_font_face_t* Open(const std::string& Family) {
    font::TFontFileName File;
    const auto Note = [](const std::string& Line) { std::fprintf(stderr, "%s\n", Line.c_str()); };
    if (!font::FindFontFile(font::TFontRequest{Family, 12}, File, Note)) return nullptr;
    // The FreeType library is started on the first font file found. If it fails to start, the
    // handle stays nullptr and the next Open tries again.
    if (!FLibrary && FT_Init_FreeType(&FLibrary)) {
      Note("FreeType could not be started");
      FLibrary = nullptr;
      return nullptr;
    }
    FT_Face Ft = nullptr;
    if (FT_New_Face(FLibrary, File.Path.c_str(), File.Index, &Ft)) {
      Note("Font file \"" + File.Path + "\" could not be read");
      return nullptr;
    }
    // The faces live as long as the process, like the toolkit's font handles of its stock fonts.
    return cairo_ft_font_face_create_for_ft_face(Ft, 0);
  }

  std::mutex FMutex;
  FT_Library FLibrary = nullptr;
  std::map<std::string, cairo_font_face_t*> FFaces;
};

TFaceCache& Faces() {
  // Made on first call and never deleted, so the cached faces and the FreeType library stay open
  // until the process ends.
  static TFaceCache* Cache = new TFaceCache;
  return *Cache;
}

}  // namespace

// Cr draws on Surface. The destructor body frees Cr before the Surface member is destroyed, and
// Saved counts the cairo_save calls still open on Cr.
struct TCanvas::TState {
  SurfacePtr Surface;
  cairo_t* Cr = nullptr;
  int Saved = 0;
  TPoint PenPos;

  ~TState() {
    if (Cr) cairo_destroy(Cr);
  }
};

TCanvas::TCanvas() : FState(std::make_unique<TState>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::SetSize(int Width, int Height) {
  // Saved states belong to the old context, so they are dropped with it. The drawing is not kept,
  // and a zero or negative size leaves the canvas with no surface.
  if (FState->Cr) cairo_destroy(FState->Cr);
  FState->Cr = nullptr;
  FState->Surface.reset();
  FState->Saved = 0;
  if (Width <= 0 || Height <= 0) return;
  FState->Surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height));
  FState->Cr = cairo_create(FState->Surface.get());
  // Fills and lines land on whole pixels, as the toolkit draws them; text keeps its smoothing.
  cairo_set_antialias(FState->Cr, CAIRO_ANTIALIAS_NONE);
}

int TCanvas::Width() const { return FState->Surface ? cairo_image_surface_get_width(FState->Surface.get()) : 0; }

int TCanvas::Height() const { return FState->Surface ? cairo_image_surface_get_height(FState->Surface.get()) : 0; }

void TCanvas::SaveState() {
  if (!FState->Cr) return;
  cairo_save(FState->Cr);
  ++FState->Saved;
}

void TCanvas::RestoreState() {
  // An unbalanced restore would leave Cairo's context broken for good.
  if (!FState->Cr || FState->Saved == 0) return;
  cairo_restore(FState->Cr);
  --FState->Saved;
}

void TCanvas::IntersectClip(const TRect& Rect) {
  cairo_t* Cr = FState->Cr;
  if (!Cr) return;
  // Drops any leftover path, so that only this rectangle becomes the clip. An inverted rectangle
  // gets zero size and clips everything away until RestoreState.
  cairo_new_path(Cr);
  cairo_rectangle(Cr, Rect.Left, Rect.Top, std::max(0, Rect.Right - Rect.Left), std::max(0, Rect.Bottom - Rect.Top));
  cairo_clip(Cr);
}

void TCanvas::ExcludeClip(const std::vector<TRect>& Rects) {
  cairo_t* Cr = FState->Cr;
  if (!Cr || Rects.empty()) return;
  // The whole surface with the rectangles as holes, filled even-odd; the rectangles must not overlap.
  cairo_new_path(Cr);
  // Worked example: on a 100×100 surface with a hole from (10,10) to (20,20), the hole's pixels
  // are covered twice and fall outside the clip under even-odd. Overlapping holes would be covered
  // three times and come back in. Each hole is clamped to the surface so it stays inside the outer
  // rectangle.
  cairo_rectangle(Cr, 0, 0, Width(), Height());
  for (const TRect& R : Rects) {
    const int L = std::clamp(R.Left, 0, Width()), T = std::clamp(R.Top, 0, Height());
    const int Rt = std::clamp(R.Right, 0, Width()), B = std::clamp(R.Bottom, 0, Height());
    if (Rt > L && B > T) cairo_rectangle(Cr, L, T, Rt - L, B - T);
  }
  cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(Cr);
  // The fill rule is part of the context, so it is put back for later fills.
  cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
}

void TCanvas::FillRect(const TRect& Rect) {
  cairo_t* Cr = FState->Cr;
  // Right and Bottom are exclusive, since the width is Right - Left. A clear brush fills nothing.
  if (!Cr || Brush.Style == TBrushStyle::bsClear) return;
  cairo_new_path(Cr);
  cairo_rectangle(Cr, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
  cairo_set_source_rgb(Cr, Red(Brush.Color), Green(Brush.Color), Blue(Brush.Color));
  cairo_fill(Cr);
}

void TCanvas::TileBitmap(const TBitmap& Image, int OriginX, int OriginY, const TRect& Rect) {
  cairo_t* Cr = FState->Cr;
  if (!Cr || !Whole(Image)) return;
  // The tile is opaque, and it repeats from OriginX, OriginY rather than from Rect's corner; the
  // save and restore keep the source and extend out of later drawing.
  SurfacePtr Tile = ImageOf(Image, Image.Width, Image.Height, [](int, int) { return 255u; });
  cairo_save(Cr);
  cairo_set_source_surface(Cr, Tile.get(), OriginX, OriginY);
  cairo_pattern_set_extend(cairo_get_source(Cr), CAIRO_EXTEND_REPEAT);
  cairo_new_path(Cr);
  cairo_rectangle(Cr, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
  cairo_fill(Cr);
  cairo_restore(Cr);
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  cairo_t* Cr = FState->Cr;
  if (!Cr || Points.size() < 2 || Pen.Style == TPenStyle::psClear) return;
  // The pen is at least one pixel wide, and dashes scale with it: width 2 with psDash gives 12
  // pixels on and 4 off. Each segment is stroked on its own, so its dash pattern starts over.
  const double W = std::max(1, Pen.Width);
  cairo_save(Cr);
  cairo_set_source_rgb(Cr, Red(Pen.Color), Green(Pen.Color), Blue(Pen.Color));
  cairo_set_line_width(Cr, W);
  cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
  const double U = W;  // dash lengths in units of the pen's width, as cosmetic pens have them
  switch (Pen.Style) {
    case TPenStyle::psDash: { const double D[] = {6 * U, 2 * U}; cairo_set_dash(Cr, D, 2, 0); break; }
    case TPenStyle::psDot: { const double D[] = {U, U}; cairo_set_dash(Cr, D, 2, 0); break; }
    case TPenStyle::psDashDot: { const double D[] = {3 * U, U, U, U}; cairo_set_dash(Cr, D, 4, 0); break; }
    case TPenStyle::psDashDotDot: { const double D[] = {3 * U, U, U, U, U, U}; cairo_set_dash(Cr, D, 6, 0); break; }
    default: break;
  }
  // Each segment runs from the near edge of its first pixel to the near edge of its last one, so
  // the last point is left out, as the toolkit's lines do.
  for (size_t i = 0; i + 1 < Points.size(); ++i) {
    // Worked example: from (0,0) to (3,0), the ends are 0.5 and 3.5 with Dx 0.5, so the stroke
    // runs 0 to 3 with butt caps and covers pixels 0, 1 and 2, but not 3.
    const double X0 = Points[i].X + 0.5, Y0 = Points[i].Y + 0.5;
    const double X1 = Points[i + 1].X + 0.5, Y1 = Points[i + 1].Y + 0.5;
    const double Length = std::hypot(X1 - X0, Y1 - Y0);
    // A zero-length segment has no direction, so it is skipped rather than divided by zero.
    if (Length == 0) continue;
    const double Dx = (X1 - X0) / Length * 0.5, Dy = (Y1 - Y0) / Length * 0.5;
    cairo_new_path(Cr);
    cairo_move_to(Cr, X0 - Dx, Y0 - Dy);
    cairo_line_to(Cr, X1 - Dx, Y1 - Dy);
    cairo_stroke(Cr);
  }
  cairo_restore(Cr);
}

void TCanvas::MoveTo(int X, int Y) { FState->PenPos = {X, Y}; }

void TCanvas::LineTo(int X, int Y) {
  // The end point is not drawn, so a chain of LineTo calls paints each joint once.
  Polyline({FState->PenPos, {X, Y}});
  FState->PenPos = {X, Y};
}

namespace {

// Selects the canvas font on the context; false when it has no face.
bool SelectFont(cairo_t* Cr, const TFont& Font) {
  cairo_font_face_t* Face = Faces().Face(Font.Name);
  if (!Face) return false;
  cairo_set_font_face(Cr, Face);
  // The toolkit's size is in points of a 96-pixel inch; the em square gets that many pixels.
  cairo_set_font_size(Cr, std::max(1, font::CharHeightOfPoints(Font.Size)));
  cairo_font_options_t* Options = cairo_font_options_create();
  cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(Cr, Options);
  cairo_font_options_destroy(Options);
  return true;
}

}  // namespace

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  cairo_t* Cr = FState->Cr;
  if (!Cr || Text.empty()) return;
  cairo_save(Cr);
  if (SelectFont(Cr, Font)) {
    cairo_font_extents_t Font_;
    cairo_font_extents(Cr, &Font_);
    // Y is the top of the text cell, and the baseline lies Ascent below it. The background spans
    // the advance width and the cell height that TextHeight reports.
    const double Ascent = std::ceil(Font_.ascent);
    if (Brush.Style != TBrushStyle::bsClear) {
      cairo_text_extents_t Ext;
      cairo_text_extents(Cr, Text.c_str(), &Ext);
      cairo_rectangle(Cr, X, Y, std::ceil(Ext.x_advance), Ascent + std::ceil(Font_.descent));
      cairo_set_source_rgb(Cr, Red(Brush.Color), Green(Brush.Color), Blue(Brush.Color));
      cairo_fill(Cr);
    }
    cairo_set_source_rgb(Cr, Red(Font.Color), Green(Font.Color), Blue(Font.Color));
    cairo_move_to(Cr, X, Y + Ascent);
    cairo_show_text(Cr, Text.c_str());
  }
  // Undoes the font and source set here; a family with no face draws nothing.
  cairo_restore(Cr);
}

int TCanvas::TextHeight(const std::string&) {
  cairo_t* Cr = FState->Cr;
  SurfacePtr Scratch;
  cairo_t* Measure = Cr;
  // Measuring works without a surface, on a 1×1 scratch context that is destroyed before Scratch
  // frees its surface. The text is ignored: the result is the font's cell height, or 0 with no
  // face.
  if (!Measure) {
    Scratch.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    Measure = cairo_create(Scratch.get());
  }
  cairo_save(Measure);
  int Height = 0;
  if (SelectFont(Measure, Font)) {
    cairo_font_extents_t Ext;
    cairo_font_extents(Measure, &Ext);
    Height = static_cast<int>(std::ceil(Ext.ascent) + std::ceil(Ext.descent));
  }
  cairo_restore(Measure);
  if (!Cr) cairo_destroy(Measure);
  return Height;
}

void TCanvas::DrawMasked(int X, int Y, const TBitmap& Image, const TBitmap& Mask) {
  cairo_t* Cr = FState->Cr;
  if (!Cr || !Whole(Image) || !Whole(Mask)) return;
  // Only the area that both bitmaps cover is drawn.
  const int W = std::min(Image.Width, Mask.Width), H = std::min(Image.Height, Mask.Height);
  SurfacePtr Masked = ImageOf(Image, W, H, [&Mask](int Mx, int My) {
    // Worked example: a mask pixel that is dark (luminance below 128) shows the image; 0x808080
    // gives (384 + 768 + 128) / 10 = 128, so that pixel is left transparent.
    return Luminance(Mask.Pixels[static_cast<size_t>(My) * Mask.Width + Mx]) < 128 ? 255u : 0u;
  });
  cairo_save(Cr);
  cairo_set_source_surface(Cr, Masked.get(), X, Y);
  cairo_new_path(Cr);
  cairo_rectangle(Cr, X, Y, W, H);
  cairo_fill(Cr);
  cairo_restore(Cr);
}

void TCanvas::Draw(int X, int Y, const TCanvas& Source) {
  cairo_t* Cr = FState->Cr;
  if (!Cr || Source.Empty()) return;
  // The flush makes drawing still pending on Source reach its pixels before they are copied.
  cairo_surface_flush(Source.FState->Surface.get());
  cairo_save(Cr);
  cairo_set_source_surface(Cr, Source.FState->Surface.get(), X, Y);
  cairo_new_path(Cr);
  cairo_rectangle(Cr, X, Y, Source.Width(), Source.Height());
  cairo_fill(Cr);
  cairo_restore(Cr);
}

TColor TCanvas::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return clBlack;
  cairo_surface_flush(FState->Surface.get());
  // Reads Cairo's native-endian 0x00RRGGBB word and swaps red and blue back to 0x00BBGGRR. Points
  // outside the surface give clBlack.
  const uint32_t Word = reinterpret_cast<const uint32_t*>(Data() + static_cast<ptrdiff_t>(Y) * Stride())[X];
  return ((Word >> 16) & 0xFF) | (Word & 0xFF00) | ((Word & 0xFF) << 16);
}

const uint8_t* TCanvas::Data() const {
  if (!FState->Surface) return nullptr;
  // Rows are Stride bytes apart, and each pixel is the same native word that Pixel reads.
  cairo_surface_flush(FState->Surface.get());
  return cairo_image_surface_get_data(FState->Surface.get());
}

int TCanvas::Stride() const { return FState->Surface ? cairo_image_surface_get_stride(FState->Surface.get()) : 0; }

}  // namespace zelvo

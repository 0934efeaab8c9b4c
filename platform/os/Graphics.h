#pragma once
// The window toolkit's drawing values that components publish as properties, the canvas they are
// drawn on and the image list of masked images (drawn by canvas/ over Cairo).
#include <cstdint>
#include <memory>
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

// Decodes a bitmap file (BMP) held in memory; false, and Bitmap untouched, when it is not one: a
// file of no pixels, or one whose header declares more pixels than the file holds, is none.
bool LoadBitmapFromMemory(const uint8_t* Data, size_t Size, TBitmap& Bitmap);

// A point in pixels.
struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// A rectangle in pixels; Right and Bottom lie just outside it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

enum class TBrushStyle { bsSolid, bsClear };

// A fill style; a clear brush leaves text backgrounds transparent.
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

// A drawing surface of 32-bit pixels with the toolkit's brush, pen and font. Lines and
// rectangles keep the toolkit's rules: a line leaves out its last point, a rectangle its right
// and bottom edges. Empty until SetSize gives it pixels; drawing on an empty canvas does nothing.
class TCanvas {
public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // New pixels of that size, black; the clip and the saved states are dropped.
  void SetSize(int Width, int Height);
  int Width() const;
  int Height() const;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }

  TBrush Brush;
  TPen Pen;
  TFont Font;

  // Saves the clip; RestoreState brings back the last one saved.
  void SaveState();
  void RestoreState();
  // Narrows the clip to Rect.
  void IntersectClip(const TRect& Rect);
  // Takes the rectangles out of the clip.
  void ExcludeClip(const std::vector<TRect>& Rects);

  // Fills Rect with the brush, within the clip.
  void FillRect(const TRect& Rect);
  // Repeats Image over Rect, its copies aligned on (OriginX, OriginY), within the clip.
  void TileBitmap(const TBitmap& Image, int OriginX, int OriginY, const TRect& Rect);
  // A line through the points in the pen's colour, width and style, without the last point.
  void Polyline(const std::vector<TPoint>& Points);
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  // Text with its cell's top-left corner at (X, Y); the cell is filled with the brush unless the
  // brush is clear.
  void TextOut(int X, int Y, const std::string& Text);
  // The font's cell height (ascent and descent) in pixels.
  int TextHeight(const std::string& Text);
  // Image at (X, Y) where Mask is dark; Mask's light pixels leave the canvas as it is.
  void DrawMasked(int X, int Y, const TBitmap& Image, const TBitmap& Mask);
  // Source's pixels with their top-left corner at (X, Y).
  void Draw(int X, int Y, const TCanvas& Source);

  // The colour at (X, Y); black outside.
  TColor Pixel(int X, int Y) const;
  // The pixels as 0x00RRGGBB words, Stride bytes a row; nullptr when empty.
  const uint8_t* Data() const;
  int Stride() const;

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// A list of images of one size, drawn through their masks, with the toolkit's image drag: one
// image shown above a window while a drag or an animation moves it.
class TImageList {
public:
  // Clears the list and sets the size of its images.
  void SetSize(int AWidth, int AHeight);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Masked = true;
  void Clear();
  // Adds an image and its mask (cut or padded to the list's size); returns its index.
  int Add(const TBitmap& Image, const TBitmap& Mask);
  int Count() const { return static_cast<int>(FImages.size()); }
  // Draws image Index at (X, Y); nothing for an index outside the list.
  void Draw(TCanvas& Canvas, int X, int Y, int Index) const;

  // Chooses the dragged image and the point of it that the drag position names.
  bool SetDragImage(int Index, int HotSpotX, int HotSpotY);
  // Starts the drag, shown at (X, Y) in the window's coordinates.
  bool BeginDrag(int X, int Y);
  void DragMove(int X, int Y);
  void ShowDragImage() { FDragVisible = FDragging; }
  void HideDragImage() { FDragVisible = false; }
  // Ends the drag and hides the image.
  void EndDrag();
  bool Dragging() const { return FDragging; }
  bool DragVisible() const { return FDragVisible; }
  // Top-left corner of the dragged image in the window's coordinates.
  TPoint DragPosition() const { return {FDragX - FHotSpotX, FDragY - FHotSpotY}; }
  // Draws the dragged image while it is shown, the window's origin at (OriginX, OriginY).
  void DrawDragImage(TCanvas& Canvas, int OriginX, int OriginY) const;

private:
  struct TEntry {
    TBitmap Image;
    TBitmap Mask;
  };
  int FWidth = 16;
  int FHeight = 16;
  std::vector<TEntry> FImages;
  int FDragIndex = -1;
  int FHotSpotX = 0;
  int FHotSpotY = 0;
  int FDragX = 0;
  int FDragY = 0;
  bool FDragging = false;
  bool FDragVisible = false;
};

}  // namespace zelvo

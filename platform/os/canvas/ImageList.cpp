/*
 * Keeps image and mask pairs cut or padded to the list's fixed size, draws them by index onto a
 * canvas, and tracks one drag image. SetDragImage picks the entry and hot spot, BeginDrag,
 * DragMove and EndDrag move and show it, and DrawDragImage paints it.
 */
#include "platform/os/Graphics.h"

#include <algorithm>

namespace zelvo {

namespace {

// Bitmap cut or padded to W x H; padding takes Fill.
TBitmap Fitted(const TBitmap& Source, int W, int H, TColor Fill) {
  // The result starts as all Fill and only the overlap is copied: a 20x10 source into 16x16 fills
  // rows 10 to 15 with Fill.
  TBitmap Result{W, H, std::vector<uint32_t>(static_cast<size_t>(W) * static_cast<size_t>(H), Fill)};
  // If the pixels are fewer than Width x Height claims, nothing is copied and the result is all
  // Fill; negative sizes count as 0.
  const bool Whole = Source.Pixels.size() >= static_cast<size_t>(std::max(0, Source.Width)) * std::max(0, Source.Height);
  if (!Whole) return Result;
  for (int Y = 0; Y < std::min(H, Source.Height); ++Y)
    for (int X = 0; X < std::min(W, Source.Width); ++X)
      Result.Pixels[static_cast<size_t>(Y) * W + X] = Source.Pixels[static_cast<size_t>(Y) * Source.Width + X];
  return Result;
}

}  // namespace

void TImageList::SetSize(int AWidth, int AHeight) {
  // Stored entries have the old size, so they are dropped; sizes are at least 1.
  Clear();
  FWidth = std::max(1, AWidth);
  FHeight = std::max(1, AHeight);
}

void TImageList::Clear() {
  EndDrag();
  FImages.clear();
  FDragIndex = -1;
}

int TImageList::Add(const TBitmap& Image, const TBitmap& Mask) {
  // Padding is transparent: black image, white mask.
  FImages.push_back({Fitted(Image, FWidth, FHeight, clBlack), Fitted(Mask, FWidth, FHeight, clWhite)});
  return Count() - 1;
}

void TImageList::Draw(TCanvas& Canvas, int X, int Y, int Index) const {
  if (Index < 0 || Index >= Count()) return;
  const TEntry& E = FImages[static_cast<size_t>(Index)];
  if (Masked) {
    Canvas.DrawMasked(X, Y, E.Image, E.Mask);
  } else {
    // An all-black mask draws every pixel, as padding's white mask draws none.
    const TBitmap Opaque{FWidth, FHeight, std::vector<uint32_t>(E.Image.Pixels.size(), clBlack)};
    Canvas.DrawMasked(X, Y, E.Image, Opaque);
  }
}

bool TImageList::SetDragImage(int Index, int HotSpotX, int HotSpotY) {
  if (Index < 0 || Index >= Count()) return false;
  FDragIndex = Index;
  FHotSpotX = HotSpotX;
  FHotSpotY = HotSpotY;
  return true;
}

bool TImageList::BeginDrag(int X, int Y) {
  // Needs a SetDragImage first; Clear resets the index to -1.
  if (FDragIndex < 0) return false;
  FDragging = true;
  FDragVisible = true;
  FDragX = X;
  FDragY = Y;
  return true;
}

void TImageList::DragMove(int X, int Y) {
  FDragX = X;
  FDragY = Y;
}

void TImageList::EndDrag() {
  FDragging = false;
  FDragVisible = false;
}

void TImageList::DrawDragImage(TCanvas& Canvas, int OriginX, int OriginY) const {
  if (!FDragVisible) return;
  const TPoint P = DragPosition();
  Draw(Canvas, OriginX + P.X, OriginY + P.Y, FDragIndex);
}

}  // namespace zelvo

#include "platform/os/Graphics.h"

#include "platform/image/Image.h"

namespace zelvo {

namespace {

// Larger than any bitmap the board view draws, and small enough that a header declaring a huge
// picture is refused before its pixels are made.
constexpr uint32_t kMaxBitmapSide = 8192;

}  // namespace

bool LoadBitmapFromMemory(const uint8_t* Data, size_t Size, TBitmap& Bitmap) {
  // A bitmap file is a BMP, whatever else the engine's reader would take.
  if (!Data || Size < 2 || Data[0] != 'B' || Data[1] != 'M') return false;
  image::TDecodedImage Image;
  if (!image::DecodeImageFile(Data, Size, kMaxBitmapSide, kMaxBitmapSide, Image) || Image.Levels.empty() ||
      image::BytesPerPixel(Image.Format) != 4)
    return false;
  const image::TDecodedImage::TLevel& Level = Image.Levels.front();
  // The canvas draws opaque bitmaps: the bytes B, G, R, A become 0x00BBGGRR.
  TBitmap Decoded{int(Level.Width), int(Level.Height), std::vector<uint32_t>(size_t(Level.Width) * Level.Height)};
  for (size_t I = 0; I < Decoded.Pixels.size(); ++I) {
    const uint8_t* P = &Level.Bytes[I * 4];
    Decoded.Pixels[I] = P[2] | uint32_t(P[1]) << 8 | uint32_t(P[0]) << 16;
  }
  Bitmap = std::move(Decoded);
  return true;
}

}  // namespace zelvo

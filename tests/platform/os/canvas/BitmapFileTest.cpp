// Bitmap files for the board view: their pixels, drawn as the engine reads them, and the files that
// are no bitmap.
#include "tests/support/ImageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "platform/os/Graphics.h"
#include "tests/support/BmpFiles.h"

namespace zelvo {
namespace {

using test::Bytes;

// Write callback for stb: appends each chunk to the Bytes that Context points to.
void AppendBytes(void* Context, void* Data, int Size) {
  auto* Out = static_cast<Bytes*>(Context);
  Out->insert(Out->end(), static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
}

// A 24-bit BMP of 2 x 2 pixels, red, green on top, blue, white below.
Bytes TwoByTwo() {
  // Three bytes per pixel, the top row first. The writer stores the rows bottom first, as the BMP
  // format does.
  const uint8_t Rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  Bytes File;
  stbi_write_bmp_to_func(AppendBytes, &File, 2, 2, 3, Rgb);
  return File;
}

// File with its header's size changed to Width x Height and cut to Keep bytes.
Bytes Declaring(Bytes File, int32_t Width, int32_t Height, size_t Keep) {
  // In a BMP, the info header's width is at byte 18 and its height at byte 22. Only these fields
  // change, so the pixel data stays at its 2 x 2 size.
  test::Put32(File, 18, uint32_t(Width));
  test::Put32(File, 22, uint32_t(Height));
  // With Keep equal to the start of the pixel data, only the headers remain.
  File.resize(Keep);
  return File;
}

TEST(BitmapFile, ABitmapGivesItsPixelsTopRowFirst) {
  const Bytes File = TwoByTwo();
  TBitmap Bitmap;
  ASSERT_TRUE(LoadBitmapFromMemory(File.data(), File.size(), Bitmap));
  // Red comes first as 0x0000FF, so the red byte sits lowest in each pixel.
  EXPECT_EQ(Bitmap, (TBitmap{2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}}));
}

TEST(BitmapFile, TheCanvasDrawsEveryBmpKindAsTheEngineReadsIt) {
  using test::BmpRows;
  const std::vector<uint32_t> Palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  // 4 x 2 indices into it as a file stores them, the bottom row first, and their colours.
  const std::vector<uint32_t> Indices = {3, 2, 1, 0, 0, 1, 2, 3};
  std::vector<uint32_t> Colours, HalfClear;
  for (const uint32_t I : Indices) {
    Colours.push_back(Palette[I]);
    // Sets the top byte to 0x80, which the "32-bit with alpha" case reads through its 0xFF000000
    // mask.
    HalfClear.push_back(Palette[I] | 0x80000000);
  }
  const struct {
    const char* Name;
    test::TBmp Bmp;
  } Cases[] = {
      {"1-bit", {.Bits = 1, .Palette = {0x000000, 0xFFFFFF}, .Pixels = BmpRows({0, 1, 0, 0, 1, 0, 1, 1}, 1)}},
      {"4-bit", {.Bits = 4, .Palette = Palette, .Pixels = BmpRows(Indices, 4)}},
      {"8-bit", {.Palette = Palette, .Pixels = BmpRows(Indices, 8)}},
      {"8-bit, rows from the top", {.Height = -2, .Palette = Palette, .Pixels = BmpRows(Indices, 8)}},
      {"RLE8", {.Compression = 1, .Palette = Palette, .Pixels = {0, 3, 3, 2, 1, 0, 1, 0, 0, 0, 0, 3, 0, 1, 2, 0, 1, 3, 0, 1}}},
      {"RLE4",
       {.Bits = 4, .Compression = 2, .Palette = Palette, .Pixels = {0, 3, 0x32, 0x10, 1, 0, 0, 0, 0, 6, 0x01, 0x23, 0x33, 0, 0, 1}}},
      {"24-bit", {.Bits = 24, .Pixels = BmpRows(Colours, 24)}},
      {"32-bit", {.Bits = 32, .Pixels = BmpRows(Colours, 32)}},
      {"32-bit with alpha",
       {.HeaderBytes = 56, .Bits = 32, .Compression = 3, .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        .Pixels = BmpRows(HalfClear, 32)}},
  };
  for (const auto& C : Cases) {
    const Bytes File = C.Bmp.File();
    image::TDecodedImage Read;
    // Both readers must accept the file and agree on its size before any pixels are compared.
    ASSERT_TRUE(image::DecodeImageFile(File.data(), File.size(), 4096, 4096, Read)) << C.Name;
    TBitmap Bitmap;
    ASSERT_TRUE(LoadBitmapFromMemory(File.data(), File.size(), Bitmap)) << C.Name;
    const image::TDecodedImage::TLevel& Level = Read.Levels.at(0);
    ASSERT_EQ(Bitmap.Width, int(Level.Width)) << C.Name;
    ASSERT_EQ(Bitmap.Height, int(Level.Height)) << C.Name;
    TCanvas Canvas;
    Canvas.SetSize(Bitmap.Width, Bitmap.Height);
    Canvas.TileBitmap(Bitmap, 0, 0, {0, 0, Bitmap.Width, Bitmap.Height});
    // The canvas draws opaque: alpha is no part of what it shows.
    for (int Y = 0; Y < Bitmap.Height; ++Y)
      for (int X = 0; X < Bitmap.Width; ++X) {
        // Four bytes per pixel. The expression puts P[2] in the low byte and P[0] in bits 16 to
        // 23, and leaves out the fourth byte.
        const uint8_t* P = &Level.Bytes[(size_t(Y) * Level.Width + size_t(X)) * 4];
        EXPECT_EQ(Canvas.Pixel(X, Y), TColor(P[2] | P[1] << 8 | P[0] << 16)) << C.Name << " at " << X << ", " << Y;
      }
  }
}

TEST(BitmapFile, FilesOfNoPixelsOrFewerBytesThanTheirHeaderDeclaresAreNoBitmap) {
  const Bytes File = TwoByTwo();
  // Byte 10 is the low byte of the pixel data's offset, which for this small file fits in that one
  // byte.
  const size_t Start = File[10];
  const struct {
    const char* Name;
    Bytes File;
  } Cases[] = {
      {"header of 26000 x 26000", Declaring(File, 26000, 26000, Start)},
      {"header of 26000 x 26000 from the top", Declaring(File, 26000, -26000, Start)},
      {"a byte short", Bytes(File.begin(), File.end() - 1)},
      {"0 x 0", Declaring(File, 0, 0, Start)},
      {"0 x 2", Declaring(File, 0, 2, File.size())},
      {"2 x 0", Declaring(File, 2, 0, File.size())},
      {"empty", Bytes{}},
  };
  for (const auto& C : Cases) {
    // The bitmap is filled in advance so the check below shows that a failed load leaves it
    // untouched.
    TBitmap Bitmap{1, 1, {0x123456}};
    EXPECT_FALSE(LoadBitmapFromMemory(C.File.data(), C.File.size(), Bitmap)) << C.Name;
    EXPECT_EQ(Bitmap, (TBitmap{1, 1, {0x123456}})) << C.Name;
  }
}

}  // namespace
}  // namespace zelvo

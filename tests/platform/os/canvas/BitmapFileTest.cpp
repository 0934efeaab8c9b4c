// Bitmap files for the board view: their pixels, and the files that are no bitmap.
#include "tests/support/ImageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Graphics.h"

namespace zelvo {
namespace {

using Bytes = std::vector<uint8_t>;

void AppendBytes(void* Context, void* Data, int Size) {
  auto* Out = static_cast<Bytes*>(Context);
  Out->insert(Out->end(), static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
}

void Put32(Bytes& B, size_t At, uint32_t V) {
  for (int K = 0; K < 4; ++K) B[At + K] = uint8_t(V >> (8 * K));
}

// A 24-bit BMP of 2 x 2 pixels, red, green on top, blue, white below.
Bytes TwoByTwo() {
  const uint8_t Rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  Bytes File;
  stbi_write_bmp_to_func(AppendBytes, &File, 2, 2, 3, Rgb);
  return File;
}

// File with its header's size changed to Width x Height and cut to Keep bytes.
Bytes Declaring(Bytes File, int32_t Width, int32_t Height, size_t Keep) {
  Put32(File, 18, uint32_t(Width));
  Put32(File, 22, uint32_t(Height));
  File.resize(Keep);
  return File;
}

TEST(BitmapFile, ABitmapGivesItsPixelsTopRowFirst) {
  const Bytes File = TwoByTwo();
  TBitmap Bitmap;
  ASSERT_TRUE(LoadBitmapFromMemory(File.data(), File.size(), Bitmap));
  EXPECT_EQ(Bitmap, (TBitmap{2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}}));
}

TEST(BitmapFile, FilesOfNoPixelsOrFewerBytesThanTheirHeaderDeclaresAreNoBitmap) {
  const Bytes File = TwoByTwo();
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
    TBitmap Bitmap{1, 1, {0x123456}};
    EXPECT_FALSE(LoadBitmapFromMemory(C.File.data(), C.File.size(), Bitmap)) << C.Name;
    EXPECT_EQ(Bitmap, (TBitmap{1, 1, {0x123456}})) << C.Name;
  }
}

}  // namespace
}  // namespace zelvo

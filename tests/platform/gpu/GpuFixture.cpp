/*
 * Fills level 0 of a new managed texture from 0xAARRGGBB pixels, packing each into the requested
 * format's bytes through a lock; formats the switch does not list are left unwritten.
 */
#include "tests/platform/gpu/GpuFixture.h"

#include <cstring>

namespace zelvo::gpu::test {

PTexture TGpuTest::MakeTexture(int w, int h, const std::vector<uint32_t>& Pixels, TFormat Format, uint32_t Levels) {
  PTexture t;
  EXPECT_EQ(Device->CreateTexture(w, h, Levels, 0, Format, TPool::Managed, t), hrOk);
  // A failed creation is already reported above; returning the null handle skips the lock.
  if (!t) return t;
  TLockedRect r;
  EXPECT_EQ(t->LockRect(0, r, 0), hrOk);
  const uint32_t bpp = BytesPerPixel(Format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows advance by the lock's Pitch, which can be wider than w times the pixel size.
      auto* texel = static_cast<uint8_t*>(r.Bits) + y * r.Pitch + x * static_cast<int>(bpp);
      const uint32_t c = Pixels[static_cast<size_t>(y * w + x)];
      const uint32_t a = c >> 24, red = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      switch (Format) {
        case TFormat::A8R8G8B8:
        case TFormat::X8R8G8B8: std::memcpy(texel, &c, 4); break;
        case TFormat::R8G8B8: texel[0] = uint8_t(b); texel[1] = uint8_t(g); texel[2] = uint8_t(red); break;
        case TFormat::R5G6B5: {
          // Keeps the top 5, 6 and 5 bits: red 0xFF, green 0x80 and blue 0 give 0xFC00.
          const uint16_t v = uint16_t(((red >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          std::memcpy(texel, &v, 2);
          break;
        }
        case TFormat::A4R4G4B4: {
          const uint16_t v = uint16_t(((a >> 4) << 12) | ((red >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
          std::memcpy(texel, &v, 2);
          break;
        }
        case TFormat::L8: texel[0] = uint8_t(red); break;
        default: break;
      }
    }
  t->UnlockRect(0);
  return t;
}

}  // namespace zelvo::gpu::test

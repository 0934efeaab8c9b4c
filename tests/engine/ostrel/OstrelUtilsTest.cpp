// Single texels in each pixel format, and the rounding of halves away from zero.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ostrel/OstrelUtils.h"
#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo {
namespace {

using namespace gpu;

// One texel case: the colour written, the bytes expected at the texel, and the colour expected
// back. A read alpha of 99 means the format holds no alpha and leaves A as preset.
struct TTexelCase {
  TFormat Format;
  uint8_t R, G, B, A;
  std::vector<uint8_t> Bytes;  // the texel as stored
  uint8_t ReadR, ReadG, ReadB, ReadA;
};

using OstrelUtils = gpu::test::TGpuTest;

TEST_F(OstrelUtils, TexelsRoundTripInEachFormat) {
  // Byte order is blue first. R5G6B5 keeps the top 5, 6 and 5 bits: 31<<11 | 32<<5 | 8 = 0xFC08,
  // stored low byte first and read back as 248, 128, 64.
  const TTexelCase cases[] = {
      {TFormat::R8G8B8, 10, 20, 30, 40, {30, 20, 10}, 10, 20, 30, 99},
      {TFormat::A8R8G8B8, 10, 20, 30, 40, {30, 20, 10, 40}, 10, 20, 30, 40},
      {TFormat::X8R8G8B8, 10, 20, 30, 40, {30, 20, 10, 40}, 10, 20, 30, 40},
      {TFormat::R5G6B5, 255, 128, 64, 40, {0x08, 0xFC}, 248, 128, 64, 99},
      {TFormat::A4R4G4B4, 0xF1, 0x82, 0x43, 0x24, {0x84, 0x2F}, 0xF0, 0x80, 0x40, 0x20},
  };
  for (const TTexelCase& c : cases) {
    PTexture t;
    ASSERT_EQ(Device->CreateTexture(4, 3, 1, 0, c.Format, TPool::Managed, t), hrOk);
    PutTexturePixel(t.get(), 2, 1, c.R, c.G, c.B, c.A);
    TLockedRect r;
    ASSERT_EQ(t->LockRect(0, r, lockReadOnly), hrOk);
    // Texel (2, 1) is one pitch down, then two texels across.
    const auto* texel = static_cast<const uint8_t*>(r.Bits) + r.Pitch + 2 * BytesPerPixel(c.Format);
    EXPECT_EQ(std::vector<uint8_t>(texel, texel + c.Bytes.size()), c.Bytes) << static_cast<int>(c.Format);
    t->UnlockRect(0);
    // Presetting A to 99 shows whether the read writes alpha.
    uint8_t R, G, B, A = 99;
    GetTexturePixel(t.get(), 2, 1, R, G, B, A);
    EXPECT_EQ((std::vector<int>{R, G, B, A}), (std::vector<int>{c.ReadR, c.ReadG, c.ReadB, c.ReadA}))
        << static_cast<int>(c.Format);
  }
}

TEST_F(OstrelUtils, OtherFormatsAndTexelsOutsideTheLevelAreLeftAlone) {
  PTexture l8, argb;
  ASSERT_EQ(Device->CreateTexture(2, 2, 1, 0, TFormat::L8, TPool::Managed, l8), hrOk);
  TLockedRect r;
  l8->LockRect(0, r, 0);
  std::memset(r.Bits, 0x55, 4);
  l8->UnlockRect(0);
  // L8 is not among the handled formats: the write changes no byte, and the read returns zeros
  // with alpha untouched.
  PutTexturePixel(l8.get(), 1, 1, 1, 2, 3, 4);
  uint8_t R = 7, G = 7, B = 7, A = 7;
  GetTexturePixel(l8.get(), 1, 1, R, G, B, A);
  EXPECT_EQ((std::vector<int>{R, G, B, A}), (std::vector<int>{0, 0, 0, 7}));
  l8->LockRect(0, r, lockReadOnly);
  EXPECT_EQ(static_cast<const uint8_t*>(r.Bits)[3], 0x55);
  l8->UnlockRect(0);

  ASSERT_EQ(Device->CreateTexture(2, 2, 1, 0, TFormat::A8R8G8B8, TPool::Managed, argb), hrOk);
  // Each point lies just outside the 2 x 2 level, so no byte may change.
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}}) PutTexturePixel(argb.get(), x, y, 255, 255, 255, 255);
  argb->LockRect(0, r, lockReadOnly);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<const uint8_t*>(r.Bits)[i], 0) << i;
  argb->UnlockRect(0);
  PutTexturePixel(argb.get(), 0, 0, 9, 9, 9, 9);
  R = G = B = A = 7;
  GetTexturePixel(argb.get(), 5, 0, R, G, B, A);
  EXPECT_EQ((std::vector<int>{R, G, B, A}), (std::vector<int>{0, 0, 0, 7}));
}

TEST(OstrelRound, HalvesGoAwayFromZeroAfterTheFourDecimalStep) {
  const std::pair<long double, int> cases[] = {
      {0.4L, 0}, {0.5L, 1}, {-0.5L, -1}, {1.5L, 2}, {2.5L, 3}, {-2.5L, -3}, {2.49996L, 3}, {-2.49996L, -3},
      {2.49994L, 2}, {-0.4L, 0}, {0, 0}, {-1.49999L, -2}, {-1.49994L, -1}, {1e12L, 2147483647},
  };
  for (auto [value, want] : cases) EXPECT_EQ(RoundHalfAway(value), want) << static_cast<double>(value);
}

}  // namespace
}  // namespace zelvo

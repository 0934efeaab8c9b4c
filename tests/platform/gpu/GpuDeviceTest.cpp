// The device drawn with the real OpenGL back end and read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo::gpu::test {
namespace {

// Colours are packed 32-bit words with alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000;

using GpuDevice = TGpuTest;

TEST_F(GpuDevice, ClearFillsTheTargetWithTheColour) {
  for (uint32_t c : {0xFF000000u, 0xFFFF8040u, 0xFF102030u, 0xFFFFFFFFu}) {
    // Each colour is cleared and read back within a tolerance of 1 at two corners and one inner
    // pixel.
    ASSERT_EQ(Device->Clear(clearTarget | clearZBuffer, c, 1, 0), hrOk);
    for (uint32_t p : {Pixel(0, 0), Pixel(W - 1, H - 1), Pixel(W / 2, 7)}) EXPECT_TRUE(ColorNear(p, c, 1));
  }
}

TEST_F(GpuDevice, VertexColoursAreBgraBytes) {
  Device->Clear(clearTarget, kBlack, 1, 0);
  DrawScreenQuad(0, 0, W, H, 0xFF204080);
  const uint32_t p = Pixel(10, 10);
  // Bits 16, 8 and 0 of the read pixel must give back the red 0x20, green 0x40 and blue 0x80 of
  // the vertex colour.
  EXPECT_EQ(ChannelOf(p, 16), 0x20);
  EXPECT_EQ(ChannelOf(p, 8), 0x40);
  EXPECT_EQ(ChannelOf(p, 0), 0x80);
}

// A triangle that is clockwise or counter-clockwise as seen on screen (y grows downward), given
// either in pixels or in clip space through identity transforms.
struct TCullCase {
  // Pretransformed picks pixel vertices over clip-space ones, and Clockwise the winding on screen.
  bool Pretransformed, Clockwise;
  // The cull mode set before drawing.
  uint32_t Cull;
  // Whether the triangle is expected to be visible.
  bool Drawn;
};

TEST_F(GpuDevice, CullingFollowsTheWindingOnScreen) {
  // cullCW removes the clockwise triangle and cullCCW the counter-clockwise one, and both vertex
  // paths must agree.
  const TCullCase cases[] = {
      {true, true, cullNone, true},   {true, false, cullNone, true},  {true, true, cullCW, false},
      {true, false, cullCW, true},    {true, true, cullCCW, true},    {true, false, cullCCW, false},
      {false, true, cullNone, true},  {false, false, cullNone, true}, {false, true, cullCW, false},
      {false, false, cullCW, true},   {false, true, cullCCW, true},   {false, false, cullCCW, false},
  };
  for (const TCullCase& c : cases) {
    Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
    Device->SetRenderState(TRenderState::CullMode, c.Cull);
    // Screen corners: top-left, top-right, bottom-left is clockwise on screen.
    float pts[3][2] = {{10, 10}, {50, 10}, {10, 50}};
    // Swapping the second and third corners reverses the winding.
    if (!c.Clockwise) std::swap(pts[1], pts[2]);
    if (c.Pretransformed) {
      std::vector<TScreenVertex> v;
      for (auto& p : pts) v.push_back({p[0], p[1], 0.5f, 1, kGreen, 0, 0});
      Bind(v, kScreenFvf);
    } else {
      std::vector<TLitVertex> v;
      // p / 32 - 1 maps pixels 0 to 64 onto clip -1 to 1, and 1 - p / 32 flips y because clip y
      // grows upward. Corner (10, 10) lands at (-0.6875, 0.6875).
      for (auto& p : pts) v.push_back({p[0] / 32 - 1, 1 - p[1] / 32, 0.5f, 0, 0, 0, kGreen, 0, 0});
      Bind(v, kLitFvf);
    }
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleList, 0, 1), hrOk);
    // (20, 20) lies inside the triangle in both windings, since x + y = 40 is below the
    // hypotenuse's 60.
    EXPECT_TRUE(ColorNear(Pixel(20, 20), c.Drawn ? kGreen : kBlack))
        << "pretransformed " << c.Pretransformed << " clockwise " << c.Clockwise << " cull " << c.Cull;
  }
}

TEST_F(GpuDevice, TextureRowZeroIsTheTopOfTheImage) {
  // The texels are given row by row: red and green on top, blue and white below.
  const PTexture t = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
  Device->SetTexture(0, t);
  for (bool pretransformed : {true, false}) {
    Device->Clear(clearTarget, kBlack, 1, 0);
    if (pretransformed) {
      Bind(ScreenQuad(0, 0, W, H, kWhite), kScreenFvf);
    } else {
      // v runs 0 at clip y = 1, the top, to 1 at y = -1. The strip order is top-left, top-right,
      // bottom-left, bottom-right.
      Bind(std::vector<TLitVertex>{{-1, 1, 0.5f, 0, 0, 0, kWhite, 0, 0}, {1, 1, 0.5f, 0, 0, 0, kWhite, 1, 0},
                                   {-1, -1, 0.5f, 0, 0, 0, kWhite, 0, 1}, {1, -1, 0.5f, 0, 0, 0, kWhite, 1, 1}},
           kLitFvf);
    }
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
    // Each quadrant must show the texel of its own corner in both vertex paths.
    EXPECT_TRUE(ColorNear(Pixel(10, 10), kRed)) << pretransformed;
    EXPECT_TRUE(ColorNear(Pixel(50, 10), kGreen)) << pretransformed;
    EXPECT_TRUE(ColorNear(Pixel(10, 50), kBlue)) << pretransformed;
    EXPECT_TRUE(ColorNear(Pixel(50, 50), kWhite)) << pretransformed;
  }
}

// Texel formats: a texel of alpha 0 drawn with alpha blending over blue shows the texel only where
// the format has no alpha channel (its alpha then reads 1).
struct TFormatCase {
  TFormat Format;
  // Texel is written in A8R8G8B8 terms, and Shown is what must appear at a sampled pixel.
  uint32_t Texel, Shown;
};

TEST_F(GpuDevice, EveryTextureFormatSamplesItsTexels) {
  // Reduced formats expand by repeating their top bits. In R5G6B5, green 0x80 keeps six bits and
  // reads 0x82, and blue 0x40 keeps five and reads 0x42. In A4R4G4B4, 0x8 and 0x4 read 0x88 and
  // 0x44. L8 gives the same grey in all three channels.
  const TFormatCase cases[] = {
      {TFormat::A8R8G8B8, 0x00FF8040, kBlue},     {TFormat::A8R8G8B8, 0xFFFF8040, 0xFFFF8040},
      {TFormat::X8R8G8B8, 0x00FF8040, 0xFFFF8040}, {TFormat::R8G8B8, 0x00FF8040, 0xFFFF8040},
      {TFormat::R5G6B5, 0x00FF8040, 0xFFFF8242},   {TFormat::A4R4G4B4, 0xFFFF8040, 0xFFFF8844},
      {TFormat::A4R4G4B4, 0x00FF8040, kBlue},      {TFormat::L8, 0x00808080, 0xFF808080},
  };
  // Blending by source alpha over blue: a texel of alpha 0 leaves the blue, while a format without
  // alpha reads alpha 1 and shows the texel.
  Device->SetRenderState(TRenderState::AlphaBlendEnable, 1);
  Device->SetRenderState(TRenderState::SrcBlend, blendSrcAlpha);
  Device->SetRenderState(TRenderState::DestBlend, blendInvSrcAlpha);
  for (const TFormatCase& c : cases) {
    Device->Clear(clearTarget, kBlue, 1, 0);
    const PTexture t = MakeTexture(2, 2, {c.Texel, c.Texel, c.Texel, c.Texel}, c.Format);
    ASSERT_TRUE(t);
    Device->SetTexture(0, t);
    DrawScreenQuad(0, 0, W, H, kWhite);
    EXPECT_TRUE(ColorNear(Pixel(20, 20), c.Shown, 4)) << "format " << static_cast<int>(c.Format);
  }
}

TEST_F(GpuDevice, TexturesNeverSampleEmptyLevels) {
  // One level with mip filtering on, and a full chain of which only level 0 was written, minified.
  for (uint32_t levels : {1u, 0u})
    for (uint32_t mip : {texfNone, texfPoint, texfLinear}) {
      Device->Clear(clearTarget, kBlack, 1, 0);
      // A levels argument of 0 asks for the full chain, and only level 0 receives the colour.
      const PTexture t = MakeTexture(64, 64, std::vector<uint32_t>(64 * 64, 0xFFC08040), TFormat::A8R8G8B8, levels);
      Device->SetTexture(0, t);
      Device->SetSamplerState(0, TSamplerState::MinFilter, texfLinear);
      Device->SetSamplerState(0, TSamplerState::MipFilter, mip);
      // The 64-texel texture drawn into an 8-pixel quad is minified eightfold, which would select
      // level 3 under mip filtering. The colour must still be the one written to level 0.
      DrawScreenQuad(0, 0, 8, 8, kWhite);
      EXPECT_TRUE(ColorNear(Pixel(4, 4), 0xFFC08040)) << "levels " << levels << " mip filter " << mip;
    }
}

// A 2 x 1 texture, red then green, across the whole target with u running from -1 to 2: each
// address mode gives its own sequence of texels at u = -0.74, -0.23, 0.24, 0.76, 1.27, 1.74.
TEST_F(GpuDevice, AddressModesRepeatMirrorOrClampTheTexture) {
  const struct {
    uint32_t Mode;
    uint32_t Expected[6];
  } cases[] = {
      {addressWrap, {kRed, kGreen, kRed, kGreen, kRed, kGreen}},
      {addressMirror, {kGreen, kRed, kRed, kGreen, kGreen, kRed}},
      {addressClamp, {kRed, kRed, kRed, kGreen, kGreen, kGreen}},
      {addressBorder, {kBlue, kBlue, kRed, kGreen, kBlue, kBlue}},
      {addressMirrorOnce, {kGreen, kRed, kRed, kGreen, kGreen, kGreen}},
  };
  // A blue border colour tells the border mode apart from the texels.
  Device->SetTexture(0, MakeTexture(2, 1, {kRed, kGreen}));
  Device->SetSamplerState(0, TSamplerState::BorderColor, kBlue);
  auto quad = ScreenQuad(0, 0, W, H, kWhite);
  // Scaling u by 3 and subtracting 1 turns the quad's 0 to 1 into -1 to 2.
  for (auto& v : quad) v.u = v.u * 3 - 1;
  for (const auto& c : cases) {
    Device->Clear(clearTarget, kBlack, 1, 0);
    Device->SetSamplerState(0, TSamplerState::AddressU, c.Mode);
    Bind(quad, kScreenFvf);
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
    const std::vector<uint32_t> pixels = BackBufferPixels();
    // For example, u = -0.74 wraps to 0.26 (red), mirrors to 0.74 (green) and clamps to 0 (red).
    // Under border it lies outside 0 to 1 and shows blue. Mirror-once reflects it like mirror but
    // clamps 1.27 and 1.74 to the last texel.
    const int columns[] = {5, 16, 26, 37, 48, 58};
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(ColorNear(pixels[static_cast<size_t>(32 * W + columns[i])], c.Expected[i]))
          << "mode " << c.Mode << ", column " << columns[i];
  }
}

// A texture whose three levels are red, green and blue, drawn at its own size with point mip
// filtering: the largest level sampled and the level-of-detail bias move the draw to a smaller level;
// the one bounds the other rather than adding to it.
TEST_F(GpuDevice, MaxMipLevelAndLodBiasChooseTheLevel) {
  PTexture t;
  // A 4 x 4 texture with three levels has levels of 4, 2 and 1 texels a side.
  ASSERT_EQ(Device->CreateTexture(4, 4, 3, 0, TFormat::A8R8G8B8, TPool::Managed, t), hrOk);
  const uint32_t colours[] = {kRed, kGreen, kBlue};
  for (uint32_t level = 0; level < 3; ++level) {
    TSurfaceDesc desc;
    t->GetLevelDesc(level, desc);
    TLockedRect r;
    ASSERT_EQ(t->LockRect(level, r, 0), hrOk);
    for (uint32_t y = 0; y < desc.Height; ++y)
      for (uint32_t x = 0; x < desc.Width; ++x)
        std::memcpy(static_cast<uint8_t*>(r.Bits) + y * static_cast<uint32_t>(r.Pitch) + x * 4, &colours[level], 4);
    t->UnlockRect(level);
  }
  Device->SetTexture(0, t);
  Device->SetSamplerState(0, TSamplerState::MipFilter, texfPoint);
  const struct {
    uint32_t MaxMipLevel;
    float Bias;
    uint32_t Expected;
  } cases[] = {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}, {0, 1, kGreen}, {1, 1, kGreen}, {0, 2, kBlue}};
  for (const auto& c : cases) {
    Device->Clear(clearTarget, kBlack, 1, 0);
    Device->SetSamplerState(0, TSamplerState::MaxMipLevel, c.MaxMipLevel);
    // The bias is passed as the bit pattern of its float.
    Device->SetSamplerState(0, TSamplerState::MipMapLodBias, FloatBits(c.Bias));
    DrawScreenQuad(0, 0, 4, 4, kWhite);
    EXPECT_TRUE(ColorNear(Pixel(2, 2), c.Expected)) << "largest level " << c.MaxMipLevel << ", bias " << c.Bias;
  }
}

// Pixel centres lie on integer coordinates: a quad whose edges lie half a pixel before them samples
// texel centres; one on the integer grid samples between four texels, in pixels and in clip space.
struct THalfPixelCase {
  bool Pretransformed, Offset;
};

TEST_F(GpuDevice, HalfPixelOffsetMakesScreenQuadsHitTexelCentres) {
  // A checker of the target's own size, one texel per pixel.
  std::vector<uint32_t> checker(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) checker[static_cast<size_t>(y * W + x)] = ((x + y) & 1) ? kWhite : kBlack;
  Device->SetTexture(0, MakeTexture(W, H, checker));
  Device->SetSamplerState(0, TSamplerState::MinFilter, texfLinear);
  Device->SetSamplerState(0, TSamplerState::MagFilter, texfLinear);
  const THalfPixelCase cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const THalfPixelCase& c : cases) {
    Device->Clear(clearTarget, kBlue, 1, 0);
    if (c.Pretransformed) {
      auto quad = ScreenQuad(0, 0, W, H, kWhite);
      if (!c.Offset)
        for (auto& v : quad) v.x += 0.5f, v.y += 0.5f;
      Bind(quad, kScreenFvf);
    } else {
      // Clip space spans 2 units over W pixels, so half a pixel is 1 / W. Moving left by 1 / W and
      // up by 1 / H, since clip y grows upward, is the half-pixel offset.
      const float dx = c.Offset ? -1.0f / W : 0, dy = c.Offset ? 1.0f / H : 0;
      Bind(std::vector<TLitVertex>{{-1 + dx, 1 + dy, 0.5f, 0, 0, 0, kWhite, 0, 0},
                                   {1 + dx, 1 + dy, 0.5f, 0, 0, 0, kWhite, 1, 0},
                                   {-1 + dx, -1 + dy, 0.5f, 0, 0, 0, kWhite, 0, 1},
                                   {1 + dx, -1 + dy, 0.5f, 0, 0, 0, kWhite, 1, 1}},
           kLitFvf);
    }
    Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
    const std::vector<uint32_t> pixels = BackBufferPixels();
    for (int y = 8; y < 12; ++y)
      for (int x = 8; x < 12; ++x) {
        // The offset quad must reproduce each texel and the unoffset one the grey, within a
        // tolerance of 4.
        const uint32_t want = c.Offset ? checker[static_cast<size_t>(y * W + x)] : 0xFF808080;
        EXPECT_TRUE(ColorNear(pixels[static_cast<size_t>(y * W + x)], want, 4))
            << x << "," << y << " pretransformed " << c.Pretransformed << " offset " << c.Offset;
      }
  }
}

TEST_F(GpuDevice, LineListDrawsBetweenItsEnds) {
  Device->Clear(clearTarget, kBlack, 1, 0);
  Bind(std::vector<TScreenVertex>{{4, 20, 0.5f, 1, kGreen, 0, 0}, {60, 20, 0.5f, 1, kGreen, 0, 0}}, kScreenFvf);
  // A line from x = 4 to 60 on row 20.
  ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::LineList, 0, 1), hrOk);
  EXPECT_TRUE(ColorNear(Pixel(30, 20), kGreen));
  // Two rows below stays black, so the line is thin, and x = 2 before its start is black as well.
  EXPECT_TRUE(ColorNear(Pixel(30, 22), kBlack));
  EXPECT_TRUE(ColorNear(Pixel(2, 20), kBlack));
}

struct TDepthCase {
  float First, Second;
  uint32_t Shown;
};

TEST_F(GpuDevice, DepthTestKeepsTheNearerOrEqualSurface) {
  // The second quad wins where its depth is less than or equal to the first's: equal depths of 0.5
  // still show green.
  const TDepthCase cases[] = {{0.3f, 0.6f, kRed}, {0.6f, 0.3f, kGreen}, {0.5f, 0.5f, kGreen}};
  for (const TDepthCase& c : cases) {
    Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
    DrawScreenQuad(0, 0, W, H, kRed, c.First);
    DrawScreenQuad(0, 0, W, H, kGreen, c.Second);
    EXPECT_TRUE(ColorNear(Pixel(30, 30), c.Shown)) << c.First << " then " << c.Second;
  }
}

TEST_F(GpuDevice, ClipDepthRunsFromZeroToOne) {
  // Depths just outside 0 to 1 are clipped. z = 1 is drawn against a depth buffer cleared to 1,
  // which again needs the less-or-equal test.
  const std::pair<float, bool> cases[] = {{-0.05f, false}, {0.0f, true}, {1.0f, true}, {1.05f, false}};
  for (auto [z, drawn] : cases) {
    Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
    Bind(std::vector<TLitVertex>{{-1, 1, z, 0, 0, 0, kGreen, 0, 0}, {1, 1, z, 0, 0, 0, kGreen, 0, 0},
                                 {-1, -1, z, 0, 0, 0, kGreen, 0, 0}, {1, -1, z, 0, 0, 0, kGreen, 0, 0}},
         kLitFvf);
    Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
    EXPECT_TRUE(ColorNear(Pixel(30, 30), drawn ? kGreen : kBlack)) << "depth " << z;
  }
}

TEST_F(GpuDevice, ClearWritesDepthWhateverTheWriteMask) {
  Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
  DrawScreenQuad(0, 0, W, H, kRed, 0.2f);
  Device->SetRenderState(TRenderState::ZWriteEnable, 0);
  // This tiny draw makes the disabled depth writes take effect before the clear.
  DrawScreenQuad(0, 0, 1, 1, kRed, 0.9f);  // the write mask is now off in the pipeline too
  // The clear must write depth 1 despite the mask. If 0.2 were left, the green quad at 0.6 would
  // fail the depth test.
  Device->Clear(clearZBuffer, 0, 1, 0);
  DrawScreenQuad(0, 0, W, H, kGreen, 0.6f);
  EXPECT_TRUE(ColorNear(Pixel(30, 30), kGreen));
}

TEST_F(GpuDevice, RenderTargetIsDrawnIntoUprightAndSampled) {
  PTexture rt;
  // 32 x 16 differs from the back buffer's size, so drawing into it must use the target's own
  // viewport.
  ASSERT_EQ(Device->CreateTexture(32, 16, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, rt), hrOk);
  PSurface level, back;
  rt->GetSurfaceLevel(0, level);
  Device->GetRenderTarget(0, back);
  // Draw into the target: its own viewport and its own depth buffer (at 1 since creation), while the
  // back buffer's depth holds 0.2.
  Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
  // Left behind in the back buffer's depth. If the target used it, the quad at 0.5 would fail the
  // depth test.
  DrawScreenQuad(0, 0, W, H, kBlue, 0.2f);
  ASSERT_EQ(Device->SetRenderTarget(0, level), hrOk);
  Device->Clear(clearTarget, kRed, 1, 0);
  // The top-left quarter of the target, in clip space.
  Bind(std::vector<TLitVertex>{{-1, 1, 0.5f, 0, 0, 0, kGreen, 0, 0}, {0, 1, 0.5f, 0, 0, 0, kGreen, 0, 0},
                               {-1, 0, 0.5f, 0, 0, 0, kGreen, 0, 0}, {0, 0, 0.5f, 0, 0, 0, kGreen, 0, 0}},
       kLitFvf);
  Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
  const std::vector<uint32_t> inside = level->ReadPixels();
  ASSERT_EQ(inside.size(), 32u * 16u);
  // Row 2 near the top is green and row 12 is red, so row 0 of ReadPixels is the top of the
  // target.
  EXPECT_TRUE(ColorNear(inside[2 * 32 + 2], kGreen));
  EXPECT_TRUE(ColorNear(inside[12 * 32 + 2], kRed));
  ASSERT_EQ(Device->SetRenderTarget(0, back), hrOk);
  Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
  Device->SetTexture(0, rt);
  DrawScreenQuad(0, 0, W, H, kWhite);
  // Stretched over the whole screen, the target's top-left quarter stays top-left, so it was
  // neither flipped when drawn nor when sampled.
  EXPECT_TRUE(ColorNear(Pixel(8, 8), kGreen));
  EXPECT_TRUE(ColorNear(Pixel(8, 56), kRed));
  EXPECT_TRUE(ColorNear(Pixel(56, 8), kRed));
}

TEST_F(GpuDevice, CopySurfaceCopiesTheBackBufferIntoATarget) {
  PTexture rt;
  ASSERT_EQ(Device->CreateTexture(W, H, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, rt), hrOk);
  PSurface level, back;
  rt->GetSurfaceLevel(0, level);
  Device->GetBackBuffer(back);
  Device->Clear(clearTarget, kBlack, 1, 0);
  DrawScreenQuad(0, 0, W / 2, H / 2, kGreen);
  // A non-opaque copy of the back buffer, whose top-left quarter was drawn green.
  ASSERT_EQ(Device->CopySurface(back, level, false), hrOk);
  const std::vector<uint32_t> copy = level->ReadPixels();
  EXPECT_TRUE(ColorNear(copy[5 * W + 5], kGreen));
  EXPECT_TRUE(ColorNear(copy[50 * W + 5], kBlack));
}

struct TCopyCase {
  TFormat Source;
  bool Opaque;
  uint32_t Expected;
};

TEST_F(GpuDevice, AnOpaqueCopyOrOneFromASourceWithoutAlphaGivesFullAlphaAndKeepsTheColour) {
  // The clear colour carries alpha 0x40. A plain copy keeps it, an opaque copy forces 0xFF, and a
  // source without alpha gives 0xFF in any copy. Red and green are kept in all three cases.
  const TCopyCase cases[] = {{TFormat::A8R8G8B8, false, 0x40FF8000},
                             {TFormat::A8R8G8B8, true, 0xFFFF8000},
                             {TFormat::X8R8G8B8, false, 0xFFFF8000}};
  PTexture to;
  ASSERT_EQ(Device->CreateTexture(16, 16, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, to), hrOk);
  PSurface dest;
  to->GetSurfaceLevel(0, dest);
  for (const TCopyCase& c : cases) {
    PTexture from;
    ASSERT_EQ(Device->CreateTexture(16, 16, 1, usageRenderTarget, c.Source, TPool::Default, from), hrOk);
    PSurface source;
    from->GetSurfaceLevel(0, source);
    ASSERT_EQ(Device->SetRenderTarget(0, source), hrOk);
    Device->Clear(clearTarget | clearZBuffer, 0x40FF8000, 1, 0);
    ASSERT_EQ(Device->CopySurface(source, dest, c.Opaque), hrOk);
    const std::vector<uint32_t> copy = dest->ReadPixels();
    ASSERT_EQ(copy.size(), 256u);
    // Checked at an inner pixel and at the last corner, within a tolerance of 3.
    EXPECT_TRUE(ColorNear(copy[3 * 16 + 9], c.Expected, 3, true)) << c.Opaque;
    EXPECT_TRUE(ColorNear(copy[15 * 16 + 15], c.Expected, 3, true)) << c.Opaque;
  }
}

// An opaque copy from a source whose alpha is a quarter: every use of the copy meets full alpha,
// sampled with blending by its alpha, drawn into with blending by the target's alpha, copied on.
struct TOpaqueUseCase {
  const char* Use;
  uint32_t Expected;
  // Performs the use of the copy and returns the pixel it leads to.
  std::function<uint32_t(const PSurface& Copy, const PTexture& CopyTexture)> Seen;
};

TEST_F(GpuDevice, AnOpaqueCopyHasFullAlphaWhereverItIsUsed) {
  constexpr uint32_t kQuarterOrange = 0x40FF8000;
  PSurface back;
  Device->GetBackBuffer(back);
  // Blending is on for one quad only, so each use starts unblended.
  const auto drawBlended = [&](uint32_t Source, uint32_t Dest, uint32_t Colour) {
    Device->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    Device->SetRenderState(TRenderState::SrcBlend, Source);
    Device->SetRenderState(TRenderState::DestBlend, Dest);
    DrawScreenQuad(0, 0, W, H, Colour);
    Device->SetRenderState(TRenderState::AlphaBlendEnable, 0);
  };
  const TOpaqueUseCase cases[] = {
      {"sampled", 0xFFFF8000,
       [&](const PSurface&, const PTexture& t) {
         Device->SetRenderTarget(0, back);
         Device->Clear(clearTarget, kBlue, 1, 0);
         Device->SetTexture(0, t);
         // White modulated by the copy, blended by source alpha over blue: full alpha shows pure
         // orange, while a quarter alpha would mix in blue.
         drawBlended(blendSrcAlpha, blendInvSrcAlpha, kWhite);
         Device->SetTexture(0, nullptr);
         return Pixel(5, 5);
       }},
      {"drawn into", 0xFF00FF00,
       [&](const PSurface& copy, const PTexture&) {
         Device->SetRenderTarget(0, copy);
         // With SrcBlend set to DestAlpha and DestBlend set to Zero, the result is green scaled by
         // the copy's alpha. Full alpha leaves 0xFF00FF00, while 0x40 would darken the green to
         // about a quarter.
         drawBlended(blendDestAlpha, blendZero, kGreen);
         Device->SetRenderTarget(0, back);
         return copy->ReadPixels()[5 * W + 5];
       }},
      {"copied on", 0xFFFF8000,
       [&](const PSurface& copy, const PTexture&) {
         PTexture next;
         PSurface level;
         Device->CreateTexture(W, H, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, next);
         next->GetSurfaceLevel(0, level);
         // Copied on without the opaque flag, the copy's full alpha must carry over.
         Device->CopySurface(copy, level, false);
         return level->ReadPixels()[5 * W + 5];
       }},
  };
  for (const TOpaqueUseCase& c : cases) {
    PTexture t;
    PSurface copy;
    ASSERT_EQ(Device->CreateTexture(W, H, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, t), hrOk);
    t->GetSurfaceLevel(0, copy);
    Device->SetRenderTarget(0, back);
    // The back buffer gets the quarter-alpha orange, and the copy is made opaque.
    Device->Clear(clearTarget, kQuarterOrange, 1, 0);
    ASSERT_EQ(Device->CopySurface(back, copy, true), hrOk);
    EXPECT_TRUE(ColorNear(c.Seen(copy, t), c.Expected, 3, true)) << c.Use;
  }
}

TEST_F(GpuDevice, LostDeviceRecoversThroughReleaseAndReset) {
  PTexture rt, managed = MakeTexture(1, 1, {kGreen});
  ASSERT_EQ(Device->CreateTexture(16, 16, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, rt), hrOk);
  Device->SetTexture(1, rt);
  Device->Clear(clearTarget, kBlue, 1, 0);
  // After this the device reports lost through two TestCooperativeLevel calls and then not-reset.
  // Reset and Present in between also report lost.
  Device->SimulateDeviceLoss(2);
  EXPECT_EQ(Device->TestCooperativeLevel(), hrDeviceLost);
  EXPECT_EQ(Device->Reset(Params), hrDeviceLost);
  EXPECT_EQ(Device->Present(), hrDeviceLost);
  EXPECT_EQ(Device->TestCooperativeLevel(), hrDeviceLost);
  EXPECT_EQ(Device->TestCooperativeLevel(), hrDeviceNotReset);
  // Calls on a lost device succeed and do nothing.
  EXPECT_EQ(Device->Clear(clearTarget, kRed, 1, 0), hrOk);
  EXPECT_TRUE(ColorNear(Pixel(3, 3), kBlue));
  // A render target still held keeps the reset from happening; the binding alone does not.
  EXPECT_EQ(Device->Reset(Params), hrInvalidCall);
  EXPECT_EQ(Device->TestCooperativeLevel(), hrDeviceNotReset);
  rt.reset();
  // A new width shows that the back buffer is rebuilt to the new parameters.
  Params.BackBufferWidth = 32;
  EXPECT_EQ(Device->Reset(Params), hrOk);
  EXPECT_EQ(Device->TestCooperativeLevel(), hrOk);
  EXPECT_EQ(Device->Present(), hrOk);
  // Every state is back at its default; managed textures are kept.
  EXPECT_EQ(Device->GetRenderState(TRenderState::Lighting), 1u);
  EXPECT_EQ(Device->GetRenderState(TRenderState::CullMode), cullCCW);
  EXPECT_EQ(Device->GetTexture(1), nullptr);
  PSurface back;
  Device->GetBackBuffer(back);
  EXPECT_EQ(back->GetDesc().Width, 32u);
  Device->SetRenderState(TRenderState::Lighting, 0);
  Device->SetTexture(0, managed);
  Device->Clear(clearTarget, kBlack, 1, 0);
  DrawScreenQuad(0, 0, 32, H, kWhite);
  // The managed texture made before the loss still samples green after the reset, read from the
  // 32-pixel-wide buffer.
  EXPECT_TRUE(ColorNear(back->ReadPixels()[10 * 32 + 10], kGreen));
}

TEST_F(GpuDevice, StatesOutsideTheListAreStoredAndLoggedOnce) {
  // 200 lies outside the known render states. Its value is kept and only the first set is logged.
  // The stage state 77 adds one more log line.
  const auto unknown = static_cast<TRenderState>(200);
  Logged.clear();
  EXPECT_EQ(Device->SetRenderState(unknown, 5), hrOk);
  EXPECT_EQ(Device->SetRenderState(unknown, 6), hrOk);
  EXPECT_EQ(Device->GetRenderState(unknown), 6u);
  ASSERT_EQ(Logged.size(), 1u);
  EXPECT_NE(Logged[0].find("200"), std::string::npos);
  EXPECT_EQ(Device->SetTextureStageState(0, static_cast<TStageState>(77), 1), hrOk);
  EXPECT_EQ(Device->GetTextureStageState(0, static_cast<TStageState>(77)), 1u);
  EXPECT_EQ(Logged.size(), 2u);
}

TEST_F(GpuDevice, RefusesALightWithoutALightType) {
  TLight light;
  // A default light has no type and is refused, while the same light with a point type is
  // accepted.
  EXPECT_EQ(Device->SetLight(0, light), hrInvalidCall);
  light.Type = lightPoint;
  EXPECT_EQ(Device->SetLight(0, light), hrOk);
}

TEST_F(GpuDevice, TexturesStopAt4096WhateverTheDriverCouldMake) {
  TCaps caps;
  Device->GetDeviceCaps(caps);
  // The caps cap both sides at 4096. A size of 4097 on either side is refused in both pools, and t
  // is left empty after the failure.
  EXPECT_EQ(caps.MaxTextureWidth, 4096u);
  EXPECT_EQ(caps.MaxTextureHeight, 4096u);
  PTexture t;
  EXPECT_EQ(Device->CreateTexture(4096, 1, 1, 0, TFormat::A8R8G8B8, TPool::Managed, t), hrOk);
  for (const auto& [w, h] : {std::pair{4097u, 1u}, std::pair{1u, 4097u}}) {
    EXPECT_EQ(Device->CreateTexture(w, h, 1, 0, TFormat::A8R8G8B8, TPool::Managed, t), hrInvalidCall) << w << "x" << h;
    EXPECT_EQ(Device->CreateTexture(w, h, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, t), hrInvalidCall);
    EXPECT_FALSE(t);
  }
}

TEST_F(GpuDevice, ManagedTextureShowsWhatTheLastLockWrote) {
  const PTexture t = MakeTexture(1, 1, {kRed});
  Device->SetTexture(0, t);
  DrawScreenQuad(0, 0, W, H, kWhite);
  EXPECT_TRUE(ColorNear(Pixel(5, 5), kRed));
  TLockedRect r;
  ASSERT_EQ(t->LockRect(0, r, 0), hrOk);
  *static_cast<uint32_t*>(r.Bits) = kGreen;
  // Unlocking after a write makes the next draw sample the new texel, not the first upload.
  t->UnlockRect(0);
  DrawScreenQuad(0, 0, W, H, kWhite);
  EXPECT_TRUE(ColorNear(Pixel(5, 5), kGreen));
}

// A buffer written whole once keeps no copy of its own; every later lock must still see what was
// written, and a draw must see what the last unlock left.
TEST_F(GpuDevice, VertexBufferLocksSeeWhatWasWrittenLast) {
  const std::vector<TScreenVertex> Red = ScreenQuad(0, 0, W, H, kRed);
  const uint32_t Bytes = static_cast<uint32_t>(Red.size() * sizeof(TScreenVertex));
  // Bind returns the buffer it bound, so the test can lock it later.
  const PVertexBuffer vb = Bind(Red, kScreenFvf);
  Device->Clear(clearTarget, kBlack, 1, 0);
  ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
  EXPECT_TRUE(ColorNear(Pixel(5, 5), kRed));
  void* Data = nullptr;
  // A lock of offset 0 and size 0 covers the whole buffer, and a read-only lock must see the bytes
  // written when the buffer was created.
  ASSERT_EQ(vb->Lock(0, 0, &Data, lockReadOnly), hrOk);
  EXPECT_EQ(std::memcmp(Data, Red.data(), Bytes), 0);
  vb->Unlock();
  // A part rewritten: the colours of the first two corners only.
  ASSERT_EQ(vb->Lock(0, 2 * sizeof(TScreenVertex), &Data, 0), hrOk);
  for (int I = 0; I < 2; ++I) static_cast<TScreenVertex*>(Data)[I].Color = kGreen;
  // Drawing from a locked buffer is refused.
  EXPECT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrInvalidCall);
  vb->Unlock();
  std::vector<TScreenVertex> Expected = Red;
  Expected[0].Color = Expected[1].Color = kGreen;
  ASSERT_EQ(vb->Lock(0, 0, &Data, lockReadOnly), hrOk);
  // After the partial unlock, a full lock sees the two green corners together with the unchanged
  // rest.
  EXPECT_EQ(std::memcmp(Data, Expected.data(), Bytes), 0);
  vb->Unlock();
  // A new buffer reads as zeros where a whole lock left it unwritten, and draws them.
  PVertexBuffer Fresh;
  ASSERT_EQ(Device->CreateVertexBuffer(Bytes, usageWriteOnly, kScreenFvf, TPool::Managed, Fresh), hrOk);
  ASSERT_EQ(Fresh->Lock(0, 0, &Data, 0), hrOk);
  // Only three of the four vertices are written.
  std::memcpy(Data, Red.data(), 3 * sizeof(TScreenVertex));
  Fresh->Unlock();
  ASSERT_EQ(Fresh->Lock(0, 0, &Data, lockReadOnly), hrOk);
  const auto* Last = static_cast<const uint8_t*>(Data) + 3 * sizeof(TScreenVertex);
  // The fourth vertex, never written, must read as zeros.
  EXPECT_TRUE(std::all_of(Last, Last + sizeof(TScreenVertex), [](uint8_t B) { return B == 0; }));
  Fresh->Unlock();
  // The contents outlive the device.
  Device.reset();
  ASSERT_EQ(vb->Lock(0, 0, &Data, lockReadOnly), hrOk);
  EXPECT_EQ(std::memcmp(Data, Expected.data(), Bytes), 0);
  vb->Unlock();
}

}  // namespace
}  // namespace zelvo::gpu::test

namespace zelvo::gpu::test {
namespace {

// A form frees its window before the components that hold the device: the device and its
// resources must then go without touching the window.
TEST_F(GpuDevice, OutlivesItsWindow) {
  PTexture rt, managed = MakeTexture(1, 1, {kGreen});
  ASSERT_EQ(Device->CreateTexture(8, 8, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, rt), hrOk);
  DrawScreenQuad(0, 0, W, H, kWhite);
  // The window goes first, as when a form is freed.
  SDL_DestroyWindow(Window);
  Window = nullptr;
  // Present reports the device lost, while Clear and DrawPrimitive still report success.
  EXPECT_EQ(Device->Present(), hrDeviceLost);
  EXPECT_EQ(Device->Clear(clearTarget, kRed, 1, 0), hrOk);
  EXPECT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
  PVertexBuffer vb;
  // A new vertex buffer cannot be created without the window.
  EXPECT_TRUE(Failed(Device->CreateVertexBuffer(64, 0, kScreenFvf, TPool::Managed, vb)));
  rt.reset();
  // The buffers held by the fixture are released before the device itself.
  Buffers.clear();
  Device.reset();
  TLockedRect r;
  EXPECT_EQ(managed->LockRect(0, r, 0), hrOk);  // the texture's own copy is still there
  managed->UnlockRect(0);
}

}  // namespace
}  // namespace zelvo::gpu::test

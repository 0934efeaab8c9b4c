// The states effect passes set beside the fixed-function ones: the stencil beside every depth
// buffer, blend operations and the separate alpha blend, the colour mask, depth bias, sRGB reads and
// writes and the texture transforms; all put back by a reset.
#include <cmath>

#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo::gpu::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

class PassStates : public TGpuTest {
protected:
  void SetUp() override {
    TGpuTest::SetUp();
    Device->Clear(clearTarget | clearZBuffer | clearStencil, kBlack, 1, 0);
  }
  void Set(TRenderState State, uint32_t Value) { ASSERT_EQ(Device->SetRenderState(State, Value), hrOk); }
  void SetFloat(TRenderState State, float Value) { Set(State, FloatBits(Value)); }
  // Stencil test Func against Ref, Pass on what passes both tests.
  void Stencil(uint32_t Func, uint32_t Ref, uint32_t Pass) {
    Set(TRenderState::StencilEnable, 1);
    Set(TRenderState::StencilFunc, Func);
    Set(TRenderState::StencilRef, Ref);
    Set(TRenderState::StencilPass, Pass);
  }
  // One triangle over the whole target, clockwise or counter-clockwise on screen.
  void DrawTriangle(bool Clockwise, uint32_t Color) {
    std::vector<TScreenVertex> v = {{-64, -64, 0.5f, 1, Color, 0, 0}, {192, -64, 0.5f, 1, Color, 0, 0},
                                    {-64, 192, 0.5f, 1, Color, 0, 0}};
    if (!Clockwise) std::swap(v[1], v[2]);
    Bind(v, kScreenFvf);
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleList, 0, 1), hrOk);
  }
};

TEST_F(PassStates, TheStencilKeepsWhereADrawWroteIt) {
  Stencil(cmpAlways, 1, stencilReplace);
  DrawScreenQuad(0, 0, W / 2, H, kRed);  // the left half writes 1
  Stencil(cmpEqual, 1, stencilKeep);
  DrawScreenQuad(0, 0, W, H, kGreen);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), kGreen));
  EXPECT_TRUE(ColorNear(Pixel(56, 32), kBlack));
  // The masks: the reference and the value are compared through StencilMask, written through
  // StencilWriteMask.
  Stencil(cmpAlways, 0xFF, stencilReplace);
  Set(TRenderState::StencilWriteMask, 0x0F);
  DrawScreenQuad(W / 2, 0, W, H, kRed);  // the right half holds 0x0F now
  Set(TRenderState::StencilWriteMask, 0xFF);
  Stencil(cmpEqual, 0x3F, stencilKeep);
  Set(TRenderState::StencilMask, 0x0F);
  DrawScreenQuad(0, 0, W, H, kBlue);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), kGreen));
  EXPECT_TRUE(ColorNear(Pixel(56, 32), kBlue));
}

// The ops on a failed stencil test, a failed depth test and both passed, and the wrapping or
// saturating counts, each read back through an equality test.
TEST_F(PassStates, EachStencilOpWritesItsValue) {
  const struct {
    uint32_t Start;  // the value cleared to
    TRenderState Which;
    uint32_t Op, Result;
  } Cases[] = {
      {5, TRenderState::StencilPass, stencilZero, 0},      {5, TRenderState::StencilPass, stencilIncr, 6},
      {255, TRenderState::StencilPass, stencilIncr, 0},    {255, TRenderState::StencilPass, stencilIncrSat, 255},
      {0, TRenderState::StencilPass, stencilDecr, 255},    {0, TRenderState::StencilPass, stencilDecrSat, 0},
      {0x0F, TRenderState::StencilPass, stencilInvert, 0xF0}, {5, TRenderState::StencilPass, stencilKeep, 5},
      {5, TRenderState::StencilFail, stencilReplace, 9},   {5, TRenderState::StencilZFail, stencilReplace, 9},
  };
  for (const auto& C : Cases) {
    Device->Clear(clearTarget | clearZBuffer | clearStencil, kBlack, 0.25f, C.Start);
    Device->SetRenderState(TRenderState::StencilPass, stencilKeep);
    Stencil(C.Which == TRenderState::StencilFail ? cmpNever : cmpAlways, 9, stencilKeep);
    Set(C.Which, C.Op);
    DrawScreenQuad(0, 0, W, H, kRed, C.Which == TRenderState::StencilZFail ? 0.5f : 0.1f);
    Set(C.Which, stencilKeep);
    Set(TRenderState::ZEnable, zbFalse);
    Stencil(cmpEqual, C.Result, stencilKeep);
    DrawScreenQuad(0, 0, W, H, kGreen);
    Set(TRenderState::ZEnable, zbTrue);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), kGreen)) << "op " << C.Op << " from " << C.Start;
  }
}

// With the two-sided mode, counter-clockwise triangles take the CCW ops and function.
TEST_F(PassStates, TwoSidedStencilTreatsTheWindingsApart) {
  for (bool TwoSided : {false, true}) {
    Device->Clear(clearTarget | clearStencil, kBlack, 1, 0);
    Stencil(cmpAlways, 2, stencilReplace);
    Set(TRenderState::TwoSidedStencilMode, TwoSided);
    Set(TRenderState::CcwStencilFunc, cmpAlways);
    Set(TRenderState::CcwStencilPass, stencilIncr);
    DrawTriangle(false, kRed);  // counter-clockwise: 1 when two-sided, else 2
    Set(TRenderState::TwoSidedStencilMode, 0);
    Stencil(cmpEqual, TwoSided ? 1 : 2, stencilKeep);
    DrawScreenQuad(0, 0, W, H, kGreen);
    EXPECT_TRUE(ColorNear(Pixel(10, 10), kGreen)) << TwoSided;
  }
}

// Clear fills the stencil whatever its write mask; every render target has a stencil of its own.
TEST_F(PassStates, ClearAndRenderTargetsHaveTheirStencil) {
  Set(TRenderState::StencilWriteMask, 0);
  ASSERT_EQ(Device->Clear(clearStencil, 0, 1, 0x107), hrOk);  // the low 8 bits
  Set(TRenderState::StencilWriteMask, 0xFF);
  Stencil(cmpEqual, 7, stencilKeep);
  DrawScreenQuad(0, 0, W, H, kGreen);
  EXPECT_TRUE(ColorNear(Pixel(5, 5), kGreen));
  PTexture rt;
  ASSERT_EQ(Device->CreateTexture(16, 16, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, rt), hrOk);
  PSurface level, back;
  rt->GetSurfaceLevel(0, level);
  Device->GetRenderTarget(0, back);
  ASSERT_EQ(Device->SetRenderTarget(0, level), hrOk);
  Stencil(cmpEqual, 0, stencilKeep);  // a new target's stencil is 0
  DrawScreenQuad(0, 0, 16, 16, kBlue);
  EXPECT_TRUE(ColorNear(level->ReadPixels()[5 * 16 + 5], kBlue));
  ASSERT_EQ(Device->SetRenderTarget(0, back), hrOk);
  Set(TRenderState::StencilEnable, 0);
  // A target without a depth buffer has no stencil to clear.
  Buffers.clear();
  rt.reset();
  level.reset();
  Params.EnableAutoDepthStencil = false;
  ASSERT_EQ(Device->Reset(Params), hrOk);
  EXPECT_EQ(Device->Clear(clearStencil, 0, 1, 0), hrInvalidCall);
}

TEST_F(PassStates, BlendOperationsAndTheSeparateAlphaBlend) {
  // destination 0.5 grey with alpha 0.5; source (0.25, 0.75, 1) with alpha 1
  const uint32_t Source = 0xFF40BFFF, Dest = 0x80808080;
  const struct {
    uint32_t Op, Src, Dst;
    uint32_t Expected;
  } Cases[] = {
      {blendOpAdd, blendOne, blendOne, 0xFFC0FFFF},
      {blendOpSubtract, blendOne, blendOne, 0x7F003F7F},
      {blendOpRevSubtract, blendOne, blendOne, 0x00400000},
      {blendOpMin, blendZero, blendZero, 0x80408080},  // min and max take no factors
      {blendOpMax, blendZero, blendZero, 0xFF80BFFF},
      {blendOpAdd, blendBothSrcAlpha, blendOne, Source},  // the destination's factor is 1 - source alpha
      {blendOpAdd, blendBothInvSrcAlpha, blendZero, Dest},
      {blendOpAdd, blendBlendFactor, blendZero, 0x40101840},  // times the factor, 0x40402040
  };
  Set(TRenderState::AlphaBlendEnable, 1);
  Set(TRenderState::BlendFactor, 0x40402040);
  for (const auto& C : Cases) {
    Device->Clear(clearTarget, Dest, 1, 0);
    Set(TRenderState::BlendOp, C.Op);
    Set(TRenderState::SrcBlend, C.Src);
    Set(TRenderState::DestBlend, C.Dst);
    DrawScreenQuad(0, 0, W, H, Source);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), C.Expected, 3, true)) << "op " << C.Op << ", " << C.Src << ", " << C.Dst;
  }
  // Alpha by its own factors and operation once separate.
  Device->Clear(clearTarget, Dest, 1, 0);
  Set(TRenderState::BlendOp, blendOpAdd);
  Set(TRenderState::SrcBlend, blendOne);
  Set(TRenderState::DestBlend, blendZero);
  Set(TRenderState::SeparateAlphaBlendEnable, 1);
  Set(TRenderState::SrcBlendAlpha, blendOne);
  Set(TRenderState::DestBlendAlpha, blendOne);
  Set(TRenderState::BlendOpAlpha, blendOpSubtract);
  DrawScreenQuad(0, 0, W, H, Source);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0x8040BFFF, 3, true));  // alpha 1 - 0.5
}

TEST_F(PassStates, ColorWriteEnableMasksTheChannels) {
  Device->Clear(clearTarget, 0x80808080, 1, 0);
  Set(TRenderState::ColorWriteEnable, colorWriteRed | colorWriteAlpha);
  DrawScreenQuad(0, 0, W, H, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFFFF8080, 3, true));
  Device->Clear(clearTarget, kBlue, 1, 0);  // whatever the mask
  EXPECT_TRUE(ColorNear(Pixel(32, 32), kBlue));
  Set(TRenderState::ColorWriteEnable, 0);
  DrawScreenQuad(0, 0, W, H, kRed);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), kBlue));
}

// A bias toward the viewer lets a surface at the same depth win a less-than test.
TEST_F(PassStates, DepthBiasMovesTheDepthTested) {
  for (const float Bias : {0.0f, -0.01f}) {
    Device->Clear(clearTarget | clearZBuffer, kBlack, 1, 0);
    SetFloat(TRenderState::DepthBias, 0);
    DrawScreenQuad(0, 0, W, H, kRed, 0.5f);
    Set(TRenderState::ZFunc, cmpLess);
    SetFloat(TRenderState::DepthBias, Bias);
    DrawScreenQuad(0, 0, W, H, kGreen, 0.5f);
    Set(TRenderState::ZFunc, cmpLessEqual);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), Bias < 0 ? kGreen : kRed)) << Bias;
  }
}

// 0.5 written as sRGB is 188; a texel of 188 read as sRGB is 0.5.
TEST_F(PassStates, SrgbWritesAndReadsConvert) {
  Set(TRenderState::SrgbWriteEnable, 1);
  DrawScreenQuad(0, 0, W, H, 0xFF808080);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFFBCBCBC));
  Set(TRenderState::SrgbWriteEnable, 0);
  Device->SetTexture(0, MakeTexture(1, 1, {0xFFBC00FF}));
  ASSERT_EQ(Device->SetSamplerState(0, TSamplerState::SrgbTexture, 1), hrOk);
  DrawScreenQuad(0, 0, W, H, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF8000FF));
}

// The stage's transform on its coordinates (u, v, 1, 0): a shift by half the texture, and a
// projection that halves them.
TEST_F(PassStates, TextureTransformsMoveTheCoordinates) {
  // a 2 x 1 texture: red, then green
  Device->SetTexture(0, MakeTexture(2, 1, {kRed, kGreen}));
  TMatrix Shift;
  Shift.m[2][0] = 0.5f;  // the row the 1 after u and v meets
  ASSERT_EQ(Device->SetTransform(TTransformState::Texture0, Shift), hrOk);
  DrawScreenQuad(0, 0, W, H, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), kRed));  // no flags: no transform
  ASSERT_EQ(Device->SetTextureStageState(0, TStageState::TextureTransformFlags, ttffCount2), hrOk);
  DrawScreenQuad(0, 0, W, H, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), kGreen));
  EXPECT_TRUE(ColorNear(Pixel(56, 32), kRed));  // wrapped
  TMatrix Halve;
  Halve.m[2][2] = 2;  // the third coordinate, 1, becomes 2 and divides u and v
  ASSERT_EQ(Device->SetTransform(TTransformState::Texture0, Halve), hrOk);
  ASSERT_EQ(Device->SetTextureStageState(0, TStageState::TextureTransformFlags, ttffCount3 | ttffProjected), hrOk);
  DrawScreenQuad(0, 0, W, H, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(56, 32), kRed));
  EXPECT_EQ(Device->GetTransform(TTransformState::Texture0).m[2][2], 2.0f);
}

TEST_F(PassStates, AResetPutsThemBackToTheirDefaults) {
  Set(TRenderState::StencilEnable, 1);
  Set(TRenderState::ColorWriteEnable, 0);
  Set(TRenderState::BlendOp, blendOpMax);
  Device->SetSamplerState(0, TSamplerState::SrgbTexture, 1);
  Device->SetTextureStageState(1, TStageState::TextureTransformFlags, ttffCount2);
  Buffers.clear();
  ASSERT_EQ(Device->Reset(Params), hrOk);
  const std::pair<TRenderState, uint32_t> Defaults[] = {
      {TRenderState::StencilEnable, 0}, {TRenderState::StencilFunc, cmpAlways},
      {TRenderState::StencilFail, stencilKeep}, {TRenderState::StencilMask, 0xFFFFFFFF},
      {TRenderState::StencilWriteMask, 0xFFFFFFFF}, {TRenderState::CcwStencilFunc, cmpAlways},
      {TRenderState::ColorWriteEnable, 0xF}, {TRenderState::BlendOp, blendOpAdd},
      {TRenderState::SrcBlendAlpha, blendOne}, {TRenderState::DestBlendAlpha, blendZero},
      {TRenderState::BlendFactor, 0xFFFFFFFF}, {TRenderState::PointSize, FloatBits(1)},
      {TRenderState::PointSizeMax, FloatBits(64)},
  };
  for (const auto& [State, Value] : Defaults)
    EXPECT_EQ(Device->GetRenderState(State), Value) << static_cast<uint32_t>(State);
  EXPECT_EQ(Device->GetSamplerState(0, TSamplerState::SrgbTexture), 0u);
  EXPECT_EQ(Device->GetTextureStageState(1, TStageState::TextureTransformFlags), uint32_t(ttffDisable));
  // The stencil is back to 0 with the new back buffer.
  Device->SetRenderState(TRenderState::Lighting, 0);
  Device->SetRenderState(TRenderState::CullMode, cullNone);
  Stencil(cmpEqual, 0, stencilKeep);
  DrawScreenQuad(0, 0, W, H, kGreen);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), kGreen));
}

}  // namespace
}  // namespace zelvo::gpu::test

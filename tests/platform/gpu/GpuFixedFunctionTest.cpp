// Fixed-function emulation probed pixel by pixel against the model's formulas.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo::gpu::test {
namespace {

// Colour with channels nominally in 0..1; the expected-value formulas below may leave that range,
// and only Byte clamps them.
struct TRgba {
  double r, g, b, a;
};

// Clamps to 0..1 before scaling, so over- or under-range expectations saturate at 255 or 0.
// Example: 0.5 * 255 = 127.5 rounds to 128.
uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }
// Packs the colour as a 32-bit value with alpha in the top byte, then red, green and blue.
// Example: {1, 0.5, 0, 1} gives 0xFFFF8000.
uint32_t Pack(const TRgba& c) {
  return (uint32_t(Byte(c.a)) << 24) | (uint32_t(Byte(c.r)) << 16) | (uint32_t(Byte(c.g)) << 8) | Byte(c.b);
}
// Inverse of Byte for whole bytes, so the constants below pack back to exactly the bytes given.
TRgba FromBytes(int r, int g, int b, int a) { return {r / 255.0, g / 255.0, b / 255.0, a / 255.0}; }

// Two 1x1 textures, a diffuse colour and a texture factor, all known.
const TRgba kTex0 = FromBytes(204, 102, 51, 153);
// These values decode to kTex0 ≈ (0.8, 0.4, 0.2, 0.6) and kTex1 ≈ (0.302, 0.502, 0.902, 0.251);
// the worked examples below use them.
const TRgba kTex1 = FromBytes(77, 128, 230, 64);
const TRgba kDiffuse = FromBytes(128, 179, 26, 102);
const TRgba kFactor = FromBytes(51, 153, 255, 128);

// Each test builds its state from the fixture's defaults, sets stages, lights or render states,
// draws one full-target quad, then compares one probed pixel with the model computed in doubles.
class FixedFunction : public TGpuTest {
protected:
  void SetUp() override {
    TGpuTest::SetUp();
    // With depth testing off, each redraw of the quad at the same depth 0.5 reaches the target
    // whatever the depth buffer already holds.
    Device->SetRenderState(TRenderState::ZEnable, zbFalse);
  }

  // A quad over the whole target at depth 0.5 in clip space (identity transforms), every corner
  // with the same normal and colour; corner texture coordinates 0..1.
  void DrawLitQuad(TVector3 Normal = {0, 0, -1}, uint32_t Color = 0xFFFFFFFF, uint32_t Fvf = kLitFvf) {
    // Strip order top-left, top-right, bottom-left, bottom-right gives two triangles covering the
    // target. Every corner gets the same normal and colour, so any interior pixel shows the
    // per-vertex result.
    std::vector<TLitVertex> v = {{-1, 1, 0.5f, Normal.x, Normal.y, Normal.z, Color, 0, 0},
                                 {1, 1, 0.5f, Normal.x, Normal.y, Normal.z, Color, 1, 0},
                                 {-1, -1, 0.5f, Normal.x, Normal.y, Normal.z, Color, 0, 1},
                                 {1, -1, 0.5f, Normal.x, Normal.y, Normal.z, Color, 1, 1}};
    Bind(v, Fvf);
    Device->SetFvf(Fvf);
    // ASSERT_EQ in a void helper only returns from the helper; the calling test continues and its
    // own expectation then fails.
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
  }

  // Sets only operation and arguments 1 and 2. ColorArg0, AlphaArg0, ResultArg and TexCoordIndex
  // keep whatever an earlier call in the same test left.
  void Stage(uint32_t s, uint32_t ColorOp, uint32_t Arg1, uint32_t Arg2, uint32_t AlphaOp, uint32_t AArg1,
             uint32_t AArg2) {
    Device->SetTextureStageState(s, TStageState::ColorOp, ColorOp);
    Device->SetTextureStageState(s, TStageState::ColorArg1, Arg1);
    Device->SetTextureStageState(s, TStageState::ColorArg2, Arg2);
    Device->SetTextureStageState(s, TStageState::AlphaOp, AlphaOp);
    Device->SetTextureStageState(s, TStageState::AlphaArg1, AArg1);
    Device->SetTextureStageState(s, TStageState::AlphaArg2, AArg2);
  }

  // A 1x1 texture samples to the same colour at every coordinate.
  PTexture Solid(const TRgba& c) { return MakeTexture(1, 1, {Pack(c)}); }

  // A 16x16 texture whose texel (x, y) has red x * 16 + 8 and green y * 16 + 8: the colour tells
  // which texel was sampled.
  PTexture Gradient() {
    // Row-major: texel (x, y) lives at index y * 16 + x. Red and green run from 8 to 248 in steps
    // of 16; blue is 0 and alpha is 255.
    std::vector<uint32_t> p(256);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) p[static_cast<size_t>(y * 16 + x)] = 0xFF000000u | ((x * 16 + 8) << 16) | ((y * 16 + 8) << 8);
    return MakeTexture(16, 16, p);
  }
  // Expected colour for a sample at (u, v), assuming nearest-texel lookup with wrap-around.
  static uint32_t GradientTexel(double u, double v) {
    // The floor and the mask wrap coordinates outside 0..1. Example: u = 4.5/16 gives texel 4 (red
    // 72); u = -0.01 gives floor -1, masked to 15.
    const int x = static_cast<int>(std::floor(u * 16)) & 15, y = static_cast<int>(std::floor(v * 16)) & 15;
    return 0xFF000000u | ((x * 16 + 8) << 16) | ((y * 16 + 8) << 8);
  }

  // One pixel near the centre. All corners carry equal values, so this pixel stands for the whole
  // quad.
  uint32_t Probe() { return Pixel(W / 2 + 3, H / 2 - 5); }

  // Lit white material under no global ambient.
  void WhiteMaterial() {
    TMaterial m;
    m.Diffuse = {1, 1, 1, 1};
    Device->SetMaterial(m);
    // Lighting on with a white material diffuse makes the lit grey level equal N·L times
    // attenuation (and spot factor) for a white light.
    Device->SetRenderState(TRenderState::Lighting, 1);
  }
};

// ---- texture stage operations

struct TOpCase {
  // Texture-stage operation under test.
  uint32_t Op;
  // Model for one channel. a0 is the stage's argument 0, set to diffuse by the callers, and a2 is
  // stage 0's output kTex0.
  std::function<double(double a0, double a1, double a2)> Channel;  // with a1 = texture 1, a2 = current
};

// Builds the list of operations with their expected per-channel formulas. Passing true leaves out
// the four operations modelled only for colour.
std::vector<TOpCase> ChannelOps(bool Alpha) {
  // Alphas captured by the blend operations: BlendCurrentAlpha uses kTex0.a because the current
  // value entering stage 1 is stage 0's output.
  const double ta = kTex1.a, da = kDiffuse.a, fa = kFactor.a, ca = kTex0.a;
  std::vector<TOpCase> ops = {
      {topSelectArg1, [](double, double a1, double) { return a1; }},
      {topSelectArg2, [](double, double, double a2) { return a2; }},
      {topModulate, [](double, double a1, double a2) { return a1 * a2; }},
      {topModulate2X, [](double, double a1, double a2) { return 2 * a1 * a2; }},
      {topModulate4X, [](double, double a1, double a2) { return 4 * a1 * a2; }},
      {topAdd, [](double, double a1, double a2) { return a1 + a2; }},
      {topAddSigned, [](double, double a1, double a2) { return a1 + a2 - 0.5; }},
      {topAddSigned2X, [](double, double a1, double a2) { return 2 * (a1 + a2 - 0.5); }},
      {topSubtract, [](double, double a1, double a2) { return a1 - a2; }},
      {topAddSmooth, [](double, double a1, double a2) { return a1 + a2 - a1 * a2; }},
      {topBlendDiffuseAlpha, [da](double, double a1, double a2) { return a1 * da + a2 * (1 - da); }},
      {topBlendTextureAlpha, [ta](double, double a1, double a2) { return a1 * ta + a2 * (1 - ta); }},
      {topBlendFactorAlpha, [fa](double, double a1, double a2) { return a1 * fa + a2 * (1 - fa); }},
      {topBlendTextureAlphaPM, [ta](double, double a1, double a2) { return a1 + a2 * (1 - ta); }},
      {topBlendCurrentAlpha, [ca](double, double a1, double a2) { return a1 * ca + a2 * (1 - ca); }},
      {topMultiplyAdd, [](double a0, double a1, double a2) { return a0 + a1 * a2; }},
      {topLerp, [](double a0, double a1, double a2) { return a0 * a1 + (1 - a0) * a2; }},
  };
  // These four mix argument 1's colour with its alpha, here kTex1.a, so they are exercised only in
  // the colour test.
  if (!Alpha) {
    const double a1a = kTex1.a;
    // Example for red: 0.302 + 0.251 * 0.8 ≈ 0.503.
    ops.push_back({topModulateAlphaAddColor, [a1a](double, double a1, double a2) { return a1 + a1a * a2; }});
    ops.push_back({topModulateColorAddAlpha, [a1a](double, double a1, double a2) { return a1 * a2 + a1a; }});
    ops.push_back({topModulateInvAlphaAddColor, [a1a](double, double a1, double a2) { return a1 + (1 - a1a) * a2; }});
    ops.push_back({topModulateInvColorAddAlpha, [a1a](double, double a1, double a2) { return (1 - a1) * a2 + a1a; }});
  }
  return ops;
}

// Stage 0 outputs kTex0 and stage 1 combines texture 1 with it. Clamping in Pack makes the
// expectation saturate. Example: topAdd red is 0.302 + 0.8 = 1.102, packed as 255; topSubtract red
// is 0.302 - 0.8, packed as 0.
TEST_F(FixedFunction, EveryColourOperationFollowsItsFormula) {
  Device->SetRenderState(TRenderState::TextureFactor, Pack(kFactor));
  Device->SetTexture(0, Solid(kTex0));
  Device->SetTexture(1, Solid(kTex1));
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  for (const TOpCase& c : ChannelOps(false)) {
    // Stage 1's alpha just selects current, so the probed alpha stays kTex0.a for every colour
    // operation.
    Stage(1, c.Op, taTexture, taCurrent, topSelectArg1, taCurrent, taCurrent);
    // Argument 0 feeds MultiplyAdd and Lerp. It is set after Stage because Stage does not touch
    // it.
    Device->SetTextureStageState(1, TStageState::ColorArg0, taDiffuse);
    DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
    // Each colour channel is computed from the matching channels of diffuse, texture 1 and
    // current.
    const TRgba want{c.Channel(kDiffuse.r, kTex1.r, kTex0.r), c.Channel(kDiffuse.g, kTex1.g, kTex0.g),
                     c.Channel(kDiffuse.b, kTex1.b, kTex0.b), kTex0.a};
    EXPECT_TRUE(ColorNear(Probe(), Pack(want), 3, true)) << "colour operation " << c.Op;
  }
  // The dot product fills all four channels.
  Stage(1, topDotProduct3, taTexture, taCurrent, topSelectArg1, taCurrent, taCurrent);
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  // Biased dot product scaled by 4. With these textures the terms are -0.0594, -0.0002 and
  // -0.1206, so the sum times 4 is about -0.72 and every channel, alpha included, clamps to 0.
  const double dot = 4 * ((kTex1.r - 0.5) * (kTex0.r - 0.5) + (kTex1.g - 0.5) * (kTex0.g - 0.5) +
                          (kTex1.b - 0.5) * (kTex0.b - 0.5));
  EXPECT_TRUE(ColorNear(Probe(), Pack({dot, dot, dot, dot}), 3, true)) << "dot product";
}

// Mirror of the colour test: colour passes current through (SelectArg2) while stage 1's alpha
// operation varies.
TEST_F(FixedFunction, EveryAlphaOperationFollowsItsFormula) {
  Device->SetRenderState(TRenderState::TextureFactor, Pack(kFactor));
  Device->SetTexture(0, Solid(kTex0));
  Device->SetTexture(1, Solid(kTex1));
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  for (const TOpCase& c : ChannelOps(true)) {
    Stage(1, topSelectArg2, taTexture, taCurrent, c.Op, taTexture, taCurrent);
    Device->SetTextureStageState(1, TStageState::AlphaArg0, taDiffuse);
    DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
    // RGB stays kTex0; only alpha follows the formula. Example: topModulate gives 0.251 * 0.6 ≈
    // 0.151.
    const TRgba want{kTex0.r, kTex0.g, kTex0.b, c.Channel(kDiffuse.a, kTex1.a, kTex0.a)};
    EXPECT_TRUE(ColorNear(Probe(), Pack(want), 3, true)) << "alpha operation " << c.Op;
  }
}

// An argument value, possibly with modifier flags, and the colour stage 0 should output when it
// selects that argument.
struct TArgCase {
  uint32_t Arg;
  TRgba Want;
};

// Stage 0 selects the argument for both colour and alpha, so Want covers all four channels.
TEST_F(FixedFunction, ArgumentsAndModifiersSelectWhatTheStageReads) {
  Device->SetRenderState(TRenderState::TextureFactor, Pack(kFactor));
  Device->SetTexture(0, Solid(kTex0));
  // Complement gives 1 - x per channel, and AlphaReplicate copies alpha into every channel.
  // Together, replication applies first and the complement then applies to the replicated alpha.
  const TArgCase cases[] = {
      {taDiffuse, kDiffuse},
      {taCurrent, kDiffuse},  // stage 0: the diffuse colour
      {taTexture, kTex0},
      {taTFactor, kFactor},
      {taTexture | taComplement, {1 - kTex0.r, 1 - kTex0.g, 1 - kTex0.b, 1 - kTex0.a}},
      {taTexture | taAlphaReplicate, {kTex0.a, kTex0.a, kTex0.a, kTex0.a}},
      {taDiffuse | taAlphaReplicate | taComplement, {1 - kDiffuse.a, 1 - kDiffuse.a, 1 - kDiffuse.a, 1 - kDiffuse.a}},
  };
  for (const TArgCase& c : cases) {
    // Both operations select argument 1; argument 2 is unused.
    Stage(0, topSelectArg1, c.Arg, taDiffuse, topSelectArg1, c.Arg, taDiffuse);
    DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
    EXPECT_TRUE(ColorNear(Probe(), Pack(c.Want), 3, true)) << "argument " << c.Arg;
  }
}

TEST_F(FixedFunction, TempArgumentTakesWhatTheResultArgumentSendsThere) {
  // TEMP takes a stage's result when its result argument says so; CURRENT stays as it was.
  Device->SetTexture(0, Solid(kTex0));
  Device->SetTexture(1, Solid(kTex1));
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  // Stage 0 writes to TEMP, so the current value entering stage 1 is still the diffuse colour
  // rather than kTex0.
  Device->SetTextureStageState(0, TStageState::ResultArg, taTemp);
  // Modulates TEMP (kTex0) with current (diffuse); alpha takes TEMP's kTex0.a.
  Stage(1, topModulate, taTemp, taCurrent, topSelectArg1, taTemp, taCurrent);
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  EXPECT_TRUE(ColorNear(Probe(), Pack({kTex0.r * kDiffuse.r, kTex0.g * kDiffuse.g, kTex0.b * kDiffuse.b, kTex0.a}), 3,
                        true));
}

TEST_F(FixedFunction, DisabledAlphaOperationPassesTheCurrentAlpha) {
  Device->SetTexture(0, Solid(kTex0));
  Device->SetTexture(1, Solid(kTex1));
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  // Stage 1's colour still runs while alpha passes through, so alpha stays kTex0.a from stage 0.
  Stage(1, topModulate, taTexture, taCurrent, topDisable, taTexture, taCurrent);
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  EXPECT_TRUE(ColorNear(Probe(), Pack({kTex1.r * kTex0.r, kTex1.g * kTex0.g, kTex1.b * kTex0.b, kTex0.a}), 3, true));
}

// Expected results: diffuse with no textures bound, kTex0 when texture 1 is missing, and red once
// texture 1 is bound.
TEST_F(FixedFunction, AStageReadingAnUnboundTextureEndsTheCascade) {
  const TRgba red{1, 0, 0, 1};
  // Stage 0 alone without a texture shows the diffuse colour (its default modulates the texture).
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  // The defaults are in effect here, since Stage has not been called yet.
  EXPECT_TRUE(ColorNear(Probe(), Pack(kDiffuse), 3, true));
  // Stage 1 reads its unbound texture: it and stage 2 (which would turn everything red) are skipped.
  Device->SetTexture(0, Solid(kTex0));
  Device->SetTexture(2, Solid(red));
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  Stage(1, topModulate, taTexture, taCurrent, topSelectArg1, taTexture, taCurrent);
  Stage(2, topSelectArg1, taTexture, taCurrent, topSelectArg1, taTexture, taCurrent);
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  // Texture 2 is bound and stage 2 would select it, but the cascade already stopped at stage 1, so
  // stage 0's kTex0 shows.
  EXPECT_TRUE(ColorNear(Probe(), Pack(kTex0), 3, true));
  // Bound, the same stages run.
  Device->SetTexture(1, Solid(kTex1));
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  // With stage 1 running, stage 2 runs too and selects the red texture for all channels.
  EXPECT_TRUE(ColorNear(Probe(), Pack(red), 3, true));
}

TEST_F(FixedFunction, PremodulateMultipliesByTheNextStagesTexture) {
  Device->SetTexture(0, Solid(kTex0));
  Device->SetTexture(1, Solid(kTex1));
  // Stage 0 selects its texture and is premodulated by texture 1. Stage 1 then only passes current
  // on, so the product shows.
  Stage(0, topPremodulate, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  Stage(1, topSelectArg1, taCurrent, taCurrent, topSelectArg1, taCurrent, taCurrent);
  DrawLitQuad({0, 0, -1}, Pack(kDiffuse));
  EXPECT_TRUE(ColorNear(Probe(), Pack({kTex0.r * kTex1.r, kTex0.g * kTex1.g, kTex0.b * kTex1.b, kTex0.a}), 3, true));
}

// Stage 0 reads a perturbation from its texture, and stage 1 samples the gradient at shifted
// coordinates.
TEST_F(FixedFunction, BumpStagesMoveTheNextStagesCoordinates) {
  // du, dv are stored unsigned (0.5 is zero) in red and green, the luminance in blue.
  const int du = 159, dv = 96;  // about +0.247 and -0.247
  // Maps bytes to signed values: 2 * 159 / 255 - 1 ≈ 0.247 and 2 * 96 / 255 - 1 ≈ -0.247. The
  // luminance 128/255 is used unsigned.
  const double u = 2 * du / 255.0 - 1, v = 2 * dv / 255.0 - 1, lum = 128 / 255.0;
  // Red holds du, green holds dv and blue holds the luminance byte 128.
  Device->SetTexture(0, MakeTexture(1, 1, {0xFF000000u | (du << 16) | (dv << 8) | 128}));
  Device->SetTexture(1, Gradient());
  for (uint32_t op : {topBumpEnvMap, topBumpEnvMapLuminance}) {
    Stage(0, op, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
    Stage(1, topSelectArg1, taTexture, taCurrent, topSelectArg1, taTexture, taCurrent);
    // Stage 1 reads coordinate set 0, the only set the quad has.
    Device->SetTextureStageState(1, TStageState::TexCoordIndex, 0);
    Device->SetTextureStageState(0, TStageState::BumpEnvMat00, FloatBits(1));
    Device->SetTextureStageState(0, TStageState::BumpEnvMat01, FloatBits(0));
    Device->SetTextureStageState(0, TStageState::BumpEnvMat10, FloatBits(0.5f));
    Device->SetTextureStageState(0, TStageState::BumpEnvMat11, FloatBits(1));
    Device->SetTextureStageState(0, TStageState::BumpEnvLScale, FloatBits(1));
    Device->SetTextureStageState(0, TStageState::BumpEnvLOffset, FloatBits(0.25f));
    // Every corner at the centre of texel (4, 4): the sampled texel shows the shift.
    const float c = 4.5f / 16;
    // Every corner has the same coordinate, so the sample does not vary across the quad and equals
    // the shifted corner value.
    Bind(std::vector<TLitVertex>{{-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, c, c}, {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, c, c},
                                 {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, c, c}, {1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, c, c}},
         kLitFvf);
    Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
    // Matrix rows apply as u' = u + du*M00 + dv*M10 and v' = v + du*M01 + dv*M11. Here u' ≈ 0.281
    // + 0.247 - 0.124 ≈ 0.405 (texel 6) and v' ≈ 0.034 (texel 0).
    uint32_t want = GradientTexel(c + u * 1 + v * 0.5, c + u * 0 + v * 1);
    if (op == topBumpEnvMapLuminance) {
      // Scale is lum * LScale + LOffset ≈ 0.752, applied to red and green. Example: texel (6, 0)
      // has red 104 and green 8, giving 78 and 6. Blue is 0 and alpha 255 stay unchanged.
      const double l = std::clamp(lum * 1 + 0.25, 0.0, 1.0);
      want = 0xFF000000u | (uint32_t(std::lround(((want >> 16) & 255) * l)) << 16) |
             (uint32_t(std::lround(((want >> 8) & 255) * l)) << 8);
    }
    EXPECT_TRUE(ColorNear(Probe(), want)) << "operation " << op;
  }
}

// ---- texture coordinate generation

TEST_F(FixedFunction, TextureCoordinatesAreGeneratedInCameraSpace) {
  // Generated coordinates replace the quad's vertex coordinates. Each mode's expected (u, v) lands
  // on a texel centre or well inside a texel.
  Device->SetTexture(0, Gradient());
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  Device->SetRenderState(TRenderState::LocalViewer, 0);
  // Normals are used as given (no normalising), so they can point at texel centres.
  const TVector3 n{8.5f / 16, 4.5f / 16, -0.8f};
  auto reflect = [&] {
    const double dn = n.z;  // incident (0, 0, 1) with a distant viewer
    return TRgba{0 - 2 * dn * n.x, 0 - 2 * dn * n.y, 1 - 2 * dn * n.z, 0};
  };
  const TRgba r = reflect();
  // Sphere-map scale from the reflection vector: about 2 * sqrt(0.7225 + 0.2025 + 1.6384) ≈ 3.20.
  const double m = 2 * std::sqrt(r.r * r.r + r.g * r.g + (1 - r.b) * (1 - r.b));
  struct TGenCase {
    uint32_t Tci;
    double u, v;
  } cases[] = {
      {tciCameraSpaceNormal, n.x, n.y},
      {tciCameraSpaceReflectionVector, r.r, r.g},
      {tciSphereMap, r.r / m + 0.5, -r.g / m + 0.5},
  };
  // Expected texels: normal (8, 4), reflection (13, 7), sphere map (12, 5), the last from u ≈
  // 0.85/3.20 + 0.5 ≈ 0.766 and v ≈ 0.359.
  for (const TGenCase& c : cases) {
    Device->SetTextureStageState(0, TStageState::TexCoordIndex, c.Tci);
    DrawLitQuad(n);
    EXPECT_TRUE(ColorNear(Probe(), GradientTexel(c.u, c.v))) << "generation " << std::hex << c.Tci;
  }
  // Camera-space position: with identity transforms it is the clip position of the pixel.
  Device->SetTextureStageState(0, TStageState::TexCoordIndex, tciCameraSpacePosition);
  DrawLitQuad(n);
  // The expectation maps pixel x to clip x/32 - 1 and y to 1 - y/32. Half a pixel is 1/64 in clip
  // space, a quarter texel, so the sample stays inside texel (8, 4).
  const int px = 49, py = 23;  // pixel centres at clip (0.53125, 0.28125): texel centres
  EXPECT_TRUE(ColorNear(Pixel(px, py), GradientTexel(px / 32.0 - 1, 1 - py / 32.0)));
}

TEST_F(FixedFunction, PassThroughTakesTheCoordinateSetItNames) {
  Device->SetTexture(0, Gradient());
  Stage(0, topSelectArg1, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  struct TTwoSets {
    float x, y, z;
    uint32_t Color;
    float u0, v0, u1, v1;
  };
  // a and b are centres of texels 2 and 12 along one axis.
  const float a = 2.5f / 16, b = 12.5f / 16;
  std::vector<TTwoSets> v;
  // Each corner gets set 0 = (a, a) and set 1 = (b, a) with a white diffuse, so the chosen set
  // decides the texel.
  for (auto [x, y] : {std::pair{-1.f, 1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, -1.f}}) v.push_back({x, y, 0.5f, ~0u, a, a, b, a});
  for (uint32_t set : {0u, 1u}) {
    Device->SetTextureStageState(0, TStageState::TexCoordIndex, set);
    // The format declares two coordinate sets after position and diffuse, matching TTwoSets.
    Bind(v, fvfXYZ | fvfDiffuse | (2 << fvfTexCountShift));
    Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
    // Set 0 should give texel (2, 2) and set 1 texel (12, 2).
    EXPECT_TRUE(ColorNear(Probe(), GradientTexel(set ? b : a, a))) << "set " << set;
  }
}

// ---- lighting

// Lights at known places relative to a quad whose four corners lie at (+-1, +-1, 0.5) facing the
// eye (normal -z): a light on the axis sees every corner alike, so the quad is lit evenly.
struct TLightCase {
  const char* Name;
  TLight Light;
  // Equals N·L times attenuation (times the spot factor), because material and light diffuse are
  // both white.
  double Want;  // grey level of the lit white quad
};

// Places a white point light on the axis h units in front of the quad, on the side its -z normal
// faces.
TLight PointAt(double h, float a0, float a1, float a2, float range) {
  TLight l;
  l.Type = lightPoint;
  l.Diffuse = {1, 1, 1, 1};
  // The quad lies at z = 0.5, so the light's distance to the plane is h.
  l.Position = {0, 0, static_cast<float>(0.5 - h)};
  l.Attenuation0 = a0;
  l.Attenuation1 = a1;
  l.Attenuation2 = a2;
  l.Range = range;
  return l;
}

TEST_F(FixedFunction, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
  WhiteMaterial();
  std::vector<TLightCase> cases;
  for (double h : {0.5, 1.0, 2.0}) {
    // Corners are sqrt(2) from the axis, so d = sqrt(2 + h²) and N·L at a corner is h / d.
    // Example: h = 1 gives d ≈ 1.732 and ndl ≈ 0.577.
    const double d = std::sqrt(2 + h * h), ndl = h / d;
    cases.push_back({"linear", PointAt(h, 0, 1, 0, 100), ndl / d});
    cases.push_back({"quadratic", PointAt(h, 0.5f, 0, 0.25f, 100), ndl / (0.5 + 0.25 * d * d)});
    cases.push_back({"constant", PointAt(h, 1, 0, 0, 100), ndl});
    // A range just below d puts every corner out of reach, so the quad is black. Just above d, the
    // constant case returns.
    cases.push_back({"beyond range", PointAt(h, 1, 0, 0, static_cast<float>(d - 0.01)), 0});
    cases.push_back({"within range", PointAt(h, 1, 0, 0, static_cast<float>(d + 0.01)), ndl});
  }
  for (const TLightCase& c : cases) {
    Device->SetLight(0, c.Light);
    Device->LightEnable(0, true);
    DrawLitQuad();
    EXPECT_TRUE(ColorNear(Probe(), Pack({c.Want, c.Want, c.Want, 1}))) << c.Name << " at " << c.Light.Position.z;
  }
}

TEST_F(FixedFunction, SpotLightIsFullInsideFadesAcrossAndDarkOutsideItsCone) {
  WhiteMaterial();
  // The corners' angle from the axis. With h = 1, cosA = 1/sqrt(3) ≈ 0.577 and angle ≈ 0.955
  // radians.
  const double h = 1.0, d = std::sqrt(2 + h * h), cosA = h / d, angle = std::acos(cosA);  // corners off the axis
  auto spot = [&](double theta, double phi, float falloff) {
    TLight l = PointAt(h, 1, 0, 0, 100);
    l.Type = lightSpot;
    l.Direction = {0, 0, 1};
    l.Theta = static_cast<float>(theta);
    l.Phi = static_cast<float>(phi);
    l.Falloff = falloff;
    return l;
  };
  // Theta and Phi are full cone angles and the code compares their halves with angle. This inner
  // half-angle is angle - 0.2 and the outer is angle + 0.3, so the corners fall in the fade zone.
  const double theta = 2 * (angle - 0.2), phi = 2 * (angle + 0.3);
  // Fraction across the fade, measured in cosines. The falloff-2 case squares it.
  const double across = (cosA - std::cos(phi / 2)) / (std::cos(theta / 2) - std::cos(phi / 2));
  const TLightCase cases[] = {
      {"inside", spot(2 * angle + 0.2, 2 * angle + 0.6, 1), cosA},
      {"across, falloff 1", spot(theta, phi, 1), cosA * across},
      {"across, falloff 2", spot(theta, phi, 2), cosA * across * across},
      {"outside", spot(2 * angle - 0.6, 2 * angle - 0.2, 1), 0},
  };
  for (const TLightCase& c : cases) {
    Device->SetLight(0, c.Light);
    Device->LightEnable(0, true);
    DrawLitQuad();
    EXPECT_TRUE(ColorNear(Probe(), Pack({c.Want, c.Want, c.Want, 1}))) << c.Name;
  }
}

// Each angle tilts the light about the y axis away from the quad's normal.
TEST_F(FixedFunction, DirectionalLightFollowsTheAngleToTheNormal) {
  WhiteMaterial();
  for (double deg : {0.0, 30.0, 60.0, 89.0, 120.0}) {
    const double t = deg * 3.14159265358979 / 180;
    TLight l;
    l.Type = lightDirectional;
    l.Diffuse = {1, 1, 1, 1};
    // The light shines along Direction, so N·L with normal (0, 0, -1) is cos t. At 120 degrees it
    // is negative and clamps to 0; at 89 degrees it is about 0.017, roughly byte 4.
    l.Direction = {static_cast<float>(-std::sin(t)), 0, static_cast<float>(std::cos(t))};
    Device->SetLight(0, l);
    Device->LightEnable(0, true);
    DrawLitQuad();
    // Negative N·L clamps to no light.
    const double want = std::max(0.0, std::cos(t));
    EXPECT_TRUE(ColorNear(Probe(), Pack({want, want, want, 1}))) << deg << " degrees";
  }
}

// Values for the ColorVertex and DiffuseMaterialSource render states and the colour expected with
// them.
struct TMaterialCase {
  const char* Name;
  uint32_t ColorVertex, DiffuseSource;
  TRgba Want;
};

TEST_F(FixedFunction, MaterialSourcesAmbientEmissiveAndTheClamp) {
  TMaterial m;
  m.Diffuse = {0.5, 0.25, 1, 0.75};
  m.Ambient = {1, 0.5, 0, 1};
  m.Emissive = {0.1, 0.1, 0.1, 0};
  Device->SetMaterial(m);
  Device->SetRenderState(TRenderState::Lighting, 1);
  Device->SetRenderState(TRenderState::Ambient, 0xFF404040);  // 0.25 grey
  TLight l;
  l.Type = lightDirectional;
  l.Diffuse = {0.5, 0.5, 0.5, 1};
  l.Direction = {0, 0, 1};  // straight onto the quad
  Device->SetLight(0, l);
  Device->LightEnable(0, true);
  const TRgba vertex = FromBytes(200, 100, 50, 128);
  // The global ambient 0xFF404040 as a fraction: 64/255.
  const double ga = 64 / 255.0;
  // Emissive, plus material ambient times global ambient, plus diffuse times light 0.5 times N·L
  // 1. Alpha comes from the chosen diffuse. Example red for the vertex colour: 0.1 + 0.251 + 0.392
  // ≈ 0.743.
  auto lit = [&](const TRgba& d) {
    return TRgba{0.1 + 1 * ga + d.r * 0.5, 0.1 + 0.5 * ga + d.g * 0.5, 0.1 + 0 + d.b * 0.5, d.a};
  };
  // Only the first case uses the vertex colour: mcsMaterial, or ColorVertex off, falls back to the
  // material diffuse.
  const TMaterialCase cases[] = {
      {"vertex colour as diffuse", 1, mcsColor1, lit(vertex)},
      {"material diffuse by its source", 1, mcsMaterial, lit({0.5, 0.25, 1, 0.75})},
      {"colour vertex off", 0, mcsColor1, lit({0.5, 0.25, 1, 0.75})},
  };
  for (const TMaterialCase& c : cases) {
    Device->SetRenderState(TRenderState::ColorVertex, c.ColorVertex);
    Device->SetRenderState(TRenderState::DiffuseMaterialSource, c.DiffuseSource);
    DrawLitQuad({0, 0, -1}, Pack(vertex));
    EXPECT_TRUE(ColorNear(Probe(), Pack(c.Want), 3, true)) << c.Name;
  }
  // Light colours on the 0..255 scale saturate per vertex, even at a grazing angle: a texture
  // modulated afterwards sees 1, not the light's 11.
  l.Diffuse = {255, 128, 0, 1};
  // Almost grazing: N·L ≈ 0.0447, so red is about 255 * 0.0447 ≈ 11.4 and green about 5.7. Both
  // exceed 1 and clamp; blue stays 0.
  l.Direction = {-0.999f, 0, 0.0447f};
  Device->SetLight(0, l);
  Device->SetRenderState(TRenderState::Ambient, 0);
  m.Emissive = {};
  m.Diffuse = {1, 1, 1, 1};
  Device->SetMaterial(m);
  Device->SetRenderState(TRenderState::ColorVertex, 0);
  // Modulating with a 64-grey texture shows whether the lit colour reaching the stage was clamped
  // to 1.
  Device->SetTexture(0, Solid(FromBytes(64, 64, 64, 255)));
  Stage(0, topModulate, taTexture, taDiffuse, topSelectArg1, taTexture, taDiffuse);
  DrawLitQuad();
  // Clamped lighting (1, 1, 0) times 64/255 gives 64, 64, 0.
  EXPECT_TRUE(ColorNear(Probe(), Pack({64 / 255.0, 64 / 255.0, 0, 1})));
}

// Expected colour is material diffuse 0.25 times N·L plus light specular 0.5 times (N·H)^power.
// Power 0 counts as 1.
TEST_F(FixedFunction, SpecularIsAddedAfterTheStagesWithoutNaN) {
  TMaterial m;
  m.Specular = {1, 1, 1, 1};
  m.Diffuse = {0.25, 0.25, 0.25, 1};
  Device->SetRenderState(TRenderState::Lighting, 1);
  Device->SetRenderState(TRenderState::SpecularEnable, 1);
  Device->SetRenderState(TRenderState::LocalViewer, 0);
  Device->SetRenderState(TRenderState::ColorVertex, 0);
  TLight l;
  l.Type = lightDirectional;
  l.Diffuse = {1, 1, 1, 1};
  l.Specular = {0.5, 0.5, 0.5, 1};
  // With a distant viewer looking along +z, the half vector lies t/2 from the normal. So N·H =
  // cos(t/2) ≈ 0.955 and N·L = cos 0.6 ≈ 0.825.
  const double t = 0.6;  // light from the side: N.L = cos t, H halfway to the eye at -z
  l.Direction = {static_cast<float>(-std::sin(t)), 0, static_cast<float>(std::cos(t))};
  Device->SetLight(0, l);
  Device->LightEnable(0, true);
  const double ndh = std::cos(t / 2), ndl = std::cos(t);
  for (float power : {0.0f, 1.0f, 10.0f}) {
    m.Power = power;
    Device->SetMaterial(m);
    DrawLitQuad();
    // Examples: power 1 gives 0.206 + 0.478 ≈ 0.684; power 10 gives 0.206 + 0.5 * 0.631 ≈ 0.522.
    const double want = 0.25 * ndl + 0.5 * (power == 0 ? 1 : std::pow(ndh, power));
    EXPECT_TRUE(ColorNear(Probe(), Pack({want, want, want, 1}))) << "power " << power;
  }
  // Power 0 gives 1 also where nothing is half way: the light straight behind the surface.
  l.Direction = {0, 0, -1};
  // The light now shines along -z onto the back, so N·L = -1 and the diffuse part is 0. Only the
  // power-0 specular 0.5 remains.
  Device->SetLight(0, l);
  m.Power = 0;
  Device->SetMaterial(m);
  DrawLitQuad();
  EXPECT_TRUE(ColorNear(Probe(), Pack({0.5, 0.5, 0.5, 1}))) << "power 0, light behind";
  // A zero normal lights nothing but gives no NaN: the ambient and emissive parts stay.
  m.Emissive = {0.2, 0.4, 0.6, 0};
  m.Power = 0.5f;
  Device->SetMaterial(m);
  Device->SetRenderState(TRenderState::NormalizeNormals, 1);
  // With a zero normal, normalising would divide by zero. The expectation is the emissive colour
  // alone, with no diffuse or specular.
  DrawLitQuad({0, 0, 0});
  EXPECT_TRUE(ColorNear(Probe(), Pack({0.2, 0.4, 0.6, 1})));
}

// With lighting off, the vertex colour passes unchanged. A position-only format has no colour, and
// the quad must come out white.
TEST_F(FixedFunction, UnlitVerticesKeepTheirColourAndFormatsWithoutOneAreWhite) {
  Device->SetRenderState(TRenderState::Lighting, 0);
  DrawLitQuad({0, 0, -1}, 0xFF336699);
  EXPECT_TRUE(ColorNear(Probe(), 0xFF336699));
  struct TPlain {
    float x, y, z;
  };
  // Plain positions at the same corners, bound with a format holding only XYZ.
  Bind(std::vector<TPlain>{{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}}, fvfXYZ);
  Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
  EXPECT_TRUE(ColorNear(Probe(), 0xFFFFFFFF));
}

// ---- fog

struct TFogCase {
  float Start, End;
  bool Range;
  // Expected share of the vertex colour; 1 - Factor is the fog colour's share.
  double Factor;
};

// Linear fog factor (End - x) / (End - Start) clamped to 0..1. x is the depth 0.5, or the distance
// sqrt(1 + 1 + 0.25) = 1.5 with range fog.
TEST_F(FixedFunction, LinearFogByDepthOrByRange) {
  // Every corner at depth 0.5 and distance 1.5 from the eye.
  const TFogCase cases[] = {
      {0.6f, 2, false, 1},    {0, 1, false, 0.5}, {0, 0.4f, false, 0},   {0.25f, 0.75f, false, 0.5},
      {1, 2, true, 0.5},      {1, 2, false, 1},   {0, 1.2f, true, 0},    {1.6f, 3, true, 1},
  };
  // Examples: {0, 1, depth} gives (1 - 0.5)/1 = 0.5; {1, 2, depth} gives 1.5, clamped to 1; {1.6,
  // 3, range} gives (3 - 1.5)/1.4 ≈ 1.07, clamped to 1.
  Device->SetRenderState(TRenderState::FogEnable, 1);
  Device->SetRenderState(TRenderState::FogVertexMode, fogLinear);
  Device->SetRenderState(TRenderState::FogColor, 0xFF0000FF);
  for (const TFogCase& c : cases) {
    Device->SetRenderState(TRenderState::FogStart, FloatBits(c.Start));
    Device->SetRenderState(TRenderState::FogEnd, FloatBits(c.End));
    Device->SetRenderState(TRenderState::RangeFogEnable, c.Range);
    DrawLitQuad({0, 0, -1}, 0x80FF0000);
    // A red vertex fogged toward blue gives red = factor and blue = 1 - factor. Alpha 0x80 is not
    // fogged.
    EXPECT_TRUE(ColorNear(Probe(), Pack({c.Factor, 0, 1 - c.Factor, 128 / 255.0}), 3, true))
        << c.Start << ".." << c.End << " range " << c.Range;
  }
  Device->SetRenderState(TRenderState::FogEnable, 0);
  DrawLitQuad({0, 0, -1}, 0x80FF0000);
  EXPECT_TRUE(ColorNear(Probe(), 0x80FF0000, 3, true));
}

// ---- blending and the alpha test

TEST_F(FixedFunction, BlendFactorsWeighSourceAndDestination) {
  // A source and destination with distinct channels, so each factor gives a different result.
  const TRgba src = FromBytes(204, 128, 77, 153), dst = FromBytes(51, 102, 153, 128);
  // Models each blend factor. The default case covers the saturated source alpha, min(src.a, 1 -
  // dst.a) on RGB with alpha 1.
  auto factor = [&](uint32_t f) -> TRgba {
    switch (f) {
      case blendZero: return {0, 0, 0, 0};
      case blendOne: return {1, 1, 1, 1};
      case blendSrcColor: return src;
      case blendInvSrcColor: return {1 - src.r, 1 - src.g, 1 - src.b, 1 - src.a};
      case blendSrcAlpha: return {src.a, src.a, src.a, src.a};
      case blendInvSrcAlpha: return {1 - src.a, 1 - src.a, 1 - src.a, 1 - src.a};
      case blendDestAlpha: return {dst.a, dst.a, dst.a, dst.a};
      case blendInvDestAlpha: return {1 - dst.a, 1 - dst.a, 1 - dst.a, 1 - dst.a};
      case blendDestColor: return dst;
      case blendInvDestColor: return {1 - dst.r, 1 - dst.g, 1 - dst.b, 1 - dst.a};
      default: {
        const double s = std::min(src.a, 1 - dst.a);
        return {s, s, s, 1};
      }
    }
  };
  Device->SetRenderState(TRenderState::AlphaBlendEnable, 1);
  // Walks the factor values as a contiguous range ending at blendSrcAlphaSat. Each factor is tried
  // as the source with destination One, then as the destination with source One.
  for (uint32_t f = blendZero; f <= blendSrcAlphaSat; ++f)
    for (bool asSource : {true, false}) {
      if (!asSource && f == blendSrcAlphaSat) continue;  // a source factor only
      const uint32_t s = asSource ? f : blendOne, d = asSource ? blendOne : f;
      // Clearing to dst before each draw gives the blend a known destination instead of the
      // previous result.
      Device->Clear(clearTarget, Pack(dst), 1, 0);
      Device->SetRenderState(TRenderState::SrcBlend, s);
      Device->SetRenderState(TRenderState::DestBlend, d);
      DrawLitQuad({0, 0, -1}, Pack(src));
      const TRgba fs = factor(s), fd = factor(d);
      // Result = src * source factor + dst * destination factor. Example: SrcAlpha as source, red:
      // 0.8 * 0.6 + 0.2 ≈ 0.68.
      const TRgba want{src.r * fs.r + dst.r * fd.r, src.g * fs.g + dst.g * fd.g, src.b * fs.b + dst.b * fd.b,
                       src.a * fs.a + dst.a * fd.a};
      EXPECT_TRUE(ColorNear(Probe(), Pack(want), 3, true)) << (asSource ? "source " : "destination ") << f;
    }
}

// The quad is green with varying alpha over a blue clear. Green shows where the pixel passes and
// blue where it is rejected.
TEST_F(FixedFunction, AlphaTestPassesEverythingUntilItsFunctionIsSet) {
  Device->SetRenderState(TRenderState::AlphaTestEnable, 1);
  for (uint32_t alpha : {0u, 100u, 200u}) {
    Device->Clear(clearTarget, 0xFF0000FF, 1, 0);
    DrawLitQuad({0, 0, -1}, (alpha << 24) | 0x00FF00);
    EXPECT_TRUE(ColorNear(Probe(), 0xFF00FF00)) << "default function, alpha " << alpha;
  }
  // From here a pixel passes only when its alpha is strictly above 100. So 100 fails and 101
  // passes.
  Device->SetRenderState(TRenderState::AlphaFunc, cmpGreater);
  Device->SetRenderState(TRenderState::AlphaRef, 100);
  for (uint32_t alpha : {0u, 100u, 101u, 200u}) {
    Device->Clear(clearTarget, 0xFF0000FF, 1, 0);
    DrawLitQuad({0, 0, -1}, (alpha << 24) | 0x00FF00);
    EXPECT_TRUE(ColorNear(Probe(), alpha > 100 ? 0xFF00FF00 : 0xFF0000FF)) << "greater than 100, alpha " << alpha;
  }
}

// ---- the program cache

TEST_F(FixedFunction, StateChangesBackAndForthReuseTheirPrograms) {
  // The first draw fixes the starting state: fog off and stage 0 at its default operation.
  Device->SetTexture(0, Solid(kTex0));
  DrawLitQuad();
  // Programs existing after the baseline draw. Only combinations not seen yet should add to it.
  const size_t before = Device->ProgramCount();
  // Bit 0 toggles fog and bit 1 switches stage 0 between Add and Modulate, cycling through four
  // combinations.
  for (int i = 0; i < 20; ++i) {
    Device->SetRenderState(TRenderState::FogEnable, i & 1);
    Device->SetRenderState(TRenderState::FogVertexMode, fogLinear);
    Device->SetTextureStageState(0, TStageState::ColorOp, (i & 2) ? topAdd : topModulate);
    DrawLitQuad();
  }
  // The four combinations are fog off/Modulate (the baseline state), fog on/Modulate, fog off/Add
  // and fog on/Add, so three are new. Later repeats reuse them.
  EXPECT_EQ(Device->ProgramCount(), before + 3);  // fog on, add; and fog on or off with add
}

}  // namespace
}  // namespace zelvo::gpu::test

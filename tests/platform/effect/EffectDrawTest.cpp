// Effects drawn through the device: vertex shaders in place of the fixed vertex stage, what the
// fixed stages still do after a pixel shader, and the textures samplers read.
#include <algorithm>
#include <memory>

#include "platform/effect/Effect.h"
#include "tests/platform/gpu/GpuFixture.h"
#include "tests/support/TempFolder.h"

namespace zelvo::effect::test {

using namespace gpu;
using namespace gpu::test;

namespace {

struct TColorVertex {
  float x, y, z;
  uint32_t Color;
  float u, v;
};
constexpr uint32_t kColorFvf = fvfXYZ | fvfDiffuse | (1 << fvfTexCountShift);

constexpr uint32_t kClear = 0xFF000000;

class Effects : public TGpuTest {
protected:
  void SetUp() override {
    TGpuTest::SetUp();
    Device->Clear(clearTarget | clearZBuffer, kClear, 1, 0);
  }

  // The effect of Text with its first valid technique current; nullptr when it cannot be made. The
  // compiler's messages go to Messages.
  std::unique_ptr<TEffect> Load(const std::string& Text) {
    Messages.clear();
    auto Effect = CreateEffectFromFile(*Device, Folder.Write("e.fx", Text), Messages);
    int Technique = -1;
    if (Effect && !Failed(Effect->FindNextValidTechnique(0, Technique))) Effect->SetTechnique(Technique);
    return Effect;
  }

  // Every pass of the current technique drawing a quad over the whole target (clip x and y -1..1,
  // texture coordinates 0..1 from the top left) with depth ZLeft on the left and ZRight on the right.
  void DrawQuad(TEffect& Effect, uint32_t Color = 0xFFFFFFFF, float ZLeft = 0.5f, float ZRight = 0.5f) {
    uint32_t Passes = 0;
    ASSERT_EQ(Effect.Begin(Passes), hrOk);
    for (uint32_t Pass = 0; Pass < Passes; ++Pass) {
      ASSERT_EQ(Effect.BeginPass(Pass), hrOk);
      DrawPlainQuad(Color, ZLeft, ZRight);
      Effect.EndPass();
    }
    ASSERT_EQ(Effect.End(), hrOk);
  }
  void DrawPlainQuad(uint32_t Color, float ZLeft = 0.5f, float ZRight = 0.5f) {
    Bind(std::vector<TColorVertex>{{-1, 1, ZLeft, Color, 0, 0},
                                   {1, 1, ZRight, Color, 1, 0},
                                   {-1, -1, ZLeft, Color, 0, 1},
                                   {1, -1, ZRight, Color, 1, 1}},
         kColorFvf);
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
  }

  TTempFolder Folder;
  std::string Messages;
};

// A matrix that halves the quad and moves it right by half the target, written row by row as a
// row vector times it (mul(v, M)) wants; its outputs declared in another order than the pixel
// shader's inputs.
const char* const Shifted =
    "float4x4 Shift = {0.5, 0, 0, 0,  0, 0.5, 0, 0,  0, 0, 1, 0,  0.5, 0, 0, 1};\n"
    "struct VsOut { float4 Pos : POSITION; float2 Uv : TEXCOORD0; float4 Col : COLOR0; };\n"
    "VsOut VS(float3 P : POSITION, float4 C : COLOR0, float2 T : TEXCOORD0)\n"
    "{ VsOut o; o.Pos = mul(float4(P, 1), Shift); o.Uv = T; o.Col = C; return o; }\n"
    "float4 PS(float4 Col : COLOR0, float2 Uv : TEXCOORD0) : COLOR { return float4(Col.r, Uv.x, Uv.y, 1); }\n"
    "technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";

TEST_F(Effects, AVertexShaderPlacesTheQuadAndHandsItsOutputsOnBySemantic) {
  auto Effect = Load(Shifted);
  ASSERT_TRUE(Effect) << Messages;
  ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
  DrawQuad(*Effect, 0xFF336699);
  // The quad covers columns 32..63 and rows 16..47; at pixel (x, y) u = (x - 32) / 32, v = (y - 16) / 32.
  EXPECT_TRUE(ColorNear(Pixel(48, 32), 0xFF338080));
  EXPECT_TRUE(ColorNear(Pixel(40, 20), 0xFF334020));
  for (const auto& [X, Y] : {std::pair{16, 32}, {48, 8}, {48, 56}}) EXPECT_TRUE(ColorNear(Pixel(X, Y), kClear)) << X << "," << Y;
  EXPECT_EQ(Device->GetVertexShader(), nullptr);
  EXPECT_EQ(Device->GetPixelShader(), nullptr);
}

// Each stage is compiled with the parameters its functions reach, one of them both, beside those of
// another technique: the two are drawn together with their values.
TEST_F(Effects, EachStageReadsTheParametersItReaches) {
  auto Effect = Load(
      "float4x4 Shift = {0.5, 0, 0, 0,  0, 0.5, 0, 0,  0, 0, 1, 0,  0.5, 0, 0, 1};\n"
      "float Both = 0.5;\n"
      "float4 Tint = {0.25, 1, 0.5, 1};\n"
      "float4 Elsewhere = {1, 1, 1, 1};\n"
      "struct VsOut { float4 Pos : POSITION; float4 Col : COLOR0; };\n"
      "VsOut VS(float3 P : POSITION)\n"
      "{ VsOut o; o.Pos = mul(float4(P, 1), Shift); o.Col = float4(Both, 0, 0, 1); return o; }\n"
      "float4 PS(float4 Col : COLOR0) : COLOR { return float4(Col.r, Tint.g * Both, Tint.b, 1); }\n"
      "float4 Other() : COLOR { return Elsewhere; }\n"
      "technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n"
      "technique U { pass P { PixelShader = compile ps_2_0 Other(); } }\n");
  ASSERT_TRUE(Effect) << Messages;
  ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(48, 32), 0xFF808080)) << Logged.size();
  EXPECT_TRUE(ColorNear(Pixel(16, 32), kClear));
  EXPECT_TRUE(Logged.empty()) << Logged.front();
}

// A loop without a constant trip count runs as the era's devices ran it: to its end, or until the
// shader has run their most instructions; the frame is drawn either way.
TEST_F(Effects, ALoopWithoutAConstantCountEndsWithinTheErasInstructions) {
  const struct {
    const char* Loop;
    int Least, Most;  // of the red channel
  } Cases[] = {
      {"for (int i = 0; i < N; i++) v += 0.05;", 0x7E, 0x82},  // ten iterations, all of them
      // one that never ends by itself: each iteration at least two instructions
      {"while (C.r > 0) v += 1.0 / 65536;", 0x01, 0x80},
      {"while (C.r > 0) { v += 1.0 / 65536; for (int j = 0; j < N; j++) { if (C.g < 0) break; } }", 0x01, 0x80},
  };
  for (const auto& C : Cases) {
    auto Effect = Load(std::string("int N = 10;\nfloat4 PS(float4 C : COLOR0) : COLOR { float v = 0; ") + C.Loop +
                       " return float4(v, 0, 0, 1); }\n"
                       "technique T { pass P { PixelShader = compile ps_3_0 PS(); } }\n");
    ASSERT_TRUE(Effect) << Messages;
    ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
    DrawQuad(*Effect);
    const int Red = ChannelOf(Pixel(32, 32), 16);
    EXPECT_GE(Red, C.Least) << C.Loop;
    EXPECT_LE(Red, C.Most) << C.Loop;
  }
}

// A value worked out again in each iteration from itself keeps the order of its operations: the
// translation's "v *= h + 0.25" for "v = v * h + 0.25" multiplied by the sum.
TEST_F(Effects, AValueWorkedOutFromItselfInALoopKeepsItsOrder) {
  for (const char* Step : {"v = v * h + 0.25;", "v = v / 2 + 0.25;"}) {
    auto Effect = Load(std::string("float4 PS(float4 C : COLOR0) : COLOR\n"
                                   "{ float4 h = C * 0.5; float4 v = h; for (int i = 0; i < 3; i++) ") +
                       Step + " return float4(v.rgb, 1); }\n"
                              "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
    ASSERT_TRUE(Effect) << Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF808080)) << Step;
  }
}

// The era's 28-tap ps_2_0 blur, its weights constants, in a loop over a constant array and written
// out: within the profile's limits, it draws the texture's colour, which its weights keep.
TEST_F(Effects, ATwentyEightTapBlurDraws) {
  Device->SetTexture(0, MakeTexture(1, 1, {0xFF4080C0}));
  std::string Weights, Taps;
  for (int I = 0; I < 28; ++I) {
    const std::string Weight = "(" + std::to_string(I + 1) + ".0 / 406)";  // 1 + 2 + ... + 28 = 406
    Weights += (I ? ", " : "") + Weight;
    Taps += " Sum += tex2D(S, Uv + float2(" + std::to_string(I - 14) + " * Texel, 0)) * " + Weight + ";";
  }
  const std::string Head = "sampler2D S : register(s0);\nfloat Texel = 1.0 / 64;\nstatic const float Weights[28] = {" +
                           Weights + "};\nfloat4 PS(float2 Uv : TEXCOORD0) : COLOR0 { float4 Sum = 0;";
  for (const std::string& Body :
       {std::string(" for (int i = 0; i < 28; i++) Sum += tex2D(S, Uv + float2((i - 14) * Texel, 0)) * Weights[i];"), Taps}) {
    auto Effect = Load(Head + Body + " return Sum; }\ntechnique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
    ASSERT_TRUE(Effect) << Messages;
    ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF4080C0)) << Body;
  }
}

const char* const VertexOnly =
    "struct VsOut { float4 C : COLOR; float4 Pos : POSITION; float2 T : TEXCOORD0; };\n"
    "VsOut VS(float4 P : POSITION, float4 C : COLOR0)\n"
    "{ VsOut o; o.Pos = P; o.C = C * 0.5; o.T = float2(0.75, 0.25); return o; }\n"
    "technique T { pass P { VertexShader = compile vs_1_1 VS(); } }\n";

// Effects loaded, drawn and released again and again, as maps are: the programs made for their
// shaders go with them, across a reset of the device too.
TEST_F(Effects, ReleasedShadersTakeTheirProgramsWithThem) {
  DrawPlainQuad(0xFFFFFFFF);
  const size_t Plain = Device->ProgramCount();
  for (int Round = 0; Round < 4; ++Round) {
    auto Both = Load(Shifted);
    auto Vertex = Load(VertexOnly);
    ASSERT_TRUE(Both && Vertex) << Messages;
    DrawQuad(*Both);
    DrawQuad(*Vertex);
    EXPECT_EQ(Device->ProgramCount(), Plain + 2) << "round " << Round;
    if (Round == 2) {
      Buffers.clear();
      ASSERT_EQ(Device->Reset(Params), hrOk);
      Device->SetRenderState(TRenderState::Lighting, 0);
      Device->SetRenderState(TRenderState::CullMode, cullNone);
      DrawQuad(*Both, 0xFF336699);
      EXPECT_TRUE(ColorNear(Pixel(48, 32), 0xFF338080));
    }
    Both.reset();
    Vertex.reset();
    EXPECT_EQ(Device->ProgramCount(), Plain) << "round " << Round;
  }
  DrawPlainQuad(0xFFFFFFFF);
  EXPECT_EQ(Device->ProgramCount(), Plain);
}

// A shader the device is drawing with, and one that outlives the device, go without harm.
TEST_F(Effects, AShaderMayOutliveItsDevice) {
  auto Effect = Load(Shifted);
  ASSERT_TRUE(Effect) << Messages;
  uint32_t Passes = 0;
  ASSERT_EQ(Effect->Begin(Passes), hrOk);
  ASSERT_EQ(Effect->BeginPass(0), hrOk);
  DrawPlainQuad(0xFF336699);
  const PPixelShader Kept = Device->GetPixelShader();
  Effect.reset();
  Device->SetPixelShader(nullptr);
  Device->SetVertexShader(nullptr);  // the last reference to the vertex shader, whose program is current
  DrawPlainQuad(0xFF00FF00);
  EXPECT_TRUE(ColorNear(Pixel(8, 8), 0xFF00FF00));
  Buffers.clear();
  Device.reset();
}

TEST_F(Effects, AVertexShaderWithoutAPixelShaderFeedsTheTextureStages) {
  // Texel (1, 0) of a 2 x 2 texture, times half the vertex colour, through stage 0's modulate.
  Device->SetTexture(0, MakeTexture(2, 2, {0xFF0000FF, 0xFFFF8000, 0xFF00FF00, 0xFFFFFFFF}));
  auto Effect = Load(VertexOnly);
  ASSERT_TRUE(Effect);
  DrawQuad(*Effect, 0xFFFFFF80);
  for (const auto& [X, Y] : {std::pair{5, 5}, {60, 60}}) EXPECT_TRUE(ColorNear(Pixel(X, Y), 0xFF804000)) << X << "," << Y;
}

TEST_F(Effects, VertexShaderDepthMatchesTheFixedPath) {
  auto Effect = Load(
      "float4 VS(float4 P : POSITION) : POSITION { return P; }\n"
      "float4 PS() : COLOR { return float4(0, 1, 0, 1); }\n"
      "technique T { pass P { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n");
  ASSERT_TRUE(Effect);
  DrawPlainQuad(0xFFFF0000);  // the fixed stage at depth 0.5
  DrawQuad(*Effect, 0xFFFFFFFF, 0.25f, 0.75f);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), 0xFF00FF00));   // depth about 0.28: in front
  EXPECT_TRUE(ColorNear(Pixel(56, 32), 0xFFFF0000));  // about 0.72: behind
}

TEST_F(Effects, TheAlphaTestDiscardsAfterAPixelShader) {
  auto Effect = Load(
      "float4 PS(float2 Uv : TEXCOORD0) : COLOR { return float4(1, 0, 0, Uv.x); }\n"
      "technique T { pass P { PixelShader = compile ps_2_0 PS();\n"
      "  AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0x80; } }\n");
  ASSERT_TRUE(Effect);
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), kClear));
  EXPECT_TRUE(ColorNear(Pixel(56, 32), 0xFFFF0000));
  EXPECT_EQ(Device->GetRenderState(TRenderState::AlphaTestEnable), 0u);
}

TEST_F(Effects, FogBlendsAfterAPixelShaderBelowModelThree) {
  // Linear fog from 0 to 1 in blue; the quad lies at camera depth 0.5.
  const char* const Fog = "FogEnable = true; FogVertexMode = Linear; FogColor = 0x0000FF; FogStart = 0; FogEnd = 1;";
  const struct {
    const char* Shaders;
    uint32_t Expected;
  } Cases[] = {
      {"PixelShader = compile ps_2_0 PS();", 0xFF800080},
      {"VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS();", 0xFF4000BF},
      {"VertexShader = compile vs_2_0 VS();", 0xFF4000BF},
      {"PixelShader = compile ps_3_0 PS();", 0xFFFF0000},
  };
  for (const auto& C : Cases) {
    Device->Clear(clearTarget | clearZBuffer, kClear, 1, 0);
    auto Effect = Load(std::string("float4 PS() : COLOR { return float4(1, 0, 0, 1); }\n"
                                   "void VS(float4 P : POSITION, out float4 Pos : POSITION, out float4 C : COLOR0,\n"
                                   "        out float F : FOG) { Pos = P; C = float4(1, 0, 0, 1); F = 0.25; }\n"
                                   "technique T { pass P { ") +
                           C.Shaders + Fog + " } }\n");
    ASSERT_TRUE(Effect) << Messages;
    DrawQuad(*Effect, 0xFFFF0000);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), C.Expected)) << C.Shaders;
  }
}

TEST_F(Effects, ASamplerReadsTheTextureBoundToItsStage) {
  Device->SetTexture(1, MakeTexture(1, 1, {0xFF20A0E0}));
  auto Effect = Load(
      "texture Declared;\n"
      "sampler S : register(s1) = sampler_state { Texture = <Declared>; };\n"
      "float4 PS(float2 Uv : TEXCOORD0) : COLOR { return tex2D(S, Uv); }\n"
      "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
  ASSERT_TRUE(Effect);
  EXPECT_EQ(Effect->Description().Samplers.at(0).Texture, "Declared");
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF20A0E0));
}

// A 2 x 1 texture, red then green, on a quad whose u runs from -1 to 2: clamped by the sampler's
// block for the pixel shader, mirrored by the pass's state for the texture stages.
TEST_F(Effects, SamplerAddressModesReachTheDraw) {
  Device->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00}));
  const struct {
    const char* Text;
    uint32_t Left, Right;  // at u = -0.74 and 1.74
  } Cases[] = {
      {"sampler S : register(s0) = sampler_state { AddressU = Clamp; };\n"
       "float4 PS(float2 Uv : TEXCOORD0) : COLOR { return tex2D(S, Uv * 3 - 1); }\n"
       "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n",
       0xFFFF0000, 0xFF00FF00},
      {"float4 VS(float4 P : POSITION, float2 T : TEXCOORD0, out float2 Uv : TEXCOORD0) : POSITION\n"
       "{ Uv = T * 3 - 1; return P; }\n"
       "technique T { pass P { VertexShader = compile vs_2_0 VS(); AddressU[0] = Mirror; } }\n",
       0xFF00FF00, 0xFFFF0000},
      // a sampler's block on the stage by the pass's Sampler[0] (wrapping would read red, then green)
      {"sampler S = sampler_state { AddressU = Border; BorderColor = 0xFF0000FF; };\n"
       "float4 VS(float4 P : POSITION, float2 T : TEXCOORD0, out float2 Uv : TEXCOORD0) : POSITION\n"
       "{ Uv = T * 3 - 1; return P; }\n"
       "technique T { pass P { VertexShader = compile vs_2_0 VS(); Sampler[0] = (S); } }\n",
       0xFF0000FF, 0xFF0000FF},
      // the border colour of a block without "= sampler_state", as a constant of its channels
      {"SamplerState S { AddressU = Border; BorderColor = float4(0, 0, 1, 1); };\n"
       "float4 PS(float2 Uv : TEXCOORD0) : COLOR { return tex2D(S, Uv * 3 - 1); }\n"
       "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n",
       0xFF0000FF, 0xFF0000FF},
  };
  for (const auto& C : Cases) {
    Device->Clear(clearTarget | clearZBuffer, kClear, 1, 0);
    auto Effect = Load(C.Text);
    ASSERT_TRUE(Effect) << Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(5, 32), C.Left)) << C.Text;
    EXPECT_TRUE(ColorNear(Pixel(58, 32), C.Right)) << C.Text;
    EXPECT_EQ(Device->GetSamplerState(0, TSamplerState::AddressU), uint32_t(addressWrap));
  }
}

// A sampler without a register beside one with register(s2), declared third: it reads a stage of its
// own (0, black then red) with its own states (mirrored), and the registered one reads stage 2 (blue
// then black) clamped, as its block says; u runs from -1 to 2.
TEST_F(Effects, ASamplerWithoutARegisterReadsAStageOfItsOwn) {
  Device->SetTexture(0, MakeTexture(2, 1, {0xFF000000, 0xFFFF0000}));
  Device->SetTexture(2, MakeTexture(2, 1, {0xFF0000FF, 0xFF000000}));
  auto Effect = Load(
      "sampler Lit : register(s2) = sampler_state { AddressU = Clamp; };\n"
      "sampler Other : register(s1);\n"
      "sampler Free = sampler_state { AddressU = Mirror; };\n"
      "float4 PS(float2 Uv : TEXCOORD0) : COLOR\n"
      "{ float2 U = Uv * 3 - 1; return float4(tex2D(Free, U).r, 0, tex2D(Lit, U).b, 1); }\n"
      "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
  ASSERT_TRUE(Effect) << Messages;
  ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(5, 32), 0xFFFF00FF));   // u = -0.74: Free at 0.74, Lit at 0
  EXPECT_TRUE(ColorNear(Pixel(58, 32), 0xFF000000));  // u = 1.74: Free at 0.26, Lit at 1
}

// Matrix swizzles of several elements read the elements they name (_m01 row 0 column 1, _12 row 1
// column 2), whatever the matrix's packing.
TEST_F(Effects, MatrixSwizzlesReadTheElementsTheyName) {
  const std::string Matrices =
      "float4x4 M = {0.1, 0.2, 0.3, 0.4,  0.5, 0.6, 0.7, 0.8,  0.9, 1.0, 0.15, 0.25,  0.35, 0.45, 0.55, 0.65};\n"
      "row_major float3x4 R = {0.1, 0.2, 0.3, 0.4,  0.5, 0.6, 0.7, 0.8,  0.9, 1.0, 0.15, 0.25};\n"
      "column_major float4x3 C = {0.1, 0.2, 0.3,  0.4, 0.5, 0.6,  0.7, 0.8, 0.9,  1.0, 0.15, 0.25};\n"
      "struct In { float4x4 M; };\n";
  const struct {
    const char* Colour;
    uint32_t Expected;
  } Cases[] = {
      {"float4(M._m01_m10_m22, 1)", 0xFF338026},   // 0.2, 0.5, 0.15
      {"float4(M._12_21_33, 1)", 0xFF338026},
      {"float4(M._m30_m03, M._m33, 1)", 0xFF5966A6},  // 0.35, 0.4, 0.65
      {"float4(R._m00_m23_m12, 1)", 0xFF1A40B3},     // 0.1, 0.25, 0.7
      {"float4(C._m00_m31_m12, 1)", 0xFF1A2699},     // 0.1, 0.15, 0.6
      {"float4(mul(M, 0.5)._22_33 * 2, 0, 1)", 0xFF992600},
      {"float4(I.M._m01_m10, 0, 1)", 0xFF338000},
  };
  for (const char* Packing : {"", "#pragma pack_matrix(row_major)\n"})
    for (const auto& C : Cases) {
      auto Effect = Load(Packing + Matrices + "float4 PS() : COLOR { In I; I.M = M; return " + C.Colour + "; }\n" +
                         "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
      ASSERT_TRUE(Effect) << Messages;
      ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
      DrawQuad(*Effect);
      EXPECT_TRUE(ColorNear(Pixel(32, 32), C.Expected)) << Packing << C.Colour;
    }
}

// A compile statement's arguments bind to the function's uniform parameters: literal values and
// the file's own parameters, in a vertex and a pixel shader, and defaults where no argument is given.
TEST_F(Effects, ArgumentsOfACompiledFunctionBindToItsUniformParameters) {
  const std::string Functions =
      "float4 Tint = {0, 0.5, 1, 1};\n"
      "float4 VS(float4 P : POSITION, uniform float Scale) : POSITION { return float4(P.xy * Scale, P.zw); }\n"
      "float4 PS(uniform float4 Colour, uniform int N, uniform bool Half) : COLOR\n"
      "{ float4 c = 0; for (int i = 0; i < N; i++) c += Colour; return Half ? c * 0.5 : c; }\n"
      "float4 Grey(uniform float K = 0.5) : COLOR { return float4(K, K, K, 1); }\n";
  const struct {
    const char* Pass;
    uint32_t Middle, Corner;
  } Cases[] = {
      // no arguments: the defaults
      {"PixelShader = compile ps_2_0 Grey();", 0xFF808080, 0xFF808080},
      {"VertexShader = compile vs_2_0 VS(0.5); PixelShader = compile ps_2_0 PS(float4(0.25, 0, 0.125, 1), 2, false);",
       0xFF800040, kClear},
      {"PixelShader = compile ps_2_0 PS(Tint, 1, true);", 0xFF004080, 0xFF004080},
  };
  for (const auto& C : Cases) {
    Device->Clear(clearTarget | clearZBuffer, kClear, 1, 0);
    auto Effect = Load(Functions + "technique T { pass P { " + C.Pass + " } }\n");
    ASSERT_TRUE(Effect) << Messages;
    ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), C.Middle)) << C.Pass;
    EXPECT_TRUE(ColorNear(Pixel(4, 4), C.Corner)) << C.Pass;
  }
}

// The device's textures are two-dimensional: a one-dimensional sampler reads the middle row of its
// stage's texture, and a cube sampler (with a warning) the texture at the direction's x and y.
TEST_F(Effects, SamplersOfOtherShapesReadTheStagesTexture) {
  // rows: red, then green and blue, then white
  Device->SetTexture(0, MakeTexture(2, 3, {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF}));
  const char* const Reads[] = {
      "sampler1D S;\nfloat4 PS(float2 Uv : TEXCOORD0) : COLOR { return tex1D(S, Uv.x); }\n",
      "sampler1D S;\nfloat4 Ramp(sampler1D R, float U) { return tex1Dlod(R, float4(U, 0, 0, 0)); }\n"
      "float4 PS(float2 Uv : TEXCOORD0) : COLOR { return Ramp(S, Uv.x); }\n",
      "samplerCUBE S;\nfloat4 PS(float2 Uv : TEXCOORD0) : COLOR { return texCUBE(S, float3(Uv.x, 0.5, 1)); }\n",
  };
  for (const char* Read : Reads) {
    auto Effect = Load(std::string(Read) + "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
    ASSERT_TRUE(Effect) << Messages;
    ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), 0xFF00FF00)) << Read;
    EXPECT_TRUE(ColorNear(Pixel(56, 56), 0xFF0000FF)) << Read;
    const bool Cube = std::string(Read).find("CUBE") != std::string::npos;
    EXPECT_EQ(Effect->Description().Warnings,
              Cube ? Folder.Path + "/e.fx(2): warning: the device has no cube textures: texCUBE reads the "
                                   "two-dimensional texture of its sampler's stage at the direction's x and y\n"
                   : "")
        << Read;
  }
}

TEST_F(Effects, ParametersKeepTheValuesTheFileGivesThem) {
  const struct {
    const char* Parameters;
    const char* Colour;
    uint32_t Expected;
  } Cases[] = {
      // A scalar fills a vector; a matrix is read row by row (_21: row 2, column 1); integers and
      // Booleans count.
      {"float4 Splat = 0.5;\nint Count = 3;\nbool On = true;\nfloat2x2 Pair = {0.1, 0.2, 0.75, 0.4};\n",
       "float4(Splat.g, Count * 0.25, On ? Pair._21 : 0, 1)", 0xFF80BFBF},
      // Literals with suffixes and exponents, and integers beyond a float's 24 bits.
      {"half4 Tint = {1.0h, 0.5h, 2.5e-1, 1.0h};\nuint Big = 4294967295u;\nint Odd = 16777217;\n",
       "float4(Tint.rgb, 1) * (Big == 4294967295u && Odd == 16777217 ? 1 : 0)", 0xFFFF8040},
      // A swizzled literal and constant arithmetic, worked out.
      {"float4 Tint = 0.5.xxxx * float4(1, 0.5, 0, 1);\nfloat Sub = 5 - 3;\n", "float4(Tint.rg, Sub * 0.25, 1)",
       0xFF804080},
  };
  for (const auto& C : Cases) {
    auto Effect = Load(std::string(C.Parameters) + "float4 PS() : COLOR { return " + C.Colour + "; }\n" +
                       "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
    ASSERT_TRUE(Effect) << Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), C.Expected)) << C.Parameters;
  }
}

// The era's template: the pixel shader takes the vertex shader's output structure, POSITION and all,
// which it does not read; a matrix passed on TEXCOORDn takes n, n + 1, ..., a row each.
const char* const Handed =
    "struct VsOut { float4 Pos : POSITION; float2 Uv : TEXCOORD0; float3x3 Basis : TEXCOORD1; };\n"
    "VsOut VS(float3 P : POSITION)\n"
    "{ VsOut o; o.Pos = float4(P, 1); o.Uv = 0; o.Basis = float3x3(0.25, 0, 0,  0, 0.5, 0,  0, 0, 0.75); return o; }\n"
    "float4 Diagonal(VsOut In) : COLOR { return float4(In.Basis[0].x, In.Basis[1].y, In.Basis[2].z, 1); }\n"
    "float4 Row(float3 R : TEXCOORD2) : COLOR { return float4(R, 1); }\n"
    "float4 Placed(VsOut In) : COLOR { return In.Pos; }\n";

TEST_F(Effects, APixelShaderTakesTheVertexShadersStructureAndItsMatrices) {
  const struct {
    const char* Pixel;
    uint32_t Expected;
  } Cases[] = {{"Diagonal", 0xFF4080BF}, {"Row", 0xFF008000}};
  for (const auto& C : Cases) {
    auto Effect = Load(std::string(Handed) + "technique T { pass P { VertexShader = compile vs_2_0 VS(); "
                       "PixelShader = compile ps_2_0 " + C.Pixel + "(); } }\n");
    ASSERT_TRUE(Effect) << Messages;
    ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
    DrawQuad(*Effect);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), C.Expected)) << C.Pixel << ": " << std::hex << Pixel(32, 32);
  }
  // One that reads POSITION is refused, as the era's compiler refused it.
  auto Effect = Load(std::string(Handed) +
                     "technique Bad { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Placed(); } }\n"
                     "technique Good { pass P { } }\n");
  ASSERT_TRUE(Effect) << Messages;
  EXPECT_EQ(Effect->GetTechnique(), 1);
  EXPECT_NE(Effect->Description().Techniques[0].Messages.find("e.fx(7): error: Placed: the pixel stage is handed no POSITION"),
            std::string::npos)
      << Effect->Description().Techniques[0].Messages;
}

TEST_F(Effects, AShaderTheDeviceCannotDrawLeavesItsTechniqueForTheNext) {
  const struct {
    const char* Pass;
    const char* Message;
  } Cases[] = {
      {"VertexShader = compile vs_4_0 VS();", "e.fx(4): error: 'vs_4_0' is no profile of this device"},
      {"PixelShader = compile ps_2_0 Indexed();", "e.fx(4): error: Indexed: the pixel stage is handed no integer TEXCOORD0"},
      {"PixelShader = compile ps_2_0 Positioned();", "e.fx(4): error: Positioned: the pixel stage is handed no NORMAL"},
      {"VertexShader = compile vs_2_0 Counted();",
       "e.fx(4): error: TEXCOORD0 is not handed on: only float scalars, vectors and matrices on a numbered semantic are"},
      {"SRGBWrite = true;", "e.fx(4): error: unknown state 'SRGBWrite'"},
      // messages on a function compiled with arguments name the call as written
      {"PixelShader = compile ps_2_0 Scaled(2);", "e.fx(4): error: Scaled(2): the pixel stage is handed no NORMAL"},
      {"PixelShader = compile ps_2_0 Reads(0.5);", "e.fx(4): error: Reads(0.5) has 200 texture instructions"},
      {"PixelShader = compile ps_2_0 Many();", "e.fx(4): error: Many reads more samplers than the 16 registers s0 to s15 hold"},
  };
  std::string Many = "float4 Many(float2 Uv : TEXCOORD0) : COLOR { return 0";
  for (int I = 0; I < 17; ++I) {
    Many = "sampler M" + std::to_string(I) + "; " + Many;
    Many += " + tex2D(M" + std::to_string(I) + ", Uv)";
  }
  Many += "; } ";
  std::string Reads = "float4 Reads(float2 Uv : TEXCOORD0, uniform float K) : COLOR { return 0";
  for (int I = 0; I < 200; ++I) Reads += " + tex2D(S, Uv * " + std::to_string(I) + ")";
  Reads += "; }";
  for (const auto& C : Cases) {
    auto Effect = Load(Many + "sampler S; float4 Indexed(int4 I : TEXCOORD0) : COLOR { return I; }\n"
                                   "float4 Positioned(float3 N : NORMAL) : COLOR { return float4(N, 1); } "
                                   "float4 Scaled(float3 N : NORMAL, uniform float K) : COLOR { return float4(N * K, 1); } " +
                                   Reads + "\n"
                                   "void Counted(float4 P : POSITION, out float4 Pos : POSITION, out int I : TEXCOORD0) { Pos = P; I = 1; }\n"
                                   "technique Bad { pass P { " +
                       C.Pass + " } }\ntechnique Good { pass P { } }\n");
    ASSERT_TRUE(Effect) << C.Pass;
    EXPECT_EQ(Effect->GetTechnique(), 1) << C.Pass;
    EXPECT_NE(Effect->Description().Techniques[0].Messages.find(C.Message), std::string::npos)
        << Effect->Description().Techniques[0].Messages;
  }
}

// Inputs no vertex format carries (a tangent, blend weights and indices, a second position) read
// 0, 0, 0, 1, the integers 0, as a draw whose vertices lacked them did: one warning for each, once
// for the effect.
TEST_F(Effects, VertexInputsNoFormatCarriesReadDefaults) {
  auto Effect = Load(
      "struct VsOut { float4 Pos : POSITION; float4 Col : COLOR0; };\n"
      "VsOut VS(float4 P : POSITION, float3 T : TANGENT, float4 W : BLENDWEIGHT, int4 I : BLENDINDICES,\n"
      "         float4 Q : POSITION1, float4 C : COLOR0)\n"
      "{ VsOut o; o.Pos = P; o.Col = float4(C.r + T.x + W.x + Q.z, W.w == 1 && Q.w == 1 ? 1 : 0, all(I == 0) ? 1 : 0, 1);\n"
      "  return o; }\n"
      "technique T { pass A { VertexShader = compile vs_2_0 VS(); } pass B { VertexShader = compile vs_3_0 VS(); } }\n");
  ASSERT_TRUE(Effect) << Messages;
  ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
  DrawQuad(*Effect, 0xFF800000);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF80FFFF));
  const std::string& Warnings = Effect->Description().Warnings;
  for (const char* Input : {"TANGENT", "BLENDWEIGHT", "POSITION1"})
    EXPECT_NE(Warnings.find("e.fx(6): warning: no vertex format carries " + std::string(Input) + ": VS reads 0, 0, 0, 1 for it\n"),
              std::string::npos)
        << Warnings;
  EXPECT_NE(Warnings.find("e.fx(6): warning: no vertex format carries BLENDINDICES: VS reads 0 for it\n"), std::string::npos)
      << Warnings;
  EXPECT_EQ(std::count(Warnings.begin(), Warnings.end(), '\n'), 4) << Warnings;
}

// Nine samplers without a register do not fit on the stages: each shader gives its own the lowest
// stages, and their blocks' states go there. Samplers past the stages, and stages without a
// texture, read black.
TEST_F(Effects, EachShaderGivesItsSamplersTheirStages) {
  std::string Samplers, Sum = "0";
  for (int I = 0; I < 8; ++I) {
    Samplers += "sampler S" + std::to_string(I) + ";\n";
    Sum += " + tex2D(S" + std::to_string(I) + ", Uv) * 0.125";
  }
  const std::string Text = Samplers +
                           "sampler Last = sampler_state { AddressU = Mirror; };\n"
                           "sampler High : register(s12);\n"
                           "float4 All(float2 Uv : TEXCOORD0) : COLOR { return " + Sum + "; }\n"
                           "float4 One(float2 Uv : TEXCOORD0) : COLOR { return tex2D(Last, Uv * 3 - 1); }\n"
                           "float4 Above(float2 Uv : TEXCOORD0) : COLOR { return tex2D(High, Uv) + float4(0, 0.5, 0, 0); }\n"
                           "float4 Unbound(float2 Uv : TEXCOORD0) : COLOR { return tex2D(S0, Uv) + float4(0, 0.5, 0, 0); }\n";
  auto Effect = Load(Text + "technique A { pass P { PixelShader = compile ps_2_0 All(); } }\n"
                            "technique B { pass P { PixelShader = compile ps_2_0 One(); } }\n"
                            "technique C { pass P { PixelShader = compile ps_2_0 Above(); } }\n"
                            "technique D { pass P { PixelShader = compile ps_2_0 Unbound(); } }\n");
  ASSERT_TRUE(Effect) << Messages;
  const TEffectDescription& D = Effect->Description();
  for (const TEffectTechnique& T : D.Techniques) ASSERT_TRUE(T.Valid) << T.Messages;
  ASSERT_EQ(D.Techniques[1].Passes[0].PixelShader.Samplers.size(), 1u);
  EXPECT_EQ(D.Techniques[1].Passes[0].PixelShader.Samplers[0].Sampler, 8u);
  EXPECT_EQ(D.Techniques[1].Passes[0].PixelShader.Samplers[0].Stage, 0u);
  // A texture on every stage, each of one colour but stage 0's red and green.
  Device->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00}));
  for (uint32_t Stage = 1; Stage < 8; ++Stage) Device->SetTexture(Stage, MakeTexture(1, 1, {0xFF0000FF}));
  ASSERT_EQ(Effect->SetTechnique(0), hrOk);
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(16, 32), 0xFF2000DF));  // an eighth of red, seven of blue
  // Last reads stage 0, mirrored by its block: u = -0.74 reads 0.74, green (wrapped it would be red).
  ASSERT_EQ(Effect->SetTechnique(1), hrOk);
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(5, 32), 0xFF00FF00));
  EXPECT_EQ(Device->GetSamplerState(0, TSamplerState::AddressU), uint32_t(addressWrap));
  ASSERT_EQ(Effect->SetTechnique(2), hrOk);
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF008000));
  // Stage 0 drawn from with a texture, then left without one: it reads black, not what was there.
  Device->SetTexture(0, nullptr);
  ASSERT_EQ(Effect->SetTechnique(3), hrOk);
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF008000));
}

// The era's stencil passes: the first marks where a shifted quad lies without writing colour, the
// second draws there only, its reference a parameter's value. Each state is put back after End.
TEST_F(Effects, PassesMarkAndTestTheStencil) {
  Device->Clear(clearStencil, 0, 1, 0);
  auto Effect = Load(
      "int Mark = 3;\n"
      "float4 Left(float4 P : POSITION) : POSITION { return float4(P.x * 0.5 - 0.5, P.yzw); }\n"
      "technique T {\n"
      "  pass Mark { VertexShader = compile vs_2_0 Left(); StencilEnable = true; StencilFunc = Always;\n"
      "              StencilPass = Replace; StencilRef = <Mark>; ColorWriteEnable = 0; }\n"
      "  pass Show { StencilEnable = true; StencilFunc = Equal; StencilPass = Keep; BlendOp = Add;\n"
      "              ColorWriteEnable = RED | GREEN | BLUE | ALPHA; } }\n");
  ASSERT_TRUE(Effect) << Messages;
  ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
  DrawQuad(*Effect, 0xFF00FF00);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), 0xFF00FF00));
  EXPECT_TRUE(ColorNear(Pixel(56, 32), kClear));
  for (const auto& [State, Value] : {std::pair{TRenderState::StencilEnable, 0u}, {TRenderState::StencilRef, 0u},
                                     {TRenderState::StencilFunc, uint32_t(cmpAlways)}, {TRenderState::ColorWriteEnable, 0xFu}})
    EXPECT_EQ(Device->GetRenderState(State), Value) << static_cast<uint32_t>(State);
}

// A pass's texture transform, a parameter's matrix, moves the fixed-function stage's coordinates
// by half the texture while its flags ask for it; End puts the transform back.
TEST_F(Effects, APassSetsAStagesTextureTransform) {
  Device->SetTexture(0, MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00}));
  auto Effect = Load(
      "float4x4 Shift = {1, 0, 0, 0,  0, 1, 0, 0,  0.5, 0, 1, 0,  0, 0, 0, 1};\n"
      "technique T { pass P { TextureTransform[0] = <Shift>; TextureTransformFlags[0] = Count2;\n"
      "  ColorOp[0] = SelectArg1; ColorArg1[0] = Texture; } }\n");
  ASSERT_TRUE(Effect) << Messages;
  ASSERT_EQ(Effect->GetTechnique(), 0) << Effect->Description().Techniques[0].Messages;
  DrawQuad(*Effect);
  EXPECT_TRUE(ColorNear(Pixel(8, 32), 0xFF00FF00));
  EXPECT_TRUE(ColorNear(Pixel(56, 32), 0xFFFF0000));
  EXPECT_EQ(Device->GetTransform(TTransformState::Texture0).m[2][0], 0.0f);
  EXPECT_EQ(Device->GetTextureStageState(0, TStageState::TextureTransformFlags), uint32_t(ttffDisable));
}

}  // namespace
}  // namespace zelvo::effect::test

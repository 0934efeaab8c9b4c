// The effect reader: state assignments as device values, parameters and samplers, the HLSL left for
// the compiler, and errors that name their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "platform/effect/Effect.h"

namespace zelvo::effect::test {

using namespace gpu;

namespace {

// The states of a one-pass technique whose pass body is Body; none when the file or the technique
// does not read (Messages: the file's messages, then the technique's).
std::vector<TEffectState> StatesOf(const std::string& Body, std::string* Messages = nullptr) {
  TEffectDescription Effect;
  std::string Out;
  const bool Read = ReadEffect("technique T { pass P { " + Body + " } }", "t.fx", Effect, Out);
  // A technique's own messages, such as an unknown state, leave ReadEffect true. They are
  // therefore appended after the file's messages, and only when the file read and has a technique
  // to carry them.
  if (Read && !Effect.Techniques.empty()) Out += Effect.Techniques[0].Messages;
  if (Messages) *Messages = Out;
  // Any message at all, from the file or from the technique, gives an empty vector. The error
  // tests check both the empty result and the exact text through Messages.
  if (!Out.empty() || Effect.Techniques.empty() || Effect.Techniques[0].Passes.empty()) return {};
  // Only the first pass of the first technique is looked at; the wrapping makes it the only one.
  return Effect.Techniques[0].Passes[0].States;
}

// The messages of a file that does not read; "read" when it does.
std::string RefusalOf(const std::string& Text) {
  TEffectDescription Effect;
  std::string Messages;
  return ReadEffect(Text, "t.fx", Effect, Messages) ? "read" : Messages;
}

constexpr auto Rs = TEffectStateKind::Render, Ts = TEffectStateKind::Stage, Ss = TEffectStateKind::Sampler;
// Render and stage state enums are cast to the uint32_t that TEffectState::State holds; the
// sampler rows cast inline.
uint32_t R(TRenderState S) { return static_cast<uint32_t>(S); }
uint32_t T(TStageState S) { return static_cast<uint32_t>(S); }

TEST(EffectFile, StateAssignmentsBecomeDeviceValues) {
  // Each row is a pass body and the one state record it must become. Index is the number in
  // brackets and stays 0 for render states.
  const struct {
    const char* Body;
    TEffectStateKind Kind;
    // Names read with or without their D3D prefix and in any case, and | combines flags. Float
    // states hold FloatBits of the number. Integer states truncate and keep 32 bits, so AlphaRef =
    // 2.9 gives 2 and -1 gives 0xFFFFFFFF. Colours pack as ARGB, each channel clamped to 0..1 and
    // scaled by 255 to the nearest: float4(1, 0.5, 0, 0.25) gives A 64, R 255, G 128, B 0, that is
    // 0x40FF8000. float4(2, -1, 0.25, 1) * 2 clamps to (1, 0, 0.5, 1), giving 0xFFFF0080. Three
    // channels give alpha 0xFF.
    uint32_t Index, State, Value;
  } Cases[] = {
      {"ZEnable = FALSE;", Rs, 0, R(TRenderState::ZEnable), 0},
      {"zwriteenable = true;", Rs, 0, R(TRenderState::ZWriteEnable), 1},
      {"SrcBlend = D3DBLEND_INVSRCALPHA;", Rs, 0, R(TRenderState::SrcBlend), blendInvSrcAlpha},
      {"CullMode = CCW;", Rs, 0, R(TRenderState::CullMode), cullCCW},
      {"AlphaFunc = GreaterEqual;", Rs, 0, R(TRenderState::AlphaFunc), cmpGreaterEqual},
      {"AlphaRef = 0x80;", Rs, 0, R(TRenderState::AlphaRef), 0x80},
      {"FogStart = 2.5f;", Rs, 0, R(TRenderState::FogStart), FloatBits(2.5f)},
      {"FogEnd = -1;", Rs, 0, R(TRenderState::FogEnd), FloatBits(-1.0f)},
      {"Ambient = 0xFF102030;", Rs, 0, R(TRenderState::Ambient), 0xFF102030},
      {"ColorOp[1] = Modulate2X;", Ts, 1, T(TStageState::ColorOp), topModulate2X},
      {"AlphaOp[0] = D3DTOP_DISABLE;", Ts, 0, T(TStageState::AlphaOp), topDisable},
      {"ColorArg2[3] = Texture | Complement;", Ts, 3, T(TStageState::ColorArg2), taTexture | taComplement},
      {"TexCoordIndex[2] = 1;", Ts, 2, T(TStageState::TexCoordIndex), 1},
      {"MinFilter[7] = Anisotropic;", Ss, 7, static_cast<uint32_t>(TSamplerState::MinFilter), texfAnisotropic},
      {"AddressU[0] = Clamp;", Ss, 0, static_cast<uint32_t>(TSamplerState::AddressU), addressClamp},
      {"AddressV[1] = D3DTADDRESS_MIRRORONCE;", Ss, 1, static_cast<uint32_t>(TSamplerState::AddressV), addressMirrorOnce},
      {"addressw[2] = border;", Ss, 2, static_cast<uint32_t>(TSamplerState::AddressW), addressBorder},
      {"BorderColor[3] = 0xFF00FF00;", Ss, 3, static_cast<uint32_t>(TSamplerState::BorderColor), 0xFF00FF00},
      {"MipMapLodBias[0] = -0.5;", Ss, 0, static_cast<uint32_t>(TSamplerState::MipMapLodBias), FloatBits(-0.5f)},
      {"MaxMipLevel[4] = 2;", Ss, 4, static_cast<uint32_t>(TSamplerState::MaxMipLevel), 2},
      {"MaxAnisotropy[5] = 8;", Ss, 5, static_cast<uint32_t>(TSamplerState::MaxAnisotropy), 8},
      {"AlphaRef = 2.9;", Rs, 0, R(TRenderState::AlphaRef), 2},
      {"AlphaRef = -1;", Rs, 0, R(TRenderState::AlphaRef), 0xFFFFFFFF},
      {"AlphaRef = 4294967295;", Rs, 0, R(TRenderState::AlphaRef), 0xFFFFFFFF},
      // colours as constants of their channels, 0 to 1
      {"BorderColor[1] = float4(1, 0.5, 0, 0.25);", Ss, 1, static_cast<uint32_t>(TSamplerState::BorderColor), 0x40FF8000},
      {"FogColor = {0, 0, 1};", Rs, 0, R(TRenderState::FogColor), 0xFF0000FF},
      {"TextureFactor = float4(2, -1, 0.25, 1) * 2;", Rs, 0, R(TRenderState::TextureFactor), 0xFFFF0080},
      // the rest of the era's pass states
      {"BlendOp = RevSubtract;", Rs, 0, R(TRenderState::BlendOp), blendOpRevSubtract},
      {"BlendOpAlpha = D3DBLENDOP_MAX;", Rs, 0, R(TRenderState::BlendOpAlpha), blendOpMax},
      {"SeparateAlphaBlendEnable = true;", Rs, 0, R(TRenderState::SeparateAlphaBlendEnable), 1},
      {"SrcBlendAlpha = BothInvSrcAlpha;", Rs, 0, R(TRenderState::SrcBlendAlpha), blendBothInvSrcAlpha},
      {"DestBlendAlpha = InvBlendFactor;", Rs, 0, R(TRenderState::DestBlendAlpha), blendInvBlendFactor},
      {"BlendFactor = float4(1, 0, 0, 1);", Rs, 0, R(TRenderState::BlendFactor), 0xFFFF0000},
      {"ColorWriteEnable = RED|GREEN|BLUE|ALPHA;", Rs, 0, R(TRenderState::ColorWriteEnable), 0xF},
      {"ColorWriteEnable1 = D3DCOLORWRITEENABLE_RED | Alpha;", Rs, 0, R(TRenderState::ColorWriteEnable1), 9},
      {"DepthBias = -0.0005;", Rs, 0, R(TRenderState::DepthBias), FloatBits(-0.0005f)},
      {"SlopeScaleDepthBias = 2;", Rs, 0, R(TRenderState::SlopeScaleDepthBias), FloatBits(2)},
      {"ScissorTestEnable = false;", Rs, 0, R(TRenderState::ScissorTestEnable), 0},
      {"SRGBWriteEnable = true;", Rs, 0, R(TRenderState::SrgbWriteEnable), 1},
      {"StencilEnable = False;", Rs, 0, R(TRenderState::StencilEnable), 0},
      {"StencilFunc = NotEqual;", Rs, 0, R(TRenderState::StencilFunc), cmpNotEqual},
      {"StencilRef = 1;", Rs, 0, R(TRenderState::StencilRef), 1},
      {"StencilMask = 0xFF;", Rs, 0, R(TRenderState::StencilMask), 0xFF},
      {"StencilWriteMask = 0x0F;", Rs, 0, R(TRenderState::StencilWriteMask), 0x0F},
      {"StencilFail = Keep;", Rs, 0, R(TRenderState::StencilFail), stencilKeep},
      {"StencilZFail = D3DSTENCILOP_INCRSAT;", Rs, 0, R(TRenderState::StencilZFail), stencilIncrSat},
      {"StencilPass = Replace;", Rs, 0, R(TRenderState::StencilPass), stencilReplace},
      {"TwoSidedStencilMode = true;", Rs, 0, R(TRenderState::TwoSidedStencilMode), 1},
      {"CCW_StencilFail = Invert;", Rs, 0, R(TRenderState::CcwStencilFail), stencilInvert},
      {"CCW_StencilZFail = Decr;", Rs, 0, R(TRenderState::CcwStencilZFail), stencilDecr},
      {"Ccw_StencilPass = Incr;", Rs, 0, R(TRenderState::CcwStencilPass), stencilIncr},
      {"CCW_StencilFunc = Always;", Rs, 0, R(TRenderState::CcwStencilFunc), cmpAlways},
      {"PointSize = 4;", Rs, 0, R(TRenderState::PointSize), FloatBits(4)},
      {"PointSize_Min = 0.5;", Rs, 0, R(TRenderState::PointSizeMin), FloatBits(0.5f)},
      {"PointSpriteEnable = true;", Rs, 0, R(TRenderState::PointSpriteEnable), 1},
      {"PointScale_C = 1;", Rs, 0, R(TRenderState::PointScaleC), FloatBits(1)},
      {"TextureTransformFlags[0] = Disable;", Ts, 0, T(TStageState::TextureTransformFlags), ttffDisable},
      {"TextureTransformFlags[1] = Count3 | D3DTTFF_PROJECTED;", Ts, 1, T(TStageState::TextureTransformFlags),
       ttffCount3 | ttffProjected},
      {"SRGBTexture[2] = true;", Ss, 2, static_cast<uint32_t>(TSamplerState::SrgbTexture), 1},
      {"MinFilter[15] = Linear;", Ss, 15, static_cast<uint32_t>(TSamplerState::MinFilter), texfLinear},
  };
  // Each body must give exactly one state; the ASSERT stops before States[0] is read from an empty
  // vector, and << C.Body names the failing row.
  for (const auto& C : Cases) {
    const std::vector<TEffectState> States = StatesOf(C.Body);
    ASSERT_EQ(States.size(), 1u) << C.Body;
    EXPECT_EQ(States[0].Kind, C.Kind) << C.Body;
    EXPECT_EQ(States[0].Index, C.Index) << C.Body;
    EXPECT_EQ(States[0].State, C.State) << C.Body;
    EXPECT_EQ(States[0].Value, C.Value) << C.Body;
  }
}

TEST(EffectFile, BadAssignmentsNameTheirLine) {
  const struct {
    const char* Body;
    // Stage states such as ColorOp take 0 to 7 and get a message naming the state, while a number
    // above 15 gets the general one. "ZEnable = true" finds the wrapping's closing brace where ';'
    // belongs. The compile rows check the profile, the function and its arguments.
    const char* Message;
  } Cases[] = {
      {"\nNoSuchState = 1;", "t.fx(2): error: unknown state 'NoSuchState'"},
      {"CullMode = Sideways;", "t.fx(1): error: 'Sideways' is no value of CullMode"},
      {"ColorOp[8] = Modulate;", "t.fx(1): error: 'ColorOp' takes a stage number 0 to 7"},
      {"MinFilter[16] = Linear;", "t.fx(1): error: stage or sampler number 0 to 15 expected"},
      {"BlendOp = Multiply;", "t.fx(1): error: 'Multiply' is no value of BlendOp"},
      {"ColorWriteEnable = RED | Purple;", "t.fx(1): error: 'Purple' is no value of ColorWriteEnable"},
      {"ZEnable[0] = true;", "t.fx(1): error: 'ZEnable' takes no index"},
      {"ZEnable = true", "t.fx(1): error: ';' expected, found '}'"},
      {"PixelShader = compile vs_2_0 F();", "t.fx(1): error: a ps_x_y profile expected"},
      {"PixelShader = compile ps_2_0 F(1);", "t.fx(1): error: no function F is defined before this compile statement with arguments"},
      {"PixelShader = compile ps_2_0 F(1,);", "t.fx(1): error: an argument of F expected"},
      {"Sampler = (S);", "t.fx(1): error: 'Sampler' takes a stage number"},
      {"Sampler[0] = (S);", "t.fx(1): error: 'S' is no sampler declared before"},
      {"BorderColor[0] = float2(1, 0);", "t.fx(1): error: 'float2' is no value of BorderColor"},
  };
  for (const auto& C : Cases) {
    std::string Messages;
    // StatesOf returns nothing whenever Messages is non-empty, so with the next line this requires
    // a failure with exactly one message.
    EXPECT_TRUE(StatesOf(C.Body, &Messages).empty()) << C.Body;
    EXPECT_EQ(Messages, std::string(C.Message) + "\n") << C.Body;
  }
}

// Every form of HLSL's numeric literals, as an initial value and as a state value.
TEST(EffectFile, NumbersReadAsTheCompilerReadsThem) {
  // Each literal is read twice: as a double initial value and as the float bits of FogStart.
  // Suffixes h, f, L, l, u and U are taken, a leading 0 makes the literal octal ("010" is 8), and
  // "1e-400" underflows to 0. The long decimal just above FLT_MAX still reads as FLT_MAX, while
  // 3.4028236e38 is refused in BadNumbersNameTheirLine.
  const struct {
    const char* Text;
    double Value;
  } Cases[] = {
      {"1e-3", 0.001}, {"2.5e+2", 250}, {"1E3", 1000}, {"-1e-3", -0.001}, {"1.0h", 1}, {"0.5H", 0.5},
      {"2.5f", 2.5}, {"2.5F", 2.5}, {"0.25L", 0.25}, {"0.25l", 0.25}, {"3u", 3}, {"3U", 3}, {"7l", 7},
      {"7L", 7}, {".5", 0.5}, {"5.", 5}, {"1.e1", 10}, {"0x1F", 31}, {"0X10u", 16}, {"0xffffffff", 4294967295.0},
      {"010", 8}, {"0", 0}, {"0u", 0}, {"4294967295", 4294967295.0}, {"16777217", 16777217}, {"1e-400", 0},
      {"-0x10", -16}, {"3.4028235e38", FLT_MAX}, {"3.40282356779733661637539395458142568447e38", FLT_MAX},
  };
  for (const auto& C : Cases) {
    TEffectDescription Effect;
    std::string Messages;
    ASSERT_TRUE(ReadEffect(std::string("float Value = ") + C.Text + ";\n", "t.fx", Effect, Messages)) << Messages;
    ASSERT_EQ(Effect.Parameters.size(), 1u) << C.Text;
    // The parameter keeps the number as a double, so 16777217 stays 16777217 here although a float
    // cannot hold it.
    EXPECT_EQ(Effect.Parameters[0].Values, std::vector<double>{C.Value}) << C.Text;
    const std::vector<TEffectState> States = StatesOf(std::string("FogStart = ") + C.Text + ";", &Messages);
    ASSERT_EQ(States.size(), 1u) << C.Text << ": " << Messages;
    // The state holds the float's bits, so the expected value goes through the same cast: 16777217
    // becomes 16777216 on both sides.
    EXPECT_EQ(States[0].Value, FloatBits(static_cast<float>(C.Value))) << C.Text;
  }
  // A vector of halves, the example that drew black when its suffixes were not read.
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect("half4 Tint = {1.0h, 0.5h, 0.25h, 1.0h};\n", "t.fx", Effect, Messages)) << Messages;
  EXPECT_EQ(Effect.Parameters.at(0).Values, (std::vector<double>{1, 0.5, 0.25, 1}));
}

// Initial values that are constant arithmetic of literals, worked out as the compiler would.
TEST(EffectFile, InitialValuesAreWorkedOutAsTheCompilerWould) {
  // Integer operands keep integer arithmetic: 5 / 2 is 2, 7 / 2 + true is 3 + 1 = 4, and 16777217
  // * 1 stays exact. Any float operand makes the step float, so 16777217 * 1.0 rounds to 16777216.
  // A scalar swizzle or a one-argument constructor repeats the scalar, and a scalar with a vector
  // works elementwise (2 - float4(1, 0, 0, 1) is 1, 2, 2, 1). Constructors nested in braces
  // flatten in order, and int2(2.9, -2.9) truncates toward zero.
  const struct {
    const char* Text;
    std::vector<double> Values;
  } Cases[] = {
      {"float P = 5 - 3;", {2}},
      {"float P = 2 * 3;", {6}},
      {"float P = 1 + 2 * 3 - 4 / 2;", {5}},
      {"float P = 5 / 2;", {2}},  // integers divide as integers
      {"float P = 5 / 2.0;", {2.5}},
      {"float P = -(1 + 2) * -2;", {6}},
      {"int I = 7 / 2 + true;", {4}},
      {"float4 Tint = 0.5.xxxx;", {0.5, 0.5, 0.5, 0.5}},
      {"half4 Tint = .25.rrrr * 2;", {0.5, 0.5, 0.5, 0.5}},
      {"float4 P = float4(1, 0, 0, 1) * 0.5;", {0.5, 0, 0, 0.5}},
      {"float4 P = 2 - float4(1, 0, 0, 1);", {1, 2, 2, 1}},
      {"float3 P = float3(0.5) + float3(1, 2, 3);", {1.5, 2.5, 3.5}},
      {"float2 P = float4(1, 2, 3, 4).wz;", {4, 3}},
      {"float4 P = {1, float2(2, 3) * 2, -4};", {1, 4, 6, -4}},
      {"float2x2 M = float2x2(1, 2, 3, 4) / 2;", {0.5, 1, 1.5, 2}},
      {"int2 I = int2(2.9, -2.9);", {2, -2}},
      {"float P = 16777217 * 1;", {16777217}},    // integer arithmetic
      {"float P = 16777217 * 1.0;", {16777216}},  // float arithmetic
      {"int I = -2147483648;", {-2147483648.0}},
  };
  for (const auto& C : Cases) {
    TEffectDescription Effect;
    std::string Messages;
    ASSERT_TRUE(ReadEffect(C.Text, "t.fx", Effect, Messages)) << Messages;
    ASSERT_EQ(Effect.Parameters.size(), 1u) << C.Text;
    EXPECT_EQ(Effect.Parameters[0].Values, C.Values) << C.Text;
    // A value that is worked out adds no warning.
    EXPECT_EQ(Effect.Warnings, "") << C.Text;
  }
}

// An initial value the reader cannot work out gives no value and a warning, never a wrong value; the
// file reads on.
TEST(EffectFile, AnInitialValueThatIsNoConstantGivesNoValueAndAWarning) {
  // None of these is worked out: a name, a function, %, ?:, a cast, integer overflow, division by
  // zero, float overflow, unsigned wrap or negation, a constructor of the wrong size, a mismatched
  // vector product, a swizzle past the end, and a stray token after a value.
  const char* const Values[] = {
      "Other * 2", "sin(1)", "5 % 3", "1 ? 2 : 3", "(float)2", "2147483647 + 1", "1 / 0", "3e38 * 10",
      "0u - 1", "-5u", "-uint(5)", "float4(1, 2)", "float4(1, 2, 3, 4) * float2(1, 2)", "float2(1, 2).z", "float4(1, 2, 3, 4) 5",
  };
  for (const char* Value : Values) {
    TEffectDescription Effect;
    std::string Messages;
    // P's value stands alone on the file's third line, so the warning must name t.fx(3). The
    // technique after it shows that reading carries on.
    ASSERT_TRUE(ReadEffect(std::string("float Other;\nfloat4 P =\n  ") + Value + ";\ntechnique T { pass P { } }\n",
                           "t.fx", Effect, Messages))
        << Messages;
    // P stays a parameter with no Values, so it starts at 0 rather than at a guessed value.
    ASSERT_EQ(Effect.Parameters.size(), 2u) << Value;
    EXPECT_TRUE(Effect.Parameters[1].Values.empty()) << Value;
    EXPECT_EQ(Effect.Warnings,
              "t.fx(3): warning: 'P' starts at 0: its initial value is no constant of numbers, + - * /, constructors "
              "and swizzles\n")
        << Value;
    EXPECT_EQ(Effect.Techniques.size(), 1u) << Value;
  }
  // Constants are the compiler's, and a string has no number to give.
  TEffectDescription Effect;
  std::string Messages;
  // A static const is left to the compiler and a string has nothing to work out, so neither warns
  // although sin(1) is no constant the reader works out.
  ASSERT_TRUE(ReadEffect("static const float K = sin(1);\nstring Name = \"n\";\n", "t.fx", Effect, Messages)) << Messages;
  EXPECT_EQ(Effect.Warnings, "");
}

// A number that is none or that the device's 32 bits cannot hold is the file's error, at its line.
TEST(EffectFile, BadNumbersNameTheirLine) {
  // Each text is a whole file that must be refused with exactly this message. A negative literal's
  // message names it without its minus sign, except where a state's range is checked, as AlphaRef
  // = -3e9 shows. sin(08) is refused even inside a static const whose value is otherwise left to
  // the compiler.
  const struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"\nfloat X = 1e39;", "t.fx(2): error: the number '1e39' is out of range"},
      {"float X = 3.4028236e38;", "t.fx(1): error: the number '3.4028236e38' is out of range"},
      {"float4 X = 0.5.yyyy;", "t.fx(1): error: '0.5.yyyy' is no number"},
      {"static const float X = sin(08);", "t.fx(1): error: '08' is no number"},
      {"float X = -1e39;", "t.fx(1): error: the number '1e39' is out of range"},
      {"int X = 4294967296;", "t.fx(1): error: the number '4294967296' is out of range"},
      {"int X = 0x100000000;", "t.fx(1): error: the number '0x100000000' is out of range"},
      {"float4 X = {1, 2,\n 1.0q, 4};", "t.fx(2): error: '1.0q' is no number"},
      {"int X = 08;", "t.fx(1): error: '08' is no number"},
      {"float X = 1f;", "t.fx(1): error: '1f' is no number"},
      {"float X = 1e+;", "t.fx(1): error: '1e+' is no number"},
      {"float X = 1.0.0;", "t.fx(1): error: '1.0.0' is no number"},
      {"float X = 0x;", "t.fx(1): error: '0x' is no number"},
      {"\nsampler S : register(s99999999999999999999);", "t.fx(2): error: sampler register above s15"},
      {"sampler S : register(s16);", "t.fx(1): error: sampler register above s15"},
      {"technique T { pass P {\n AlphaRef = 1e30; } }", "t.fx(2): error: the number '1e30' is out of range for AlphaRef"},
      {"technique T { pass P { AlphaRef = -3e9; } }", "t.fx(1): error: the number '-3e9' is out of range for AlphaRef"},
      {"technique T { pass P { FogStart = 1e39; } }", "t.fx(1): error: the number '1e39' is out of range"},
      {"technique T { pass P { ColorOp[1.5] = Modulate; } }", "t.fx(1): error: stage or sampler number 0 to 15 expected"},
      {"technique T { pass P { ColorOp[99999999999999999999] = Modulate; } }",
       "t.fx(1): error: stage or sampler number 0 to 15 expected"},
  };
  // RefusalOf gives "read" for a file that reads, so a row that wrongly reads fails with that
  // word.
  for (const auto& C : Cases) EXPECT_EQ(RefusalOf(C.Text), std::string(C.Message) + "\n") << C.Text;
}

// A name that is no state of Direct3D 9's leaves its technique undrawable, with the reason, and the
// rest of the file as it reads: the rest of its pass, and the next technique.
TEST(EffectFile, ANameThatIsNoStateFailsOnlyItsTechnique) {
  // Two names outside the reader's lists, SRGBWrite and StencilReference, surround ZEnable.
  // ReadEffect still returns true because the failure belongs to the technique.
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect("technique Modern { pass P {\n"
                         "  SRGBWrite = true; StencilReference[0] = {1, 2}; ZEnable = false; } }\n"
                         "technique Plain { pass P { ZEnable = false; } }\n",
                         "t.fx", Effect, Messages))
      << Messages;
  ASSERT_EQ(Effect.Techniques.size(), 2u);
  // Both unknown names are reported, in order, so reading the pass does not stop at the first.
  EXPECT_EQ(Effect.Techniques[0].Messages,
            "t.fx(2): error: unknown state 'SRGBWrite'\nt.fx(2): error: unknown state 'StencilReference'\n");
  ASSERT_EQ(Effect.Techniques[0].Passes.size(), 1u);
  // ZEnable, which follows the unknown names, still lands in the pass.
  EXPECT_EQ(Effect.Techniques[0].Passes[0].States.size(), 1u);
  // The second technique has no messages and keeps its state, so a failed technique does not spill
  // onto the next.
  EXPECT_EQ(Effect.Techniques[1].Messages, "");
  EXPECT_EQ(Effect.Techniques[1].Passes.at(0).States.size(), 1u);
}

TEST(EffectFile, APassNamesTheTexturesOfItsStages) {
  TEffectDescription Effect;
  std::string Messages;
  // Texture[n] takes its parameter in angle brackets or parentheses; only ColorOp becomes a state.
  ASSERT_TRUE(ReadEffect("texture Base;\ntexture Detail;\n"
                         "technique T { pass P { Texture[0] = <Base>; Texture[1] = (Detail); ColorOp[1] = Add; } }\n",
                         "t.fx", Effect, Messages))
      << Messages;
  const TEffectPass& Pass = Effect.Techniques.at(0).Passes.at(0);
  // Textures are kept as stage and parameter-name pairs in the order assigned, not as state
  // records.
  ASSERT_EQ(Pass.Textures.size(), 2u);
  EXPECT_EQ(Pass.Textures[0].Stage, 0u);
  EXPECT_EQ(Pass.Textures[0].Texture, "Base");
  EXPECT_EQ(Pass.Textures[1].Stage, 1u);
  EXPECT_EQ(Pass.Textures[1].Texture, "Detail");
  EXPECT_EQ(Pass.States.size(), 1u);
  // Unlike an unknown state name, an undeclared texture refuses the whole file.
  EXPECT_EQ(RefusalOf("technique T { pass P {\n Texture[0] = <Base>; } }\n"),
            "t.fx(2): error: 'Base' is no texture parameter declared before\n");
}

TEST(EffectFile, ASamplersTextureMustBeATextureDeclaredBefore) {
  // The name fails three ways: never declared, declared as a float4, and declared as a texture
  // only after the sampler. Each sampler sits on the second line, so one message fits all three.
  for (const char* Text : {"texture Declared;\nsampler S = sampler_state { Texture = <Unknown>; };\n",
                           "float4 Unknown;\nsampler S = sampler_state { Texture = <Unknown>; };\n",
                           "\nsampler S = sampler_state { Texture = <Unknown>; };\ntexture Unknown;\n"})
    EXPECT_EQ(RefusalOf(Text), "t.fx(2): error: 'Unknown' is no texture parameter declared before\n") << Text;
}

// A sampler without a register reads a stage that no sampler with one takes, even one declared later.
TEST(EffectFile, ASamplerWithoutARegisterTakesAStageNoOtherSamplerTakes) {
  // B and D claim s0 and s2 by register. A and C take the lowest stages left over, 1 and 3, so D's
  // s2 is held although D comes after C.
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect("sampler A;\nsampler B : register(s0);\nsampler C = sampler_state { MinFilter = Point; };\n"
                         "sampler D : register(s2);\n",
                         "t.fx", Effect, Messages))
      << Messages;
  ASSERT_EQ(Effect.Samplers.size(), 4u);
  const uint32_t Stages[] = {1, 0, 3, 2};
  for (size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(Effect.Samplers[I].Register, Stages[I]) << Effect.Samplers[I].Name;
    // Each sampler reaches the HLSL as a sampler2D with the register it was given, so the compiler
    // binds the stage the device sets.
    EXPECT_NE(Effect.Source.find("sampler2D " + Effect.Samplers[I].Name + " : register(s" + std::to_string(Stages[I]) + ");"),
              std::string::npos)
        << Effect.Source;
  }
  // A sampler block's states carry the sampler's stage as their index, so C's MinFilter applies to
  // stage 3.
  EXPECT_EQ(Effect.Samplers[2].States.at(0).Index, 3u);
  for (const TEffectSampler& Sampler : Effect.Samplers) EXPECT_FALSE(Sampler.ByShader) << Sampler.Name;
}

// Samplers without a register that do not fit on the stages the others leave are given theirs by
// each shader that reads them: the compiler gets them without one.
TEST(EffectFile, SamplersThatDoNotFitTakeTheirStagesShaderByShader) {
  std::string Eight;
  for (int I = 0; I < 8; ++I) Eight += "sampler S" + std::to_string(I) + " : register(s" + std::to_string(I) + ");\n";
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect("sampler Extra = sampler_state { MinFilter = Linear; };\n" + Eight +
                             "sampler High : register(s15);\n",
                         "t.fx", Effect, Messages))
      << Messages;
  ASSERT_EQ(Effect.Samplers.size(), 10u);
  // With s0 to s7 and s15 taken, Extra, which has no register, gets no stage of its own and is
  // marked ByShader.
  EXPECT_TRUE(Effect.Samplers[0].ByShader);
  // Extra reaches the compiler as a bare sampler2D, leaving the register to each shader that reads
  // it.
  EXPECT_NE(Effect.Source.find("sampler2D Extra;"), std::string::npos) << Effect.Source;
  EXPECT_FALSE(Effect.Samplers[1].ByShader);
  EXPECT_EQ(Effect.Samplers[9].Register, 15u);
  EXPECT_NE(Effect.Source.find("sampler2D High : register(s15);"), std::string::npos) << Effect.Source;
}

// Objects named bare, as the era's effects also named them: a sampler block's texture, a pass's
// texture and sampler.
TEST(EffectFile, ObjectsMayBeNamedBare) {
  TEffectDescription Effect;
  std::string Messages;
  // Each object is named without <> or (): the sampler block's Texture, and the pass's Texture[0]
  // and Sampler[3].
  ASSERT_TRUE(ReadEffect("texture Base;\nsampler S = sampler_state { Texture = Base; AddressU = Clamp; };\n"
                         "technique T { pass P { Texture[0] = Base; Sampler[3] = S; } }\n",
                         "t.fx", Effect, Messages))
      << Messages;
  EXPECT_EQ(Effect.Samplers.at(0).Texture, "Base");
  const TEffectPass& Pass = Effect.Techniques.at(0).Passes.at(0);
  ASSERT_EQ(Pass.Textures.size(), 1u);
  EXPECT_EQ(Pass.Textures[0].Texture, "Base");
  // Sampler[3] = S copies S's one state, AddressU = Clamp, into the pass with index 3. Texture[0]
  // goes to Pass.Textures and adds no state.
  ASSERT_EQ(Pass.States.size(), 1u);
  EXPECT_EQ(Pass.States[0].Index, 3u);
  EXPECT_EQ(Pass.States[0].Value, uint32_t(addressClamp));
  // A bare name must still be a texture declared before; the message names the sampler body's
  // line, the third.
  EXPECT_EQ(RefusalOf("texture Base;\nsampler S = sampler_state {\n Texture = Other; };\n"),
            "t.fx(3): error: 'Other' is no texture parameter declared before\n");
  EXPECT_EQ(RefusalOf("technique T { pass P {\n Sampler[0] = S; } }\n"), "t.fx(2): error: 'S' is no sampler declared before\n");
}

// A parameter as a state's value takes its initial value (the engine sets none); one without an
// initial value gives 0 and a warning.
TEST(EffectFile, AParameterAsAStatesValueGivesItsInitialValue) {
  TEffectDescription Effect;
  std::string Messages;
  // The parameters are named as state values in all three forms: <Name>, (Name) and bare.
  ASSERT_TRUE(ReadEffect("bool Blend = true;\nint Src = 5;\nfloat Start = 2.5;\nfloat4 Fog = {1, 0, 0.5, 1};\n"
                         "dword Mask = 0x7;\nint Unset;\nfloat Filter = 2.9;\n"
                         "sampler S = sampler_state { MinFilter = <Filter>; };\n"
                         "technique T { pass P {\n"
                         "  AlphaBlendEnable = <Blend>; SrcBlend = (Src); FogStart = Start; FogColor = <Fog>;\n"
                         "  ColorWriteEnable = <Mask>; DestBlend = <Unset>; } }\n",
                         "t.fx", Effect, Messages))
      << Messages;
  const std::vector<TEffectState>& States = Effect.Techniques.at(0).Passes.at(0).States;
  // In order: true gives 1, and the int 5 read as SrcBlend must equal blendSrcAlpha. 2.5 becomes
  // its float bits, and {1, 0, 0.5, 1} packs into 0xFFFF0080. 7 passes through, and Unset gives 0.
  const uint32_t Values[] = {1, blendSrcAlpha, FloatBits(2.5f), 0xFFFF0080, 7, 0};
  ASSERT_EQ(States.size(), std::size(Values));
  for (size_t I = 0; I < States.size(); ++I) EXPECT_EQ(States[I].Value, Values[I]) << I;
  // Filter's 2.9 as a sampler block's MinFilter must come out as texfLinear.
  EXPECT_EQ(Effect.Samplers.at(0).States.at(0).Value, uint32_t(texfLinear));
  // The warning names the line of the DestBlend assignment, the eleventh, and says what the state
  // got.
  EXPECT_EQ(Effect.Warnings, "t.fx(11): warning: 'Unset' has no initial value: DestBlend is set to 0\n");
  // A name that is no parameter is an error, not a warning, so no state comes back.
  EXPECT_EQ(StatesOf("ZEnable = <NoSuchParameter>;").size(), 0u);
  // a matrix for a stage's texture transform: a parameter's, or a constant
  ASSERT_TRUE(ReadEffect("float4x4 M = {1, 0, 0, 0,  0, 1, 0, 0,  0.5, 0.25, 1, 0,  0, 0, 0, 1};\n"
                         "technique T { pass P { TextureTransform[1] = <M>; TextureTransform[2] =\n"
                         "  float4x4(2, 0, 0, 0,  0, 2, 0, 0,  0, 0, 2, 0,  0, 0, 0, 2); } }\n",
                         "t.fx", Effect, Messages))
      << Messages;
  // TextureTransform keeps a 4x4 matrix, from a parameter or a constant constructor, as a
  // transform rather than a state.
  const std::vector<TEffectTextureTransform>& Transforms = Effect.Techniques.at(0).Passes.at(0).TextureTransforms;
  ASSERT_EQ(Transforms.size(), 2u);
  EXPECT_EQ(Transforms[0].Stage, 1u);
  // The sixteen values fill the matrix row by row, so the third row's second element is 0.25.
  EXPECT_EQ(Transforms[0].Matrix.m[2][1], 0.25f);
  EXPECT_EQ(Transforms[1].Matrix.m[3][3], 2.0f);
  // A parameter that is not a 4x4 matrix refuses the file, naming the parameter.
  EXPECT_EQ(RefusalOf("float2 V = {1, 2};\ntechnique T { pass P { TextureTransform[0] = <V>; } }\n"),
            "t.fx(2): error: 'V' is no 4x4 matrix for TextureTransform\n");
  // A string parameter has no number to give, so as ZEnable's value it refuses the file.
  EXPECT_EQ(RefusalOf("string Name = \"n\";\ntechnique T { pass P { ZEnable = <Name>; } }\n"),
            "t.fx(2): error: 'Name' is no value of ZEnable\n");
}

// States of Direct3D 9's lists that the device does not have are passed over with one warning each
// that says what is lost, none where they are set to what the device does anyway; the technique
// stays.
TEST(EffectFile, StatesTheDeviceDoesNotHaveArePassedOverWithAWarning) {
  TEffectDescription Effect;
  std::string Messages;
  // The sampler block and the pass mix states the device has with ones it lacks, some of them set
  // to values that draw no warning.
  ASSERT_TRUE(ReadEffect("float4 Light;\nfloat4x4 M;\n"
                         "sampler S = sampler_state { MinFilter = PyramidalQuad; DMapOffset = 256; ElementIndex = 1; };\n"
                         "technique T { pass P {\n"
                         "  FogTableMode = None; Clipping = True; MultiSampleAntialias = False; FogTableMode = Linear;\n"
                         "  Wrap0 = U | V; Wrap12 = 0; LightEnable[0] = true; LightPosition[0] = <Light>;\n"
                         "  VertexShaderConstantF[4] = <M>; PixelShaderConstant1[0] = {1, 2, 3, 4};\n"
                         "  MagFilter[0] = GaussianQuad; ZEnable = false; } }\n",
                         "t.fx", Effect, Messages))
      << Messages;
  const TEffectTechnique& T = Effect.Techniques.at(0);
  EXPECT_EQ(T.Messages, "");
  // Only MagFilter[0] and ZEnable stay in the pass; every other assignment there is passed over.
  ASSERT_EQ(T.Passes.at(0).States.size(), 2u);
  // GaussianQuad is replaced by texfLinear rather than dropped.
  EXPECT_EQ(T.Passes[0].States[0].Value, uint32_t(texfLinear));
  EXPECT_EQ(Effect.Samplers.at(0).States.at(0).Value, uint32_t(texfLinear));
  // One warning per lost state, in file order with its line. Clipping = True, MultiSampleAntialias
  // = False, FogTableMode = None, Wrap12 = 0 and DMapOffset = 256 give none, while FogTableMode =
  // Linear on the same line does.
  EXPECT_EQ(Effect.Warnings,
            "t.fx(3): warning: the device has no PyramidalQuad filter: MinFilter is Linear\n"
            "t.fx(3): warning: ElementIndex is passed over: the device's textures have one element\n"
            "t.fx(5): warning: FogTableMode is passed over: the device has no table fog: the vertex fog stands\n"
            "t.fx(6): warning: Wrap0 is passed over: the device does not wrap coordinates across a texture's edge\n"
            "t.fx(6): warning: LightEnable is passed over: the device keeps the engine's\n"
            "t.fx(6): warning: LightPosition is passed over: the device keeps the engine's\n"
            "t.fx(7): warning: VertexShaderConstantF is passed over: the shaders read their parameters' initial values\n"
            "t.fx(7): warning: PixelShaderConstant1 is passed over: the shaders read their parameters' initial values\n"
            "t.fx(8): warning: the device has no GaussianQuad filter: MagFilter is Linear\n");
}

// What the era's compiler took at file scope: a sampler block without "= sampler_state", a ";"
// after a function's body, and Direct3D 10 blocks beside the file's techniques, which go with a
// warning each while the rest reads.
TEST(EffectFile, TheErasFileScopeSyntaxReads) {
  // A Direct3D 9 technique among a SamplerState block without "= sampler_state", a function body
  // followed by ";", a RasterizerState, and technique10 and technique11 blocks. There are nine
  // lines, each ending in a newline.
  const std::string Text =
      "texture Base;\n"
      "SamplerState Lin { Texture = <Base>; MinFilter = Linear; BorderColor = float4(0, 0, 0, 0); };\n"
      "float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(Lin, uv); };\n"
      "RasterizerState NoCull { CullMode = NONE; };\n"
      "technique10 Ten < string Script = \"Pass=p0;\"; > {\n"
      "  pass p0 { SetRasterizerState(NoCull); SetPixelShader(CompileShader(ps_4_0, PS())); }\n"
      "}\n"
      "technique Nine { pass P { PixelShader = compile ps_2_0 PS(); } }\n"
      "technique11 { pass P { } }\n";
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect(Text, "t.fx", Effect, Messages)) << Messages;
  // Lin reads as the only sampler: its Texture goes into the Texture field, and MinFilter and
  // BorderColor become its two states.
  ASSERT_EQ(Effect.Samplers.size(), 1u);
  EXPECT_EQ(Effect.Samplers[0].Texture, "Base");
  EXPECT_EQ(Effect.Samplers[0].States.size(), 2u);
  ASSERT_EQ(Effect.Techniques.size(), 1u);
  EXPECT_EQ(Effect.Techniques[0].Name, "Nine");
  EXPECT_EQ(Effect.Warnings,
            "t.fx(4): warning: RasterizerState NoCull is skipped: the device draws Direct3D 9 techniques only\n"
            "t.fx(5): warning: technique10 Ten is skipped: the device draws Direct3D 9 techniques only\n"
            "t.fx(9): warning: technique11 is skipped: the device draws Direct3D 9 techniques only\n");
  // All nine newlines survive, so the compiler's line numbers still match the file's.
  EXPECT_EQ(std::count(Effect.Source.begin(), Effect.Source.end(), '\n'), 9);
  // The techniques, the RasterizerState block and the sampler's state body leave the HLSL, while
  // Lin becomes a sampler2D on s0.
  for (const char* Gone : {"technique", "RasterizerState", "CompileShader", "MinFilter"})
    EXPECT_EQ(Effect.Source.find(Gone), std::string::npos) << Gone;
  EXPECT_NE(Effect.Source.find("sampler2D Lin : register(s0);"), std::string::npos) << Effect.Source;
}

// The HLSL of a function as the reader hands it on: Text is a function's body.
std::string RewrittenBody(const std::string& Body, std::string* Messages = nullptr) {
  TEffectDescription Effect;
  std::string Out;
  // F is declared on the fourth line and its body is the whole fifth line. View, S.M and Bones
  // give the body a matrix reached by name, by member and by index.
  const bool Read = ReadEffect("float4x4 View;\nstruct S { float4x4 M; };\nfloat4x4 Bones[2];\n"
                               "float4 F(S In) : COLOR\n{ " + Body + " }\n",
                               "t.fx", Effect, Out);
  if (Messages) *Messages = Out;
  if (!Read) return "";
  // Open falls just past the first "{ " after F's declaration, and the end is the last " }" in the
  // source, so the result is the body exactly as the compiler gets it.
  const size_t Open = Effect.Source.find("{ ", Effect.Source.find("F(")) + 2;
  return Effect.Source.substr(Open, Effect.Source.rfind(" }") - Open);
}

// A matrix swizzle of several elements, of which the compiler's front end would make a constant,
// becomes a constructor of its single elements, its matrix expression repeated for each; one that is
// assigned to is the front end's, which writes it element by element.
TEST(EffectFile, MatrixSwizzlesBecomeConstructorsOfTheirElements) {
  // A swizzle of several matrix elements becomes a floatN of single-element swizzles, with the
  // expression before it repeated for each, and any vector swizzle after it stays on the
  // constructor. A single element, or a swizzle being assigned to, stays as written. A matrix
  // swizzle inside an index is rewritten first and then repeated in each element of the outer one.
  const struct {
    const char* Body;
    const char* Rewritten;
  } Cases[] = {
      {"return View._m02_m12_m22_m32;", "return float4(View._m02, View._m12, View._m22, View._m32);"},
      {"return In.M._11_22.xyxy;", "return float2(In.M._11, In.M._22).xyxy;"},
      {"return Bones[1]._12_21_44.xyzz * 2;", "return float3(Bones[1]._12, Bones[1]._21, Bones[1]._44).xyzz * 2;"},
      {"return mul(View, Bones[0])._m00_m11.xyxy;",
       "return float2(mul(View, Bones[0])._m00, mul(View, Bones[0])._m11).xyxy;"},
      {"return (View)._11_12.xxyy + View._33;", "return float2((View)._11, (View)._12).xxyy + View._33;"},
      {"return Bones[View._11_12.y]._m30_m31.xyxy;",
       "return float2(Bones[float2(View._11, View._12).y]._m30, Bones[float2(View._11, View._12).y]._m31).xyxy;"},
      {"float4x4 L = View; L._11_22 = View._m00_m00; return L[0];",
       "float4x4 L = View; L._11_22 = float2(View._m00, View._m00); return L[0];"},
      {"float4x4 L = View; L._11_22 += 1; return L[0];", "float4x4 L = View; L._11_22 += 1; return L[0];"},
      {"return View._11_22 == View._33_44;", "return float2(View._11, View._22) == float2(View._33, View._44);"},
  };
  for (const auto& C : Cases) {
    std::string Messages;
    EXPECT_EQ(RewrittenBody(C.Body, &Messages), C.Rewritten) << Messages;
  }
  std::string Messages;
  EXPECT_EQ(RewrittenBody("return ._11_22;", &Messages), "");
  // "._11_22" has no expression before it to repeat, so the file is refused, naming the body's
  // fifth line.
  EXPECT_EQ(Messages, "t.fx(5): error: the matrix swizzle '_11_22' follows no expression that can be read for each of its elements\n");
}

// A compile statement's arguments bind to the function's uniform parameters in order: the compiler
// gets a copy of the function on the statement's line with those parameters constant (their
// defaults after the arguments), one copy for each call.
TEST(EffectFile, ArgumentsOfACompiledFunctionMakeACopyOfIt) {
  // PS has one varying and two uniform parameters, N defaulting to 2, and PS_1 already names a
  // static const. Passes A and C make the same call; pass B makes a different one.
  const std::string Text =
      "float4 Tint;\nstatic const float PS_1 = 0;\n"
      "float4 PS(float2 uv : TEXCOORD0, uniform float4 Color, uniform int N = 2) : COLOR\n"
      "{ return Color * N; }\n"
      "technique T {\n"
      "  pass A { PixelShader = compile ps_2_0 PS(float4(1, 0, 0, 1), 3); }\n"
      "  pass B { PixelShader = compile ps_2_0 PS(Tint); }\n"
      "  pass C { PixelShader = compile ps_2_0 PS(float4(1, 0, 0, 1), 3); }\n"
      "}\n";
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect(Text, "t.fx", Effect, Messages)) << Messages;
  const TEffectTechnique& T = Effect.Techniques.at(0);
  ASSERT_EQ(T.Messages, "");
  ASSERT_EQ(T.Passes.size(), 3u);
  // The copy for pass A is PS_2, since PS_1 is taken.
  EXPECT_EQ(T.Passes[0].PixelShader.Entry, "PS_2");
  EXPECT_EQ(T.Passes[0].PixelShader.Written, "PS(float4(1, 0, 0, 1), 3)");
  EXPECT_EQ(T.Passes[1].PixelShader.Entry, "PS_3");
  EXPECT_EQ(T.Passes[1].PixelShader.Written, "PS(Tint)");
  // Pass C repeats pass A's call word for word and is given the same copy.
  EXPECT_EQ(T.Passes[2].PixelShader.Entry, "PS_2");
  std::vector<std::string> Lines;
  // The source is split on '\n'. The <= and clamping find's npos to the size leave a last, empty
  // entry after the final newline, so 9 newlines give 10 entries.
  for (size_t At = 0; At <= Effect.Source.size();) {
    const size_t End = std::min(Effect.Source.find('\n', At), Effect.Source.size());
    Lines.push_back(Effect.Source.substr(At, End - At));
    At = End + 1;
  }
  ASSERT_EQ(Lines.size(), 10u);
  // Each copy is written on the line of the pass whose call made it. The uniform parameters leave
  // its signature and become consts at the head of its body, arguments first and defaults after.
  EXPECT_EQ(Lines[5], "float4 PS_2(float2 uv : TEXCOORD0) : COLOR { const float4 Color = float4(1, 0, 0, 1); "
                      "const int N = 3; return Color * N; } ");
  EXPECT_EQ(Lines[6], "float4 PS_3(float2 uv : TEXCOORD0) : COLOR { const float4 Color = Tint; const int N = 2; "
                      "return Color * N; } ");
  EXPECT_EQ(Lines[7], "");
  // Arguments that the function's uniform parameters do not take fail the technique.
  for (const auto& [Call, Given] : {std::pair{"PS(1, 2, 3)", "3"}, {"PS(1)", "1"}}) {
    ASSERT_TRUE(ReadEffect("float4 PS(uniform float4 C, uniform int N) : COLOR { return C; }\n"
                           "technique T { pass P {\n PixelShader = compile ps_2_0 " + std::string(Call) + "; } }\n"
                           "technique U { pass P { } }\n",
                           "t.fx", Effect, Messages))
        << Messages;
    EXPECT_EQ(Effect.Techniques.at(0).Messages, "t.fx(3): error: PS has 2 uniform parameters for the " +
                                                    std::string(Given) + " arguments of its compile statement\n");
  }
}

// A few kilobytes that the reader's rewrites would make far more of: matrix swizzles nested in the
// indices of others, each repeating the one inside, and compile statements each copying a long
// function. The file is refused instead.
TEST(EffectFile, WhatTheReaderAddsToTheTextIsBounded) {
  // Each of the 40 levels wraps the previous expression in an index under a two-element matrix
  // swizzle, and the rewrite repeats the inner expression for each element, so the text would
  // double 40 times.
  std::string Nested = "M";
  for (int I = 0; I < 40; ++I) Nested = "B[" + Nested + "._11_22.x]";
  std::string Long = "float4 PS(uniform float K) : COLOR { float v = K;";
  // Each repeat adds 22 characters, 8,800 bytes of body in all.
  for (int I = 0; I < 400; ++I) Long += " v = v * 1.0001 + 0.5;";
  Long += " return v; }\ntechnique T {";
  // 200 passes with distinct arguments ask for 200 copies of that body, about 1,760,000 bytes,
  // beyond the 1,048,576 allowed.
  for (int I = 0; I < 200; ++I) Long += " pass P { PixelShader = compile ps_2_0 PS(" + std::to_string(I) + "); }";
  for (const std::string& Text : {"float4x4 M;\nfloat4x4 B[2];\nfloat4 F() : COLOR { return " + Nested + "._11_22.xyxy; }\n",
                                  Long + " }\n"})
    EXPECT_EQ(RefusalOf(Text), "t.fx(1): error: its matrix swizzles and compiled functions make more than 1048576 bytes of text\n");
}

TEST(EffectFile, ParametersSamplersAndPassesAreNotedAndTheHlslKeepsItsLines) {
  // Twelve lines: a comment, a parameter with a semantic, annotation and initial value, a static
  // const, a texture, three samplers with one register among them, and a technique with an
  // annotation.
  const std::string Text =
      "// a comment with technique in it\n"
      "float4 Colour : DIFFUSE < string UIName = \"Colour\"; > = float4(1, -0.5, 0, 1);\n"
      "static const float Half = 0.5;\n"
      "texture Base;\n"
      "sampler Second : register(s2) = sampler_state { Texture = <Base>; MipFilter = NONE; };\n"
      "sampler First = sampler_state { MagFilter = Point; };\n"
      "sampler Plain;\n"
      "float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(Second, uv) * Colour * Half; }\n"
      "technique A < int Order = 1; > {\n"
      "  pass One { PixelShader = compile ps_2_0 PS(); ZEnable = false; }\n"
      "  pass Two { VertexShader = NULL; }\n"
      "}\n";
  TEffectDescription Effect;
  std::string Messages;
  ASSERT_TRUE(ReadEffect(Text, "e.fx", Effect, Messages)) << Messages;
  ASSERT_EQ(Effect.Parameters.size(), 1u);
  EXPECT_EQ(Effect.Parameters[0].Name, "Colour");
  EXPECT_EQ(Effect.Parameters[0].Semantic, "DIFFUSE");
  EXPECT_EQ(Effect.Parameters[0].Values, (std::vector<double>{1, -0.5, 0, 1}));
  ASSERT_EQ(Effect.Samplers.size(), 3u);
  EXPECT_EQ(Effect.Samplers[0].Register, 2u);
  ASSERT_EQ(Effect.Samplers[0].States.size(), 1u);
  // MipFilter's state takes Second's stage 2 as its index; Texture = <Base> adds no state.
  EXPECT_EQ(Effect.Samplers[0].States[0].Index, 2u);
  EXPECT_EQ(Effect.Samplers[0].States[0].Value, uint32_t(texfNone));
  // s2 is claimed, so First and Plain take 0 and 1 in the order they are declared.
  EXPECT_EQ(Effect.Samplers[1].Register, 0u);  // the lowest stage no other sampler takes
  EXPECT_EQ(Effect.Samplers[2].Register, 1u);
  ASSERT_EQ(Effect.Techniques.size(), 1u);
  ASSERT_EQ(Effect.Techniques[0].Passes.size(), 2u);
  const TEffectPass& One = Effect.Techniques[0].Passes[0];
  EXPECT_EQ(One.PixelShader.Profile, "ps_2_0");
  EXPECT_EQ(One.PixelShader.Entry, "PS");
  // Line is the line of the compile statement, the file's tenth.
  EXPECT_EQ(One.PixelShader.Line, 10);
  EXPECT_EQ(One.States.size(), 1u);
  EXPECT_TRUE(Effect.Techniques[0].Passes[1].VertexShader.Profile.empty());
  // The compiler sees plain HLSL on the same lines.
  EXPECT_EQ(std::count(Effect.Source.begin(), Effect.Source.end(), '\n'), 12);
  // Technique, sampler block, annotation, texture declaration and pass all leave the HLSL, and so
  // does the word "technique" in the first line's comment.
  for (const char* Gone : {"technique", "sampler_state", "UIName", "texture Base", "pass"})
    EXPECT_EQ(Effect.Source.find(Gone), std::string::npos) << Gone;
  EXPECT_NE(Effect.Source.find("sampler2D Second : register(s2);"), std::string::npos) << Effect.Source;
  // The parameter reaches the compiler bare, its semantic, annotation and initial value dropped;
  // the value lives in Parameters instead.
  EXPECT_NE(Effect.Source.find("float4 Colour;"), std::string::npos) << Effect.Source;
  EXPECT_NE(Effect.Source.find("sampler2D Plain : register(s1);"), std::string::npos) << Effect.Source;
  // A static const stays as written, initial value included.
  EXPECT_NE(Effect.Source.find("static const float Half = 0.5;"), std::string::npos) << Effect.Source;
}

}  // namespace
}  // namespace zelvo::effect::test

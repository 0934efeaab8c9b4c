// The effect reader: state assignments as device values, parameters and samplers, the HLSL left for
// the compiler, and errors that name their line.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gpu/Effect.h"

namespace zelvo::gpu::test {
namespace {

// The states of a one-pass technique whose pass body is Body; none when the file or the technique
// does not read (Messages: the file's messages, then the technique's).
std::vector<TEffectState> StatesOf(const std::string& Body, std::string* Messages = nullptr) {
  TEffectDescription Effect;
  std::string Out;
  // Body is wrapped in one technique with one pass in a file named t.fx, so expected messages
  // begin with "t.fx(" and the line within Body.
  const bool Read = ReadEffect("technique T { pass P { " + Body + " } }", "t.fx", Effect, Out);
  // Technique messages are appended only after the file itself read, so file errors always come
  // first.
  if (Read && !Effect.Techniques.empty()) Out += Effect.Techniques[0].Messages;
  if (Messages) *Messages = Out;
  // Any message at all, or a missing technique or pass, yields an empty list, so the tests of bad
  // input need only check for emptiness.
  if (!Out.empty() || Effect.Techniques.empty() || Effect.Techniques[0].Passes.empty()) return {};
  return Effect.Techniques[0].Passes[0].States;
}

// Short names for the three state kinds. R and T turn the enum values into the raw numbers stored
// in TEffectState::State.
constexpr auto Rs = TEffectStateKind::Render, Ts = TEffectStateKind::Stage, Ss = TEffectStateKind::Sampler;
uint32_t R(TRenderState S) { return static_cast<uint32_t>(S); }
uint32_t T(TStageState S) { return static_cast<uint32_t>(S); }

TEST(EffectFile, StateAssignmentsBecomeDeviceValues) {
  const struct {
    const char* Body;
    TEffectStateKind Kind;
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
  };
  // Each body must give exactly one state. Booleans read as 0 or 1 in any letter case, and a
  // prefixed or bare value name reads the same. Hex keeps its bits, and floats are stored as their
  // bit pattern, so FogEnd = -1 stores the bits of -1.0f. A bracketed number picks the stage or
  // sampler and goes to Index.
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
    const char* Message;
  } Cases[] = {
      {"\nNoSuchState = 1;", "t.fx(2): error: unknown state 'NoSuchState'"},
      {"CullMode = Sideways;", "t.fx(1): error: 'Sideways' is no value of CullMode"},
      {"ColorOp[8] = Modulate;", "t.fx(1): error: stage or sampler number 0 to 7 expected"},
      {"ZEnable[0] = true;", "t.fx(1): error: 'ZEnable' takes no index"},
      {"ZEnable = true", "t.fx(1): error: ';' expected, found '}'"},
      {"PixelShader = compile vs_2_0 F();", "t.fx(1): error: a ps_x_y profile expected"},
      {"PixelShader = compile ps_2_0 F(1);", "t.fx(1): error: arguments to a compiled shader function are not supported"},
  };
  for (const auto& C : Cases) {
    std::string Messages;
    // A bad assignment yields no states and exactly one message line, ending in a newline.
    EXPECT_TRUE(StatesOf(C.Body, &Messages).empty()) << C.Body;
    EXPECT_EQ(Messages, std::string(C.Message) + "\n") << C.Body;
  }
}

TEST(EffectFile, ASamplersTextureMustBeATextureDeclaredBefore) {
  for (const char* Text : {"texture Declared;\nsampler S = sampler_state { Texture = <Unknown>; };\n",
                           "float4 Unknown;\nsampler S = sampler_state { Texture = <Unknown>; };\n",
                           "\nsampler S = sampler_state { Texture = <Unknown>; };\ntexture Unknown;\n"}) {
    TEffectDescription Effect;
    std::string Messages;
    EXPECT_FALSE(ReadEffect(Text, "t.fx", Effect, Messages)) << Text;
    EXPECT_EQ(Messages, "t.fx(2): error: 'Unknown' is no texture parameter declared before\n") << Text;
  }
}

TEST(EffectFile, ParametersSamplersAndPassesAreNotedAndTheHlslKeepsItsLines) {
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
  // Only Colour is kept as a parameter: the static const Half and the texture Base do not appear
  // in Parameters.
  ASSERT_EQ(Effect.Parameters.size(), 1u);
  EXPECT_EQ(Effect.Parameters[0].Name, "Colour");
  EXPECT_EQ(Effect.Parameters[0].Semantic, "DIFFUSE");
  // The annotation block is skipped, and the initializer's four numbers, including -0.5, become
  // Values.
  EXPECT_EQ(Effect.Parameters[0].Values, (std::vector<double>{1, -0.5, 0, 1}));
  ASSERT_EQ(Effect.Samplers.size(), 3u);
  // Second names register s2, and its one state, MipFilter = NONE, carries that register as its
  // Index.
  EXPECT_EQ(Effect.Samplers[0].Register, 2u);
  ASSERT_EQ(Effect.Samplers[0].States.size(), 1u);
  EXPECT_EQ(Effect.Samplers[0].States[0].Index, 2u);
  EXPECT_EQ(Effect.Samplers[0].States[0].Value, uint32_t(texfNone));
  EXPECT_EQ(Effect.Samplers[1].Register, 1u);  // its place among the samplers
  ASSERT_EQ(Effect.Techniques.size(), 1u);
  ASSERT_EQ(Effect.Techniques[0].Passes.size(), 2u);
  const TEffectPass& One = Effect.Techniques[0].Passes[0];
  EXPECT_EQ(One.PixelShader.Profile, "ps_2_0");
  EXPECT_EQ(One.PixelShader.Entry, "PS");
  // Pass One is on the tenth line of the text, the line given to the compiler for messages about
  // this shader.
  EXPECT_EQ(One.PixelShader.Line, 10);
  EXPECT_EQ(One.States.size(), 1u);
  // A vertex shader set to NULL leaves the profile empty.
  EXPECT_TRUE(Effect.Techniques[0].Passes[1].VertexShader.Profile.empty());
  // The compiler sees plain HLSL on the same lines.
  EXPECT_EQ(std::count(Effect.Source.begin(), Effect.Source.end(), '\n'), 12);
  // Effect-only syntax such as techniques, passes, sampler_state blocks, annotations and texture
  // declarations must all be blanked out of the HLSL.
  for (const char* Gone : {"technique", "sampler_state", "UIName", "texture Base", "pass"})
    EXPECT_EQ(Effect.Source.find(Gone), std::string::npos) << Gone;
  // Samplers become sampler2D declarations with a register, and a parameter loses its semantic,
  // annotation and initializer.
  EXPECT_NE(Effect.Source.find("sampler2D Second : register(s2);"), std::string::npos) << Effect.Source;
  EXPECT_NE(Effect.Source.find("float4 Colour;"), std::string::npos) << Effect.Source;
  EXPECT_NE(Effect.Source.find("sampler2D Plain : register(s2);"), std::string::npos) << Effect.Source;
  EXPECT_NE(Effect.Source.find("static const float Half = 0.5;"), std::string::npos) << Effect.Source;
}

}  // namespace
}  // namespace zelvo::gpu::test

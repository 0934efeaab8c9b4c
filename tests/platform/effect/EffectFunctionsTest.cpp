// What each compile of an effect is sent: the functions its entry point reaches, the rest blanked
// with their lines kept, so that the compiler's line numbers still name the file's.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/effect/EffectFunctions.h"

namespace zelvo::effect::test {
namespace {

const std::string Source =
    "struct S { float4 P; };\n"
    "float4 Unused(float2 uv)\n{\n  return uv.xyxy;\n}\n"
    "float Helper(float x) { return x * 2; }\n"
    "float Helper(float2 x) { return x.x; }\n"
    "float Other() { return 1; }\n"
    "static const float K = Other();\n"
    "#pragma warning(disable : 3206)\n"
    "float4 PS(float2 uv : TEXCOORD0) : COLOR { /* Unused() */ return Helper(uv.x) * K * Size; }\n"
    "float4 PS2() : COLOR { return Unused(0); };\n"
    // declarations: of several names, with semantics, registers and values, an array sized by a
    // constant, a structure that a parameter's type names
    "static const int Taps = 3;\n"
    "float4x4 World : WORLD, View;\n"
    "float Size : register(c4) = 2;\n"
    "float2 Kernel[Taps] = {{-1, 0}, {0, 0}, {1, 0}};\n"
    "struct Light { float3 Dir; };\n"
    "Light Sun;\n"
    "sampler2D Base : register(s0);\n"
    "sampler2D Other2 : register(s1);\n"
    "float Prototype(float x);\n"
    "cbuffer Block { float InBlock; }\n"
    "// the blur, with a comment of its own\n"
    "float4 Blur(float2 uv : TEXCOORD0) : COLOR { float4 c = 0; for (int i = 0; i < Taps; i++) c += tex2D(Base, uv + Kernel[i]); return c * Sun.Dir.x; }\n"
    "float4 VS(float4 p : POSITION) : POSITION { return mul(p, World); }\n";

size_t Lines(const std::string& Text) { return static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')); }

TEST(EffectFunctions, AnEntryPointIsSentWhatItReaches) {
  const TEffectFunctions Functions(Source);
  const struct {
    const char* Entry;
    std::vector<const char*> Kept, Gone;
  } Cases[] = {
      // both overloads, and what a declaration it names names in turn; what it cannot tell is kept
      {"PS",
       {"float Helper(float x)", "float Helper(float2 x)", "float Other()", "K = Other();", "#pragma", "float4 PS(",
        "float Size : register(c4) = 2;", "float Prototype(float x);", "cbuffer Block"},
       {"float4 Unused(", "PS2", "struct S", "Taps", "World", "Kernel", "Light", "Base", "Other2", "float4 Blur(",
        "// the blur"}},
      {"PS2", {"float4 Unused(", "float4 PS2(", "cbuffer Block"}, {"Helper", "float4 PS(", "Other", "K =", "Size"}},
      {"Blur",
       {"static const int Taps = 3;", "float2 Kernel[Taps]", "struct Light { float3 Dir; };", "Light Sun;",
        "sampler2D Base : register(s0);", "float4 Blur("},
       {"Other2", "World", "Size", "struct S", "Helper"}},
      {"VS", {"float4x4 World : WORLD, View;", "float4 VS("}, {"Size", "Kernel", "Base", "Light"}},
  };
  for (const auto& C : Cases) {
    const std::string Sent = Functions.For(C.Entry);
    EXPECT_EQ(Lines(Sent), Lines(Source)) << Sent;
    for (const char* Kept : C.Kept) EXPECT_NE(Sent.find(Kept), std::string::npos) << C.Entry << ": " << Kept << "\n" << Sent;
    for (const char* Gone : C.Gone) EXPECT_EQ(Sent.find(Gone), std::string::npos) << C.Entry << ": " << Gone << "\n" << Sent;
  }
  // A name no function has gets everything, for the compiler to say so.
  EXPECT_EQ(Functions.For("Missing"), Source);
  // Unclosed brackets end at the end of the text.
  const std::string Open = "float4 PS() : COLOR { { return 1;\nfloat4 Q() { return 0; }\n";
  EXPECT_EQ(TEffectFunctions(Open).For("PS"), Open);
}

}  // namespace
}  // namespace zelvo::effect::test

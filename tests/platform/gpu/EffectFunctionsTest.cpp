// What each compile of an effect is sent: the functions its entry point reaches, the rest blanked
// with their lines kept, so that the compiler's line numbers still name the file's.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gpu/EffectFunctions.h"

namespace zelvo::gpu::test {
namespace {

const std::string Source =
    "struct S { float4 P; };\n"
    "float4 Unused(float2 uv)\n{\n  return uv.xyxy;\n}\n"
    "float Helper(float x) { return x * 2; }\n"
    "float Helper(float2 x) { return x.x; }\n"
    "float Other() { return 1; }\n"
    "static const float K = Other();\n"
    "#pragma warning(disable : 3206)\n"
    "float4 PS(float2 uv : TEXCOORD0) : COLOR { /* Unused() */ return Helper(uv.x) * K; }\n"
    "float4 PS2() : COLOR { return Unused(0); };\n";

size_t Lines(const std::string& Text) { return static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')); }

TEST(EffectFunctions, AnEntryPointIsSentWhatItReaches) {
  const TEffectFunctions Functions(Source);
  const struct {
    const char* Entry;
    std::vector<const char*> Kept, Gone;
  } Cases[] = {
      // both overloads, and what a declaration outside the functions names
      {"PS", {"struct S", "float Helper(float x)", "float Helper(float2 x)", "float Other()", "K = Other();", "#pragma", "float4 PS("},
       {"float4 Unused(", "PS2"}},
      {"PS2", {"float4 Unused(", "float Other()", "float4 PS2("}, {"Helper", "float4 PS("}},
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
}  // namespace zelvo::gpu::test

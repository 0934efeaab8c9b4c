// What an effect file's text goes through before its structure is read: its own preprocessor
// directives, with lines kept for the messages, and a limit on how deep its brackets go.
#include <memory>

#include "platform/effect/Effect.h"
#include "tests/platform/gpu/GpuFixture.h"
#include "tests/support/TempFolder.h"

namespace zelvo::effect::test {

using namespace gpu;
using namespace gpu::test;

namespace {

// Fixture that writes each text as e.fx in a temporary folder and loads it as an effect on the
// test device, keeping the file's path and the load's messages for the checks.
class EffectSource : public TGpuTest {
protected:
  // Messages is cleared first so each case sees only its own load's messages; Path is set before
  // loading so that tests can expect messages to begin with it.
  std::unique_ptr<TEffect> Load(const std::string& Text) {
    Messages.clear();
    return CreateEffectFromFile(*Device, Path = Folder.Write("e.fx", Text), Messages);
  }
  TTempFolder Folder;
  std::string Path, Messages;
};

// OLD_DEVICE is never defined, so the technique naming Missing is dropped, and QUALITY 2 is not
// above 2, so only Tinted survives the #if.
TEST_F(EffectSource, TheFilesOwnDirectivesAreRunBeforeItIsRead) {
  auto Effect = Load(
      "#define DETAIL_AMOUNT 0.5\n"
      "float4 Tint = {DETAIL_AMOUNT, 1, 0, 1};\n"
      "#ifdef OLD_DEVICE\n"
      "technique Old { pass P { PixelShader = compile ps_2_0 Missing(); } }\n"
      "#endif\n"
      "#define WHITE float4(1, 1, 1, 1)\n"
      "float4 PS() : COLOR { return Tint * WHITE; }\n"
      "#define QUALITY 2\n"
      "#if QUALITY > 2\n"
      "technique Never { pass P { } }\n"
      "#else\n"
      "technique Tinted { pass P { PixelShader = compile ps_2_0 PS(); } }\n"
      "#endif\n"
      "#pragma warning(disable : 3206)\n");
  ASSERT_TRUE(Effect) << Messages;
  const TEffectDescription& D = Effect->Description();
  ASSERT_EQ(D.Techniques.size(), 1u);
  EXPECT_EQ(D.Techniques[0].Name, "Tinted");
  EXPECT_TRUE(D.Techniques[0].Valid) << D.Techniques[0].Messages;
  ASSERT_EQ(D.Parameters.size(), 1u);
  // The first value comes from DETAIL_AMOUNT, which is only readable if the macro was expanded
  // before the text was parsed.
  EXPECT_EQ(D.Parameters[0].Values, (std::vector<double>{0.5, 1, 0, 1}));
}

TEST_F(EffectSource, MessagesNameTheLinesOfTheFileAsWritten) {
  const std::string Head =
      "#define LONG(a) \\\n"
      "  ((a) + 1)\n"
      "#ifdef NOT_SO\n"
      "float Gone;\n"
      "#endif\n";
  const struct {
    std::string Text;
    const char* Where;  // after the file's name
  } Cases[] = {
      {Head + "technique T\n{\n  pass P { NoSuchState = LONG(1); }\n}\n", "(8): error: unknown state"},
      {Head + "float4 PS() : COLOR\n{\n  return Missing;\n}\ntechnique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n",
       "(8): error: 'Missing'"},
      {Head + "\n#include \"Other.fx\"\n", "(7): error: #include \"Other.fx\": "},
  };
  for (const auto& C : Cases) {
    EXPECT_FALSE(Load(C.Text)) << C.Text;
    // A result of 0 from rfind at position 0 means the messages start with the path followed by
    // Where.
    EXPECT_EQ(Messages.rfind(Path + C.Where, 0), 0u) << Messages;
  }
}

// What the front end warns of in a shader that compiles reaches the effect's warnings, once however
// many passes name the shader.
TEST_F(EffectSource, TheCompilersWarningsAreKept) {
  // PS is compiled by both P and Q, but the exact match on Warnings below means the register
  // warning appears once.
  auto Effect = Load("static const float4 Tint : register(ps_3_0, c5) = 1;\n"
                     "float4 PS() : COLOR { return Tint; }\n"
                     "technique T { pass P { PixelShader = compile ps_2_0 PS(); } pass Q { PixelShader = compile ps_2_0 PS(); } }\n");
  ASSERT_TRUE(Effect) << Messages;
  EXPECT_TRUE(Effect->Description().Techniques.at(0).Valid);
  EXPECT_EQ(Effect->Description().Warnings, Path + "(1): warning: 'register' : ignoring shader_profile \n");
}

TEST_F(EffectSource, BracketsNestedTooDeepAreRefusedBeforeTheyReachTheCompiler) {
  // Nested('(', ')', 2) gives "(())".
  const auto Nested = [](char Open, char Close, int Depth) { return std::string(Depth, Open) + std::string(Depth, Close); };
  for (const std::string& Body : {"float4 PS() : COLOR0\n{ return " + Nested('(', ')', 10000) + "; }\n",
                                  "float4 PS() : COLOR0\n" + Nested('{', '}', 100000) + "\n",
                                  // Closers that an annotation passes over open nothing for later ones.
                                  "float Q < " + std::string(50000, ')') + " > = 1;\nfloat P = " +
                                      Nested('(', ')', 50000) + ";\n"}) {
    EXPECT_FALSE(Load(Body + "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n"));
    // The message is matched exactly, so no compiler message is expected alongside it.
    EXPECT_EQ(Messages, Path + "(2): error: brackets nested deeper than 256\n");
  }
}

}  // namespace
}  // namespace zelvo::effect::test

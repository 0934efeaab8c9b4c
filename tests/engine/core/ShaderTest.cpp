// Effect files named by multi textures: one entry per file, the log lines and box of a file that
// does not compile, and drawing through the first valid technique's passes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/core/ImageFiles.h"
#include "tests/support/RenderFixture.h"
#include "tests/support/TempFolder.h"
#include "engine/core/Zelvo3DShader.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/services/Zelvo3DGUI.h"
#include "platform/effect/CompilerProtocol.h"

namespace zelvo::test {
namespace {

using gpu::TRenderState;
using gpu::TStageState;

// A 2 x 2 opaque PNG of one colour.
std::string Plain(uint8_t R, uint8_t G, uint8_t B) {
  std::vector<uint8_t> Pixels;
  // Four pixels make the 2 x 2 image, each appended in turn as R, G, B and an alpha of 255.
  for (int I = 0; I < 4; ++I) Pixels.insert(Pixels.end(), {R, G, B, 255});
  return PngFile(2, 2, Pixels);
}

// A multi texture showing Texture on stage 0 as it is, drawn with the effect Shader.
std::string Ztx(const std::string& Shader, const std::string& Texture = "Plain.png") {
  // Lines end in CR LF. An empty Shader, as Plain.ztx below uses, draws the texture once at its
  // own colour.
  return "[Global]\r\nShader=" + Shader + "\r\n[Stage0]\r\nEnabled=1\r\nTexture=" + Texture + "\r\nBlendMode=0\r\n";
}

// There is one technique with two passes. Add blends One onto One, so each pass adds the texture
// onto what is already drawn. Again sets stage 0's colour op and the texture factor with no
// shader. SrcBlend, DestBlend, TextureFactor and ColorOp are the states the two-pass test reads
// back after drawing.
const char* const TwoPasses =
    "technique Twice\n"
    "{\n"
    "  pass Add < string Note = \"additive\"; >\n"
    "  {\n"
    "    AlphaBlendEnable = TRUE; SrcBlend = One; DestBlend = ONE;\n"
    "  }\n"
    "  pass Again { ColorOp[0] = SelectArg1; ColorArg1[0] = Texture; TextureFactor = 0x12345678; }\n"
    "}\n";

// The first technique compiles a function that is never defined, so it fails, and the second, Red
// at index 1, is the one used. RedOnly returns the red channel times Tint.r, whose initial value
// is 0.5, so a red of 200 draws as 100.
const char* const RedChannel =
    "sampler2D Base : register(s0) = sampler_state { MinFilter = Point; MagFilter = Point; };\n"
    "float4 Tint < string UIName = \"Tint\"; > = {0.5, 1, 1, 1};\n"
    "float4 RedOnly(float2 uv : TEXCOORD0) : COLOR\n"
    "{\n"
    "  return float4(tex2D(Base, uv).r * Tint.r, 0, 0, 1);\n"
    "}\n"
    "technique NeedsAMissingFunction { pass P { PixelShader = compile ps_2_0 Missing(); } }\n"
    "technique Red { pass P { PixelShader = compile ps_2_0 RedOnly(); } }\n";

// Each test gets its own fixture and so its own Folder, into which it writes the effects, multi
// textures and images the engine then reads. Make, Frame, Window, W, H, Log, Boxes and
// LinesStartingWith come from RenderTest.
class Shaders : public RenderTest {
protected:
  // The engine on its device with DataFolder ("" or "Sub/") of the temporary folder as its data folder.
  TZelvo3D_Engine& Running(const std::string& DataFolder = "") {
    // This is on so that DEBUG> lines, which the tests count, reach the log.
    Log.DebugEnabled = true;
    // The data folder path ends in a slash, so a name from a multi texture is joined straight onto
    // it, as the logged Folder.Path + "/Effects\TwoPass.fx" shows.
    TZelvo3D_Engine& E = Make(Folder.Path + "/" + DataFolder);
    E.InitDevice(Window->WindowID(), W, H, 32);
    // Plain.png is written into the data folder itself, so the default Texture of Ztx is found
    // whatever DataFolder is.
    Folder.Write(DataFolder + "Plain.png", Plain(60, 0, 0));
    return E;
  }
  // Counts the log lines that begin with Prefix. The tests expect 1 to show that a message is
  // given once, even when two multi textures name the same effect.
  int Count(const std::string& Prefix) const { return static_cast<int>(LinesStartingWith(Prefix).size()); }
  // The multi texture Name after loading.
  TZelvo3D_MultiTexture& Multi(TZelvo3D_Engine& E, const std::string& Name) {
    // Loading a multi texture also loads the effect its Shader names, so ShaderIndex, E.Shaders
    // and the log can be checked straight after.
    const int Index = E.Textures->LoadTexture(Name);
    EXPECT_GE(Index, 0) << Name;
    // A failed load gives -1, which as a size_t is out of range, so at() throws and the test stops
    // here rather than reading a wrong entry.
    return *dynamic_cast<TZelvo3D_MultiTexture*>(E.Textures->Textures.at(static_cast<size_t>(Index)).get());
  }
  // The frame with the texture Name drawn over the whole back buffer.
  static TPicture Drawn(TZelvo3D_Engine& E, const std::string& Name) {
    Frame(E);  // leaves the states screen quads are drawn in
    return Frame(E, [&] {
      E.GUI->ApplyCamera();
      E.Textures->SetTexture(-1);
      E.Textures->SetTexture(E.Textures->LoadTexture(Name));
      // The qualified name calls the GUI class's own DrawScreenQuad, not an override of it. The
      // test that samples the pixel at (5, 5) relies on the quad reaching the corner.
      E.GUI->TZelvo3D_GUI::DrawScreenQuad(0.01f, 0.01f, 100.02f, 100.02f);
    });
  }

  // Holds each test's data; Running uses it, or its Data/ subfolder, as the engine's data folder.
  TTempFolder Folder;
};

TEST_F(Shaders, NamesInAnyCaseShareOneEntry) {
  TZelvo3D_Engine& E = Running();
  Folder.Write("Effects/TwoPass.fx", TwoPasses);
  Folder.Write("A.ztx", Ztx("Effects\\TwoPass.fx"));
  Folder.Write("B.ztx", Ztx("effects\\TWOPASS.FX"));
  // A is loaded first and adds entry 0. B names the same file in another letter case and gets that
  // entry, so the effect is read and logged once, under A's spelling.
  EXPECT_EQ(Multi(E, "A.ztx").ShaderIndex, 0);
  EXPECT_EQ(Multi(E, "B.ztx").ShaderIndex, 0);
  EXPECT_EQ(E.Shaders->Count(), 1);
  EXPECT_TRUE(E.Shaders->Shaders[0]->Ready);
  EXPECT_EQ(Count("DEBUG> Shader loaded with valid technique: " + Folder.Path + "/Effects\\TwoPass.fx"), 1);
}

TEST_F(Shaders, AMissingFileAddsNothingAndIsTriedAgain) {
  TZelvo3D_Engine& E = Running();
  Folder.Write("A.ztx", Ztx("Later.fx"));
  // The effect file does not exist yet: the multi texture still loads without an effect, and
  // nothing is added to Shaders.
  EXPECT_EQ(Multi(E, "A.ztx").ShaderIndex, -1);
  EXPECT_EQ(E.Shaders->Count(), 0);
  EXPECT_EQ(Count("LOG> Effect file not exists: Later.fx"), 1);
  Folder.Write("Later.fx", TwoPasses);
  // No entry was kept for the missing name, so loading it again reads the file now written and
  // adds it as entry 0.
  EXPECT_EQ(E.Shaders->LoadShader("Later.fx"), 0);
  EXPECT_TRUE(E.Shaders->Shaders[0]->IsReady());
}

TEST_F(Shaders, AnEffectThatDoesNotCompileIsReportedOnceAndNeverReady) {
  const struct {
    const char* Text;
    const char* Where;  // the line the message names
  } Cases[] = {
      {"float4 PS() : COLOR\n{\n  return 1\n}\ntechnique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n", "(4)"},
      {"technique T\n{\n  pass P { NoSuchState = 1; }\n}\n", "(3)"},
      {"technique T { pass P { PixelShader = asm { ps_2_0 mov oC0, c0 }; } }\n", "(1)"},
      // a shared parameter is a parameter, which a shader may not assign to
      {"shared float4 Colour;\nfloat4 PS() : COLOR { Colour = 1; return Colour; }\n"
       "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n",
       "(2)"},
      // glslang's front end crashes on these: only its process ends
      {"float2 PS(float2 uv : TEXCOORD0) : COLOR0\n{\n  return uv + PS++;\n}\n"
       "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n",
       "(5)"},
      {"float4x1 World : WORLD;\nfloat4 VS(float4 n : POSITION) : POSITION { return mul(World, World); }\n"
       "technique T\n{\n  pass P { VertexShader = compile vs_2_0 VS(); }\n}\n",
       "(5)"},
      // numbers beyond 32 bits: the effect's error, not the load's
      {"\nsampler S : register(s99999999999999999999);\ntechnique T { pass P { } }\n", "(2)"},
      {"technique T\n{\n  pass P { AlphaRef = 1e30; }\n}\n", "(3)"},
  };
  // Each case runs on a new engine from Running, with its own file name from Bad0.fx on, so no
  // earlier entry or message gets in the way. Boxes is cleared so the count below covers this case
  // only.
  int N = 0;
  for (const auto& C : Cases) {
    TZelvo3D_Engine& E = Running();
    Boxes.clear();
    const std::string Name = "Bad" + std::to_string(N++) + ".fx";
    Folder.Write(Name, C.Text);
    Folder.Write("A.ztx", Ztx(Name));
    Folder.Write("B.ztx", Ztx(Name));
    // Both multi textures share the one failed entry: the second load finds it and does not report
    // it again, which is why one box and one log line are expected.
    EXPECT_EQ(Multi(E, "A.ztx").ShaderIndex, 0) << C.Text;
    EXPECT_EQ(Multi(E, "B.ztx").ShaderIndex, 0) << C.Text;
    ASSERT_EQ(E.Shaders->Count(), 1) << C.Text;
    EXPECT_FALSE(E.Shaders->Shaders[0]->IsReady()) << C.Text;
    ASSERT_EQ(Boxes.size(), 1u) << C.Text;
    EXPECT_NE(Boxes[0].Text.find(Name + C.Where), std::string::npos) << Boxes[0].Text;
    // The log line carries the box's whole text after its prefix, and carries it once.
    EXPECT_EQ(Count("LOG> Effectt File Error! Message: " + Boxes[0].Text), 1) << C.Text;
    EXPECT_NE(Boxes[0].Text.back(), '\n') << "no empty line after the messages";
  }
}

TEST_F(Shaders, AnEffectNameOutsideTheDataFolderIsRefused) {
  TZelvo3D_Engine& E = Running("Data/");
  Folder.Write("Outside.fx", TwoPasses);  // an effect that would load, beside the data folder
  // These are three ways out of Data/: a parent step, a path into Effects that then goes up two,
  // and the absolute path of the same file.
  const std::string Names[] = {"..\\Outside.fx", "Effects\\..\\..\\Outside.fx", Folder.Path + "/Outside.fx"};
  int N = 0;
  for (const std::string& Name : Names) {
    const std::string Texture = "A" + std::to_string(N++) + ".ztx";
    Folder.Write("Data/" + Texture, Ztx(Name));
    // A refused name gives no effect and an ERROR> line that names it as written.
    EXPECT_EQ(Multi(E, Texture).ShaderIndex, -1) << Name;
    EXPECT_EQ(Count("ERROR> File name outside the data folder refused: " + Name), 1) << Name;
  }
  // Refused names add no entry and, unlike effects that fail to compile, show no box.
  EXPECT_EQ(E.Shaders->Count(), 0);
  EXPECT_TRUE(Boxes.empty());
  // The multi textures still read their stages.
  EXPECT_EQ(Count("DEBUG> Multi texture loaded A2.ztx"), 1);
}

// #include "name" reads a file of the including file's folder, else of the folders of the files that
// include that one (the effect's last), in any letter case, inside the data folder only; messages
// name the included file's own lines, and the effect's lines after an include.
TEST_F(Shaders, IncludedFilesAreReadFromTheIncludingFilesFolder) {
  TZelvo3D_Engine& E = Running("Data/");
  Folder.Write("Data/Colour.png", Plain(200, 100, 50));
  // Common.fxh includes Parts/Gain.fxh, which includes Half.fxh and Unit.fxh. Half is found beside
  // Gain, while Unit exists only in Effects, the folder of Common.fxh, which includes Gain.
  Folder.Write("Data/Effects/Common.fxh", "#include \"Parts/Gain.fxh\"\nsampler2D Base : register(s0);\n");
  Folder.Write("Data/Effects/Parts/Gain.fxh",
               "#include \"Half.fxh\"\n#include \"Unit.fxh\"\nstatic const float Gain = Half * Unit;\n");
  Folder.Write("Data/Effects/Parts/Half.fxh", "static const float Half = 0.5;\n");
  Folder.Write("Data/Effects/Half.fxh", "static const float Half = 0.25;\n");  // passed over for the one beside Gain
  Folder.Write("Data/Effects/Unit.fxh", "static const float Unit = 1;\n");    // only in the effect's folder
  Folder.Write("Data/Shared/Red.fxh",
               "float4 Red(float2 uv)\n{\n  return float4(tex2D(Base, uv).r * Gain, 0, 0, 1);\n}\n");
  // The effect names common.FXH in another letter case and reaches Shared through a parent step
  // that stays inside Data.
  Folder.Write("Data/Effects/Red.fx", "#include \"common.FXH\"\n#include \"..\\Shared\\Red.fxh\"\n"
                                      "float4 PS(float2 uv : TEXCOORD0) : COLOR { return Red(uv); }\n"
                                      "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
  Folder.Write("Data/Red.ztx", Ztx("Effects\\Red.fx", "Colour.png"));
  const TPicture P = Drawn(E, "Red.ztx");
  EXPECT_TRUE(E.Shaders->Shaders.at(0)->Ready);
  EXPECT_TRUE(Boxes.empty()) << Boxes.at(0).Text;
  // Gain is 0.5 * 1, so 200 red draws as 100. Had the Half in Effects (0.25) been taken, it would
  // draw as 50.
  EXPECT_TRUE(Near(P.At(80, 60), {100, 0, 0}));

  Folder.Write("Outside.fxh", "float Outside;\n");  // beside the data folder
  Folder.Write("Data/Effects/Broken.fxh", "\nfloat4 Broken()\n{\n  return Missing;\n}\n");
  Folder.Write("Data/Effects/Self.fx", "#include \"Self.fx\"\n");
  // One byte over kMaxPreprocessedSize, the limit that the E7 message gives as 1048576.
  Folder.Sparse("Data/Effects/Huge.fxh", effect::kMaxPreprocessedSize + 1);
  // A link inside Effects points to the file outside Data. It is refused like the parent-step
  // name, so the check follows where the name leads, not just its text.
  std::filesystem::create_symlink(Folder.Path + "/Outside.fxh", Folder.Path + "/Data/Effects/Linked.fxh");
  const std::string Effects = Folder.Path + "/Data/Effects/";
  const struct {
    const char* Text;
    std::string Message;  // the start of the box's text
  } Cases[] = {
      {"float A;\n#include \"..\\..\\Outside.fxh\"\n", Effects + "E0.fx(2): error: #include \"..\\..\\Outside.fxh\": the name leaves the data folder"},
      {"#include \"Missing.fxh\"\n", Effects + "E1.fx(1): error: #include \"Missing.fxh\": there is no such file"},
      {"#include \"/Outside.fxh\"\n", Effects + "E2.fx(1): error: #include \"/Outside.fxh\": the name is absolute: an "
                                           "included file is named from the including file's folder, inside the data folder"},
      {"\n#include \"\"\n", Effects + "E3.fx(2): error: #include \"\": the name is empty"},
      {"#include \"Self.fx\"\n", Effects + "Self.fx(1): error: #include \"Self.fx\": includes are nested deeper than 16"},
      {"#include \"Broken.fxh\"\nfloat4 PS() : COLOR { return Broken(); }\n"
       "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n",
       Effects + "Broken.fxh(4): error: 'Missing' : unknown variable"},
      {"#include \"Common.fxh\"\n\ntechnique T\n{\n  pass P { NoSuchState = 1; }\n}\n",
       Effects + "E6.fx(5): error: unknown state 'NoSuchState'"},
      {"#include \"Huge.fxh\"\n",
       Effects + "E7.fx(1): error: #include \"Huge.fxh\": the file is 1048577 bytes, more than the 1048576 such a file may have"},
      {"#include \"Linked.fxh\"\n", Effects + "E8.fx(1): error: #include \"Linked.fxh\": the name leaves the data folder"},
  };
  // N also goes up on the Self case, so the cases after it are E5 to E8, as their messages name
  // them. Self.fx was written above and is loaded as it is.
  int N = 0;
  for (const auto& C : Cases) {
    Boxes.clear();
    const std::string Name = std::string(C.Text).find("Self") != std::string::npos ? "Self.fx" : "E" + std::to_string(N) + ".fx";
    if (Name != "Self.fx") Folder.Write("Data/Effects/" + Name, C.Text);
    ++N;
    // All cases run on the one engine, each effect under a new name.
    E.Shaders->LoadShader("Effects\\" + Name);
    ASSERT_EQ(Boxes.size(), 1u) << C.Text;
    // rfind at position 0 can match only at the start, so this checks that the box's text begins
    // with Message.
    EXPECT_EQ(Boxes[0].Text.rfind(C.Message, 0), 0u) << Boxes[0].Text;
  }
  // An effect file is bounded as its includes are.
  Boxes.clear();
  // There is no include here: the effect file itself is over the limit, and its message carries no
  // line number.
  Folder.Sparse("Data/Effects/Huge.fx", effect::kMaxPreprocessedSize + 1);
  E.Shaders->LoadShader("Effects\\Huge.fx");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.rfind(Effects + "Huge.fx: error: the file is 1048577 bytes, more than the 1048576 such a file may have", 0),
            0u)
      << Boxes[0].Text;
}

TEST_F(Shaders, TwoPassesDrawTwiceAndLeaveTheStatesAsTheyWere) {
  TZelvo3D_Engine& E = Running();
  Folder.Write("TwoPass.fx", TwoPasses);
  Folder.Write("Plain.ztx", Ztx(""));
  Folder.Write("Effect.ztx", Ztx("TwoPass.fx"));
  // Without an effect, the texture draws once at its 60 red.
  EXPECT_TRUE(Near(Drawn(E, "Plain.ztx").At(80, 60), {60, 0, 0}));
  gpu::TDevice& D = *E.Screen->Device();
  // These are read after a plain draw, so they are the states screen quads are drawn in.
  const uint32_t Before[] = {D.GetRenderState(TRenderState::SrcBlend), D.GetRenderState(TRenderState::DestBlend),
                             D.GetRenderState(TRenderState::TextureFactor),
                             D.GetTextureStageState(0, TStageState::ColorOp)};
  // Added onto black twice.
  EXPECT_TRUE(Near(Drawn(E, "Effect.ztx").At(80, 60), {120, 0, 0}));
  const uint32_t After[] = {D.GetRenderState(TRenderState::SrcBlend), D.GetRenderState(TRenderState::DestBlend),
                            D.GetRenderState(TRenderState::TextureFactor),
                            D.GetTextureStageState(0, TStageState::ColorOp)};
  // The effect's passes set each of these four states, so equal values mean every one was put back
  // after drawing.
  for (int I = 0; I < 4; ++I) EXPECT_EQ(After[I], Before[I]) << "state " << I;
  // The restored source blend is the screen quads' source alpha, not the One that the Add pass
  // set.
  EXPECT_EQ(D.GetRenderState(TRenderState::SrcBlend), uint32_t(gpu::blendSrcAlpha));
}

TEST_F(Shaders, APixelShaderDrawsThroughTheFirstTechniqueThatCompiles) {
  TZelvo3D_Engine& E = Running();
  Folder.Write("Colour.png", Plain(200, 100, 50));
  Folder.Write("Red.fx", RedChannel);
  Folder.Write("Red.ztx", Ztx("Red.fx", "Colour.png"));
  const TPicture P = Drawn(E, "Red.ztx");
  ASSERT_EQ(E.Shaders->Count(), 1);
  EXPECT_EQ(E.Shaders->Shaders[0]->Technique, 1);
  EXPECT_EQ(Boxes.size(), 1u);  // the technique passed over is still shown
  // The red channel only, times the parameter's initial 0.5.
  EXPECT_TRUE(Near(P.At(80, 60), {100, 0, 0}));
  // The pixel near the corner shows the same colour, so the quad and the shader cover the whole
  // buffer.
  EXPECT_TRUE(Near(P.At(5, 5), {100, 0, 0}));
  // No pixel shader stays bound on the device after drawing.
  EXPECT_EQ(E.Screen->Device()->GetPixelShader(), nullptr);
}

TEST_F(Shaders, AnInitialValueTheReaderCannotWorkOutIsLoggedAndTheEffectDraws) {
  TZelvo3D_Engine& E = Running();
  Folder.Write("Colour.png", Plain(200, 100, 50));
  Folder.Write("Tint.fx",
               "sampler2D Base : register(s0);\n"
               "float Gain = 2;\n"
               "float Half =\n  Gain / 4 + sin(0);\n"
               "float4 PS(float2 uv : TEXCOORD0) : COLOR { return float4(tex2D(Base, uv).r * (Half + 0.5), 0, 0, 1); }\n"
               "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n");
  Folder.Write("Tint.ztx", Ztx("Tint.fx", "Colour.png"));
  const TPicture P = Drawn(E, "Tint.ztx");
  EXPECT_TRUE(E.Shaders->Shaders.at(0)->Ready);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Count("LOG> " + Folder.Path + "/Tint.fx(4): warning: 'Half' starts at 0"), 1);
  // 200 times (0 + 0.5) gives 100, whereas the value's own 2 / 4 + 0 would give 200.
  EXPECT_TRUE(Near(P.At(80, 60), {100, 0, 0}));  // Half is 0, not 2 nor 0.5
}

}  // namespace
}  // namespace zelvo::test

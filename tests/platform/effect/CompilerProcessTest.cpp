// The shader compiler's own process: what ends it (a front end that crashes or overflows its stack, a
// program that is missing, ends, hangs or talks nonsense) is the one request's failure, naming the
// file, and the next request is served again. What it gives back is bounded: the preprocessed text,
// a shader's instructions and its GLSL. An effect file's requests share one budget of its time, and
// one process serves every file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/effect/CompilerProcess.h"
#include "platform/effect/Effect.h"
#include "platform/effect/HlslCompiler.h"
#include "tests/platform/gpu/GpuFixture.h"
#include "tests/platform/effect/HostileShaders.h"
#include "tests/support/TempFolder.h"

namespace zelvo::effect::test {

using namespace gpu;
using namespace gpu::test;

namespace {

const char* const Green = "float4 PS() : COLOR { return float4(0, 1, 0, 1); }\n";

std::string Nested(const std::string& Open, const std::string& Inside, const std::string& Close, int Depth) {
  std::string Text;
  for (int I = 0; I < Depth; ++I) Text += Open;
  Text += Inside;
  for (int I = 0; I < Depth; ++I) Text += Close;
  return Text;
}

TEST(CompilerProcess, ACompilerCrashFailsOnlyItsOwnCompile) {
  const struct {
    const char* What;
    std::string Source;
    bool Pixel;
  } Cases[] = {
      {"a one-column matrix times itself", "float4x1 World : WORLD;\n"
                                           "float4 VS(float4 n : POSITION) : POSITION { return mul(World, World); }\n",
       false},
      {"a function's name used as a variable", "float2 PS(float2 uv : TEXCOORD0) : COLOR0 { return uv + PS++; }\n", true},
      {"10,000 nested parentheses",
       "float4 PS() : COLOR0 { return " + Nested("(", "1", ")", 10000) + "; }\n", true},
      {"100,000 nested braces", "float4 PS() : COLOR0 " + Nested("{", "", "}", 100000) + "\n", true},
  };
  TCompilerProcess Compiler;
  for (const auto& C : Cases) {
    TShaderCode Code;
    std::string Messages;
    EXPECT_FALSE(Compiler.Compile(C.Source, "bad.fx", C.Pixel ? "ps_2_0" : "vs_2_0", C.Pixel ? "PS" : "VS", 7, Code, Messages)) << C.What;
    EXPECT_EQ(Messages.rfind(std::string("bad.fx(7): error: the shader compiler "), 0), 0u) << C.What << ": " << Messages;
    EXPECT_NE(Messages.find(C.Pixel ? "compiling PS" : "compiling VS"), std::string::npos) << Messages;
    // The process is started again for the next.
    Messages.clear();
    EXPECT_TRUE(Compiler.Compile(Green, "good.fx", "ps_2_0", "PS", 1, Code, Messages)) << C.What << ": " << Messages;
    EXPECT_NE(Code.Glsl.find("ShaderMain"), std::string::npos);
  }
}

TEST(CompilerProcess, ThePreprocessorKeepsLinesAndRefusesIncludes) {
  TCompilerProcess Compiler;
  std::string Result, Messages;
  ASSERT_TRUE(Compiler.Preprocess("#define HALF 0.5\n#ifdef NONE\nfloat A;\n#endif\nfloat B = HALF;\n", "p.fx", Result,
                                  Messages))
      << Messages;
  EXPECT_EQ(std::count(Result.begin(), Result.end(), '\n'), 5) << Result;
  EXPECT_EQ(Result.find("float A"), std::string::npos) << Result;
  EXPECT_NE(Result.find("float B = 0.5;"), std::string::npos) << Result;
  Messages.clear();
  EXPECT_FALSE(Compiler.Preprocess("float A;\n#include \"other.fx\"\n", "p.fx", Result, Messages));
  EXPECT_EQ(Messages.rfind("p.fx(2): error: ", 0), 0u) << Messages;
}

// The preprocessor asks the engine for the files a text includes, naming the including file; what
// they add counts in the bound on the text; each line of the result is placed in its own file.
TEST(CompilerProcess, IncludedFilesAreAskedForAndPlaced) {
  TCompilerProcess Compiler;
  std::vector<TIncludeQuestion> Asked;
  const TIncludeReader Reader = [&](const TIncludeQuestion& Q) -> TIncludeAnswer {
    Asked.push_back(Q);
    if (Q.Name == "big.fxh") return {true, "big.fxh", "float Big;\n" + std::string(600000, ' ') + "\n"};
    if (Q.Name == "x.fxh") return {true, "dir/x.fxh", "float X1;\n#include \"y.fxh\"\nfloat X2;\n"};
    if (Q.Name == "y.fxh") return {true, "dir/y.fxh", "float Y;"};  // no line break at its end
    if (Q.Name == "once.fxh") return {true, "once.fxh", "  #  pragma once \nfloat Once;\n"};
    return {false, {}, "not here"};
  };
  std::string Result, Messages;
  std::vector<TSourceSpan> Lines;
  ASSERT_TRUE(Compiler.Preprocess("float A;\n#include \"x.fxh\"\nfloat B;\n", "p.fx", Result, Messages, Reader, &Lines))
      << Messages;
  EXPECT_EQ(Result, "float A;\n\nfloat X1;\n\nfloat Y;\n\nfloat X2;\n\nfloat B;\n");
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].Name, "x.fxh");
  EXPECT_EQ(Asked[0].From, "p.fx");
  EXPECT_EQ(Asked[1].From, "dir/x.fxh");
  const std::vector<std::tuple<uint32_t, std::string, uint32_t>> Expected = {
      {1, "", 1}, {3, "dir/x.fxh", 1}, {5, "dir/y.fxh", 1}, {7, "dir/x.fxh", 3}, {9, "", 3}};
  ASSERT_EQ(Lines.size(), Expected.size());
  for (size_t I = 0; I < Lines.size(); ++I)
    EXPECT_EQ(std::tie(Lines[I].First, Lines[I].File, Lines[I].Line), Expected[I]) << I;
  // A second 600 KB would pass the bound; the refusal names the line and says why.
  Messages.clear();
  EXPECT_FALSE(Compiler.Preprocess("#include \"big.fxh\"\n\n#include \"big.fxh\"\n", "p.fx", Result, Messages, Reader));
  EXPECT_EQ(Messages, "p.fx(3): error: #include \"big.fxh\": the effect's text and the files it includes make more than "
                      "the 1048576 bytes an effect may have\n");
  Messages.clear();
  EXPECT_FALSE(Compiler.Preprocess("#include \"x.fxh\"\n#include <gone.fxh>\n", "p.fx", Result, Messages, Reader));
  EXPECT_EQ(Messages, "p.fx(2): error: #include \"gone.fxh\": not here\n");
  // A file that says "#pragma once" is included once.
  Messages.clear();
  ASSERT_TRUE(Compiler.Preprocess("#include \"once.fxh\"\n#include \"once.fxh\"\n", "p.fx", Result, Messages, Reader));
  EXPECT_EQ(Messages, "");
  EXPECT_EQ(Result.find("float Once;"), Result.rfind("float Once;")) << Result;
  EXPECT_NE(Result.find("float Once;"), std::string::npos) << Result;
}

// Every line names the file and a line of it as the file has them: a #line directive changes no
// number, whatever file or line it names; a line the front end places nowhere ("0:0:") takes the
// nearest place named.
TEST(CompilerProcess, FrontEndMessagesNameTheirPlaceOnce) {
  const struct {
    const char* What;
    std::string Source;
    bool Pixel;
    const char* Line;  // one of the lines given
  } Cases[] = {
      {"an unknown name", "float4 PS() : COLOR\n{\n  return Missing;\n}\n", true,
       "m.fx(3): error: 'Missing' : unknown variable "},
      {"a constructor of an unknown name",
       "float4x4 Shift;\nfloat4 VS(float3 P : POSITION) : POSITION\n{\n  return mul(float4(P, LLLLLLL1), Shift);\n}\n",
       false, "m.fx(4): error: 'constructor' : can't convert "},
      {"another file's name", "#line 7 \"other.fx\"\nfloat4 PS() : COLOR { return Missing; }\n", true,
       "m.fx(2): error: at column 37, HLSL parsing failed."},
      {"an empty name", "\n#line 3 \"\"\nfloat4 PS() : COLOR { return Missing; }\n", true,
       "m.fx(3): error: at column 37, HLSL parsing failed."},
      {"a line past the front end's numbers, continued", "#line \\\n 4294967295\nfloat4 PS() : COLOR { return Missing; }\n",
       true, "m.fx(3): error: 'Missing' : unknown variable "},
      // the SPIR-V step's note, which would otherwise make the swizzle a constant
      {"a swizzle of a matrix's elements", "float4x4 V;\nfloat4 PS() : COLOR { return float4(V._m02_m12_m22, 1); }\n",
       true, "m.fx(2): error: missing functionality: matrix swizzle"},
      {"a comment's start in a string", "string S = \"/*\";\n#line 50\nfloat4 PS() : COLOR { return Missing; }\n", true,
       "m.fx(3): error: 'Missing' : unknown variable "},
  };
  TCompilerProcess Compiler;
  for (const auto& C : Cases) {
    TShaderCode Code;
    std::string Messages;
    EXPECT_FALSE(Compiler.Compile(C.Source, "m.fx", C.Pixel ? "ps_2_0" : "vs_2_0", C.Pixel ? "PS" : "VS", 9, Code, Messages)) << C.What;
    EXPECT_NE(("\n" + Messages).find("\n" + std::string(C.Line) + "\n"), std::string::npos) << C.What << ":\n" << Messages;
    std::istringstream Lines(Messages);
    for (std::string Line; std::getline(Lines, Line);) {
      EXPECT_EQ(Line.rfind("m.fx(", 0), 0u) << C.What << ": " << Line;
      EXPECT_EQ(Line.find("m.fx", 1), std::string::npos) << Line;
      EXPECT_EQ(Line.find("m.fx(0)"), std::string::npos) << Line;
      EXPECT_NE(Line.find("): error: "), std::string::npos) << Line;
    }
  }
  // The preprocessor's messages too.
  std::string Result, Messages;
  EXPECT_FALSE(Compiler.Preprocess("float A;\n#line 7 \"other.fx\"\n#error stop\n", "m.fx", Result, Messages));
  EXPECT_EQ(Messages, "m.fx(3): error: '#error' : stop  \n");
}

// The time-out line's seconds: whole ones keep their zeros, a fraction loses its trailing ones.
TEST(CompilerProcess, TimeLimitsReadAsSeconds) {
  const struct {
    int Ms;
    const char* Text;
  } Cases[] = {{10000, "10"}, {20000, "20"}, {100000, "100"}, {500, "0.5"}, {250, "0.25"},
               {1500, "1.5"}, {1001, "1.001"}, {0, "0"}};
  for (const auto& C : Cases) EXPECT_EQ(Seconds(C.Ms), C.Text) << C.Ms;
}

// A stand-in for the compiler program: a shell script.
std::string Script(TTempFolder& Folder, const std::string& Name, const std::string& Body) {
  const std::string Path = Folder.Write(Name, "#!/bin/sh\n" + Body + "\n");
  chmod(Path.c_str(), 0755);
  return Path;
}

TEST(CompilerProcess, AProgramThatFailsGivesTheCompileItsReason) {
  // The stand-ins are the system's shell: the sanitizer's runtime and the driver that sanitized
  // test programs are started with would only slow them down (and catch the crash they act).
  unsetenv("LD_PRELOAD");
  TTempFolder Folder;
  const std::string Pid = Folder.Path + "/pid";
  const struct {
    std::string Program;
    const char* Reason;
    int TimeLimitMs = TCompilerProcess::kTimeLimitMs;
  } Cases[] = {
      {Folder.Path + "/Missing", "cannot be started: No such file or directory"},
      {Script(Folder, "Ends", "exit 3"), "ended without an answer (exit status 3)"},
      {Script(Folder, "Crashes", "kill -SEGV $$"), "ended without an answer (signal 11, Segmentation fault)"},
      {Script(Folder, "Hangs", "echo $$ > " + Pid + "\nexec sleep 60"), "gave no answer within 0.25 s and was stopped", 250},
      {Script(Folder, "Babbles", "echo $$ > " + Pid + "\nprintf 'nonsense' >&3\nexec sleep 60"),
       "gave an answer that cannot be read"},
  };
  for (const auto& C : Cases) {
    std::remove(Pid.c_str());
    {
      TCompilerProcess Compiler(C.Program, C.TimeLimitMs);
      TShaderCode Code;
      std::string Messages;
      EXPECT_FALSE(Compiler.Compile(Green, "e.fx", "ps_2_0", "PS", 4, Code, Messages));
      EXPECT_EQ(Messages, "e.fx(4): error: the shader compiler " +
                              (C.Reason[0] == 'c' ? C.Program + " " : std::string()) + C.Reason + " compiling PS\n");
    }
    // A process that was stopped is gone, not left as a zombie.
    std::ifstream In(Pid);
    pid_t Child = 0;
    if (In >> Child) {
      EXPECT_TRUE(kill(Child, 0) != 0 && errno == ESRCH) << C.Program;
    }
  }
}

// A stand-in that gives Answer to its first request, in its first process only, and then answers
// no more.
std::string AnswersOnce(TTempFolder& Folder, const TCompilerAnswer& Answer) {
  const std::string Bytes = Encode(Answer);
  std::string Frame;
  for (int Shift = 0; Shift < 32; Shift += 8) Frame += static_cast<char>((Bytes.size() >> Shift) & 255);
  const std::string Sent = Folder.Path + "/sent";
  return Script(Folder, "AnswersOnce",
                "[ -e " + Sent + " ] && exec sleep 60\n: > " + Sent + "\ncat " + Folder.Write("answer", Frame + Bytes) +
                    " >&3\nexec sleep 60");
}

// Whatever the program answers, a message line that does not name the file is put at the compile.
TEST(CompilerProcess, AnAnswersLinesAllNameTheFile) {
  unsetenv("LD_PRELOAD");
  TTempFolder Folder;
  TCompilerAnswer Answer;
  Answer.Messages = "e.fx(2): error: y\n0(0): error: x\n";
  TCompilerProcess Compiler(AnswersOnce(Folder, Answer));
  TShaderCode Code;
  std::string Messages;
  EXPECT_FALSE(Compiler.Compile(Green, "e.fx", "ps_2_0", "PS", 4, Code, Messages));
  EXPECT_EQ(Messages, "e.fx(2): error: y\ne.fx(4): error: 0(0): error: x\n");
}

std::string DoubledStatements(int Times) { return Doublings(Times) + DoubledShader(Times); }

// A blur of Taps texture reads at parameter offsets with parameter weights, in a loop or written out.
std::string Blur(int Taps, bool Loop) {
  const std::string N = std::to_string(Taps);
  std::string Text = "sampler2D S : register(s0);\nfloat2 Offsets[" + N + "];\nfloat Weights[" + N + "];\n"
                     "struct VSOut { float4 Pos : POSITION; float2 UV : TEXCOORD0; };\n"
                     "float4 PS(VSOut In) : COLOR0\n{\n  float4 Sum = 0;\n";
  if (Loop) Text += "  for (int i = 0; i < " + N + "; i++) Sum += tex2D(S, In.UV + Offsets[i]) * Weights[i];\n";
  for (int I = 0; !Loop && I < Taps; ++I) {
    const std::string At = "[" + std::to_string(I) + "]";
    Text += "  Sum += tex2D(S, In.UV + Offsets" + At + ") * Weights" + At + ";\n";
  }
  return Text + "  return Sum;\n}\n";
}

// Count products of 4x4 matrices: of parameters alone, or of one made of the colour.
std::string MatrixProducts(int Count, bool Parameters) {
  return "float4x4 M, K;\nfloat4 PS(float4 C : COLOR0) : COLOR0\n{\n  float4x4 R = " +
         std::string(Parameters ? "M" : "float4x4(C, C.yzwx, C.zwxy, C.wxyz)") + ";\n  for (int i = 0; i < " +
         std::to_string(Count) + "; i++) R = mul(R, K);\n  return mul(C, R);\n}\n";
}

// A loop of Count iterations (a constant, a parameter or a colour's) of two instructions.
std::string Loop(const std::string& Count, const char* Result = "float4 PS(float4 C : COLOR0) : COLOR0") {
  return "int N;\n" + std::string(Result) + "\n{\n  float4 S = 0;\n  for (int i = 0; i < " + Count +
         "; i++) S += C * i + C.wzyx;\n  return S;\n}\n";
}

// Count loops one after the other, each of a parameter's count.
std::string Loops(int Count) {
  std::string Text = "int N;\nfloat4 PS(float4 C : COLOR0) : COLOR0\n{\n  float4 S = C;\n";
  for (int I = 0; I < Count; ++I) Text += "  for (int i = 0; i < N; i++) S = S * C.wzyx + C;\n";
  return Text + "  return S;\n}\n";
}

// A loop that tests after its body, N times, or in the middle of it, of a multiply-add each.
std::string TestedLater(int N, bool Middle) {
  const std::string Count = std::to_string(N);
  return "float4 PS(float4 C : COLOR0) : COLOR0\n{\n  float4 V = C;\n  int K = 0;\n" +
         (Middle ? "  while (true) { V = V * C + C.wzyx; K++; if (K >= " + Count + ") break; }\n"
                 : "  do { V = V * C + C.wzyx; K++; } while (K < " + Count + ");\n") +
         "  return V;\n}\n";
}

// Count statements that divide the value by Divisor and add the colour.
std::string Divisions(int Count, const std::string& Divisor) {
  std::string Text = "float P = 2;\nfloat4 PS(float4 C : COLOR0) : COLOR0\n{\n  float4 v = C;\n";
  for (int I = 0; I < Count; ++I) Text += "  v = v / " + Divisor + " + C;\n";
  return Text + "  return v;\n}\n";
}

// Each profile's limits, counted as the era's compiler counted the work: an operation by what it
// expands to, a loop's body by its trip count, a multiply-add and saturate as one, the parameters'
// expressions free (though their work is bounded), inlined calls; and a bound on the GLSL's size.
// Past them the GL driver's compile or a frame would hold the engine.
TEST(CompilerProcess, WhatComesBackIsBoundedByTheProfile) {
  const std::string SineOf = "float4 PS(float4 C : COLOR0) : COLOR0 { return ";
  const struct {
    std::string Source;
    const char* Profile;
    std::string Refusal;  // empty: it compiles
  } Cases[] = {
      // the era's 28-tap blur: 56 arithmetic and 28 texture instructions
      {Blur(28, true), "ps_2_0", ""},
      {Blur(28, false), "ps_2_0", ""},
      {Blur(40, true), "ps_2_0", "c.fx(5): error: PS has 40 texture instructions, more than the 32 that ps_2_0 allows\n"},
      {Blur(40, true), "ps_3_0", ""},
      {DoubledStatements(6), "ps_2_0", ""},
      {DoubledStatements(7), "ps_2_0", "c.fx(5): error: PS has 128 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      {DoubledCalls(9), "ps_3_0", ""},
      {DoubledCalls(10), "ps_3_0", "c.fx(5): error: PS has 1024 arithmetic instructions, more than the 512 that ps_3_0 allows\n"},
      {DoubledCalls(10), "ps_1_1", "c.fx(5): error: PS has 1024 arithmetic instructions, more than the 8 that ps_1_1 allows\n"},
      {DoubledCalls(20), "ps_3_0", "instructions with its calls inlined, more than the 32768 the compiler takes\n"},
      {TextureReads(32), "ps_2_0", ""},
      {TextureReads(33), "ps_2_0", "c.fx(5): error: PS has 33 texture instructions, more than the 32 that ps_2_0 allows\n"},
      // a 4x4 product is 16 dot products; of parameters alone it is worked out beforehand
      {MatrixProducts(3, false), "ps_2_0", ""},
      {MatrixProducts(124, false), "ps_2_0", "c.fx(5): error: PS has 1988 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      {MatrixProducts(8, true), "ps_2_0", ""},
      {MatrixProducts(1016, true), "ps_3_0",
       "c.fx(5): error: PS has 17276 instructions with its loops unrolled and its parameters' expressions, more than the "
       "1024 that ps_3_0 allows here\n"},
      // a division is a multiply, which the add takes in, after its reciprocal: one for a scalar,
      // none for a parameter's expression (worked out beforehand)
      {Divisions(60, "(P * 2)"), "ps_2_0", ""},
      {Divisions(65, "P"), "ps_2_0", "c.fx(5): error: PS has 65 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      {Divisions(32, "C.x"), "ps_2_0", ""},
      {Divisions(33, "C.x"), "ps_2_0", "c.fx(5): error: PS has 66 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      // a sine is 8 instructions a component; saturate is free
      {SineOf + "saturate(saturate(saturate(saturate(sin(C) + float4(sin(C.xyz), 0) * 0.5) * 2) * 2) * 2); }\n",
       "ps_2_0", ""},
      {SineOf + "sin(C) + sin(C.wzyx) + sin(C.yxwz); }\n", "ps_2_0",
       "c.fx(5): error: PS has 98 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      // loops: ps_2_0 unrolls them, vs_2_0 takes a parameter's count, ps_3_0 any
      {TestedLater(64, false), "ps_2_0", ""},
      {TestedLater(65, false), "ps_2_0", "c.fx(5): error: PS has 65 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      {TestedLater(64, true), "ps_2_0", ""},
      {TestedLater(65, true), "ps_2_0", "c.fx(5): error: PS has 65 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      {Loop("N"), "ps_2_0",
       "c.fx(5): error: PS has a loop whose number of iterations is not a constant: ps_2_0 runs no loops, and such a "
       "loop cannot be unrolled\n"},
      {Loop("2000"), "ps_2_0", "c.fx(5): error: PS has a loop of 2000 iterations, more than the 1024 that can be unrolled\n"
                               "c.fx(5): error: PS has 4000 arithmetic instructions, more than the 64 that ps_2_0 allows\n"},
      {Loop("N", "float4 PS(float4 C : POSITION) : POSITION"), "vs_2_0", ""},
      {Loop("C.x", "float4 PS(float4 C : POSITION) : POSITION"), "vs_2_0",
       "c.fx(5): error: PS has a loop whose number of iterations depends on more than parameters, which vs_2_0 cannot "
       "run\n"},
      {Loop("C.x"), "ps_3_0", ""},
      // the GL driver's compile grows steeply with each loop it cannot unroll
      {Loops(8), "ps_3_0", ""},
      {Loops(9), "ps_3_0", "c.fx(5): error: PS has 9 loops whose number of iterations is not a constant, more than the 8 "
                           "a shader may have here\n"},
      // each iteration one more
      {Loop("300"), "ps_3_0", ""},
      {Loop("400"), "ps_3_0", "c.fx(5): error: PS has 1200 instructions with its loops unrolled and its parameters' "
                              "expressions, more than the 1024 that ps_3_0 allows here\n"},
      {LongNames(245), "ps_3_0", ""},
      {LongNames(300), "ps_3_0", "bytes, more than the 262144 a shader may have\n"},
  };
  TCompilerProcess Compiler;
  for (const auto& C : Cases) {
    TShaderCode Code;
    std::string Messages;
    const bool Compiled = Compiler.Compile(C.Source, "c.fx", C.Profile, "PS", 5, Code, Messages);
    const std::string What = C.Profile + (": " + C.Source.substr(0, 60));
    EXPECT_EQ(Compiled, C.Refusal.empty()) << What << "\n" << Messages;
    if (C.Refusal.empty()) continue;
    EXPECT_TRUE(Messages.size() >= C.Refusal.size() &&
                Messages.compare(Messages.size() - C.Refusal.size(), C.Refusal.size(), C.Refusal) == 0)
        << What << "\n" << Messages;
    EXPECT_EQ(Messages.rfind("c.fx(5): error: ", 0), 0u) << Messages;
    EXPECT_TRUE(Code.Glsl.empty());
  }
}

// Macros may make at most kMaxPreprocessedSize bytes of text: the engine reads all of it.
TEST(CompilerProcess, MacrosThatSwellFailThePreprocessing) {
  TCompilerProcess Compiler;
  std::string Result, Messages;
  EXPECT_TRUE(Compiler.Preprocess(Swelling(15), "p.fx", Result, Messages)) << Messages;
  EXPECT_GT(Result.size(), kMaxPreprocessedSize / 2);
  Messages.clear();
  EXPECT_FALSE(Compiler.Preprocess(Swelling(16), "p.fx", Result, Messages));
  EXPECT_EQ(Messages.rfind("p.fx(1): error: its macros and included files make ", 0), 0u) << Messages;
  EXPECT_NE(Messages.find(" bytes of text, more than the 1048576 an effect may have\n"), std::string::npos) << Messages;
  EXPECT_TRUE(Result.empty());
}

class EffectCompiles : public TGpuTest {
protected:
  std::unique_ptr<TEffect> Load(TCompilerProcess& Compiler, const std::string& Text) {
    Messages.clear();
    return CreateEffectFromFile(*Device, Compiler, Path = Folder.Write("e.fx", Text), Messages);
  }
  TTempFolder Folder;
  std::string Path, Messages;
};

// However many shaders a file has that never compile, its load ends within about one budget, with
// one line for the shader that ran out of it and one for all that are left.
TEST_F(EffectCompiles, AFilesPreprocessingAndShadersShareOneBudget) {
  unsetenv("LD_PRELOAD");
  std::string Text;
  for (int I = 0; I < 8; ++I) Text += "float4 PS" + std::to_string(I) + "() : COLOR { return 1; }\n";
  for (int I = 0; I < 8; ++I)
    Text += "technique T" + std::to_string(I) + " { pass P { PixelShader = compile ps_2_0 PS" + std::to_string(I) +
            "(); } }\n";
  TCompilerAnswer Preprocessed;
  Preprocessed.Ok = true;
  Preprocessed.Text = Text;
  const struct {
    std::string Program;
    std::string Messages;  // after the file's path
  } Cases[] = {
      {AnswersOnce(Folder, Preprocessed),
       "(9): error: the effect file's 0.5 s for the shader compiler were spent compiling PS0, and the compiler was "
       "stopped\n" +
           Folder.Path + "/e.fx(10): error: the effect file's 0.5 s for the shader compiler are spent: its remaining "
           "shaders are not compiled\n"},
      {Script(Folder, "Hangs", "exec sleep 60"),
       ": error: the effect file's 0.5 s for the shader compiler were spent while preprocessing, and the compiler was "
       "stopped\n"},
  };
  for (const auto& C : Cases) {
    TCompilerProcess Compiler(C.Program, 500, 500);
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Load(Compiler, Text));
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(2000)) << C.Program;
    EXPECT_EQ(Messages, Path + C.Messages);
  }
}

// A shader function that passes name again with the same profile is compiled once: its passes
// share one device program. Another profile is another compile.
TEST_F(EffectCompiles, PassesNamingOneShaderShareItsCompile) {
  auto Effect = Load(EffectCompiler(),
                     std::string(Green) +
                         "technique A { pass P { PixelShader = compile ps_2_0 PS(); } pass Q { PixelShader = compile ps_2_0 PS(); } }\n"
                         "technique B { pass P { PixelShader = compile ps_2_0 PS(); } pass Q { PixelShader = compile ps_3_0 PS(); } }\n");
  ASSERT_TRUE(Effect) << Messages;
  const auto& Techniques = Effect->Description().Techniques;
  ASSERT_TRUE(Techniques.at(0).Valid && Techniques.at(1).Valid) << Messages;
  const PPixelShader& First = Techniques[0].Passes.at(0).Program;
  ASSERT_TRUE(First);
  EXPECT_EQ(Techniques[0].Passes.at(1).Program, First);
  EXPECT_EQ(Techniques[1].Passes.at(0).Program, First);
  EXPECT_NE(Techniques[1].Passes.at(1).Program, First);
  EXPECT_TRUE(Techniques[1].Passes.at(1).Program);
}

// The engine's effects go through one compiler process, which is started again only when it ended.
TEST_F(EffectCompiles, OneCompilerProcessServesEveryFile) {
  const std::string Text = std::string(Green) + "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
  ASSERT_TRUE(CreateEffectFromFile(*Device, Folder.Write("a.fx", Text), Messages)) << Messages;
  const pid_t Kept = EffectCompiler().Pid();
  ASSERT_GT(Kept, 0);
  ASSERT_TRUE(CreateEffectFromFile(*Device, Folder.Write("b.fx", Text), Messages)) << Messages;
  EXPECT_EQ(EffectCompiler().Pid(), Kept);
  // Ended from outside between two files, it is started again for the next without a word.
  ASSERT_EQ(kill(Kept, SIGKILL), 0);
  for (int I = 0; I < 1000; ++I) {  // until it has ended (left for the engine to collect)
    siginfo_t Info{};
    if (waitid(P_PID, static_cast<id_t>(Kept), &Info, WEXITED | WNOHANG | WNOWAIT) != 0 || Info.si_pid == Kept) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(CreateEffectFromFile(*Device, Folder.Write("c.fx", Text), Messages)) << Messages;
  EXPECT_EQ(Messages, "");
  EXPECT_GT(EffectCompiler().Pid(), 0);
  EXPECT_NE(EffectCompiler().Pid(), Kept);
}

}  // namespace
}  // namespace zelvo::effect::test

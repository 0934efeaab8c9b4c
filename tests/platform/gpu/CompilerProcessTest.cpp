// The shader compiler's own process: what ends it (a front end that crashes or overflows its stack, a
// program that is missing, ends, hangs or talks nonsense) is the one request's failure, naming the
// file, and the next request is served again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/gpu/CompilerProcess.h"
#include "tests/support/TempFolder.h"

namespace zelvo::gpu::test {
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
    EXPECT_FALSE(Compiler.Compile(C.Source, "bad.fx", C.Pixel, C.Pixel ? "PS" : "VS", 7, Code, Messages)) << C.What;
    EXPECT_EQ(Messages.rfind(std::string("bad.fx(7): error: the shader compiler "), 0), 0u) << C.What << ": " << Messages;
    EXPECT_NE(Messages.find(C.Pixel ? "compiling PS" : "compiling VS"), std::string::npos) << Messages;
    // The process is started again for the next.
    Messages.clear();
    EXPECT_TRUE(Compiler.Compile(Green, "good.fx", true, "PS", 1, Code, Messages)) << C.What << ": " << Messages;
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

// Every line names the file and a line of it, also where the front end names another file (a #line
// directive), none (an empty name in #line) or no place ("0:0:", which takes the nearest place named).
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
       "m.fx(7): error: at column 37, HLSL parsing failed."},
      {"an empty name", "#line 3 \"\"\nfloat4 PS() : COLOR { return Missing; }\n", true,
       "m.fx(3): error: at column 37, HLSL parsing failed."},
      {"a line past the front end's numbers", "#line 4294967295\nfloat4 PS() : COLOR { return Missing; }\n", true,
       "m.fx(9): error: 'Missing' : unknown variable "},
  };
  TCompilerProcess Compiler;
  for (const auto& C : Cases) {
    TShaderCode Code;
    std::string Messages;
    EXPECT_FALSE(Compiler.Compile(C.Source, "m.fx", C.Pixel, C.Pixel ? "PS" : "VS", 9, Code, Messages)) << C.What;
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
  EXPECT_EQ(Messages, "m.fx(7): error: '#error' : stop  \n");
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
      EXPECT_FALSE(Compiler.Compile(Green, "e.fx", true, "PS", 4, Code, Messages));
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

// Whatever the program answers, a message line that does not name the file is put at the compile.
TEST(CompilerProcess, AnAnswersLinesAllNameTheFile) {
  unsetenv("LD_PRELOAD");
  TTempFolder Folder;
  // The frame of a failed compile with the messages "e.fx(2): error: y\n0(0): error: x\n".
  TCompilerProcess Compiler(Script(Folder, "Answers",
                                   "printf '\\062\\000\\000\\000' >&3\n"
                                   "printf '0\\041\\000\\000\\000e.fx(2): error: y\\n0(0): error: x\\n' >&3\n"
                                   "printf '\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000' >&3\n"
                                   "exec sleep 60"));
  TShaderCode Code;
  std::string Messages;
  EXPECT_FALSE(Compiler.Compile(Green, "e.fx", true, "PS", 4, Code, Messages));
  EXPECT_EQ(Messages, "e.fx(2): error: y\ne.fx(4): error: 0(0): error: x\n");
}

}  // namespace
}  // namespace zelvo::gpu::test

// Prints what compiling an effect's shaders costs in this process (glslang and SPIRV-Cross called
// directly) and through the compiler process the engine uses, and what starting that process costs:
// the start, the program's loading and its first answer (to an empty text to preprocess), beside
// the first compile in this process, which includes glslang's own start.
//   effect_compile [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gpu/CompilerProcess.h"
#include "platform/gpu/HlslCompiler.h"

namespace {

using namespace zelvo::gpu;
using Clock = std::chrono::steady_clock;

// A vertex shader and a pixel shader of the size the game's effects have.
const char* const Source =
    "float4x4 WorldViewProj;\n"
    "float4 Tint = {1, 0.5, 0.25, 1};\n"
    "sampler2D Base : register(s0);\n"
    "sampler2D Detail : register(s1);\n"
    "struct VsOut { float4 Pos : POSITION; float2 Uv : TEXCOORD0; float2 Uv2 : TEXCOORD1; float4 Col : COLOR0; };\n"
    "VsOut VS(float3 P : POSITION, float3 N : NORMAL, float4 C : COLOR0, float2 T : TEXCOORD0)\n"
    "{\n"
    "  VsOut o;\n"
    "  o.Pos = mul(float4(P, 1), WorldViewProj);\n"
    "  o.Uv = T;\n"
    "  o.Uv2 = T * 4;\n"
    "  o.Col = C * saturate(dot(N, normalize(float3(0.3, 1, 0.2))));\n"
    "  return o;\n"
    "}\n"
    "float4 PS(float4 Col : COLOR0, float2 Uv : TEXCOORD0, float2 Uv2 : TEXCOORD1) : COLOR\n"
    "{\n"
    "  float4 B = tex2D(Base, Uv), D = tex2D(Detail, Uv2);\n"
    "  return lerp(B, B * D * 2, 0.5) * Col * Tint;\n"
    "}\n";

// The least milliseconds of Rounds runs of Work.
double Best(int Rounds, const std::function<void()>& Work) {
  double Least = 1e30;
  for (int I = 0; I < Rounds; ++I) {
    const auto Start = Clock::now();
    Work();
    Least = std::min(Least, std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
  }
  return Least;
}

void Check(bool Ok, const std::string& Messages) {
  if (Ok) return;
  std::fprintf(stderr, "%s", Messages.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::string Messages;
  TShaderCode Code;
  const auto BothInProcess = [&] {
    Check(CompileHlsl(Source, "bench.fx", false, "VS", 1, Code, Messages) &&
              CompileHlsl(Source, "bench.fx", true, "PS", 1, Code, Messages),
          Messages);
  };
  const double First = Best(1, BothInProcess);  // with glslang's own start (its built-in tables)
  const double InProcess = Best(Rounds, BothInProcess);

  TCompilerProcess Running;
  const auto BothThroughProcess = [&] {
    Check(Running.Compile(Source, "bench.fx", false, "VS", 1, Code, Messages) &&
              Running.Compile(Source, "bench.fx", true, "PS", 1, Code, Messages),
          Messages);
  };
  BothThroughProcess();  // started
  const double ThroughProcess = Best(Rounds, BothThroughProcess);

  std::string Result;
  const double StartUp = Best(Rounds, [&] {
    TCompilerProcess Fresh;
    Check(Fresh.Preprocess("", "bench.fx", Result, Messages), Messages);
  });
  const double Effect = Best(Rounds, [&] {
    TCompilerProcess Fresh;
    Check(Fresh.Preprocess(Source, "bench.fx", Result, Messages) &&
              Fresh.Compile(Result, "bench.fx", false, "VS", 1, Code, Messages) &&
              Fresh.Compile(Result, "bench.fx", true, "PS", 1, Code, Messages),
          Messages);
  });
  std::printf("compiler program: %s\n", Running.Program().c_str());
  std::printf("the first vertex and pixel shader in this process: %6.3f ms\n", First);
  std::printf("vertex and pixel shader in this process:        %8.3f ms\n", InProcess);
  std::printf("the same through a running compiler process:    %8.3f ms (%.2fx)\n", ThroughProcess,
              ThroughProcess / InProcess);
  std::printf("start of a compiler process to its first answer: %7.3f ms\n", StartUp);
  std::printf("an effect as it loads (start, preprocess, both): %7.3f ms (%.2fx the shaders in this process)\n",
              Effect, Effect / InProcess);
  return 0;
}

#pragma once
// HLSL made to cost the compiler or the GL driver much from a few bytes: statements or calls that
// double with each step, macros that swell, many texture reads, long names. For the compiler's
// tests and the effect benchmark.
#include <string>

namespace zelvo::effect::test {

// Macros that double a statement Times times, the last one named A + Times.
inline std::string Doublings(int Times) {
  std::string Text = "#define A0 v = v * 1.0001 + 0.5;\n";
  for (int I = 1; I <= Times; ++I)
    Text += "#define A" + std::to_string(I) + " A" + std::to_string(I - 1) + " A" + std::to_string(I - 1) + "\n";
  return Text;
}

// A pixel shader Name that runs the statement of Doublings(Times).
inline std::string DoubledShader(int Times, const std::string& Name = "PS") {
  return "float4 " + Name + "(float4 c : COLOR0) : COLOR { float v = c.x; A" + std::to_string(Times) +
         " return float4(v, v, v, 1); }\n";
}

// Functions that call the one before twice, Times deep, from the pixel shader PS: the driver
// inlines every call.
inline std::string DoubledCalls(int Times) {
  std::string Text = "float f0(float v) { return v * 1.0001 + 0.5; }\n";
  for (int I = 1; I <= Times; ++I)
    Text += "float f" + std::to_string(I) + "(float v) { return f" + std::to_string(I - 1) + "(f" +
            std::to_string(I - 1) + "(v)); }\n";
  return Text + "float4 PS(float4 c : COLOR0) : COLOR { float v = f" + std::to_string(Times) +
         "(c.x); return float4(v, v, v, 1); }\n";
}

// A pixel shader PS that sums Count texture reads.
inline std::string TextureReads(int Count) {
  std::string Text = "sampler2D S : register(s0);\nfloat4 PS(float2 uv : TEXCOORD0) : COLOR { return 0";
  for (int I = 0; I < Count; ++I) Text += " + tex2D(S, uv * " + std::to_string(I + 1) + ")";
  return Text + "; }\n";
}

// A pixel shader PS reading a parameter whose structure has Count members named by 1000 characters
// each: GLSL of about Count KB.
inline std::string LongNames(int Count) {
  const auto Name = [](int I) { return "M" + std::to_string(I) + "_" + std::string(1000, 'x'); };
  std::string Text = "struct S {";
  for (int I = 0; I < Count; ++I) Text += " float " + Name(I) + ";";
  return Text + " };\nS Long;\nfloat4 PS(float4 c : COLOR0) : COLOR { return float4(Long." + Name(0) + " * c.x, 0, 0, 1); }\n";
}

// Macros whose expansion, 19 bytes doubled Times times, fills a constant array.
inline std::string Swelling(int Times) {
  std::string Text = "#define S0 0.123456789012345,\n";
  for (int I = 1; I <= Times; ++I)
    Text += "#define S" + std::to_string(I) + " S" + std::to_string(I - 1) + " S" + std::to_string(I - 1) + "\n";
  return Text + "static const float Big[] = { S" + std::to_string(Times) + " 0 };\n";
}

}  // namespace zelvo::effect::test

// Prints what compiling an effect's shaders costs in this process (glslang and SPIRV-Cross called
// directly) and through the compiler process the engine uses, and what starting that process costs:
// the start, the program's loading and its first answer (to an empty text to preprocess), beside
// the first compile in this process, which includes glslang's own start.
// Then, on the device: the load of each effect of a map with many effects through the compiler
// process kept for every file, through a process started for each file (as effects once loaded)
// and its shaders compiled in this process; and for files made to hold the engine (a shader the GL
// driver would compile for minutes, macros that swell, techniques that compile slowly) and the
// largest shaders let through, the load's time, the first frame's (when the driver compiles what
// came back) and the peak memory of this process and of the compiler's. Then a large plain file of
// many techniques, and for each profile the worst shader it accepts, of several shapes made as large
// as the profile lets them be: its load (the compile, and the driver's first compile of it) and the
// first frame, which links it, with Mesa's shader cache off unless MESA_SHADER_CACHE_DISABLE says.
//   effect_compile [ROUNDS [EFFECTS]]   (SDL_VIDEODRIVER=offscreen runs it without a display)
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/effect/CompilerProcess.h"
#include "platform/effect/Effect.h"
#include "platform/effect/HlslCompiler.h"
#include "platform/gpu/Gpu.h"
#include "tests/platform/effect/HostileShaders.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zelvo::effect;
using namespace zelvo::effect::test;
using namespace zelvo::gpu;
using Clock = std::chrono::steady_clock;

// A vertex shader and a pixel shader of the size the game's effects have; Index makes each text its
// own.
std::string GameShaders(int Index = 1) {
  const std::string N = std::to_string(Index);
  return "float4x4 WorldViewProj;\n"
         "float4 Tint = {1, 0.5, 0.25, 1};\n"
         "sampler2D Base : register(s0);\n"
         "sampler2D Detail : register(s1);\n"
         "struct VsOut { float4 Pos : POSITION; float2 Uv : TEXCOORD0; float2 Uv2 : TEXCOORD1; float4 Col : COLOR0; };\n"
         "VsOut VS(float3 P : POSITION, float3 N : NORMAL, float4 C : COLOR0, float2 T : TEXCOORD0)\n"
         "{\n"
         "  VsOut o;\n"
         "  o.Pos = mul(float4(P, 1), WorldViewProj);\n"
         "  o.Uv = T;\n"
         "  o.Uv2 = T * " + N + ";\n"
         "  o.Col = C * saturate(dot(N, normalize(float3(0.3, 1, 0.2))));\n"
         "  return o;\n"
         "}\n"
         "float4 PS(float4 Col : COLOR0, float2 Uv : TEXCOORD0, float2 Uv2 : TEXCOORD1) : COLOR\n"
         "{\n"
         "  float4 B = tex2D(Base, Uv), D = tex2D(Detail, Uv2);\n"
         "  return lerp(B, B * D * 2, 0." + N + ") * Col * Tint;\n"
         "}\n";
}

std::string GameEffect(int Index) {
  return GameShaders(Index) +
         "technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";
}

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

double MsSince(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

void Check(bool Ok, const std::string& Messages) {
  if (Ok) return;
  std::fprintf(stderr, "%s", Messages.c_str());
  std::exit(1);
}

// A figure of a process's /proc status in MB (VmRSS, VmHWM); -1 when it has none.
double StatusMb(const std::string& Process, const char* Field) {
  std::ifstream In("/proc/" + Process + "/status");
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind(Field, 0) == 0) return std::atof(Line.c_str() + std::strlen(Field) + 1) / 1024;
  return -1;
}

// Starts a process's peak memory figure again from what it has now.
void ResetPeak(const std::string& Process) { std::ofstream("/proc/" + Process + "/clear_refs") << "5"; }

std::string Technique(const std::string& Entry, const char* Profile = "ps_2_0") {
  return "technique T" + Entry + " { pass P { PixelShader = compile " + Profile + " " + Entry + "(); } }\n";
}

// Count techniques of their own, each a shader that doubles its statement Times times.
std::string SlowTechniques(int Times, int Count) {
  std::string Text = Doublings(Times);
  for (int I = 0; I < Count; ++I) Text += DoubledShader(Times, "PS" + std::to_string(I));
  for (int I = 0; I < Count; ++I) Text += Technique("PS" + std::to_string(I));
  return Text;
}

// A constant array of Count numbers, which the compiler takes long over, read by Techniques shaders.
std::string SlowArray(int Count, int Techniques) {
  std::string Text = "static const float A[" + std::to_string(Count) + "] = {";
  for (int I = 0; I < Count; ++I) Text += (I ? ", " : "") + std::to_string(I) + ".5";
  Text += "};\n";
  for (int I = 0; I < Techniques; ++I)
    Text += "float4 PS" + std::to_string(I) + "(float4 c : COLOR0) : COLOR { return A[(int)c.x + " +
            std::to_string(I) + "]; }\n";
  for (int I = 0; I < Techniques; ++I) Text += Technique("PS" + std::to_string(I));
  return Text;
}

struct TVertex {
  float x, y, z;
  uint32_t Color;
  float u, v;
};
constexpr uint32_t kFvf = fvfXYZ | fvfDiffuse | (1 << fvfTexCountShift);

// A device drawing one quad, and a folder for the effect files.
class TScreen {
public:
  bool Open() {
    Gpu = CreateGpu();
    if (!Gpu) return false;
    Window = SDL_CreateWindow("effects", 0, 0, 256, 256, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    TPresentParameters Params;
    Params.BackBufferWidth = Params.BackBufferHeight = 256;
    Params.Windowed = true;
    Params.EnableAutoDepthStencil = true;
    Params.AutoDepthStencilFormat = TFormat::D16;
    Params.PresentationInterval = presentImmediate;
    Params.DeviceWindow = Window;
    if (!Window || Failed(Gpu->CreateDevice(0, TDeviceType::Hal, Window, 0, Params, Device))) return false;
    const std::vector<TVertex> Quad = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                                       {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                                       {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
                                       {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};
    Device->CreateVertexBuffer(static_cast<uint32_t>(Quad.size() * sizeof(TVertex)), usageWriteOnly, kFvf,
                               TPool::Managed, Buffer);
    void* Data = nullptr;
    Buffer->Lock(0, 0, &Data, 0);
    std::memcpy(Data, Quad.data(), Quad.size() * sizeof(TVertex));
    Buffer->Unlock();
    Device->SetFvf(kFvf);
    Device->SetStreamSource(0, Buffer, 0, sizeof(TVertex));
    Device->SetRenderState(TRenderState::Lighting, 0);
    Device->SetRenderState(TRenderState::CullMode, cullNone);
    Frame(nullptr);  // the fixed-function program built
    return true;
  }
  ~TScreen() {
    Buffer.reset();
    Device.reset();
    if (Window) SDL_DestroyWindow(Window);
  }

  std::unique_ptr<TEffect> Load(TCompilerProcess& Compiler, const std::string& Name, const std::string& Text,
                                std::string& Messages) {
    return CreateEffectFromFile(*Device, Compiler, Folder.Write(Name, Text), Messages);
  }

  // A frame that draws the quad through the effect's first valid technique, or without one, to its
  // last pixel.
  void Frame(TEffect* Effect) {
    Device->Clear(clearTarget | clearZBuffer, 0xFF000000, 1, 0);
    Device->BeginScene();
    int Technique = -1;
    uint32_t Passes = 0;
    if (Effect && !Failed(Effect->FindNextValidTechnique(0, Technique)) && !Failed(Effect->SetTechnique(Technique)) &&
        !Failed(Effect->Begin(Passes))) {
      for (uint32_t Pass = 0; Pass < Passes; ++Pass) {
        Effect->BeginPass(Pass);
        Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
        Effect->EndPass();
      }
      Effect->End();
    } else {
      Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
    }
    Device->EndScene();
    Device->Present();
    // The frame is drawn when its pixels can be read.
    PSurface Back;
    if (!Failed(Device->GetBackBuffer(Back))) Back->ReadPixels();
  }

private:
  zelvo::TTempFolder Folder;
  std::unique_ptr<TGpu> Gpu;
  SDL_Window* Window = nullptr;
  std::unique_ptr<TDevice> Device;
  PVertexBuffer Buffer;
};


// ---- the worst shader each profile accepts

// A shader of Profile's stage whose body runs Statement (on float4 v, from the colour C, the
// coordinates uv, the parameters M, K (4x4), W and Forever (the largest int), the sampler S) Count
// times, in a loop of Count iterations when Loop is set, between Setup and Finish.
std::string Shaped(const std::string& Profile, const std::string& Setup, const std::string& Statement,
                   const std::string& Finish, int Count, bool Loop) {
  const bool Pixel = Profile[0] == 'p';
  std::string Text = "float4x4 M;\nfloat4x4 K;\nfloat4 W;\nint Forever = 2147483647;\nsampler2D S : register(s0);\n";
  Text += Pixel ? "float4 Worst(float4 C : COLOR0, float2 uv : TEXCOORD0) : COLOR0\n{\n"
                : "struct VsOut { float4 P : POSITION; float4 C : COLOR0; float2 uv : TEXCOORD0; };\n"
                  "VsOut Worst(float4 P : POSITION, float4 C : COLOR0, float2 uv : TEXCOORD0)\n{\n";
  Text += "  float4 v = C;\n  " + Setup + "\n";
  if (Loop) Text += "  for (int i = 0; i < " + std::to_string(Count) + "; i++) { " + Statement + " }\n";
  for (int I = 0; !Loop && I < Count; ++I) Text += "  " + Statement + "\n";
  Text += "  " + Finish + "\n";
  Text += Pixel ? "  return v;\n}\n" : "  VsOut o; o.P = P; o.C = v; o.uv = uv; return o;\n}\n";
  return Text + "technique T { pass P { " + std::string(Pixel ? "PixelShader" : "VertexShader") + " = compile " +
         Profile + " Worst(); } }\n";
}

struct TShape {
  const char* What;
  const char* Setup;
  const char* Statement;
  const char* Finish;
  bool Loop;
  bool Pixel = true, Vertex = true;
};

const TShape Shapes[] = {
    {"multiply-adds", "", "v = v * C.wzyx + W;", "", false},
    {"sines of vectors", "", "v = sin(v) + W;", "", false},
    {"powers of vectors", "", "v = pow(abs(v), C) + W;", "", false},
    {"4x4 products of the colour", "float4x4 R = float4x4(C, C.yzwx, C.zwxy, C.wxyz);", "R = mul(R, K);",
     "v += R[0] + R[1] + R[2] + R[3];", false},
    {"4x4 products of parameters", "float4x4 R = M;", "R = mul(R, K);", "v = mul(v, R);", false},
    {"dependent texture reads", "", "v += tex2D(S, uv + v.xy);", "", false, true, false},
    {"a counted loop of multiply-adds", "", "v = v * C.wzyx + W;", "", true},
    {"a counted loop of 4x4 products", "float4x4 R = float4x4(C, C.yzwx, C.zwxy, C.wxyz);", "R = mul(R, K);",
     "v += R[0] + R[1] + R[2] + R[3];", true},
    {"a counted loop of texture reads", "", "v += tex2D(S, uv + v.xy * i);", "", true, true, false},
    {"loops that never end", "", "for (int j = 0; j < Forever; j++) v = v * C.wzyx + W;", "", false},
};

// The effect file of Shape as large as Profile accepts (Count its size); empty when none is.
std::string Largest(const std::string& Profile, const TShape& Shape, int& Count) {
  const auto Accepted = [&](int N) {
    std::string Text = Shaped(Profile, Shape.Setup, Shape.Statement, Shape.Finish, N, Shape.Loop);
    const std::string Source = Text.substr(0, Text.find("technique"));
    // The setup's parameters after the reader: none has a value, all are plain declarations.
    TShaderCode Code;
    std::string Messages;
    return CompileHlsl(Source, "worst.fx", Profile, "Worst", 1, Code, Messages);
  };
  if (!Accepted(1)) return {};
  int Low = 1, High = 2;
  while (High < (1 << 14) && Accepted(High)) Low = High, High *= 2;
  while (High - Low > 1) {
    const int Middle = (Low + High) / 2;
    (Accepted(Middle) ? Low : High) = Middle;
  }
  Count = Low;
  return Shaped(Profile, Shape.Setup, Shape.Statement, Shape.Finish, Low, Shape.Loop);
}

// Every profile's worst shader: the shape whose load and first frame take longest.
void WorstOfEachProfile(TScreen& Screen) {
  static const char* const Profiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", "ps_1_1", "ps_1_4",
                                         "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};
  std::printf("\nthe worst shader each profile accepts (the slowest of %zu shapes, each as large as the profile lets it be),\n"
              "loaded and drawn over 256 x 256 pixels:\n", std::size(Shapes));
  std::printf("%-7s %-34s %6s %9s %9s\n", "profile", "shape", "size", "load ms", "frame ms");
  for (const char* Profile : Profiles) {
    const bool Pixel = Profile[0] == 'p';
    double Slowest = -1, Load = 0, Frame = 0;
    const TShape* Worst = nullptr;
    int WorstCount = 0;
    for (const TShape& Shape : Shapes) {
      if (Pixel ? !Shape.Pixel : !Shape.Vertex) continue;
      int Count = 0;
      const std::string Text = Largest(Profile, Shape, Count);
      if (Text.empty()) continue;
      std::string Messages;
      const auto Start = Clock::now();
      auto Effect = Screen.Load(EffectCompiler(), "worst.fx", Text, Messages);
      const double Loaded = MsSince(Start);
      Check(Effect != nullptr, Messages);
      const auto Drawn = Clock::now();
      Screen.Frame(Effect.get());
      const double Framed = MsSince(Drawn);
      if (std::getenv("EFFECT_SHAPES"))
        std::printf("        %-7s %-34s %6d %9.1f %9.1f\n", Profile, Shape.What, Count, Loaded, Framed);
      if (Loaded + Framed > Slowest) {
        Slowest = Loaded + Framed;
        Load = Loaded;
        Frame = Framed;
        Worst = &Shape;
        WorstCount = Count;
      }
    }
    if (Worst) std::printf("%-7s %-34s %6d %9.1f %9.1f\n", Profile, Worst->What, WorstCount, Load, Frame);
  }
}

// A plain file of Count ps_2_0 techniques as a shader tool exports a material library: each its
// own parameters with annotations, texture, sampler, structure and pixel function.
std::string PlainTechniques(int Count) {
  std::string Text = "float4x4 WorldViewProj : WorldViewProjection < string UIWidget = \"None\"; >;\n"
                     "float Time : Time < string UIWidget = \"None\"; >;\n";
  static const char* const Wobbles[] = {"sin", "cos", "frac", "abs", "sqrt"};
  for (int I = 0; I < Count; ++I) {
    const std::string N = std::to_string(I), M = "Mat" + N + "_";
    const auto Fraction = [&](int K) { return "0." + std::to_string(K % 90 + 10); };
    const auto Ui = [&](const std::string& What, const char* Widget) {
      return " <\n    string UIName = \"Material " + N + " " + What + "\";\n    string UIWidget = \"" + Widget + "\";\n>";
    };
    Text += "//------------------------------------------------------------------\n"
            "// Material " + N + ": lit, tinted, scrolled\n"
            "//------------------------------------------------------------------\n"
            "float3 " + M + "LightDir : Direction" + Ui("light direction", "Direction") + " = {" + Fraction(I * 7) +
            ", -0.8, " + Fraction(I * 3) + "};\n"
            "float4 " + M + "Diffuse : Diffuse" + Ui("diffuse", "Color") + " = {" + Fraction(I * 13) + ", " +
            Fraction(I * 17) + ", " + Fraction(I * 19) + ", 1.0};\n"
            "float4 " + M + "Ambient : Ambient" + Ui("ambient", "Color") + " = {0.1, 0.1, " + Fraction(I * 11) + ", 1.0};\n"
            "float " + M + "Specular <\n    string UIName = \"Material " + N + " specular power\";\n"
            "    string UIWidget = \"Slider\";\n    float UIMin = 1.0; float UIMax = 128.0; float UIStep = 1.0;\n> = " +
            std::to_string(8 + I % 60) + ".0;\n"
            "float " + M + "Scroll" + Ui("scroll speed", "Slider") + " = " + Fraction(I) + ";\n"
            "float4 " + M + "Rim : Emissive" + Ui("rim colour", "Color") + " = {" + Fraction(I * 23) + ", " +
            Fraction(I * 29) + ", 1.0, 1.0};\n"
            "texture " + M + "Tex : Diffuse <\n    string ResourceName = \"material" + N + ".dds\";\n"
            "    string ResourceType = \"2D\";\n>;\n"
            "sampler2D " + M + "Sampler : register(s" + std::to_string(I % 4) + ") = sampler_state {\n"
            "    Texture = <" + M + "Tex>;\n    MinFilter = Linear;\n    MagFilter = Linear;\n    MipFilter = Linear;\n"
            "    AddressU = Wrap;\n    AddressV = Wrap;\n};\n\n"
            "struct " + M + "VSOut {\n    float4 HPos : POSITION;\n    float2 UV : TEXCOORD0;\n    float3 N : TEXCOORD1;\n"
            "    float3 V : TEXCOORD2;\n};\n\n"
            "float4 " + M + "PS(" + M + "VSOut In) : COLOR\n{\n"
            "    float3 N = normalize(In.N);\n    float3 V = normalize(In.V);\n"
            "    float3 L = -normalize(" + M + "LightDir);\n    float3 H = normalize(L + V);\n"
            "    float Diff = saturate(dot(N, L));\n"
            "    float Spec = pow(saturate(dot(N, H)), " + M + "Specular);\n"
            "    float4 Tex = tex2D(" + M + "Sampler, In.UV + float2(Time * " + M + "Scroll, 0));\n"
            "    float Wobble = " + Wobbles[I % 5] + "(In.UV.x * " + std::to_string(I + 1) + ".0) * 0.05 + 0.95;\n"
            "    float4 Colour = Tex * (" + M + "Ambient + " + M + "Diffuse * Diff) * Wobble;\n"
            "    Colour.rgb += Spec * Tex.a * " + Fraction(I) + ";\n"
            "    // a rim of light where the surface turns away from the eye\n"
            "    float Facing = saturate(dot(N, V));\n"
            "    float Rim = pow(1.0 - Facing, 3.0) * " + M + "Rim.a;\n"
            "    Colour.rgb = lerp(Colour.rgb, " + M + "Rim.rgb, Rim * 0.5);\n"
            "    return Colour;\n}\n\n"
            "technique Material" + N + " <\n    string Script = \"Pass=p0;\";\n> {\n"
            "    pass p0 <\n        string Script = \"Draw=geometry;\";\n    > {\n"
            "        ZEnable = true;\n        ZWriteEnable = true;\n        CullMode = CCW;\n"
            "        AlphaBlendEnable = false;\n        PixelShader = compile ps_2_0 " + M + "PS();\n    }\n}\n\n";
  }
  return Text;
}

// Milliseconds per effect of loading Count game effects, each file through the process Compiler()
// gives for it.
double PerEffect(TScreen& Screen, int Count, const std::function<TCompilerProcess&()>& Compiler) {
  std::vector<std::unique_ptr<TEffect>> Effects;
  const auto Start = Clock::now();
  for (int I = 0; I < Count; ++I) {
    std::string Messages;
    Effects.push_back(Screen.Load(Compiler(), "map" + std::to_string(I) + ".fx", GameEffect(I + 1), Messages));
    Check(Effects.back() != nullptr, Messages);
  }
  return MsSince(Start) / Count;
}

// The map of Count effects, then the hostile files.
int OnTheDevice(int Count) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  TScreen Screen;
  if (!Screen.Open()) {
    std::fprintf(stderr, "no device: %s\n", SDL_GetError());
    return 1;
  }
  std::string Messages;
  auto Start = Clock::now();
  Check(Screen.Load(EffectCompiler(), "first.fx", GameEffect(0), Messages) != nullptr, Messages);
  const double First = MsSince(Start);
  const double Kept = PerEffect(Screen, Count, []() -> TCompilerProcess& { return EffectCompiler(); });
  std::unique_ptr<TCompilerProcess> Fresh;
  const double Started = PerEffect(Screen, Count, [&]() -> TCompilerProcess& {
    Fresh = std::make_unique<TCompilerProcess>();
    return *Fresh;
  });
  Fresh.reset();
  TShaderCode Code;
  Start = Clock::now();
  for (int I = 0; I < Count; ++I) {
    const std::string Text = GameShaders(I + 1);
    Check(CompileHlsl(Text, "map.fx", "vs_2_0", "VS", 1, Code, Messages) &&
              CompileHlsl(Text, "map.fx", "ps_2_0", "PS", 1, Code, Messages),
          Messages);
  }
  const double InProcess = MsSince(Start) / Count;
  std::printf("\na map of %d effects (a vertex and a pixel shader each) on the device, per effect:\n", Count);
  std::printf("  the engine's first effect, with the compiler process's start: %8.2f ms\n", First);
  std::printf("  through the compiler process kept for every file:             %8.2f ms\n", Kept);
  std::printf("  through a compiler process started for each file:             %8.2f ms\n", Started);
  std::printf("  the two shaders compiled in this process (no device):         %8.2f ms\n", InProcess);
  std::printf("  the map loads %.0f ms sooner with the kept process\n", (Started - Kept) * Count);

  const std::string ReadsBig = "float4 PS() : COLOR { return Big[0]; }\n";
  const struct {
    const char* What;
    std::string Text;
  } Files[] = {
      {"17 doublings in one shader (the driver-heavy file)", Doublings(17) + DoubledShader(17) + Technique("PS")},
      {"15 doublings in one shader (within the size bound)", Doublings(15) + DoubledShader(15) + Technique("PS", "ps_3_0")},
      {"17 doublings of calls", DoubledCalls(17) + Technique("PS", "ps_3_0")},
      {"18 doublings in 8 techniques", SlowTechniques(18, 8)},
      {"macros that swell to 0.6 MB (within the size bound)", Swelling(15) + ReadsBig + Technique("PS")},
      {"macros that swell to 20 MB", Swelling(20) + ReadsBig + Technique("PS")},
      {"macros that swell to 160 MB", Swelling(23) + ReadsBig + Technique("PS")},
      {"a 40,000-number array read by 8 techniques", SlowArray(40000, 8)},
      {"8 doublings in ps_3_0 (256 multiply-adds)", Doublings(8) + DoubledShader(8) + Technique("PS", "ps_3_0")},
      {"1016 products of 4x4 parameters in ps_3_0",
       "float4x4 M;\nfloat4x4 K;\nfloat4 PS(float4 C : COLOR0) : COLOR0\n{\n  float4x4 R = M;\n  for (int i = 0; i < 1016; i++) R = "
       "mul(R, K);\n  return mul(C, R);\n}\n" + Technique("PS", "ps_3_0")},
      {"124 products of 4x4 matrices of the colour in ps_2_0",
       "float4x4 K;\nfloat4 PS(float4 C : COLOR0) : COLOR0\n{\n  float4x4 R = float4x4(C, C, C, C);\n  for (int i = 0; i < "
       "124; i++) R = mul(R, K);\n  return R[0];\n}\n" + Technique("PS")},
      {"GLSL of 250 KB (about the most allowed)", LongNames(245) + Technique("PS", "ps_3_0")},
  };
  std::printf("\n%-60s %7s %9s %9s %8s %9s\n", "effect file", "bytes", "load ms", "frame ms", "peak MB", "compiler");
  for (const auto& F : Files) {
    Messages.clear();
    const pid_t Child = EffectCompiler().Pid();
    const double Base = StatusMb("self", "VmRSS:");
    ResetPeak("self");
    if (Child > 0) ResetPeak(std::to_string(Child));
    Start = Clock::now();
    auto Effect = Screen.Load(EffectCompiler(), "hostile.fx", F.Text, Messages);
    const double Load = MsSince(Start);
    // The compiler's peak, unless it was stopped (a new one may have been started since).
    const pid_t After = EffectCompiler().Pid();
    const double ChildPeak = After > 0 && (Child < 0 || After == Child) ? StatusMb(std::to_string(After), "VmHWM:") : -1;
    Start = Clock::now();
    Screen.Frame(Effect.get());
    const double Frame = MsSince(Start);
    const double Peak = StatusMb("self", "VmHWM:") - Base;
    char Compiler[16] = "stopped";
    if (ChildPeak >= 0) std::snprintf(Compiler, sizeof Compiler, "%.1f MB", ChildPeak);
    std::printf("%-60s %7zu %9.1f %9.1f %8.1f %9s\n", F.What, F.Text.size(), Load, Frame, Peak, Compiler);
    if (Effect) std::printf("    loaded\n");
    for (size_t From = 0, Lines = 0; From < Messages.size() && Lines < 3; ++Lines) {
      const size_t End = Messages.find('\n', From);
      std::string Line = Messages.substr(From, End - From);
      const size_t Name = Line.find("hostile.fx");
      std::printf("    %s\n", Line.c_str() + (Name == std::string::npos ? 0 : Name + 10));
      From = End == std::string::npos ? End : End + 1;
    }
  }
  // Large plain files: every technique compiles, each sent its own function and parameters.
  std::printf("\n");
  for (const int Count : {150, 300}) {
    const std::string Large = PlainTechniques(Count);
    Messages.clear();
    Start = Clock::now();
    auto Effect = Screen.Load(EffectCompiler(), "large.fx", Large, Messages);
    const double LargeLoad = MsSince(Start);
    int Valid = 0;
    if (Effect)
      for (const TEffectTechnique& T : Effect->Description().Techniques) Valid += T.Valid;
    std::printf("a plain file of %zu KB and %d ps_2_0 techniques: %d valid, loaded in %.0f ms\n", Large.size() / 1024,
                Count, Valid, LargeLoad);
  }
  WorstOfEachProfile(Screen);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A player's first run compiles every shader: Mesa's disk cache would hide it.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int Effects = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  const std::string Source = GameShaders();
  std::string Messages;
  TShaderCode Code;
  const auto BothInProcess = [&] {
    Check(CompileHlsl(Source, "bench.fx", "vs_2_0", "VS", 1, Code, Messages) &&
              CompileHlsl(Source, "bench.fx", "ps_2_0", "PS", 1, Code, Messages),
          Messages);
  };
  const double First = Best(1, BothInProcess);  // with glslang's own start (its built-in tables)
  const double InProcess = Best(Rounds, BothInProcess);

  TCompilerProcess Running;
  const auto BothThroughProcess = [&] {
    Check(Running.Compile(Source, "bench.fx", "vs_2_0", "VS", 1, Code, Messages) &&
              Running.Compile(Source, "bench.fx", "ps_2_0", "PS", 1, Code, Messages),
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
              Fresh.Compile(Result, "bench.fx", "vs_2_0", "VS", 1, Code, Messages) &&
              Fresh.Compile(Result, "bench.fx", "ps_2_0", "PS", 1, Code, Messages),
          Messages);
  });
  std::printf("compiler program: %s\n", Running.Program().c_str());
  std::printf("the first vertex and pixel shader in this process: %6.3f ms\n", First);
  std::printf("vertex and pixel shader in this process:        %8.3f ms\n", InProcess);
  std::printf("the same through a running compiler process:    %8.3f ms (%.2fx)\n", ThroughProcess,
              ThroughProcess / InProcess);
  std::printf("start of a compiler process to its first answer: %7.3f ms\n", StartUp);
  std::printf("an effect in a process of its own (start, preprocess, both): %7.3f ms (%.2fx the shaders in this process)\n",
              Effect, Effect / InProcess);
  return OnTheDevice(Effects);
}

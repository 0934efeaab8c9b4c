#pragma once
// Effect files: HLSL parameters, samplers and functions with techniques of passes that set device
// states and the pass's shaders. Read by our own reader; shader functions compile through glslang's
// HLSL front end to SPIR-V and on to GLSL 3.3 with SPIRV-Cross.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/effect/CompilerProtocol.h"
#include "platform/gpu/Gpu.h"

namespace zelvo::effect {

// The device's words that effects speak (Gpu.h).
using gpu::PPixelShader;
using gpu::PVertexShader;
using gpu::TDevice;
using gpu::TEffectParameter;
using gpu::THResult;

class TCompilerProcess;

// The samplers a shader may read, s0 to s15, and the device's stages, whose textures the first of
// them read (the others read black).
constexpr uint32_t kSamplerCount = 16, kStageCount = 8;

// Which list of device states an assignment sets.
enum class TEffectStateKind : uint8_t { Render, Stage, Sampler };

// One state assignment of a pass: State of kind Kind (of stage or sampler Index) := Value.
struct TEffectState {
  TEffectStateKind Kind = TEffectStateKind::Render;
  uint32_t Index = 0;
  uint32_t State = 0;
  uint32_t Value = 0;
};

// A sampler a shader reads, and the stage it reads it on.
struct TEffectSamplerStage {
  size_t Sampler = 0;  // in the description's samplers
  uint32_t Stage = 0;
};

// A shader function a pass compiles: its profile and entry point, and the code made from it.
struct TEffectShader {
  std::string Profile;  // vs_2_0, ps_2_0, ...; empty: the pass has none
  std::string Entry;    // the function compiled: the file's, or the reader's copy bound to the arguments
  std::string Written;  // with arguments: the call as the compile statement writes it, for messages
  int Line = 0;         // of the compile statement
  TShaderCode Code;
  std::vector<TEffectSamplerStage> Samplers;  // the samplers it reads, once compiled
};

// A pass's "Texture[Stage] = <Texture>": the texture parameter it names for the stage. The parameter
// never has a value (the engine sets none), so the stage keeps the texture bound to it.
struct TEffectStageTexture {
  uint32_t Stage = 0;
  std::string Texture;
};

// A pass's "TextureTransform[Stage] = <Matrix>": the stage's texture transform while it draws.
struct TEffectTextureTransform {
  uint32_t Stage = 0;
  gpu::TMatrix Matrix;
};

// A pass: the states it sets, the textures it names and its shaders, compiled or the fixed stages.
struct TEffectPass {
  std::string Name;
  std::vector<TEffectState> States;
  std::vector<TEffectStageTexture> Textures;
  std::vector<TEffectTextureTransform> TextureTransforms;
  TEffectShader VertexShader, PixelShader;
  PPixelShader Program;        // the pixel shader on the device; none: the texture stages draw
  PVertexShader VertexProgram; // the vertex shader on the device; none: the fixed vertex stage
};

// A technique: its passes, and whether this device can draw them.
struct TEffectTechnique {
  std::string Name;
  std::vector<TEffectPass> Passes;
  bool Valid = false;   // every pass read and compiled for this device
  std::string Messages; // why it is not valid (the reader's messages: a state the device does not know)
};

// A sampler and the stage whose texture it reads: its register, else the lowest stage that no other
// sampler of the file takes; in a file whose samplers do not all fit on s0 to s7 so, the stage each
// shader that reads it gives it, as the era's compiler gave registers shader by shader (the lowest
// stages that the shader's other samplers leave).
// The texture parameter it names never has a value (the engine sets none), so it reads what the
// stage has bound.
struct TEffectSampler {
  std::string Name;
  uint32_t Register = 0;
  std::vector<TEffectState> States;  // sampler states of its sampler_state block
  std::string Texture;               // the texture parameter its block names, if any
  bool ByShader = false;             // no register: each shader gives it its stage
};

// What the reader makes of an effect text before anything is compiled.
struct TEffectDescription {
  std::vector<TEffectParameter> Parameters;
  std::vector<TEffectSampler> Samplers;
  std::vector<TEffectTechnique> Techniques;
  std::string Source;  // the HLSL without techniques, annotations and effect-only syntax, lines kept
  std::string Warnings;  // "file(line): warning: text" lines on what the reader passed over (an initial value)
};

// Reads the effect text of File; false with "file(line): message" lines in Messages.
bool ReadEffect(const std::string& Text, const std::string& File, TEffectDescription& Effect, std::string& Messages);

// A compiled effect on a device: the current technique's passes set their states between Begin and
// End, and End puts back what they changed.
class TEffect {
public:
  // An effect of Description's techniques (their passes' programs made on Device) drawn on Device.
  TEffect(TDevice& Device, TEffectDescription Description);
  // The first valid technique from index From on; hrFail when there is none.
  THResult FindNextValidTechnique(int From, int& Technique) const;
  // Makes a technique the current one; hrInvalidCall for one that does not exist.
  THResult SetTechnique(int Technique);
  // The current technique; -1 before one is set.
  int GetTechnique() const { return FCurrent; }
  // Keeps the states the technique's passes set and gives the number of passes.
  THResult Begin(uint32_t& Passes);
  // Applies pass Pass's states.
  THResult BeginPass(uint32_t Pass);
  // Ends the pass begun; its states stand until End.
  THResult EndPass();
  // Puts back the states kept by Begin.
  THResult End();
  // What the reader made of the file, with the compiled passes.
  const TEffectDescription& Description() const { return FDescription; }

private:
  void Apply(const TEffectState& State);
  uint32_t Read(const TEffectState& State) const;
  // Each state of the samplers the pass's shaders read, on the stage each shader reads it on.
  template <class TEach>
  void ForSamplerStates(const TEffectPass& Pass, TEach Each) const;

  TDevice& FDevice;
  TEffectDescription FDescription;
  int FCurrent = -1;
  bool FInBegin = false, FInPass = false;
  std::vector<TEffectState> FSaved;
  std::vector<TEffectTextureTransform> FSavedTransforms;
  PPixelShader FSavedShader;
  PVertexShader FSavedVertexShader;
};

// Reads and compiles the effect file at Path: an effect whenever the file reads (techniques that do
// not compile are kept as not valid, each with its messages), or nullptr when it cannot be read or
// none of its techniques compiles; then the reader's or compiler's messages ("file(line): text"
// lines, naming the lines as the file and the files it includes have them) go to Messages. What
// was said of what loads goes to the description's Warnings. Includes reads the files its #include
// directives name (none: they are refused). The preprocessing and every compile of the file share
// one budget of the compiler's time (TCompilerProcess::kFileBudgetMs); the shaders left when it is
// spent fail. The compiler is EffectCompiler().
std::unique_ptr<TEffect> CreateEffectFromFile(TDevice& Device, const std::string& Path, std::string& Messages,
                                              const TIncludeReader& Includes = {});
// The same through Compiler, with its budget per file.
std::unique_ptr<TEffect> CreateEffectFromFile(TDevice& Device, TCompilerProcess& Compiler, const std::string& Path,
                                              std::string& Messages, const TIncludeReader& Includes = {});
// The compiler process every effect file the engine loads goes through, kept from the first until
// EndEffectCompiler or the process's end (and started again after it ended or was stopped):
// starting one costs more than most effects' compiles.
TCompilerProcess& EffectCompiler();
// Ends that process (the engine's end).
void EndEffectCompiler();

}  // namespace zelvo::effect

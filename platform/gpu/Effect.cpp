/*
 * CreateEffectFromFile reads an effect file, has the compiler process preprocess it, and parses
 * the result with ReadEffect. It then compiles each pass's shaders and makes them on the device,
 * marking each technique that fails as not valid. A TEffect is then used in a fixed order:
 * SetTechnique, Begin, BeginPass and EndPass for each pass, then End. Begin records the current
 * value of every state the technique may set, along with the bound shaders. BeginPass applies a
 * pass's states and shaders, and End writes the recorded values and shaders back.
 */
#include "platform/gpu/Effect.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <type_traits>

#include "platform/gpu/CompilerProcess.h"

namespace zelvo::gpu {

namespace {

// The profiles of this device class, by shader kind.
bool KnownProfile(const std::string& Profile, bool Pixel) {
  static const char* const Vertex[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0"};
  static const char* const Pixels[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};
  const auto Begin = Pixel ? std::begin(Pixels) : std::begin(Vertex), End = Pixel ? std::end(Pixels) : std::end(Vertex);
  // A std::string compared with a const char* compares text, so a profile name must match exactly,
  // case included.
  return std::find(Begin, End, Profile) != End;
}

THResult Make(TDevice& Device, const TEffectShader& Shader, const TEffectDescription& Effect, PPixelShader& Program,
              std::string& Error) {
  return Device.CreatePixelShader(Shader.Code, Effect.Parameters, Program, Error);
}
THResult Make(TDevice& Device, const TEffectShader& Shader, const TEffectDescription& Effect, PVertexShader& Program,
              std::string& Error) {
  return Device.CreateVertexShader(Shader.Code, Effect.Parameters, Program, Error);
}

// Compiles one shader of a pass and makes it on the device; false with the messages.
template <class TProgram>
bool CompileShader(TDevice& Device, TCompilerProcess& Compiler, TEffectShader& Shader, const TEffectDescription& Effect,
                   const std::string& File, TProgram& Program, std::string& Messages) {
  // The program handle being filled decides the shader kind, and it also picks the Make overload.
  constexpr bool Pixel = std::is_same_v<TProgram, PPixelShader>;
  // Messages take the compiler's file(line): error: form.
  const std::string Where = File + "(" + std::to_string(Shader.Line) + "): error: ";
  if (!KnownProfile(Shader.Profile, Pixel)) {
    Messages += Where + "'" + Shader.Profile + "' is no profile of this device\n";
    return false;
  }
  if (!Compiler.Compile(Effect.Source, File, Pixel, Shader.Entry, Shader.Line, Shader.Code, Messages)) return false;
  // The model is the digit after the "vs_" or "ps_" prefix: ps_1_4 gives 1 and vs_3_0 gives 3.
  // KnownProfile has already passed, so index 3 exists.
  Shader.Code.Model = static_cast<uint32_t>(Shader.Profile[3] - '0');
  std::string Error;
  if (Failed(Make(Device, Shader, Effect, Program, Error))) {
    Messages += Where + Shader.Entry + ": " + Error + "\n";
    return false;
  }
  return true;
}

// Compiles the shaders of one technique's passes; false with the messages when one does not compile
// or cannot be drawn by this device.
bool CompileTechnique(TDevice& Device, TCompilerProcess& Compiler, TEffectTechnique& Technique,
                      const TEffectDescription& Effect, const std::string& File, std::string& Messages) {
  for (TEffectPass& Pass : Technique.Passes) {
    // A pass with no profile for a kind keeps the shader bound before Begin; the first failure
    // stops the whole technique.
    if (!Pass.VertexShader.Profile.empty() &&
        !CompileShader(Device, Compiler, Pass.VertexShader, Effect, File, Pass.VertexProgram, Messages))
      return false;
    if (!Pass.PixelShader.Profile.empty() &&
        !CompileShader(Device, Compiler, Pass.PixelShader, Effect, File, Pass.Program, Messages))
      return false;
  }
  return true;
}

}  // namespace

TEffect::TEffect(TDevice& Device, TEffectDescription Description) : FDevice(Device), FDescription(std::move(Description)) {}

THResult TEffect::FindNextValidTechnique(int From, int& Technique) const {
  // A negative From starts at 0; when nothing valid follows, Technique is set to -1 and hrFail is
  // returned.
  for (int I = std::max(From, 0); I < static_cast<int>(FDescription.Techniques.size()); ++I)
    if (FDescription.Techniques[static_cast<size_t>(I)].Valid) {
      Technique = I;
      return hrOk;
    }
  Technique = -1;
  return hrFail;
}

THResult TEffect::SetTechnique(int Technique) {
  // The technique cannot change between Begin and End, because BeginPass reads its passes through
  // FCurrent. Validity is not checked here.
  if (Technique < 0 || Technique >= static_cast<int>(FDescription.Techniques.size()) || FInBegin) return hrInvalidCall;
  FCurrent = Technique;
  return hrOk;
}

uint32_t TEffect::Read(const TEffectState& S) const {
  switch (S.Kind) {
    case TEffectStateKind::Render: return FDevice.GetRenderState(static_cast<TRenderState>(S.State));
    case TEffectStateKind::Stage: return FDevice.GetTextureStageState(S.Index, static_cast<TStageState>(S.State));
    case TEffectStateKind::Sampler: return FDevice.GetSamplerState(S.Index, static_cast<TSamplerState>(S.State));
  }
  return 0;
}

void TEffect::Apply(const TEffectState& S) {
  switch (S.Kind) {
    case TEffectStateKind::Render: FDevice.SetRenderState(static_cast<TRenderState>(S.State), S.Value); break;
    case TEffectStateKind::Stage: FDevice.SetTextureStageState(S.Index, static_cast<TStageState>(S.State), S.Value); break;
    case TEffectStateKind::Sampler: FDevice.SetSamplerState(S.Index, static_cast<TSamplerState>(S.State), S.Value); break;
  }
}

THResult TEffect::Begin(uint32_t& Passes) {
  // Begin is refused before any technique is set and while an earlier Begin is still open.
  if (FCurrent < 0 || FInBegin) return hrInvalidCall;
  const TEffectTechnique& Technique = FDescription.Techniques[static_cast<size_t>(FCurrent)];
  // Keep every state a pass or a sampler sets, with the value it has now.
  FSaved.clear();
  // Each state is kept once, keyed by kind, index and state, and all are read before any pass
  // applies; a state set by two passes therefore keeps its value from before Begin.
  auto Keep = [this](const TEffectState& S) {
    for (const TEffectState& K : FSaved)
      if (K.Kind == S.Kind && K.Index == S.Index && K.State == S.State) return;
    TEffectState Saved = S;
    Saved.Value = Read(S);
    FSaved.push_back(Saved);
  };
  for (const TEffectPass& Pass : Technique.Passes) {
    for (const TEffectState& S : Pass.States) Keep(S);
    // Sampler states are kept only for passes with a pixel program, the only ones for which
    // BeginPass applies them.
    if (Pass.Program)
      for (const TEffectSampler& Sampler : FDescription.Samplers)
        for (const TEffectState& S : Sampler.States) Keep(S);
  }
  // A pass without a program of one kind falls back to these shaders, and End puts them back.
  FSavedShader = FDevice.GetPixelShader();
  FSavedVertexShader = FDevice.GetVertexShader();
  FInBegin = true;
  Passes = static_cast<uint32_t>(Technique.Passes.size());
  return hrOk;
}

THResult TEffect::BeginPass(uint32_t Pass) {
  if (!FInBegin || FInPass) return hrInvalidCall;
  const TEffectTechnique& Technique = FDescription.Techniques[static_cast<size_t>(FCurrent)];
  if (Pass >= Technique.Passes.size()) return hrInvalidCall;
  const TEffectPass& P = Technique.Passes[Pass];
  // Sampler states go first so that a pass's own state for the same sampler overrides them.
  if (P.Program)
    for (const TEffectSampler& Sampler : FDescription.Samplers)
      for (const TEffectState& S : Sampler.States) Apply(S);
  for (const TEffectState& S : P.States) Apply(S);
  FDevice.SetPixelShader(P.Program ? P.Program : FSavedShader);
  FDevice.SetVertexShader(P.VertexProgram ? P.VertexProgram : FSavedVertexShader);
  FInPass = true;
  return hrOk;
}

THResult TEffect::EndPass() {
  // EndPass restores nothing; states stay until the next pass or End.
  if (!FInPass) return hrInvalidCall;
  FInPass = false;
  return hrOk;
}

THResult TEffect::End() {
  if (!FInBegin) return hrInvalidCall;
  // End called without EndPass still closes the open pass.
  if (FInPass) EndPass();
  for (const TEffectState& S : FSaved) Apply(S);
  FDevice.SetPixelShader(FSavedShader);
  FDevice.SetVertexShader(FSavedVertexShader);
  FSaved.clear();
  FSavedShader.reset();
  FSavedVertexShader.reset();
  FInBegin = false;
  return hrOk;
}

std::unique_ptr<TEffect> CreateEffectFromFile(TDevice& Device, const std::string& Path, std::string& Messages) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    Messages += Path + ": error: the file cannot be opened\n";
    return nullptr;
  }
  // The whole file is read as raw bytes.
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The file's own directives first, in the compiler's process too: its preprocessor can crash.
  TCompilerProcess Compiler;
  std::string Preprocessed;
  TEffectDescription Description;
  if (!Compiler.Preprocess(Text, Path, Preprocessed, Messages) || !ReadEffect(Preprocessed, Path, Description, Messages))
    return nullptr;
  // A technique that does not compile is kept as not valid; an effect of which none compiles is not
  // made at all, as its source is at fault.
  bool AnyCompiled = Description.Techniques.empty();
  for (TEffectTechnique& Technique : Description.Techniques) {
    // A technique the reader found fault with is not compiled.
    Technique.Valid = Technique.Messages.empty() &&
                      CompileTechnique(Device, Compiler, Technique, Description, Path, Technique.Messages);
    AnyCompiled = AnyCompiled || Technique.Valid;
  }
  if (!AnyCompiled) {
    // The per-technique messages reach the caller only when the whole effect fails; otherwise they
    // stay with each technique.
    for (const TEffectTechnique& Technique : Description.Techniques) Messages += Technique.Messages;
    return nullptr;
  }
  return std::make_unique<TEffect>(Device, std::move(Description));
}

}  // namespace zelvo::gpu

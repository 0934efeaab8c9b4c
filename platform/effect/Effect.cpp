#include "platform/effect/Effect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "platform/effect/CompilerProcess.h"
#include "platform/effect/EffectFunctions.h"

namespace zelvo::effect {

using namespace gpu;

namespace {

// The parameters a shader's GLSL names: a shader of a large file keeps its own few, not all of them.
std::vector<TEffectParameter> Named(const TShaderCode& Code, const TEffectDescription& Effect) {
  std::unordered_set<std::string_view> Names;
  const std::string& G = Code.Glsl;
  const auto Part = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; };
  for (size_t I = 0; I < G.size();) {
    if (!Part(G[I])) {
      ++I;
      continue;
    }
    const size_t From = I;
    while (I < G.size() && Part(G[I])) ++I;
    Names.insert(std::string_view(G).substr(From, I - From));
  }
  std::vector<TEffectParameter> Out;
  for (const TEffectParameter& P : Effect.Parameters)
    if (Names.count(P.Name)) Out.push_back(P);
  return Out;
}

THResult Make(TDevice& Device, const TShaderCode& Code, const TEffectDescription& Effect, PPixelShader& Program,
              std::string& Error) {
  return Device.CreatePixelShader(Code, Named(Code, Effect), Program, Error);
}
THResult Make(TDevice& Device, const TShaderCode& Code, const TEffectDescription& Effect, PVertexShader& Program,
              std::string& Error) {
  return Device.CreateVertexShader(Code, Named(Code, Effect), Program, Error);
}

// Message lines that name File at a line of its preprocessed text, named instead by the file and
// line that text came from (Lines).
std::string Placed(const std::string& Messages, const std::string& File, const std::vector<TSourceSpan>& Lines) {
  if (Lines.empty() || (Lines.size() == 1 && Lines[0].First == 1 && Lines[0].Line == 1 && Lines[0].File.empty()))
    return Messages;
  std::string Out;
  const std::string Start = File + "(";
  for (size_t From = 0; From < Messages.size();) {
    const size_t End = std::min(Messages.find('\n', From), Messages.size());
    const std::string_view Line(Messages.data() + From, End - From);
    uint32_t Number = 0;
    const char* Digits = Line.data() + Start.size();
    const auto [Stop, Error] = Line.rfind(Start, 0) == 0 ? std::from_chars(Digits, Line.data() + Line.size(), Number)
                                                         : std::from_chars_result{Digits, std::errc::invalid_argument};
    if (Error == std::errc() && Stop < Line.data() + Line.size() && *Stop == ')' && Number > 0) {
      const auto Span = std::upper_bound(Lines.begin(), Lines.end(), Number,
                                         [](uint32_t N, const TSourceSpan& S) { return N < S.First; });
      const TSourceSpan& S = Span == Lines.begin() ? Lines.front() : *(Span - 1);
      Out += (S.File.empty() ? File : S.File) + "(" +
             std::to_string(uint64_t(S.Line) + (Number - std::min(Number, S.First))) +
             std::string(Stop, Line.data() + Line.size()) + "\n";
    } else {
      Out.append(Line).append("\n");
    }
    From = End + 1;
  }
  return Out;
}

// The shaders of one effect file as its techniques compile, each sent the functions its entry
// point reaches: a function that passes name again with the same profile is compiled once and its
// device program shared; once the file's time for the compiler is spent, what is left fails with
// one line.
class TFileShaders {
public:
  TFileShaders(TDevice& Device, TCompilerProcess& Compiler, const TEffectDescription& Effect, const std::string& File)
      : FDevice(Device), FCompiler(Compiler), FEffect(Effect), FFile(File), FFunctions(Effect.Source) {}

  // Compiles the shaders of one technique's passes; false with the messages when one does not
  // compile or cannot be drawn by this device.
  bool Technique(TEffectTechnique& Technique, std::string& Messages) {
    for (TEffectPass& Pass : Technique.Passes) {
      if (!Pass.VertexShader.Profile.empty() && !Shader(Pass.VertexShader, Pass.VertexProgram, Messages)) return false;
      if (!Pass.PixelShader.Profile.empty() && !Shader(Pass.PixelShader, Pass.Program, Messages)) return false;
    }
    return true;
  }
  // What the compiler said of the shaders that compiled.
  const std::string& Warnings() const { return FWarnings; }

private:
  struct TCompiled {
    bool Ok = false;
    std::string Messages;
    TShaderCode Code;
    std::vector<TEffectSamplerStage> Samplers;
    PPixelShader Pixel;
    PVertexShader Vertex;
  };

  template <class TProgram>
  bool Shader(TEffectShader& Shader, TProgram& Program, std::string& Messages) {
    constexpr bool Pixel = std::is_same_v<TProgram, PPixelShader>;
    const std::string Where = FFile + "(" + std::to_string(Shader.Line) + "): error: ";
    const TShaderProfile* Profile = FindProfile(Shader.Profile);
    if (!Profile || Profile->Pixel != Pixel) {
      Messages += Where + "'" + Shader.Profile + "' is no profile of this device\n";
      return false;
    }
    const auto Key = std::pair(Shader.Entry, Shader.Profile);
    auto Found = FCompiled.find(Key);
    if (Found == FCompiled.end()) {
      if (FCompiler.FileTimeSpent()) {
        if (!FSpentTold)
          Messages += Where + "the effect file's " + Seconds(FCompiler.FileBudgetMs()) +
                      " s for the shader compiler are spent: its remaining shaders are not compiled\n";
        FSpentTold = true;
        return false;
      }
      Found = FCompiled.emplace(Key, Compile(Shader)).first;
    }
    const TCompiled& Done = Found->second;
    if (!Done.Ok) Messages += Done.Messages;
    Shader.Code = Done.Code;
    Shader.Samplers = Done.Samplers;
    if constexpr (Pixel) Program = Done.Pixel;
    else Program = Done.Vertex;
    return Done.Ok;
  }

  TCompiled Compile(const TEffectShader& Shader) {
    TCompiled Done;
    const std::string Where = FFile + "(" + std::to_string(Shader.Line) + "): ";
    const std::string& Named = Shader.Written.empty() ? Shader.Entry : Shader.Written;
    std::map<std::string, std::string> Declarations;
    if (!SamplerStages(Shader.Entry, Done.Samplers, Declarations)) {
      Done.Messages = Where + "error: " + Named + " reads more samplers than the " + std::to_string(kSamplerCount) +
                      " registers s0 to s" + std::to_string(kSamplerCount - 1) + " hold\n";
      return Done;
    }
    Done.Ok = FCompiler.Compile(FFunctions.For(Shader.Entry, Declarations), FFile, Shader.Profile, Shader.Entry,
                                Shader.Line, Done.Code, Done.Messages);
    if (!Shader.Written.empty()) Done.Messages = Renamed(Done.Messages, Shader.Entry, Shader.Written);
    if (!Done.Ok) return Done;
    // What the compiler said of a shader it compiled is logged once, however many passes name it.
    FWarnings += Done.Messages;
    Done.Messages.clear();
    Done.Code.Model = static_cast<uint32_t>(Shader.Profile[3] - '0');
    std::string Error;
    const bool Pixel = Shader.Profile[0] == 'p';
    if (Failed(Pixel ? Make(FDevice, Done.Code, FEffect, Done.Pixel, Error)
                     : Make(FDevice, Done.Code, FEffect, Done.Vertex, Error))) {
      Done.Messages += Where + "error: " + Named + ": " + Error + "\n";
      Done.Ok = false;
      return Done;
    }
    // An input no vertex format carries reads a default, as a draw whose vertices lacked it read.
    for (const TShaderVariable& Input : Pixel ? std::vector<TShaderVariable>{} : Done.Code.Inputs)
      if (!VertexFormatsCarry(Input.Semantic) && FDefaulted.insert(Input.Semantic).second)
        FWarnings += Where + "warning: no vertex format carries " + Input.Semantic + ": " + Named + " reads " +
                     (Input.Type == TScalarType::Float ? "0, 0, 0, 1" : "0") + " for it\n";
    return Done;
  }

  // The samplers the shader of Entry reads and their stages: a register's, else (a sampler each
  // shader gives its stage) the lowest stage the shader's other samplers leave, in the order of the
  // file, which the compiler gets in Declarations. False when those run out.
  bool SamplerStages(const std::string& Entry, std::vector<TEffectSamplerStage>& Stages,
                     std::map<std::string, std::string>& Declarations) const {
    const std::vector<std::string> Names = FFunctions.Declared(Entry);
    const std::unordered_set<std::string_view> Reached(Names.begin(), Names.end());
    bool Taken[kSamplerCount] = {};
    for (size_t I = 0; I < FEffect.Samplers.size(); ++I)
      if (!FEffect.Samplers[I].ByShader && Reached.count(FEffect.Samplers[I].Name)) {
        Stages.push_back({I, FEffect.Samplers[I].Register});
        Taken[FEffect.Samplers[I].Register] = true;
      }
    for (size_t I = 0; I < FEffect.Samplers.size(); ++I) {
      const TEffectSampler& Sampler = FEffect.Samplers[I];
      if (!Sampler.ByShader || !Reached.count(Sampler.Name)) continue;
      bool* Free = std::find(std::begin(Taken), std::end(Taken), false);
      if (Free == std::end(Taken)) return false;
      *Free = true;
      const auto Stage = static_cast<uint32_t>(Free - std::begin(Taken));
      Stages.push_back({I, Stage});
      Declarations[Sampler.Name] = "sampler2D " + Sampler.Name + " : register(s" + std::to_string(Stage) + ");";
    }
    return true;
  }

  // The messages on the reader's copy of a function for a call with arguments name the call as the
  // file writes it (after each line's file name, which may hold anything).
  std::string Renamed(const std::string& Messages, const std::string& Copy, const std::string& Written) const {
    const auto InName = [&](size_t I) {
      return I < Messages.size() && (std::isalnum(static_cast<unsigned char>(Messages[I])) || Messages[I] == '_');
    };
    std::string Out;
    for (size_t Line = 0; Line < Messages.size();) {
      const size_t End = std::min(Messages.find('\n', Line), Messages.size() - 1) + 1;
      size_t Copied = Line;
      const size_t From = Messages.compare(Line, FFile.size(), FFile) == 0 ? Line + FFile.size() : Line;
      for (size_t At = Messages.find(Copy, From); At < End; At = Messages.find(Copy, At + Copy.size())) {
        if (InName(At - 1) || InName(At + Copy.size())) continue;  // a longer name
        Out.append(Messages, Copied, At - Copied);
        Out += Written;
        Copied = At + Copy.size();
      }
      Out.append(Messages, Copied, End - Copied);
      Line = End;
    }
    return Out;
  }

  TDevice& FDevice;
  TCompilerProcess& FCompiler;
  const TEffectDescription& FEffect;
  const std::string& FFile;
  const TEffectFunctions FFunctions;
  std::map<std::pair<std::string, std::string>, TCompiled> FCompiled;  // by entry and profile
  bool FSpentTold = false;
  std::string FWarnings;
  std::unordered_set<std::string> FDefaulted;  // the vertex inputs warned of
};

}  // namespace

TEffect::TEffect(TDevice& Device, TEffectDescription Description) : FDevice(Device), FDescription(std::move(Description)) {}

THResult TEffect::FindNextValidTechnique(int From, int& Technique) const {
  for (int I = std::max(From, 0); I < static_cast<int>(FDescription.Techniques.size()); ++I)
    if (FDescription.Techniques[static_cast<size_t>(I)].Valid) {
      Technique = I;
      return hrOk;
    }
  Technique = -1;
  return hrFail;
}

THResult TEffect::SetTechnique(int Technique) {
  if (Technique < 0 || Technique >= static_cast<int>(FDescription.Techniques.size()) || FInBegin) return hrInvalidCall;
  FCurrent = Technique;
  return hrOk;
}

namespace {

TTransformState TextureTransform(uint32_t Stage) {
  return static_cast<TTransformState>(static_cast<uint32_t>(TTransformState::Texture0) + Stage);
}

}  // namespace

template <class TEach>
void TEffect::ForSamplerStates(const TEffectPass& Pass, TEach Each) const {
  const auto Shader = [&](const TEffectShader& Shader, bool Made) {
    if (!Made) return;
    for (const TEffectSamplerStage& Read : Shader.Samplers)
      for (TEffectState S : FDescription.Samplers[Read.Sampler].States) {
        S.Index = Read.Stage;
        Each(S);
      }
  };
  Shader(Pass.VertexShader, Pass.VertexProgram != nullptr);
  Shader(Pass.PixelShader, Pass.Program != nullptr);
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
  // Samplers past the device's stages read black, whatever their states.
  if (S.Kind == TEffectStateKind::Sampler && S.Index >= kStageCount) return;
  switch (S.Kind) {
    case TEffectStateKind::Render: FDevice.SetRenderState(static_cast<TRenderState>(S.State), S.Value); break;
    case TEffectStateKind::Stage: FDevice.SetTextureStageState(S.Index, static_cast<TStageState>(S.State), S.Value); break;
    case TEffectStateKind::Sampler: FDevice.SetSamplerState(S.Index, static_cast<TSamplerState>(S.State), S.Value); break;
  }
}

THResult TEffect::Begin(uint32_t& Passes) {
  if (FCurrent < 0 || FInBegin) return hrInvalidCall;
  const TEffectTechnique& Technique = FDescription.Techniques[static_cast<size_t>(FCurrent)];
  // Keep every state a pass or a sampler sets, with the value it has now.
  FSaved.clear();
  auto Keep = [this](const TEffectState& S) {
    for (const TEffectState& K : FSaved)
      if (K.Kind == S.Kind && K.Index == S.Index && K.State == S.State) return;
    TEffectState Saved = S;
    Saved.Value = Read(S);
    FSaved.push_back(Saved);
  };
  FSavedTransforms.clear();
  for (const TEffectPass& Pass : Technique.Passes) {
    for (const TEffectState& S : Pass.States) Keep(S);
    ForSamplerStates(Pass, Keep);
    for (const TEffectTextureTransform& T : Pass.TextureTransforms)
      if (std::none_of(FSavedTransforms.begin(), FSavedTransforms.end(), [&](const auto& K) { return K.Stage == T.Stage; }))
        FSavedTransforms.push_back({T.Stage, FDevice.GetTransform(TextureTransform(T.Stage))});
  }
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
  ForSamplerStates(P, [this](const TEffectState& S) { Apply(S); });
  for (const TEffectState& S : P.States) Apply(S);
  for (const TEffectTextureTransform& T : P.TextureTransforms) FDevice.SetTransform(TextureTransform(T.Stage), T.Matrix);
  FDevice.SetPixelShader(P.Program ? P.Program : FSavedShader);
  FDevice.SetVertexShader(P.VertexProgram ? P.VertexProgram : FSavedVertexShader);
  FInPass = true;
  return hrOk;
}

THResult TEffect::EndPass() {
  if (!FInPass) return hrInvalidCall;
  FInPass = false;
  return hrOk;
}

THResult TEffect::End() {
  if (!FInBegin) return hrInvalidCall;
  if (FInPass) EndPass();
  for (const TEffectState& S : FSaved) Apply(S);
  for (const TEffectTextureTransform& T : FSavedTransforms) FDevice.SetTransform(TextureTransform(T.Stage), T.Matrix);
  FDevice.SetPixelShader(FSavedShader);
  FDevice.SetVertexShader(FSavedVertexShader);
  FSaved.clear();
  FSavedShader.reset();
  FSavedVertexShader.reset();
  FInBegin = false;
  return hrOk;
}

std::unique_ptr<TEffect> CreateEffectFromFile(TDevice& Device, TCompilerProcess& Compiler, const std::string& Path,
                                              std::string& Messages, const TIncludeReader& Includes) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    Messages += Path + ": error: the file cannot be opened\n";
    return nullptr;
  }
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  Compiler.StartFile();
  // The file's own directives first, in the compiler's process too: its preprocessor can crash.
  std::string Preprocessed, Said;
  std::vector<TSourceSpan> Lines;
  if (!Compiler.Preprocess(Text, Path, Preprocessed, Said, Includes, &Lines)) {
    Messages += Said;
    return nullptr;
  }
  // The reader and the compiler name lines of the preprocessed text; messages name the file's own.
  const auto Place = [&](const std::string& Given) { return Placed(Given, Path, Lines); };
  TEffectDescription Description;
  std::string Read;
  if (!ReadEffect(Preprocessed, Path, Description, Read)) {
    Messages += Place(Read);
    return nullptr;
  }
  // A technique that does not compile is kept as not valid; an effect of which none compiles is not
  // made at all, as its source is at fault.
  bool AnyCompiled = Description.Techniques.empty();
  TFileShaders Shaders(Device, Compiler, Description, Path);
  for (TEffectTechnique& Technique : Description.Techniques) {
    // A technique the reader found fault with is not compiled.
    Technique.Valid = Technique.Messages.empty() && Shaders.Technique(Technique, Technique.Messages);
    AnyCompiled = AnyCompiled || Technique.Valid;
    Technique.Messages = Place(Technique.Messages);
  }
  Description.Warnings = Said + Place(Description.Warnings + Shaders.Warnings());
  if (!AnyCompiled) {
    for (const TEffectTechnique& Technique : Description.Techniques) Messages += Technique.Messages;
    return nullptr;
  }
  return std::make_unique<TEffect>(Device, std::move(Description));
}

TCompilerProcess& EffectCompiler() {
  static TCompilerProcess Kept;
  return Kept;
}

void EndEffectCompiler() { EffectCompiler().End(); }

std::unique_ptr<TEffect> CreateEffectFromFile(TDevice& Device, const std::string& Path, std::string& Messages,
                                              const TIncludeReader& Includes) {
  return CreateEffectFromFile(Device, EffectCompiler(), Path, Messages, Includes);
}

}  // namespace zelvo::effect

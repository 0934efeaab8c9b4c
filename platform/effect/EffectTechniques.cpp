// Techniques and passes (EffectTechniques.h), and the blocks of later Direct3D versions.
#include "platform/effect/EffectTechniques.h"

#include <utility>

namespace zelvo::effect::reader {

bool TTechniqueReader::Technique() {
  const size_t First = FPos++;
  TEffectTechnique Tech;
  if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) Tech.Name = FTokens[FPos++].Text;
  if (!Annotations() || !Expect("{")) return false;
  while (!At("}")) {
    if (FPos >= FTokens.size() || Lower(FTokens[FPos].Text) != "pass") return ErrorHere("'pass' expected");
    ++FPos;
    TEffectPass Pass;
    if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) Pass.Name = FTokens[FPos++].Text;
    if (!Annotations() || !Expect("{")) return false;
    while (!At("}"))
      if (!Assignment(Pass, Tech)) return false;
    ++FPos;
    Tech.Passes.push_back(std::move(Pass));
  }
  // The copies of functions its compile statements made take its place.
  Replace(First, FPos, FCompiles.TakeCopies(FTokens[First].Line));
  ++FPos;
  FEffect.Techniques.push_back(std::move(Tech));
  return true;
}

// One state assignment of a pass. A name that is no state of Direct3D 9's leaves the rest of the
// file readable: only its technique cannot be drawn, and says why in its messages; a state of those
// lists that the device does not have is passed over with a warning.
bool TTechniqueReader::Assignment(TEffectPass& Pass, TEffectTechnique& Tech) {
  if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) return ErrorHere("state name expected");
  const TToken& NameTok = FTokens[FPos++];
  uint32_t Index = 0;
  bool Indexed = false;
  if (At("[")) {
    ++FPos;
    TNumber N;
    if (FPos >= FTokens.size() || ReadNumber(FTokens[FPos].Text, N) != TNumberRead::Ok || !N.Integer ||
        N.Value >= kSamplerCount)
      return ErrorHere("stage or sampler number 0 to " + std::to_string(kSamplerCount - 1) + " expected");
    Index = static_cast<uint32_t>(N.Value);
    Indexed = true;
    ++FPos;
    if (!Expect("]")) return false;
  }
  if (!Expect("=")) return false;
  const std::string Name = Lower(NameTok.Text);
  if (Name == "vertexshader" || Name == "pixelshader") {
    TEffectShader& Shader = Name == "vertexshader" ? Pass.VertexShader : Pass.PixelShader;
    return FCompiles.CompileStatement(Shader, Name == "pixelshader" ? "ps_" : "vs_", Tech);
  }
  if (Name == "texture") {
    std::string Texture;
    if (!FSamplers.TextureReference(Texture)) return false;
    Pass.Textures.push_back({Index, std::move(Texture)});
    return Expect(";");
  }
  if (Name == "texturetransform") {
    if (Index >= kStageCount)
      return Error(NameTok, "'" + NameTok.Text + "' takes a stage number 0 to " + std::to_string(kStageCount - 1));
    TEffectTextureTransform Transform{Index, {}};
    if (!FStates.MatrixValue(NameTok.Text, Transform.Matrix)) return false;
    Pass.TextureTransforms.push_back(Transform);
    return Expect(";");
  }
  if (Name == "sampler") {
    // Sampler[n] = (S): the states of S's block on stage n
    const TEffectSampler* Sampler = nullptr;
    if (!Indexed) return Error(NameTok, "'" + NameTok.Text + "' takes a stage number");
    if (!FSamplers.SamplerReference(Sampler)) return false;
    for (TEffectState State : Sampler->States) {
      State.Index = Index;
      Pass.States.push_back(State);
    }
    return Expect(";");
  }
  const TStateName* State = TStateReader::FindState(Name, false);
  if (!State) {
    if (FStates.PassOver(NameTok, false)) return true;
    Tech.Messages += Message(NameTok, "unknown state '" + NameTok.Text + "'");
    SkipStatement();
    return true;
  }
  if (State->Kind == TEffectStateKind::Render && Indexed)
    return Error(NameTok, "'" + NameTok.Text + "' takes no index");
  if (State->Kind == TEffectStateKind::Stage && Index >= kStageCount)
    return Error(NameTok, "'" + NameTok.Text + "' takes a stage number 0 to " + std::to_string(kStageCount - 1));
  uint32_t Value = 0;
  if (!FStates.StateValue(*State, Value)) return false;
  Pass.States.push_back({State->Kind, Index, State->State, Value});
  return Expect(";");
}

bool TTechniqueReader::OtherVersion() {
  const size_t First = FPos++;
  std::string Name;
  if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) Name = " " + FTokens[FPos++].Text;
  if (!Annotations()) return false;
  if (!At("{")) return Expect("{");
  if (FPartner[FPos] == kNone) return Error(FTokens[First], "'}' expected at the end of the file");
  FPos = FPartner[FPos] + 1;
  if (At(";")) ++FPos;
  Replace(First, FPos - 1, "");
  Warning(FTokens[First], FTokens[First].Text + Name + " is skipped: the device draws Direct3D 9 techniques only");
  return true;
}

}  // namespace zelvo::effect::reader

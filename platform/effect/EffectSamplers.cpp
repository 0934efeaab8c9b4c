// Samplers and textures (EffectSamplers.h): their declarations, blocks, stages and references.
#include "platform/effect/EffectSamplers.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace zelvo::effect::reader {

// "sampler_state { Texture = <Name>; MinFilter = Linear; ... }"
bool TSamplerReader::SamplerState(std::vector<TEffectState>& States, std::string& Texture) {
  if (!At("sampler_state")) return ErrorHere("'sampler_state' expected");
  ++FPos;
  return SamplerBlock(States, Texture);
}

// "{ Texture = <Name>; MinFilter = Linear; ... }"
bool TSamplerReader::SamplerBlock(std::vector<TEffectState>& States, std::string& Texture) {
  if (!Expect("{")) return false;
  while (!At("}")) {
    if (FPos >= FTokens.size()) return ErrorHere("'}' expected");
    const TToken& NameTok = FTokens[FPos++];
    if (!Expect("=")) return false;
    const std::string Name = Lower(NameTok.Text);
    if (Name == "texture") {
      if (!TextureReference(Texture) || !Expect(";")) return false;
      continue;
    }
    const TStateName* State = TStateReader::FindState(Name, true);
    if (!State && FStates.PassOver(NameTok, true)) continue;
    if (!State) return Error(NameTok, "unknown sampler state '" + NameTok.Text + "'");
    uint32_t Value = 0;
    if (!FStates.StateValue(*State, Value)) return false;
    States.push_back({State->Kind, 0, State->State, Value});
    if (!Expect(";")) return false;
  }
  ++FPos;
  return true;
}

void TSamplerReader::DeclareTexture(const std::string& Name, size_t First, size_t Last) {
  FTextureNames.push_back(Name);
  Replace(First, Last, "");
}

bool TSamplerReader::DeclareSampler(const std::string& Name, const std::string& Register, size_t First) {
  TEffectSampler Sampler{Name, 0, {}, {}};
  if (At("{")) {
    // SamplerState Name { ... }; the block without "= sampler_state"
    if (!SamplerBlock(Sampler.States, Sampler.Texture)) return false;
  } else if (At("=")) {
    ++FPos;
    if (!SamplerState(Sampler.States, Sampler.Texture)) return false;
  }
  if (!Expect(";")) return false;
  Replace(First, FPos - 1, "");
  if (Register.empty()) {
    // Its stage waits for every register of the file: a later sampler may name any.
    FUnregistered.push_back({FEffect.Samplers.size(), FReplacements.size() - 1, First});
  } else {
    // register(sN)
    const size_t Digit = Register.find_first_of("0123456789");
    if (Digit != std::string::npos) {
      const char* End = Register.data() + std::min(Register.find_first_not_of("0123456789", Digit), Register.size());
      if (std::from_chars(Register.data() + Digit, End, Sampler.Register).ec != std::errc())
        Sampler.Register = kSamplerCount;
    }
    if (Sampler.Register >= kSamplerCount)
      return Error(FTokens[First], "sampler register above s" + std::to_string(kSamplerCount - 1));
    if (Sampler.Register < kStageCount) FTaken[Sampler.Register] = true;
    PutOnStage(Sampler, Sampler.Register, FReplacements.back());
  }
  FEffect.Samplers.push_back(std::move(Sampler));
  return true;
}

// The sampler reads Stage, its states are set there, and the compiler binds it there.
void TSamplerReader::PutOnStage(TEffectSampler& Sampler, uint32_t Stage, TReplacement& Declaration) {
  Sampler.Register = Stage;
  for (TEffectState& State : Sampler.States) State.Index = Stage;
  Declaration.Text = "sampler2D " + Sampler.Name + " : register(s" + std::to_string(Stage) + ");";
}

// A sampler without a register takes the lowest stage that no other sampler of the file takes, in
// the order of the file (the stage of a registered one would have the two read one texture, with
// the later one's states). Where the stages run out so, each shader gives its own samplers their
// stages (Effect.cpp), as the era's compiler did: the compiler gets them without a register.
void TSamplerReader::StagesOfUnregisteredSamplers() {
  const auto Free = static_cast<size_t>(std::count(std::begin(FTaken), std::end(FTaken), false));
  for (const TUnregistered& U : FUnregistered) {
    TEffectSampler& Sampler = FEffect.Samplers[U.Sampler];
    if (FUnregistered.size() > Free) {
      Sampler.ByShader = true;
      FReplacements[U.Replacement].Text = "sampler2D " + Sampler.Name + ";";
      continue;
    }
    const auto Stage = static_cast<uint32_t>(std::find(std::begin(FTaken), std::end(FTaken), false) - std::begin(FTaken));
    FTaken[Stage] = true;
    PutOnStage(Sampler, Stage, FReplacements[U.Replacement]);
  }
}

bool TSamplerReader::TextureReference(std::string& Texture) {
  const TToken* Tok = Reference("texture parameter");
  if (!Tok) return false;
  if (std::find(FTextureNames.begin(), FTextureNames.end(), Tok->Text) == FTextureNames.end())
    return Error(*Tok, "'" + Tok->Text + "' is no texture parameter declared before");
  Texture = Tok->Text;
  return true;
}

bool TSamplerReader::SamplerReference(const TEffectSampler*& Sampler) {
  const TToken* Tok = Reference("sampler");
  if (!Tok) return false;
  for (const TEffectSampler& S : FEffect.Samplers)
    if (S.Name == Tok->Text) Sampler = &S;
  return Sampler || Error(*Tok, "'" + Tok->Text + "' is no sampler declared before");
}

// "<Name>", "(Name)" or the bare name, as the era's effects wrote all three: the name's token;
// nullptr with a message for anything else.
const TToken* TSamplerReader::Reference(const char* What) {
  const bool Angle = At("<");
  if (!Angle && !At("(")) {
    if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) return &FTokens[FPos++];
    ErrorHere(std::string(What) + " expected");
    return nullptr;
  }
  ++FPos;
  if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) {
    ErrorHere(std::string(What) + " expected");
    return nullptr;
  }
  const TToken* Tok = &FTokens[FPos++];
  return Expect(Angle ? ">" : ")") ? Tok : nullptr;
}

}  // namespace zelvo::effect::reader

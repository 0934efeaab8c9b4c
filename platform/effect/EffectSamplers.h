#pragma once
// Samplers and textures: the file's texture parameters, its samplers with their blocks of states and
// the texture each names, and the stage each sampler reads (its register, or for one without, the
// lowest stage no other sampler takes once the whole file is read, else each shader's). The declarations
// (EffectDeclarations.h) hand it the textures and samplers they find; the compiler gets a sampler2D
// on its stage for each sampler and nothing for a texture. The passes (EffectTechniques.h) name
// them back through the references.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/effect/EffectReader.h"
#include "platform/effect/EffectStates.h"

namespace zelvo::effect::reader {

class TSamplerReader : public TEffectStage {
public:
  TSamplerReader(TEffectCursor& Cursor, TStateReader& States) : TEffectStage(Cursor), FStates(States) {}

  // The texture parameter Name declared by tokens First to Last, which the compiler does not get.
  void DeclareTexture(const std::string& Name, size_t First, size_t Last);
  // The rest of the declaration from token First of the sampler Name with Register ("register(sN)";
  // empty for none): its block of states, if any, and the ";". The compiler gets a sampler2D on its
  // stage in the declaration's place.
  bool DeclareSampler(const std::string& Name, const std::string& Register, size_t First);
  // Puts the samplers without a register on their stages, once the file is read (or leaves them to
  // each shader, where they do not fit on the stages so).
  void StagesOfUnregisteredSamplers();

  // "<Name>", "(Name)" or Name, naming a texture parameter declared before.
  bool TextureReference(std::string& Texture);
  // "(Name)", "<Name>" or Name, naming a sampler declared before.
  bool SamplerReference(const TEffectSampler*& Sampler);

private:
  bool SamplerState(std::vector<TEffectState>& States, std::string& Texture);
  bool SamplerBlock(std::vector<TEffectState>& States, std::string& Texture);
  const TToken* Reference(const char* What);
  static void PutOnStage(TEffectSampler& Sampler, uint32_t Stage, TReplacement& Declaration);

  TStateReader& FStates;
  std::vector<std::string> FTextureNames;
  bool FTaken[kStageCount] = {};  // stages of the samplers with a register
  struct TUnregistered {
    size_t Sampler, Replacement, Token;  // indices in the samplers, the replacements and the tokens
  };
  std::vector<TUnregistered> FUnregistered;
};

}  // namespace zelvo::effect::reader

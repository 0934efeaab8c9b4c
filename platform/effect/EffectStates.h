#pragma once
// The states of passes and sampler blocks: a state's name as effect files write it to the device's
// state (Gpu.h) and the kind of value it takes, and the value written after its "=" to the device's
// number. The techniques (EffectTechniques.h) and the sampler blocks (EffectSamplers.h) read their
// assignments with it.
#include <cstdint>
#include <string>

#include "platform/effect/EffectReader.h"

namespace zelvo::effect::reader {

enum class TValueKind : uint8_t {
  Bool, Int, Float, Color, Blend, Cmp, Cull, Fill, Shade, Fog, Filter, Address, TextureOp, TextureArg, MaterialSource
};

struct TStateName {
  const char* Name;
  TEffectStateKind Kind;
  uint32_t State;
  TValueKind Value;
};

class TStateReader : public TEffectStage {
public:
  explicit TStateReader(TEffectCursor& Cursor) : TEffectStage(Cursor) {}
  // The state of this name (lower case), of the samplers only when Sampler is set.
  static const TStateName* FindState(const std::string& Name, bool Sampler);
  // The value at the cursor for State: a number, a colour or names of its kind's values.
  bool StateValue(const TStateName& State, uint32_t& Value);

private:
  bool ColorValue(const TStateName& State, uint32_t& Value);
};

}  // namespace zelvo::effect::reader

#pragma once
// The states of passes and sampler blocks: a state's name as effect files write it to the device's
// state (Gpu.h) and the kind of value it takes, and the value written after its "=" to the device's
// number. The techniques (EffectTechniques.h) and the sampler blocks (EffectSamplers.h) read their
// assignments with it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/effect/EffectReader.h"

namespace zelvo::effect::reader {

enum class TValueKind : uint8_t {
  Bool, Int, Float, Color, Blend, Cmp, Cull, Fill, Shade, Fog, Filter, Address, TextureOp, TextureArg, MaterialSource,
  BlendOp, StencilOp, ColorWrite, TextureTransform,
  Any  // a value the reader does not read (of a state it passes over)
};

struct TStateName {
  const char* Name;
  TEffectStateKind Kind;
  uint32_t State;
  TValueKind Value;
};

// A state of Direct3D 9's lists that the device does not have: the reader passes it over, with a
// warning that says what is lost (Lost; none where nothing is) unless it is set to its default.
struct TPassedState {
  const char* Name;
  TEffectStateKind Kind;  // which list: the index it takes
  TValueKind Value;
  uint32_t Default;
  const char* Lost;
};

class TStateReader : public TEffectStage {
public:
  explicit TStateReader(TEffectCursor& Cursor) : TEffectStage(Cursor) {}
  // The state of this name (lower case), of the samplers only when Sampler is set.
  static const TStateName* FindState(const std::string& Name, bool Sampler);
  // The value at the cursor for State: a number, a colour, names of its kind's values, or a
  // parameter (<Name>, (Name) or the bare name), which gives its initial value.
  bool StateValue(const TStateName& State, uint32_t& Value);
  // A state of this name (lower case) that the device does not have, of the samplers only when
  // Sampler is set: passed over up to its ";", with the warning once for the file. False for a name
  // of no such state.
  bool PassOver(const TToken& Name, bool Sampler);
  // A matrix at the cursor for State: a parameter, which gives its initial value, or a constant of
  // 16 numbers, row by row.
  bool MatrixValue(const std::string& State, gpu::TMatrix& Matrix);

private:
  bool ColorValue(const TStateName& State, uint32_t& Value);
  // The parameter named at the cursor (<Name>, (Name) or Name), its name's token and the token after.
  const TEffectParameter* ParameterAt(size_t& Name, size_t& After) const;
  bool ParameterValue(const TStateName& State, uint32_t& Value, bool& Found);
  bool NamedValue(const TStateName& State, uint32_t& Value);
  std::vector<std::string> FTold;  // the states passed over with a warning
};

}  // namespace zelvo::effect::reader

#pragma once
// The weights of the instruction count (ShaderCost.h). It takes in one function's control flow
// (ShaderLoops.h) and hands on what each of its operations weighs: the instructions it expanded to
// on the era's devices; which values are worked out from parameters and constants alone, and from
// the counters of counted loops, which the era's compiler moved out of the shader and unrolling
// makes constants; and the multiplies an add takes in.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/effect/ShaderLoops.h"
#include "platform/effect/SpirvModule.h"

namespace zelvo::effect::cost {

// What one operation adds to a shader's cost: to the era's count, without what was worked out
// beforehand, and to the work the driver compiles (TShaderCost's Work).
struct TOpWeight {
  uint64_t Arithmetic = 0, Texture = 0;
  uint64_t Work = 0;
};

class TWeigher {
public:
  // Flow must outlive the weigher.
  explicit TWeigher(const TControlFlow& Flow);

  // The arithmetic and texture instructions Op expanded to.
  std::pair<uint64_t, uint64_t> Weight(const TOp& Op) const;
  // What Op adds to the cost; a call nothing, its function being weighed on its own.
  TOpWeight Weigh(const TOp& Op) const;
  // Whether Id is worked out from parameters and constants alone.
  bool Static(uint32_t Id) const { return Id < FModule.Bound() && FStatic[Id]; }

private:
  uint32_t Word(const TOp& Op, uint32_t I) const { return FModule.Word(Op, I); }
  // An extended instruction's expansion; N components in its result.
  uint64_t Extended(const TOp& Op, uint64_t N) const;
  // A division by a static value: its reciprocal the era's compiler worked out beforehand.
  bool ByStatic(const TOp& Op) const;
  // What the phis of each block need besides static values: the conditions that choose them, or
  // (Never) nothing will do, as at an uncounted loop's header and merge block.
  void PhiConditions(std::vector<std::vector<uint32_t>>& Chosen, std::vector<uint8_t>& Never) const;
  void FindStatic();
  void FindMultiplyAdds();

  const TSpirvModule& FModule;
  const TControlFlow& FFlow;
  const TFunction& FFunction;
  std::vector<uint8_t> FStatic;    // by id
  std::vector<uint8_t> FCounter;   // by id: worked out from constants and loop counters alone
  std::vector<uint8_t> FAbsorbed;  // by id: a multiply an add takes in
};

}  // namespace zelvo::effect::cost

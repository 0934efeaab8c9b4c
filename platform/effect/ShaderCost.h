#pragma once
// What a shader costs, worked out on its optimised SPIR-V (one entry point, its calls inlined, in SSA
// form): as the era's compiler counted instructions against a profile's limits, and as the GL driver
// meets the code. Runs in the compiler process (HlslCompiler.h).
#include <cstdint>
#include <vector>

namespace zelvo::effect {

struct TShaderCost {
  // The era's count. An operation weighs what it expanded to: a 4x4 matrix product 16 dot products,
  // a vector by a matrix one per column, normalize 3, a sine 8 per component, ... A multiply that an
  // add takes in (a multiply-add), saturate, negation and absolute values weigh nothing, and so does
  // whatever is worked out from parameters and constants alone (that compiler moved it out of the
  // shader): a division is its reciprocals (none of such a value) and a multiply. Unrolled: each
  // loop's body by its trip count; Once: each body once, as a profile with loops ran them.
  uint64_t Arithmetic = 0, Texture = 0;
  uint64_t ArithmeticOnce = 0, TextureOnce = 0;
  // Every operation by its weight, parameters' expressions too (they run in the shader here), each
  // loop's body by its trip count and each iteration one more (the loop's own counting aside, which
  // unrolling removes): what the driver compiles and every pixel runs.
  uint64_t Work = 0;
  // Loops whose trip count is not a constant; of those, the ones whose count depends on more than
  // the parameters.
  uint32_t UncountedLoops = 0, VaryingLoops = 0;
  // The most iterations of a loop with a constant trip count (kMostIterations + 1: more than that).
  uint64_t LongestLoop = 0;
};

// Trip counts are worked out up to this; a longer loop counts as this and one more (far more work
// than any profile allows, as each iteration is work of its own).
constexpr uint64_t kMostIterations = 4096;

// The cost of the module's entry point; false for a module this cannot read.
bool CostOfShader(const std::vector<uint32_t>& Spirv, TShaderCost& Cost);

// The most instructions a shader of the era's devices ran (vs_3_0 and ps_3_0 at least this many).
constexpr uint32_t kMostExecuted = 65535;

// Bounds what the entry point's loops without a constant trip count run, which no count made
// beforehand bounds: each iteration adds its work to a count, and a loop is left once the count
// passes Most. False for a module this cannot read.
bool BoundLoops(std::vector<uint32_t>& Spirv, uint32_t Most = kMostExecuted);

}  // namespace zelvo::effect

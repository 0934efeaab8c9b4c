#pragma once
// The loops of the instruction count (ShaderCost.h). It takes in one function of the walk
// (SpirvModule.h) and hands on its control flow: each block's predecessors and immediate dominator,
// the loops (their blocks, their exit conditions and, where a loop leaves when a counter of its
// header, stepped by a constant from a constant, meets a constant, its trip count), and the times
// each block runs by the trip counts of the loops round it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/effect/SpirvModule.h"

namespace zelvo::effect::cost {

// Counts stop growing here, far past what any profile allows.
constexpr uint64_t kMost = uint64_t(1) << 40;
inline uint64_t Sum(uint64_t A, uint64_t B) { return std::min(kMost, A + B); }
inline uint64_t Product(uint64_t A, uint64_t B) {
  return A == 0 || B == 0 ? 0 : A > kMost / B ? kMost : std::min(kMost, A * B);
}

// A loop with a constant trip count leaves at its exit test (at the end of block Test) when it has
// passed it Passed times: the blocks up to the test run Passed + 1 times, as the header does, those
// after it Passed times.
struct TLoop {
  size_t Header = 0;
  std::vector<bool> In;  // by block
  bool Counted = false;
  uint64_t Passed = 0;
  size_t Test = 0;
  std::vector<bool> AfterTest;  // by block
  std::vector<uint32_t> ExitConditions;
  bool TestFirst = false;  // the test opens the iteration: it is in the header, which is no latch
  // The times its body runs: after a test that opens the iteration, or up to one further on.
  uint64_t Iterations() const { return TestFirst ? Passed : Passed + 1; }
  uint64_t Times(size_t Block) const { return AfterTest[Block] ? Passed : Passed + 1; }
};

class TControlFlow {
public:
  // Module and Function must outlive the control flow.
  TControlFlow(const TSpirvModule& Module, const TFunction& Function);

  const TSpirvModule& Module() const { return FModule; }
  const TFunction& Function() const { return FFunction; }
  const std::vector<TLoop>& Loops() const { return FLoops; }
  // The times block B runs: the trip counts of the counted loops round it multiplied.
  uint64_t Times(size_t B) const { return FTimes[B]; }
  // The block Label opens, ~0 for none.
  size_t BlockIndex(uint32_t Label) const {
    return Label < FBlockOf.size() && FBlockOf[Label] ? FBlockOf[Label] - 1 : ~size_t(0);
  }

private:
  uint32_t Word(const TOp& Op, uint32_t I) const { return FModule.Word(Op, I); }
  // Each block's immediate dominator (the entry's is itself; ~0 for a block the entry does not
  // reach), by Cooper, Harvey and Kennedy's iteration over the reverse postorder.
  void FindDominators();
  bool Dominates(size_t Over, size_t B) const;
  void FindLoops();
  // The times loop L passes its exit test before it leaves, when the test, a branch on Condition
  // (which stays in the loop when StaysTrue), compares a counter of the header, stepped by a
  // constant from a constant start, with a constant.
  std::optional<uint64_t> TripCount(const TLoop& L, uint32_t Condition, bool StaysTrue) const;
  bool InLoop(const TLoop& L, uint32_t Label) const;

  const TSpirvModule& FModule;
  const TFunction& FFunction;
  std::vector<size_t> FBlockOf;              // by label id: index + 1, 0 for none
  std::vector<std::vector<size_t>> FBefore;  // predecessors, by block
  std::vector<size_t> FIdom;                 // immediate dominators, by block
  std::vector<TLoop> FLoops;
  std::vector<uint64_t> FTimes;  // by block
};

}  // namespace zelvo::effect::cost

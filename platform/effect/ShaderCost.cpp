// The cost of a shader, function by function. It takes in the walk's module (SpirvModule.h) and,
// for the entry point and each function it calls, the function's loops (ShaderLoops.h) and what its
// operations weigh (ShaderWeights.h), and hands on TShaderCost: each block's operations by their
// weights as often as the block runs, each counted loop's iterations, the loops without a constant
// trip count, and a call's cost as often as the call is made.
#include "platform/effect/ShaderCost.h"

#include <algorithm>

#include "platform/effect/ShaderLoops.h"
#include "platform/effect/ShaderWeights.h"
#include "platform/effect/SpirvModule.h"

namespace zelvo::effect {

namespace {

using namespace cost;

class TCostCounter {
public:
  // Module must outlive the counter.
  explicit TCostCounter(const TSpirvModule& Module)
      : FModule(Module), FVisiting(Module.Functions().size(), false) {}

  // The cost of the function at Index of the module's, its calls' included.
  TShaderCost Of(size_t Index);

private:
  // The loops' part: the longest counted one, the uncounted ones, and the work of the iterations.
  void CountLoops(const TControlFlow& Flow, const TWeigher& Weigher, TShaderCost& Cost) const;
  // Adds what the function Call calls costs, made Times times.
  void AddCall(const TOp& Call, uint64_t Times, TShaderCost& Cost);

  const TSpirvModule& FModule;
  std::vector<bool> FVisiting;
};

TShaderCost TCostCounter::Of(size_t Index) {
  TShaderCost Cost;
  if (FVisiting[Index]) return Cost;  // the front end refuses recursion
  FVisiting[Index] = true;
  const TFunction& F = FModule.Functions()[Index];
  const TControlFlow Flow(FModule, F);
  const TWeigher Weigher(Flow);
  CountLoops(Flow, Weigher, Cost);
  for (size_t B = 0; B < F.Blocks.size(); ++B) {
    const uint64_t Times = Flow.Times(B);
    for (size_t I = F.Blocks[B].First; I < F.Blocks[B].End; ++I) {
      const TOp& Op = F.Ops[I];
      if (Op.Code == spv::OpFunctionCall) {
        AddCall(Op, Times, Cost);
        continue;
      }
      const TOpWeight Weight = Weigher.Weigh(Op);
      Cost.Work = Sum(Cost.Work, Product(Weight.Work, Times));
      Cost.Arithmetic = Sum(Cost.Arithmetic, Product(Weight.Arithmetic, Times));
      Cost.Texture = Sum(Cost.Texture, Product(Weight.Texture, Times));
      Cost.ArithmeticOnce = Sum(Cost.ArithmeticOnce, Weight.Arithmetic);
      Cost.TextureOnce = Sum(Cost.TextureOnce, Weight.Texture);
    }
  }
  FVisiting[Index] = false;
  return Cost;
}

void TCostCounter::CountLoops(const TControlFlow& Flow, const TWeigher& Weigher, TShaderCost& Cost) const {
  const TFunction& F = Flow.Function();
  for (const TLoop& L : Flow.Loops()) {
    if (L.Counted) {
      Cost.LongestLoop = std::max(Cost.LongestLoop, L.Iterations());
      continue;
    }
    ++Cost.UncountedLoops;
    const TBlock& Header = F.Blocks[L.Header];
    bool Varying = false;
    for (uint32_t C : L.ExitConditions)
      if (const TOp* Compare = FModule.Def(F, C))
        FModule.ValueOperands(*Compare, [&](uint32_t Id) {
          const TOp* D = FModule.Def(F, Id);
          // the header's own counters aside
          const bool Counter = D && D->Code == spv::OpPhi && FModule.DefOp(Id) >= Header.First &&
                               FModule.DefOp(Id) < Header.End;
          Varying = Varying || (!Counter && !Weigher.Static(Id));
        });
    if (Varying || L.ExitConditions.empty()) ++Cost.VaryingLoops;
  }
  // An iteration is work however little its body holds: once more for each time the loops round
  // it run.
  for (const TLoop& L : Flow.Loops())
    if (L.Counted)
      Cost.Work = Sum(Cost.Work, Product(Flow.Times(L.Header) / std::max<uint64_t>(L.Times(L.Header), 1),
                                         L.Iterations()));
}

void TCostCounter::AddCall(const TOp& Call, uint64_t Times, TShaderCost& Cost) {
  const std::vector<TFunction>& Functions = FModule.Functions();
  for (size_t C = 0; C < Functions.size(); ++C) {
    if (Functions[C].Id != FModule.Word(Call, 0)) continue;
    const TShaderCost Called = Of(C);
    Cost.Arithmetic = Sum(Cost.Arithmetic, Product(Called.Arithmetic, Times));
    Cost.Texture = Sum(Cost.Texture, Product(Called.Texture, Times));
    Cost.ArithmeticOnce = Sum(Cost.ArithmeticOnce, Called.ArithmeticOnce);
    Cost.TextureOnce = Sum(Cost.TextureOnce, Called.TextureOnce);
    Cost.Work = Sum(Cost.Work, Product(Called.Work, Times));
    Cost.UncountedLoops += Called.UncountedLoops;
    Cost.VaryingLoops += Called.VaryingLoops;
    Cost.LongestLoop = std::max(Cost.LongestLoop, Called.LongestLoop);
  }
}

}  // namespace

bool CostOfShader(const std::vector<uint32_t>& Spirv, TShaderCost& Cost) {
  TSpirvModule Module(Spirv);
  if (!Module.Read()) return false;
  const std::vector<TFunction>& Functions = Module.Functions();
  for (size_t I = 0; I < Functions.size(); ++I)
    if (Functions[I].Id == Module.Entry()) {
      Cost = TCostCounter(Module).Of(I);
      return true;
    }
  return false;
}

}  // namespace zelvo::effect

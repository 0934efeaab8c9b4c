// The bound on loops without a constant trip count (ShaderCost.h's BoundLoops). It takes in a
// module, finds its entry point's uncounted loops and the work of an iteration of each by the
// count's own weights (ShaderLoops.h, ShaderWeights.h), and hands on the module rewritten so that
// each such loop adds that work to a count as it goes round and leaves once the count passes the
// limit. The rest of the module is left word for word.
#include "platform/effect/ShaderCost.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>

#include "platform/effect/ShaderLoops.h"
#include "platform/effect/ShaderWeights.h"
#include "platform/effect/SpirvModule.h"

namespace zelvo::effect {

namespace {

using namespace cost;

// A loop whose trip count is no constant: its header's and merge block's labels, and the work of an
// iteration.
struct TUncountedLoop {
  uint32_t Header, Merge;
  uint64_t Work;
};

// The entry point's loops without a constant trip count; false for a module the count cannot read.
bool FindUncounted(const std::vector<uint32_t>& Spirv, std::vector<TUncountedLoop>& Out) {
  TSpirvModule Module(Spirv);
  if (!Module.Read()) return false;
  for (const TFunction& F : Module.Functions()) {
    if (F.Id != Module.Entry()) continue;
    const TControlFlow Flow(Module, F);
    const TWeigher Weigher(Flow);
    const std::vector<TLoop>& Loops = Flow.Loops();
    for (const TLoop& L : Loops) {
      if (L.Counted) continue;
      // An iteration: one, and the work of its blocks but those of the uncounted loops inside it,
      // which count their own.
      uint64_t Work = 1;
      for (size_t B = 0; B < F.Blocks.size(); ++B) {
        if (!L.In[B]) continue;
        const bool Inner = std::any_of(Loops.begin(), Loops.end(), [&](const TLoop& M) {
          return &M != &L && !M.Counted && M.In[B] && L.In[M.Header];
        });
        if (Inner) continue;
        const uint64_t Times = Flow.Times(B) / std::max<uint64_t>(Flow.Times(L.Header), 1);
        for (size_t I = F.Blocks[B].First; I < F.Blocks[B].End; ++I) {
          const auto [Arithmetic, Texture] = Weigher.Weight(F.Ops[I]);
          Work = Sum(Work, Product(Arithmetic + Texture, Times));
        }
      }
      Out.push_back({F.Blocks[L.Header].Label, F.Blocks[L.Header].LoopMerge, Work});
    }
    return true;
  }
  return false;
}

// A module as its instructions, each its words from the one of its opcode and length.
using TInstruction = std::vector<uint32_t>;

spv::Op OpOf(const TInstruction& I) { return static_cast<spv::Op>(I[0] & 0xFFFF); }

TInstruction Make(spv::Op Op, std::initializer_list<uint32_t> Operands) {
  TInstruction I{static_cast<uint32_t>(Op)};
  I.insert(I.end(), Operands);
  return I;
}

class TLoopBounder {
public:
  explicit TLoopBounder(uint32_t Most) : FMost(Most) {}

  // Spirv with Loops bounded; false, Spirv as it was, for a module this cannot rewrite.
  bool Bound(const std::vector<TUncountedLoop>& Loops, std::vector<uint32_t>& Spirv);

private:
  bool Split(const std::vector<uint32_t>& Spirv);
  // The entry point, the types the count needs where the module has them, and the first function.
  void FindDeclarations();
  // What the count needs, before the functions.
  void Declare();
  // The blocks of the entry point, by label: where each begins in the module.
  bool FindEntryBlocks();
  // Each loop's header adds its iteration's work to the count, and leaves for its merge block once
  // the count passes the limit: a branch into the loop becomes a choice, a branch out of it is
  // taken then too. A merge block given a new way in takes no value from it.
  void Guard(const TUncountedLoop& L);
  std::vector<uint32_t> Join(const std::vector<uint32_t>& Spirv) const;

  const uint32_t FMost;
  std::vector<TInstruction> FModule;
  uint32_t FBound = 0, FEntry = 0, FInt = 0, FBool = 0, FPointer = 0;
  uint32_t FZero = 0, FLimit = 0, FCount = 0;
  size_t FFirstFunction = 0;
  std::vector<TInstruction> FGlobals;
  std::map<uint32_t, size_t> FLabels;
  size_t FEntryFirst = 0;
  std::map<size_t, std::vector<TInstruction>> FBefore;  // by the index of the instruction they go before
  std::map<uint32_t, uint32_t> FUndefined;              // by type
};

bool TLoopBounder::Bound(const std::vector<TUncountedLoop>& Loops, std::vector<uint32_t>& Spirv) {
  if (!Split(Spirv)) return false;
  FBound = Spirv[3];
  FindDeclarations();
  Declare();
  if (!FindEntryBlocks()) return false;
  for (const TUncountedLoop& L : Loops) Guard(L);
  for (const auto& [Type, Id] : FUndefined) FGlobals.push_back(Make(spv::OpUndef, {Type, Id}));
  FBefore[FEntryFirst + 1].insert(FBefore[FEntryFirst + 1].begin(),
                                  Make(spv::OpVariable, {FPointer, FCount, spv::StorageClassFunction, FZero}));
  Spirv = Join(Spirv);
  return true;
}

bool TLoopBounder::Split(const std::vector<uint32_t>& Spirv) {
  for (size_t At = 5; At < Spirv.size();) {
    const uint32_t Words = Spirv[At] >> 16;
    if (Words == 0 || At + Words > Spirv.size()) return false;
    FModule.emplace_back(Spirv.begin() + static_cast<std::ptrdiff_t>(At),
                         Spirv.begin() + static_cast<std::ptrdiff_t>(At + Words));
    At += Words;
  }
  return true;
}

void TLoopBounder::FindDeclarations() {
  FFirstFunction = FModule.size();
  for (size_t I = 0; I < FModule.size(); ++I) {
    const TInstruction& In = FModule[I];
    const spv::Op Op = OpOf(In);
    if (Op == spv::OpEntryPoint && In.size() > 2 && !FEntry) FEntry = In[2];
    if (Op == spv::OpTypeInt && In.size() > 3 && In[2] == 32 && In[3] == 1 && !FInt) FInt = In[1];
    if (Op == spv::OpTypeBool && !FBool) FBool = In[1];
    if (Op == spv::OpTypePointer && In.size() > 3 && In[2] == spv::StorageClassFunction && FInt && In[3] == FInt &&
        !FPointer)
      FPointer = In[1];
    if (Op == spv::OpFunction) {
      FFirstFunction = I;
      break;
    }
  }
}

void TLoopBounder::Declare() {
  if (!FInt) FGlobals.push_back(Make(spv::OpTypeInt, {FInt = FBound++, 32, 1}));
  if (!FBool) FGlobals.push_back(Make(spv::OpTypeBool, {FBool = FBound++}));
  if (!FPointer) FGlobals.push_back(Make(spv::OpTypePointer, {FPointer = FBound++, spv::StorageClassFunction, FInt}));
  FZero = FBound++;
  FLimit = FBound++;
  FCount = FBound++;
  FGlobals.push_back(Make(spv::OpConstant, {FInt, FZero, 0}));
  FGlobals.push_back(Make(spv::OpConstant, {FInt, FLimit, FMost}));
}

bool TLoopBounder::FindEntryBlocks() {
  bool InEntry = false;
  for (size_t I = FFirstFunction; I < FModule.size(); ++I) {
    const spv::Op Op = OpOf(FModule[I]);
    if (Op == spv::OpFunction) InEntry = FModule[I].size() > 2 && FModule[I][2] == FEntry;
    if (InEntry && Op == spv::OpLabel) {
      FLabels[FModule[I][1]] = I;
      if (!FEntryFirst) FEntryFirst = I;
    }
  }
  return FEntryFirst != 0;
}

void TLoopBounder::Guard(const TUncountedLoop& L) {
  const auto Found = FLabels.find(L.Header);
  if (Found == FLabels.end()) return;
  size_t At = Found->second + 1;
  while (At + 1 < FModule.size() && OpOf(FModule[At]) != spv::OpLoopMerge && OpOf(FModule[At]) != spv::OpLabel) ++At;
  // A module that ends at its merge has no branch to guard.
  if (At + 1 >= FModule.size() || OpOf(FModule[At]) != spv::OpLoopMerge) return;
  TInstruction& End = FModule[At + 1];
  const bool Branch = OpOf(End) == spv::OpBranch && End.size() == 2 && End[1] != L.Merge;
  const bool Choice =
      OpOf(End) == spv::OpBranchConditional && End.size() >= 4 && (End[2] == L.Merge) != (End[3] == L.Merge);
  if (!Branch && !Choice) return;  // it leaves through a block of its own, unbounded
  const uint32_t Work = FBound++, Spent = FBound++, Added = FBound++, Within = FBound++;
  FGlobals.push_back(Make(spv::OpConstant, {FInt, Work, static_cast<uint32_t>(std::min<uint64_t>(L.Work, FMost))}));
  std::vector<TInstruction>& Guard = FBefore[At];
  Guard.push_back(Make(spv::OpLoad, {FInt, Spent, FCount}));
  Guard.push_back(Make(spv::OpIAdd, {FInt, Added, Spent, Work}));
  Guard.push_back(Make(spv::OpStore, {FCount, Added}));
  Guard.push_back(Make(spv::OpSLessThanEqual, {FBool, Within, Added, FLimit}));
  if (Branch) {
    End = Make(spv::OpBranchConditional, {Within, End[1], L.Merge});
    const auto To = FLabels.find(L.Merge);
    for (size_t I = To == FLabels.end() ? FModule.size() : To->second + 1;
         I < FModule.size() && OpOf(FModule[I]) == spv::OpPhi && FModule[I].size() > 1; ++I) {
      auto [Undef, New] = FUndefined.emplace(FModule[I][1], 0);
      if (New) Undef->second = FBound++;
      FModule[I].push_back(Undef->second);
      FModule[I].push_back(L.Header);
    }
  } else if (End[2] == L.Merge) {
    const uint32_t Beyond = FBound++, Leaves = FBound++;
    Guard.push_back(Make(spv::OpLogicalNot, {FBool, Beyond, Within}));
    Guard.push_back(Make(spv::OpLogicalOr, {FBool, Leaves, End[1], Beyond}));
    End[1] = Leaves;
  } else {
    const uint32_t Stays = FBound++;
    Guard.push_back(Make(spv::OpLogicalAnd, {FBool, Stays, End[1], Within}));
    End[1] = Stays;
  }
}

std::vector<uint32_t> TLoopBounder::Join(const std::vector<uint32_t>& Spirv) const {
  std::vector<uint32_t> Out(Spirv.begin(), Spirv.begin() + 5);
  Out[3] = FBound;
  const auto Put = [&](const TInstruction& I) {
    Out.push_back((static_cast<uint32_t>(I.size()) << 16) | (I[0] & 0xFFFF));
    Out.insert(Out.end(), I.begin() + 1, I.end());
  };
  for (size_t I = 0; I < FModule.size(); ++I) {
    if (I == FFirstFunction)
      for (const TInstruction& G : FGlobals) Put(G);
    if (const auto Guard = FBefore.find(I); Guard != FBefore.end())
      for (const TInstruction& G : Guard->second) Put(G);
    Put(FModule[I]);
  }
  return Out;
}

}  // namespace

bool BoundLoops(std::vector<uint32_t>& Spirv, uint32_t Most) {
  std::vector<TUncountedLoop> Loops;
  if (!FindUncounted(Spirv, Loops)) return false;
  if (Loops.empty()) return true;
  return TLoopBounder(Most).Bound(Loops, Spirv);
}

}  // namespace zelvo::effect

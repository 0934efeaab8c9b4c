/*
 * Works out a function's control flow for the cost count: each block's predecessors, immediate
 * dominators, the loops headed by blocks with a loop merge, and a trip count for a loop whose exit
 * test compares a stepped counter with a constant, found by running the counter. The constructor
 * takes these steps in order, since finding loops needs the dominators and the times a block runs
 * need the loops. A block's times is the product of what each counted loop holding it gives;
 * uncounted loops add no factor.
 */
#include "platform/effect/ShaderLoops.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/effect/ShaderCost.h"

namespace zelvo::effect::cost {

namespace {

// The times a counter from Start, stepped by By, passes the test Compare of it (or of its next
// value) with Limit before the test leaves the loop; none for a comparison this does not know.
std::optional<uint64_t> Simulate(uint32_t Start, uint32_t By, bool Subtracts, bool Float, spv::Op Compare,
                                 bool Swapped, uint32_t Limit, bool Next, bool StaysTrue) {
  // Counter, step and limit are raw 32-bit words; for a float counter the bits are read as a float
  // through memcpy, and the stepped result is written back the same way.
  const auto AsFloat = [](uint32_t Bits) {
    float F;
    std::memcpy(&F, &Bits, 4);
    return F;
  };
  const auto AsBits = [](float F) {
    uint32_t Bits;
    std::memcpy(&Bits, &F, 4);
    return Bits;
  };
  const auto Step = [&](uint32_t V) -> uint32_t {
    if (Float) return AsBits(Subtracts ? AsFloat(V) - AsFloat(By) : AsFloat(V) + AsFloat(By));
    return Subtracts ? V - By : V + By;
  };
  // Empty for a comparison not listed. Swapped puts the limit on the left, as in 4 > i. Ordered
  // float tests are false on a NaN, unordered ones true.
  const auto Holds = [&](uint32_t V) -> std::optional<bool> {
    uint32_t X = V, Y = Limit;
    if (Swapped) std::swap(X, Y);
    const float FX = AsFloat(X), FY = AsFloat(Y);
    const int32_t SX = static_cast<int32_t>(X), SY = static_cast<int32_t>(Y);
    const bool Unordered = std::isnan(FX) || std::isnan(FY);
    switch (Compare) {
      case spv::OpIEqual: return X == Y;
      case spv::OpINotEqual: return X != Y;
      case spv::OpSLessThan: return SX < SY;
      case spv::OpSLessThanEqual: return SX <= SY;
      case spv::OpSGreaterThan: return SX > SY;
      case spv::OpSGreaterThanEqual: return SX >= SY;
      case spv::OpULessThan: return X < Y;
      case spv::OpULessThanEqual: return X <= Y;
      case spv::OpUGreaterThan: return X > Y;
      case spv::OpUGreaterThanEqual: return X >= Y;
      case spv::OpFOrdEqual: return !Unordered && FX == FY;
      case spv::OpFOrdNotEqual: return !Unordered && FX != FY;
      case spv::OpFOrdLessThan: return !Unordered && FX < FY;
      case spv::OpFOrdLessThanEqual: return !Unordered && FX <= FY;
      case spv::OpFOrdGreaterThan: return !Unordered && FX > FY;
      case spv::OpFOrdGreaterThanEqual: return !Unordered && FX >= FY;
      case spv::OpFUnordEqual: return Unordered || FX == FY;
      case spv::OpFUnordNotEqual: return Unordered || FX != FY;
      case spv::OpFUnordLessThan: return Unordered || FX < FY;
      case spv::OpFUnordLessThanEqual: return Unordered || FX <= FY;
      case spv::OpFUnordGreaterThan: return Unordered || FX > FY;
      case spv::OpFUnordGreaterThanEqual: return Unordered || FX >= FY;
      default: return std::nullopt;
    }
  };
  // Example: Start 0, By 1, OpSLessThan, Limit 4, StaysTrue: 0 to 3 pass and 4 fails, giving 4;
  // with Next the test sees 1 to 4, giving 3. A test still holding after kMostIterations + 1
  // checks gives kMostIterations + 1.
  uint32_t V = Start;
  for (uint64_t K = 0; K <= kMostIterations; ++K) {
    const auto Stays = Holds(Next ? Step(V) : V);
    if (!Stays) return std::nullopt;
    if (*Stays != StaysTrue) return K;
    V = Step(V);
  }
  return kMostIterations + 1;
}

}  // namespace

TControlFlow::TControlFlow(const TSpirvModule& Module, const TFunction& Function)
    : FModule(Module), FFunction(Function) {
  const std::vector<TBlock>& Blocks = Function.Blocks;
  // A label's block index plus one, indexed by id, so zero stays for ids that label no block of
  // this function.
  FBlockOf.assign(Module.Bound(), 0);
  for (size_t B = 0; B < Blocks.size(); ++B) FBlockOf[Blocks[B].Label] = B + 1;
  // Predecessors; a successor that is no block of this function is skipped.
  FBefore.assign(Blocks.size(), {});
  for (size_t B = 0; B < Blocks.size(); ++B)
    for (uint32_t Next : Blocks[B].Next)
      if (const size_t N = BlockIndex(Next); N < Blocks.size()) FBefore[N].push_back(B);
  FindDominators();
  FindLoops();
  // A block in two nested counted loops runs the product of what each loop's Times gives it.
  FTimes.assign(Blocks.size(), 1);
  for (const TLoop& L : FLoops)
    for (size_t B = 0; B < Blocks.size(); ++B)
      if (L.In[B] && L.Counted) FTimes[B] = Product(FTimes[B], L.Times(B));
}

// Immediate dominators by the iterative method over reverse postorder. A depth-first walk from
// block 0 with an explicit stack gives the postorder. Each pass then sets a block's idom to the
// meet of its predecessors that already have one, until a pass changes nothing. Blocks that block
// 0 does not reach keep None.
void TControlFlow::FindDominators() {
  const size_t N = FFunction.Blocks.size(), None = ~size_t(0);
  FIdom.assign(N, None);
  if (N == 0) return;
  std::vector<size_t> Order, Rank(N, None);
  std::vector<std::pair<size_t, size_t>> Stack{{0, 0}};  // block, next successor
  std::vector<bool> Seen(N, false);
  Seen[0] = true;
  while (!Stack.empty()) {
    auto& [B, Next] = Stack.back();
    if (Next < FFunction.Blocks[B].Next.size()) {
      const size_t S = BlockIndex(FFunction.Blocks[B].Next[Next++]);
      if (S < N && !Seen[S]) {
        Seen[S] = true;
        Stack.push_back({S, 0});
      }
    } else {
      Order.push_back(B);
      Stack.pop_back();
    }
  }
  std::reverse(Order.begin(), Order.end());
  for (size_t I = 0; I < Order.size(); ++I) Rank[Order[I]] = I;
  FIdom[0] = 0;
  // Climbs from whichever block has the later rank until both reach their common dominator; block
  // 0 being its own idom ends any climb there.
  const auto Meet = [&](size_t X, size_t Y) {
    while (X != Y) {
      while (Rank[X] > Rank[Y]) X = FIdom[X];
      while (Rank[Y] > Rank[X]) Y = FIdom[Y];
    }
    return X;
  };
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (size_t I = 1; I < Order.size(); ++I) {
      const size_t B = Order[I];
      size_t Idom = None;
      // Predecessors with no idom yet are left out: later in the order on the first pass, or
      // unreachable.
      for (size_t P : FBefore[B])
        if (FIdom[P] != None) Idom = Idom == None ? P : Meet(P, Idom);
      if (Idom != FIdom[B]) {
        FIdom[B] = Idom;
        Changed = true;
      }
    }
  }
}

// Walks up the idoms from B; reaching block 0 (its own idom) without meeting Over, or reaching an
// unreachable block, gives false.
bool TControlFlow::Dominates(size_t Over, size_t B) const {
  for (size_t At = B; At < FIdom.size() && FIdom[At] != ~size_t(0); At = FIdom[At]) {
    if (At == Over) return true;
    if (FIdom[At] == At) return false;
  }
  return false;
}

void TControlFlow::FindLoops() {
  const auto& Blocks = FFunction.Blocks;
  for (size_t H = 0; H < Blocks.size(); ++H) {
    // Only a block with a loop merge heads a loop.
    if (!Blocks[H].LoopMerge) continue;
    TLoop L;
    L.Header = H;
    L.In.assign(Blocks.size(), false);
    // The back edges: from blocks the header dominates.
    std::vector<size_t> Latches, Stack;
    for (size_t P : FBefore[H])
      if (Dominates(H, P)) Latches.push_back(P);
    // The loop: what reaches a back edge without passing the header.
    L.In[H] = true;
    Stack = Latches;
    while (!Stack.empty()) {
      const size_t B = Stack.back();
      Stack.pop_back();
      if (L.In[B]) continue;
      L.In[B] = true;
      for (size_t P : FBefore[B]) Stack.push_back(P);
    }
    // An exit test is a conditional branch in the loop with exactly one target inside it;
    // StaysTrue says which one. Of the tests with a trip count, the one passed fewest times is
    // kept, as it leaves the loop first.
    for (size_t B = 0; B < Blocks.size(); ++B) {
      if (!L.In[B] || Blocks[B].End == Blocks[B].First) continue;
      const TOp& End = FFunction.Ops[Blocks[B].End - 1];
      if (End.Code != spv::OpBranchConditional || Blocks[B].Next.size() != 2) continue;
      const size_t T = BlockIndex(Blocks[B].Next[0]), E = BlockIndex(Blocks[B].Next[1]);
      const bool StaysTrue = T < Blocks.size() && L.In[T], StaysFalse = E < Blocks.size() && L.In[E];
      if (StaysTrue == StaysFalse) continue;
      L.ExitConditions.push_back(Word(End, 0));
      const auto Passed = TripCount(L, Word(End, 0), StaysTrue);
      if (Passed && (!L.Counted || *Passed < L.Passed)) {
        L.Passed = *Passed;
        L.Test = B;
        L.Counted = true;
      }
    }
    // What runs after the test in an iteration: what it leads to without passing the header.
    L.AfterTest.assign(Blocks.size(), false);
    Stack.clear();
    // With the test in a later block, the walk starts at the test's targets and goes forward
    // inside the loop, stopping at the header.
    if (L.Counted && L.Test != H)
      for (uint32_t Next : Blocks[L.Test].Next) Stack.push_back(BlockIndex(Next));
    // If the header holds the test and does not branch to itself, every other block of the loop
    // runs after the test; a header that is its own latch leaves nothing marked.
    L.TestFirst = L.Counted && L.Test == H && std::find(FBefore[H].begin(), FBefore[H].end(), H) == FBefore[H].end();
    if (L.TestFirst)
      for (size_t B = 0; B < Blocks.size(); ++B) L.AfterTest[B] = L.In[B] && B != H;
    while (!Stack.empty()) {
      const size_t B = Stack.back();
      Stack.pop_back();
      if (B >= Blocks.size() || B == H || !L.In[B] || L.AfterTest[B]) continue;
      L.AfterTest[B] = true;
      for (uint32_t Next : Blocks[B].Next) Stack.push_back(BlockIndex(Next));
    }
    FLoops.push_back(std::move(L));
  }
}

// One logical not is taken off by flipping StaysTrue. The counter must be a header OpPhi with a
// constant start coming from outside the loop and, from inside it, an add or subtract of the phi
// and a constant. The compare may test the phi or that stepped value (Next), with a constant limit
// on the other side.
std::optional<uint64_t> TControlFlow::TripCount(const TLoop& L, uint32_t Condition, bool StaysTrue) const {
  const TOp* Compare = FModule.Def(FFunction, Condition);
  if (Compare && Compare->Code == spv::OpLogicalNot) {
    StaysTrue = !StaysTrue;
    Compare = FModule.Def(FFunction, Word(*Compare, 0));
  }
  if (!Compare || Compare->Count != 2) return std::nullopt;
  const TBlock& Header = FFunction.Blocks[L.Header];
  for (int Side = 0; Side < 2; ++Side) {
    const uint32_t Counter = Word(*Compare, Side);
    const auto Limit = FModule.ScalarConstant(Word(*Compare, 1 - Side));
    if (!Limit) continue;
    for (size_t I = Header.First; I < Header.End; ++I) {
      const TOp& Phi = FFunction.Ops[I];
      if (Phi.Code != spv::OpPhi || Phi.Count != 4) continue;
      // (start from before the loop, next from its back edge)
      const bool FirstOutside = !InLoop(L, Word(Phi, 1));
      if (FirstOutside == !InLoop(L, Word(Phi, 3))) continue;
      const auto Start = FModule.ScalarConstant(Word(Phi, FirstOutside ? 0 : 2));
      const TOp* Step = FModule.Def(FFunction, Word(Phi, FirstOutside ? 2 : 0));
      if (!Start || !Step || Step->Count != 2) continue;
      const bool Subtracts = Step->Code == spv::OpISub || Step->Code == spv::OpFSub;
      if (!IsAdd(Step->Code)) continue;
      // In a subtraction only the first operand may be the counter, as By - i does not step by a
      // constant.
      const int Own = Word(*Step, 0) == Phi.Result ? 0 : Word(*Step, 1) == Phi.Result && !Subtracts ? 1 : -1;
      if (Own < 0) continue;
      const auto By = FModule.ScalarConstant(Word(*Step, 1 - Own));
      if (!By) continue;
      const bool Next = Counter == Step->Result;
      if (!Next && Counter != Phi.Result) continue;
      // The first phi that fits decides the count; Side 1 means the counter stood on the right of
      // the compare.
      return Simulate(*Start, *By, Subtracts, Step->Code == spv::OpFAdd || Step->Code == spv::OpFSub, Compare->Code,
                      Side == 1, *Limit, Next, StaysTrue);
    }
  }
  return std::nullopt;
}

// False for a label that is no block of this function.
bool TControlFlow::InLoop(const TLoop& L, uint32_t Label) const {
  const size_t B = BlockIndex(Label);
  return B < L.In.size() && L.In[B];
}

}  // namespace zelvo::effect::cost

#include "platform/effect/ShaderCost.h"

#define SPV_ENABLE_UTILITY_CODE
#include <glslang/SPIRV/GLSL.std.450.h>
#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace zelvo::effect {

namespace {

constexpr uint64_t kMost = uint64_t(1) << 40;
uint64_t Sum(uint64_t A, uint64_t B) { return std::min(kMost, A + B); }
uint64_t Product(uint64_t A, uint64_t B) { return A == 0 || B == 0 ? 0 : A > kMost / B ? kMost : std::min(kMost, A * B); }

struct TOp {
  spv::Op Code = spv::OpNop;
  uint32_t Type = 0, Result = 0;
  size_t At = 0;       // its first operand word in the module
  uint32_t Count = 0;  // operand words
};

struct TType {
  enum TKind : uint8_t { Other, Bool, Int, Float, Vector, Matrix } Kind = Other;
  uint32_t Count = 1;    // a vector's components, a matrix's columns
  uint32_t Element = 0;  // a vector's component type, a matrix's column type
};

struct TBlock {
  uint32_t Label = 0;
  size_t First = 0, End = 0;  // its ops in the function's list, the terminator last
  uint32_t LoopMerge = 0, SelectionMerge = 0;
  std::vector<uint32_t> Next;
};

struct TFunction {
  uint32_t Id = 0;
  std::vector<TOp> Ops;
  std::vector<TBlock> Blocks;
};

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

// Multiplies of an add that it takes in, as a multiply-add.
bool IsMultiply(spv::Op Op) { return Op == spv::OpFMul || Op == spv::OpVectorTimesScalar || Op == spv::OpIMul; }
bool IsAdd(spv::Op Op) { return Op == spv::OpFAdd || Op == spv::OpFSub || Op == spv::OpIAdd || Op == spv::OpISub; }
bool IsTexture(spv::Op Op) { return Op >= spv::OpImageSampleImplicitLod && Op <= spv::OpImageRead; }

// A loop whose trip count is no constant: its header's and merge block's labels, and the work of an
// iteration.
struct TUncountedLoop {
  uint32_t Header, Merge;
  uint64_t Work;
};

class TCostReader {
public:
  explicit TCostReader(const std::vector<uint32_t>& Words) : W(Words) {}

  bool Read() {
    if (W.size() < 5 || W[0] != spv::MagicNumber || W[3] == 0 || W[3] > (1u << 24)) return false;
    Bound = W[3];
    Types.assign(Bound, {});
    TypeOf.assign(Bound, 0);
    Constant.assign(Bound, std::nullopt);
    StorageOf.assign(Bound, ~0u);
    DefOp.assign(Bound, ~size_t(0));
    TFunction* Current = nullptr;
    TBlock* Block = nullptr;
    for (size_t At = 5; At < W.size();) {
      const auto Code = static_cast<spv::Op>(W[At] & 0xFFFF);
      const uint32_t Words = W[At] >> 16;
      if (Words == 0 || At + Words > W.size()) return false;
      TOp Op;
      Op.Code = Code;
      bool HasResult = false, HasType = false;
      spv::HasResultAndType(Code, &HasResult, &HasType);
      size_t Operand = At + 1;
      if (HasType) Op.Type = Operand < At + Words ? W[Operand++] : 0;
      if (HasResult) Op.Result = Operand < At + Words ? W[Operand++] : 0;
      if (Op.Type >= Bound || Op.Result >= Bound || Operand > At + Words) return false;
      Op.At = Operand;
      Op.Count = static_cast<uint32_t>(At + Words - Operand);
      At += Words;
      if (Op.Result) TypeOf[Op.Result] = Op.Type;
      if (!Current) {
        if (!Global(Op)) return false;
        if (Code == spv::OpFunction) {
          Functions.push_back({Op.Result, {}, {}});
          Current = &Functions.back();
        }
        continue;
      }
      if (Code == spv::OpFunctionEnd) {
        Current = nullptr;
        Block = nullptr;
        continue;
      }
      if (Code == spv::OpLabel) {
        Current->Blocks.push_back({Op.Result, Current->Ops.size(), Current->Ops.size(), 0, 0, {}});
        Block = &Current->Blocks.back();
        continue;
      }
      if (Code == spv::OpLine || Code == spv::OpNoLine) continue;
      if (Op.Result) DefOp[Op.Result] = Current->Ops.size();
      Current->Ops.push_back(Op);
      if (!Block) continue;  // the parameters
      Block->End = Current->Ops.size();
      if (Code == spv::OpLoopMerge && Op.Count >= 2) {
        Block->LoopMerge = Word(Op, 0);
      } else if (Code == spv::OpSelectionMerge && Op.Count >= 1) {
        Block->SelectionMerge = Word(Op, 0);
      } else if (Code == spv::OpBranch && Op.Count >= 1) {
        Block->Next = {Word(Op, 0)};
      } else if (Code == spv::OpBranchConditional && Op.Count >= 3) {
        Block->Next = {Word(Op, 1), Word(Op, 2)};
      } else if (Code == spv::OpSwitch) {
        for (uint32_t I = 1; I < Op.Count; I += 2) Block->Next.push_back(Word(Op, I));
      }
    }
    return Entry != 0;
  }

  bool Cost(TShaderCost& Out) {
    for (size_t I = 0; I < Functions.size(); ++I)
      if (Functions[I].Id == Entry) {
        std::vector<bool> Visiting(Functions.size(), false);
        Out = FunctionCost(I, Visiting);
        return true;
      }
    return false;
  }

  // The entry point's loops without a constant trip count.
  bool Uncounted(std::vector<TUncountedLoop>& Out) const {
    for (const TFunction& F : Functions) {
      if (F.Id != Entry) continue;
      TAnalysis A(F);
      Analyse(A);
      for (const TLoop& L : A.Loops) {
        if (L.Counted) continue;
        // An iteration: one, and the work of its blocks but those of the uncounted loops inside it,
        // which count their own.
        uint64_t Work = 1;
        for (size_t B = 0; B < F.Blocks.size(); ++B) {
          if (!L.In[B]) continue;
          const bool Inner = std::any_of(A.Loops.begin(), A.Loops.end(), [&](const TLoop& M) {
            return &M != &L && !M.Counted && M.In[B] && L.In[M.Header];
          });
          if (Inner) continue;
          const uint64_t Times = A.Times[B] / std::max<uint64_t>(A.Times[L.Header], 1);
          for (size_t I = F.Blocks[B].First; I < F.Blocks[B].End; ++I) {
            const auto [Arithmetic, Texture] = Weight(F, F.Ops[I]);
            Work = Sum(Work, Product(Arithmetic + Texture, Times));
          }
        }
        Out.push_back({F.Blocks[L.Header].Label, F.Blocks[L.Header].LoopMerge, Work});
      }
      return true;
    }
    return false;
  }

private:
  uint32_t Word(const TOp& Op, uint32_t I) const { return I < Op.Count ? W[Op.At + I] : 0; }

  // The declarations before the functions: types, constants, variables, the entry point.
  bool Global(const TOp& Op) {
    switch (Op.Code) {
      case spv::OpEntryPoint:
        if (Op.Count >= 2 && !Entry) Entry = Word(Op, 1);
        break;
      case spv::OpExtInstImport: {
        const char* Name = reinterpret_cast<const char*>(&W[Op.At]);
        if (Op.Count > 0 && strnlen(Name, Op.Count * 4) < Op.Count * 4 && std::strcmp(Name, "GLSL.std.450") == 0)
          Glsl = Op.Result;
        break;
      }
      case spv::OpTypeBool: Types[Op.Result].Kind = TType::Bool; break;
      case spv::OpTypeInt: Types[Op.Result].Kind = TType::Int; break;
      case spv::OpTypeFloat: Types[Op.Result].Kind = TType::Float; break;
      case spv::OpTypeVector:
      case spv::OpTypeMatrix:
        if (Word(Op, 0) >= Bound) return false;
        Types[Op.Result] = {Op.Code == spv::OpTypeVector ? TType::Vector : TType::Matrix, std::max(Word(Op, 1), 1u),
                            Word(Op, 0)};
        break;
      case spv::OpConstant:
      case spv::OpSpecConstant: Constant[Op.Result] = std::vector<uint32_t>{Word(Op, 0)}; break;
      case spv::OpConstantTrue:
      case spv::OpSpecConstantTrue: Constant[Op.Result] = std::vector<uint32_t>{1}; break;
      case spv::OpConstantFalse:
      case spv::OpSpecConstantFalse:
      case spv::OpConstantNull: Constant[Op.Result] = std::vector<uint32_t>{0}; break;
      case spv::OpConstantComposite:
      case spv::OpSpecConstantComposite: {
        // The components, each a scalar constant's word; a nested one gives its first.
        std::vector<uint32_t> Parts;
        for (uint32_t I = 0; I < Op.Count; ++I) {
          const uint32_t Part = Word(Op, I);
          if (Part >= Bound || !Constant[Part]) return false;
          Parts.insert(Parts.end(), Constant[Part]->begin(), Constant[Part]->end());
        }
        Constant[Op.Result] = std::move(Parts);
        break;
      }
      case spv::OpUndef:
      case spv::OpSpecConstantOp: Constant[Op.Result] = std::vector<uint32_t>{0}; break;
      case spv::OpVariable: StorageOf[Op.Result] = Word(Op, 0); break;
      default: break;
    }
    return true;
  }

  // The operands of an operation that are values.
  template <class TVisit>
  void ValueOperands(const TOp& Op, TVisit Visit) const {
    uint32_t From = 0, To = Op.Count;
    switch (Op.Code) {
      case spv::OpExtInst: From = 2; break;
      case spv::OpVectorShuffle: To = std::min(To, 2u); break;
      case spv::OpCompositeExtract: To = std::min(To, 1u); break;
      case spv::OpCompositeInsert: To = std::min(To, 2u); break;
      case spv::OpLoad: To = std::min(To, 1u); break;
      case spv::OpStore: To = std::min(To, 2u); break;
      case spv::OpFunctionCall: From = 1; break;
      case spv::OpBranchConditional: To = std::min(To, 1u); break;
      case spv::OpSwitch: To = std::min(To, 1u); break;
      case spv::OpLoopMerge:
      case spv::OpSelectionMerge:
      case spv::OpBranch:
      case spv::OpVariable: To = 0; break;
      case spv::OpPhi:
        for (uint32_t I = 0; I < Op.Count; I += 2) Visit(Word(Op, I));
        return;
      default:
        if (IsTexture(Op.Code)) To = std::min(To, 2u);  // the image operands' mask follows
        break;
    }
    for (uint32_t I = From; I < To; ++I) Visit(Word(Op, I));
  }

  uint32_t Components(uint32_t Type) const {
    if (Type >= Bound) return 1;
    const TType& T = Types[Type];
    if (T.Kind == TType::Vector) return T.Count;
    if (T.Kind == TType::Matrix) return T.Count * Components(T.Element);
    return 1;
  }
  uint32_t Columns(uint32_t Type) const {
    return Type < Bound && Types[Type].Kind == TType::Matrix ? Types[Type].Count : 1;
  }

  bool AllConstant(uint32_t Id, uint32_t Value) const {
    if (Id >= Bound || !Constant[Id]) return false;
    return std::all_of(Constant[Id]->begin(), Constant[Id]->end(), [&](uint32_t V) { return V == Value; });
  }

  // Arithmetic and texture instructions an operation expanded to (Function: its ops).
  std::pair<uint64_t, uint64_t> Weight(const TFunction& F, const TOp& Op) const {
    const uint64_t N = Components(Op.Type);
    // The reciprocals a division takes: one a component, one for a scalar spread over a vector.
    const auto Divisor = [&]() -> uint64_t {
      const uint32_t Id = std::min(Word(Op, 1), Bound - 1);
      if (DefOp[Id] < F.Ops.size() && F.Ops[DefOp[Id]].Result == Id) {
        const TOp& Made = F.Ops[DefOp[Id]];
        bool Spread = Made.Code == spv::OpCompositeConstruct && Made.Count > 0 &&
                      Components(TypeOf[std::min(Word(Made, 0), Bound - 1)]) == 1;
        for (uint32_t I = 1; Spread && I < Made.Count; ++I) Spread = Word(Made, I) == Word(Made, 0);
        if (Spread) return 1;
      }
      return Components(TypeOf[Id]);
    };
    if (IsTexture(Op.Code)) return {0, 1};
    switch (Op.Code) {
      case spv::OpKill:
      case spv::OpTerminateInvocation: return {0, 1};  // texkill
      case spv::OpFNegate:
      case spv::OpTranspose: return {0, 0};
      case spv::OpFDiv:
      case spv::OpUDiv:
      case spv::OpSDiv: return {Divisor() + 1, 0};  // a reciprocal per component, a multiply
      case spv::OpUMod:
      case spv::OpSRem:
      case spv::OpSMod:
      case spv::OpFRem:
      case spv::OpFMod: return {Divisor() + 3, 0};
      case spv::OpMatrixTimesScalar:
      case spv::OpOuterProduct: return {Columns(Op.Type), 0};
      case spv::OpVectorTimesMatrix:
      case spv::OpMatrixTimesVector:
      case spv::OpMatrixTimesMatrix: return {N, 0};  // a dot product per component
      case spv::OpFwidth:
      case spv::OpFwidthFine:
      case spv::OpFwidthCoarse: return {3, 0};
      case spv::OpVectorExtractDynamic:
      case spv::OpVectorInsertDynamic:
      case spv::OpSelect:
      case spv::OpSwitch: return {1, 0};
      case spv::OpBranchConditional: return {1, 0};
      case spv::OpExtInst: return {Word(Op, 0) == Glsl ? Extended(F, Op, N) : 1, 0};
      default: break;
    }
    if ((Op.Code >= spv::OpSNegate && Op.Code <= spv::OpSMulExtended) ||
        (Op.Code >= spv::OpAny && Op.Code <= spv::OpFUnordGreaterThanEqual) ||
        (Op.Code >= spv::OpShiftRightLogical && Op.Code <= spv::OpBitCount) ||
        (Op.Code >= spv::OpDPdx && Op.Code <= spv::OpFwidthCoarse))
      return {1, 0};
    return {0, 0};
  }

  // An extended instruction's expansion; N components in its result. Those that were scalar
  // instructions on the era's devices (reciprocals, exponentials, sines) take one per component.
  uint64_t Extended(const TFunction&, const TOp& Op, uint64_t N) const {
    switch (Word(Op, 1)) {
      case GLSLstd450FAbs: return 0;  // a modifier
      case GLSLstd450Radians:
      case GLSLstd450Degrees: return 1;
      case GLSLstd450FClamp:
        // saturate is a modifier of the instruction that makes its operand
        return AllConstant(Word(Op, 3), 0) && AllConstant(Word(Op, 4), 0x3F800000u) ? 0 : 2;
      case GLSLstd450Fract:
      case GLSLstd450FMin: case GLSLstd450UMin: case GLSLstd450SMin:
      case GLSLstd450FMax: case GLSLstd450UMax: case GLSLstd450SMax:
      case GLSLstd450NMin: case GLSLstd450NMax:
      case GLSLstd450Fma: case GLSLstd450IMix: case GLSLstd450Step:
      case GLSLstd450SAbs: return 1;
      case GLSLstd450Round: case GLSLstd450RoundEven: case GLSLstd450Floor: case GLSLstd450Ceil:
      case GLSLstd450FSign: case GLSLstd450SSign: case GLSLstd450Modf: case GLSLstd450ModfStruct:
      case GLSLstd450UClamp: case GLSLstd450SClamp: case GLSLstd450NClamp: case GLSLstd450FMix:
      case GLSLstd450Cross: case GLSLstd450Ldexp: return 2;
      case GLSLstd450Trunc: case GLSLstd450Length: case GLSLstd450Normalize: case GLSLstd450FaceForward:
      case GLSLstd450Reflect: case GLSLstd450Frexp: case GLSLstd450FrexpStruct: return 3;
      case GLSLstd450Distance: return 4;
      case GLSLstd450SmoothStep: return 6;
      case GLSLstd450Refract: return 8;
      case GLSLstd450Asin: case GLSLstd450Acos: case GLSLstd450Atan: return 10;
      case GLSLstd450Atan2: return 16;
      case GLSLstd450Exp2: case GLSLstd450Log2: case GLSLstd450InverseSqrt: return N;
      case GLSLstd450Exp: case GLSLstd450Log: case GLSLstd450Sqrt: return 2 * N;
      case GLSLstd450Pow: return 3 * N;
      case GLSLstd450Sinh: case GLSLstd450Cosh: case GLSLstd450Tanh: return 5 * N;
      case GLSLstd450Asinh: case GLSLstd450Acosh: case GLSLstd450Atanh: return 6 * N;
      case GLSLstd450Sin: case GLSLstd450Cos: return 8 * N;
      case GLSLstd450Tan: return 10 * N;
      case GLSLstd450Determinant: {
        const uint32_t Size = Columns(TypeOf[std::min(Word(Op, 2), Bound - 1)]);
        return Size <= 2 ? 2 : Size == 3 ? 3 : 13;
      }
      case GLSLstd450MatrixInverse: {
        const uint64_t Size = Columns(Op.Type);
        return 3 * Size * Size;
      }
      default: return 1;
    }
  }

  // ---- one function

  struct TAnalysis {
    explicit TAnalysis(const TFunction& Of) : F(Of) {}
    const TFunction& F;
    std::vector<size_t> BlockOf;              // by label id: index + 1, 0 for none
    std::vector<std::vector<size_t>> Before;  // predecessors, by block
    std::vector<size_t> Idom;                 // immediate dominators, by block
    std::vector<TLoop> Loops;
    std::vector<uint64_t> Times;      // by block: its loops' trip counts multiplied
    std::vector<uint8_t> Static;      // by id
    std::vector<uint8_t> Counter;     // by id: worked out from constants and loop counters alone
    std::vector<uint8_t> Indexed;     // by pointer id: indexed by static values only
    std::vector<uint32_t> Root;       // by pointer id: the variable it points into
    std::vector<uint8_t> Clean;       // by variable id: holds static values only
    std::vector<uint32_t> Uses;       // by id
    std::vector<uint8_t> Absorbed;    // by id: a multiply an add takes in
  };

  size_t BlockIndex(const TAnalysis& A, uint32_t Label) const {
    return Label < A.BlockOf.size() && A.BlockOf[Label] ? A.BlockOf[Label] - 1 : ~size_t(0);
  }

  // Each block's immediate dominator (the entry's is itself; ~0 for a block the entry does not
  // reach), by Cooper, Harvey and Kennedy's iteration over the reverse postorder.
  void FindDominators(TAnalysis& A) const {
    const size_t N = A.F.Blocks.size(), None = ~size_t(0);
    A.Idom.assign(N, None);
    if (N == 0) return;
    std::vector<size_t> Order, Rank(N, None);
    std::vector<std::pair<size_t, size_t>> Stack{{0, 0}};  // block, next successor
    std::vector<bool> Seen(N, false);
    Seen[0] = true;
    while (!Stack.empty()) {
      auto& [B, Next] = Stack.back();
      if (Next < A.F.Blocks[B].Next.size()) {
        const size_t S = BlockIndex(A, A.F.Blocks[B].Next[Next++]);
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
    A.Idom[0] = 0;
    const auto Meet = [&](size_t X, size_t Y) {
      while (X != Y) {
        while (Rank[X] > Rank[Y]) X = A.Idom[X];
        while (Rank[Y] > Rank[X]) Y = A.Idom[Y];
      }
      return X;
    };
    for (bool Changed = true; Changed;) {
      Changed = false;
      for (size_t I = 1; I < Order.size(); ++I) {
        const size_t B = Order[I];
        size_t Idom = None;
        for (size_t P : A.Before[B])
          if (A.Idom[P] != None) Idom = Idom == None ? P : Meet(P, Idom);
        if (Idom != A.Idom[B]) {
          A.Idom[B] = Idom;
          Changed = true;
        }
      }
    }
  }
  bool Dominates(const TAnalysis& A, size_t Over, size_t B) const {
    for (size_t At = B; At < A.Idom.size() && A.Idom[At] != ~size_t(0); At = A.Idom[At]) {
      if (At == Over) return true;
      if (A.Idom[At] == At) return false;
    }
    return false;
  }

  void FindLoops(TAnalysis& A) const {
    const auto& Blocks = A.F.Blocks;
    for (size_t H = 0; H < Blocks.size(); ++H) {
      if (!Blocks[H].LoopMerge) continue;
      TLoop L;
      L.Header = H;
      L.In.assign(Blocks.size(), false);
      // The back edges: from blocks the header dominates.
      std::vector<size_t> Latches, Stack;
      for (size_t P : A.Before[H])
        if (Dominates(A, H, P)) Latches.push_back(P);
      // The loop: what reaches a back edge without passing the header.
      L.In[H] = true;
      Stack = Latches;
      while (!Stack.empty()) {
        const size_t B = Stack.back();
        Stack.pop_back();
        if (L.In[B]) continue;
        L.In[B] = true;
        for (size_t P : A.Before[B]) Stack.push_back(P);
      }
      for (size_t B = 0; B < Blocks.size(); ++B) {
        if (!L.In[B] || Blocks[B].End == Blocks[B].First) continue;
        const TOp& End = A.F.Ops[Blocks[B].End - 1];
        if (End.Code != spv::OpBranchConditional || Blocks[B].Next.size() != 2) continue;
        const size_t T = BlockIndex(A, Blocks[B].Next[0]), E = BlockIndex(A, Blocks[B].Next[1]);
        const bool StaysTrue = T < Blocks.size() && L.In[T], StaysFalse = E < Blocks.size() && L.In[E];
        if (StaysTrue == StaysFalse) continue;
        L.ExitConditions.push_back(Word(End, 0));
        if (const auto Passed = TripCount(A, L, Word(End, 0), StaysTrue); Passed && (!L.Counted || *Passed < L.Passed)) {
          L.Passed = *Passed;
          L.Test = B;
          L.Counted = true;
        }
      }
      // What runs after the test in an iteration: what it leads to without passing the header.
      L.AfterTest.assign(Blocks.size(), false);
      Stack.clear();
      if (L.Counted && L.Test != H)
        for (uint32_t Next : Blocks[L.Test].Next) Stack.push_back(BlockIndex(A, Next));
      L.TestFirst = L.Counted && L.Test == H && std::find(A.Before[H].begin(), A.Before[H].end(), H) == A.Before[H].end();
      if (L.TestFirst)
        for (size_t B = 0; B < Blocks.size(); ++B) L.AfterTest[B] = L.In[B] && B != H;
      while (!Stack.empty()) {
        const size_t B = Stack.back();
        Stack.pop_back();
        if (B >= Blocks.size() || B == H || !L.In[B] || L.AfterTest[B]) continue;
        L.AfterTest[B] = true;
        for (uint32_t Next : Blocks[B].Next) Stack.push_back(BlockIndex(A, Next));
      }
      A.Loops.push_back(std::move(L));
    }
  }

  const TOp* Def(const TAnalysis& A, uint32_t Id) const {
    return Id < Bound && DefOp[Id] < A.F.Ops.size() && A.F.Ops[DefOp[Id]].Result == Id ? &A.F.Ops[DefOp[Id]] : nullptr;
  }
  std::optional<uint32_t> ScalarConstant(uint32_t Id) const {
    if (Id >= Bound || !Constant[Id] || Constant[Id]->size() != 1) return std::nullopt;
    return Constant[Id]->front();
  }

  // The times loop L passes its exit test before it leaves, when the test, a branch on Condition
  // (which stays in the loop when StaysTrue), compares a counter of the header, stepped by a constant
  // from a constant start, with a constant.
  std::optional<uint64_t> TripCount(const TAnalysis& A, const TLoop& L, uint32_t Condition, bool StaysTrue) const {
    const TOp* Compare = Def(A, Condition);
    if (Compare && Compare->Code == spv::OpLogicalNot) {
      StaysTrue = !StaysTrue;
      Compare = Def(A, Word(*Compare, 0));
    }
    if (!Compare || Compare->Count != 2) return std::nullopt;
    const TBlock& Header = A.F.Blocks[L.Header];
    for (int Side = 0; Side < 2; ++Side) {
      const uint32_t Counter = Word(*Compare, Side);
      const auto Limit = ScalarConstant(Word(*Compare, 1 - Side));
      if (!Limit) continue;
      for (size_t I = Header.First; I < Header.End; ++I) {
        const TOp& Phi = A.F.Ops[I];
        if (Phi.Code != spv::OpPhi || Phi.Count != 4) continue;
        // (start from before the loop, next from its back edge)
        const bool FirstOutside = !InLoop(A, L, Word(Phi, 1));
        if (FirstOutside == !InLoop(A, L, Word(Phi, 3))) continue;
        const auto Start = ScalarConstant(Word(Phi, FirstOutside ? 0 : 2));
        const TOp* Step = Def(A, Word(Phi, FirstOutside ? 2 : 0));
        if (!Start || !Step || Step->Count != 2) continue;
        const bool Subtracts = Step->Code == spv::OpISub || Step->Code == spv::OpFSub;
        if (!IsAdd(Step->Code)) continue;
        const int Own = Word(*Step, 0) == Phi.Result ? 0 : Word(*Step, 1) == Phi.Result && !Subtracts ? 1 : -1;
        if (Own < 0) continue;
        const auto By = ScalarConstant(Word(*Step, 1 - Own));
        if (!By) continue;
        const bool Next = Counter == Step->Result;
        if (!Next && Counter != Phi.Result) continue;
        return Simulate(*Start, *By, Subtracts, Step->Code == spv::OpFAdd || Step->Code == spv::OpFSub, Compare->Code,
                        Side == 1, *Limit, Next, StaysTrue);
      }
    }
    return std::nullopt;
  }

  bool InLoop(const TAnalysis& A, const TLoop& L, uint32_t Label) const {
    const size_t B = BlockIndex(A, Label);
    return B < L.In.size() && L.In[B];
  }

  static std::optional<uint64_t> Simulate(uint32_t Start, uint32_t By, bool Subtracts, bool Float, spv::Op Compare,
                                          bool Swapped, uint32_t Limit, bool Next, bool StaysTrue) {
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
    uint32_t V = Start;
    for (uint64_t K = 0; K <= kMostIterations; ++K) {
      const auto Stays = Holds(Next ? Step(V) : V);
      if (!Stays) return std::nullopt;
      if (*Stays != StaysTrue) return K;
      V = Step(V);
    }
    return kMostIterations + 1;
  }

  // Which values are worked out from parameters and constants alone (and from the counters of
  // loops with constant trip counts, which unrolling makes constants): from everything so at first,
  // down to what depends on a stage input, a texture read or a varying branch, until nothing changes.
  void FindStatic(TAnalysis& A) const {
    const auto& Ops = A.F.Ops;
    A.Static.assign(Bound, 0);
    A.Counter.assign(Bound, 0);
    A.Indexed.assign(Bound, 0);
    A.Root.assign(Bound, 0);
    A.Clean.assign(Bound, 0);
    for (uint32_t Id = 0; Id < Bound; ++Id) {
      if (Constant[Id]) A.Static[Id] = A.Counter[Id] = 1;
      if (StorageOf[Id] != ~0u) {
        A.Root[Id] = Id;
        A.Indexed[Id] = 1;
        const uint32_t S = StorageOf[Id];
        A.Clean[Id] = S == spv::StorageClassUniform || S == spv::StorageClassUniformConstant ||
                      S == spv::StorageClassPushConstant || S == spv::StorageClassPrivate ||
                      S == spv::StorageClassFunction;
      }
    }
    for (const TOp& Op : Ops) {
      if (!Op.Result) continue;
      A.Static[Op.Result] = A.Counter[Op.Result] = 1;
      A.Indexed[Op.Result] = 1;
      if (Op.Code == spv::OpVariable) {
        A.Root[Op.Result] = Op.Result;
        A.Clean[Op.Result] = 1;
      }
    }
    // What the phis of each block need besides static values: the conditions that choose them.
    std::vector<std::vector<uint32_t>> Chosen(A.F.Blocks.size());
    std::vector<uint8_t> Never(A.F.Blocks.size(), 0);
    for (size_t B = 0; B < A.F.Blocks.size(); ++B) {
      const TBlock& Block = A.F.Blocks[B];
      const size_t Merge = BlockIndex(A, Block.SelectionMerge);
      if (Merge < Chosen.size() && Block.End > Block.First) {
        const TOp& End = Ops[Block.End - 1];
        if (End.Code == spv::OpBranchConditional || End.Code == spv::OpSwitch) Chosen[Merge].push_back(Word(End, 0));
      }
    }
    for (const TLoop& L : A.Loops) {
      const size_t Merge = BlockIndex(A, A.F.Blocks[L.Header].LoopMerge);
      if (!L.Counted) {
        Never[L.Header] = 1;
        if (Merge < Never.size()) Never[Merge] = 1;
      } else if (Merge < Chosen.size()) {
        Chosen[Merge].insert(Chosen[Merge].end(), L.ExitConditions.begin(), L.ExitConditions.end());
      }
    }
    std::vector<size_t> BlockOfOp(Ops.size(), 0);
    for (size_t B = 0; B < A.F.Blocks.size(); ++B)
      for (size_t I = A.F.Blocks[B].First; I < A.F.Blocks[B].End; ++I) BlockOfOp[I] = B;
    const auto IsStatic = [&](uint32_t Id) { return Id < Bound && A.Static[Id]; };
    const auto IsCounter = [&](uint32_t Id) { return Id < Bound && A.Counter[Id]; };
    for (bool Changed = true; Changed;) {
      Changed = false;
      const auto Set = [&](std::vector<uint8_t>& Of, uint32_t Id, bool Value) {
        if (Id < Bound && Of[Id] && !Value) {
          Of[Id] = 0;
          Changed = true;
        }
      };
      for (size_t I = 0; I < Ops.size(); ++I) {
        const TOp& Op = Ops[I];
        switch (Op.Code) {
          case spv::OpVariable:
            if (Op.Count >= 2) Set(A.Clean, Op.Result, IsStatic(Word(Op, 1)));
            break;
          case spv::OpAccessChain:
          case spv::OpInBoundsAccessChain:
          case spv::OpPtrAccessChain:
          case spv::OpInBoundsPtrAccessChain: {
            const uint32_t Base = Word(Op, 0);
            if (Base >= Bound) break;
            A.Root[Op.Result] = A.Root[Base];
            bool Indexed = A.Indexed[Base];
            for (uint32_t K = 1; K < Op.Count; ++K) Indexed = Indexed && IsStatic(Word(Op, K));
            Set(A.Indexed, Op.Result, Indexed);
            break;
          }
          case spv::OpLoad: {
            const uint32_t Pointer = Word(Op, 0);
            Set(A.Static, Op.Result, Pointer < Bound && A.Root[Pointer] && A.Indexed[Pointer] && A.Clean[A.Root[Pointer]]);
            Set(A.Counter, Op.Result, false);
            break;
          }
          case spv::OpStore:
          case spv::OpCopyMemory: {
            const uint32_t Pointer = Word(Op, 0);
            if (Pointer < Bound && A.Root[Pointer])
              Set(A.Clean, A.Root[Pointer], Op.Code == spv::OpStore && A.Indexed[Pointer] && IsStatic(Word(Op, 1)));
            break;
          }
          case spv::OpFunctionCall:
            Set(A.Static, Op.Result, false);
            Set(A.Counter, Op.Result, false);
            for (uint32_t K = 1; K < Op.Count; ++K)
              if (Word(Op, K) < Bound && A.Root[Word(Op, K)]) Set(A.Clean, A.Root[Word(Op, K)], false);
            break;
          case spv::OpFunctionParameter:
          case spv::OpDPdx: case spv::OpDPdy: case spv::OpFwidth: case spv::OpDPdxFine: case spv::OpDPdyFine:
          case spv::OpFwidthFine: case spv::OpDPdxCoarse: case spv::OpDPdyCoarse: case spv::OpFwidthCoarse:
            Set(A.Static, Op.Result, false);
            Set(A.Counter, Op.Result, false);
            break;
          case spv::OpPhi: {
            const size_t B = BlockOfOp[I];
            bool Static = !Never[B], Counter = !Never[B];
            ValueOperands(Op, [&](uint32_t Id) {
              Static = Static && IsStatic(Id);
              Counter = Counter && IsCounter(Id);
            });
            for (uint32_t C : Chosen[B]) {
              Static = Static && IsStatic(C);
              Counter = Counter && IsCounter(C);
            }
            Set(A.Static, Op.Result, Static);
            Set(A.Counter, Op.Result, Counter);
            break;
          }
          default: {
            if (!Op.Result) break;
            bool Static = !IsTexture(Op.Code) &&
                          !(Op.Code == spv::OpExtInst && Word(Op, 1) >= GLSLstd450InterpolateAtCentroid &&
                            Word(Op, 1) <= GLSLstd450InterpolateAtOffset);
            bool Counter = Static;
            ValueOperands(Op, [&](uint32_t Id) {
              Static = Static && IsStatic(Id);
              Counter = Counter && IsCounter(Id);
            });
            Set(A.Static, Op.Result, Static);
            Set(A.Counter, Op.Result, Counter);
            break;
          }
        }
      }
    }
  }

  // A division by what is worked out from parameters and constants alone: its reciprocal the era's
  // compiler worked out beforehand.
  bool ByStatic(const TAnalysis& A, const TOp& Op) const {
    return Op.Code == spv::OpFDiv && Op.Count >= 2 && Word(Op, 1) < Bound && A.Static[Word(Op, 1)];
  }

  // The multiplies that an add takes in: used by that add alone, one for each add.
  void FindMultiplyAdds(TAnalysis& A) const {
    A.Uses.assign(Bound, 0);
    A.Absorbed.assign(Bound, 0);
    for (const TOp& Op : A.F.Ops)
      ValueOperands(Op, [&](uint32_t Id) {
        if (Id < Bound) ++A.Uses[Id];
      });
    for (const TOp& Op : A.F.Ops) {
      if (!IsAdd(Op.Code)) continue;
      for (uint32_t K = 0; K < 2; ++K) {
        const TOp* Operand = Def(A, Word(Op, K));
        if (Operand && (IsMultiply(Operand->Code) || Operand->Code == spv::OpFDiv) && A.Uses[Operand->Result] == 1 &&
            !A.Absorbed[Operand->Result]) {
          A.Absorbed[Operand->Result] = 1;
          break;
        }
      }
    }
  }

  // The blocks, loops and values of A's function, and the times each block runs by the trip counts
  // of the loops round it.
  void Analyse(TAnalysis& A) const {
    const TFunction& F = A.F;
    A.BlockOf.assign(Bound, 0);
    for (size_t B = 0; B < F.Blocks.size(); ++B) A.BlockOf[F.Blocks[B].Label] = B + 1;
    A.Before.assign(F.Blocks.size(), {});
    for (size_t B = 0; B < F.Blocks.size(); ++B)
      for (uint32_t Next : F.Blocks[B].Next)
        if (const size_t N = BlockIndex(A, Next); N < F.Blocks.size()) A.Before[N].push_back(B);
    FindDominators(A);
    FindLoops(A);
    FindStatic(A);
    FindMultiplyAdds(A);
    A.Times.assign(F.Blocks.size(), 1);
    for (const TLoop& L : A.Loops)
      for (size_t B = 0; B < F.Blocks.size(); ++B)
        if (L.In[B] && L.Counted) A.Times[B] = Product(A.Times[B], L.Times(B));
  }

  TShaderCost FunctionCost(size_t Index, std::vector<bool>& Visiting) const {
    TShaderCost Cost;
    if (Visiting[Index]) return Cost;  // the front end refuses recursion
    Visiting[Index] = true;
    const TFunction& F = Functions[Index];
    TAnalysis A(F);
    Analyse(A);
    for (const TLoop& L : A.Loops) {
      if (L.Counted) Cost.LongestLoop = std::max(Cost.LongestLoop, L.Iterations());
      else {
        ++Cost.UncountedLoops;
        bool Varying = false;
        for (uint32_t C : L.ExitConditions)
          if (const TOp* Compare = Def(A, C))
            ValueOperands(*Compare, [&](uint32_t Id) {
              const TOp* D = Def(A, Id);
              // the header's own counters aside
              const bool Counter = D && D->Code == spv::OpPhi && DefOp[Id] >= F.Blocks[L.Header].First &&
                                   DefOp[Id] < F.Blocks[L.Header].End;
              Varying = Varying || (!Counter && !(Id < Bound && A.Static[Id]));
            });
        if (Varying || L.ExitConditions.empty()) ++Cost.VaryingLoops;
      }
    }
    // An iteration is work however little its body holds: once more for each time the loops round
    // it run.
    for (const TLoop& L : A.Loops)
      if (L.Counted) Cost.Work = Sum(Cost.Work, Product(A.Times[L.Header] / std::max<uint64_t>(L.Times(L.Header), 1), L.Iterations()));
    for (size_t B = 0; B < F.Blocks.size(); ++B) {
      const uint64_t Times = A.Times[B];
      for (size_t I = F.Blocks[B].First; I < F.Blocks[B].End; ++I) {
        const TOp& Op = F.Ops[I];
        if (Op.Code == spv::OpFunctionCall) {
          for (size_t C = 0; C < Functions.size(); ++C)
            if (Functions[C].Id == Word(Op, 0)) {
              const TShaderCost Called = FunctionCost(C, Visiting);
              Cost.Arithmetic = Sum(Cost.Arithmetic, Product(Called.Arithmetic, Times));
              Cost.Texture = Sum(Cost.Texture, Product(Called.Texture, Times));
              Cost.ArithmeticOnce = Sum(Cost.ArithmeticOnce, Called.ArithmeticOnce);
              Cost.TextureOnce = Sum(Cost.TextureOnce, Called.TextureOnce);
              Cost.Work = Sum(Cost.Work, Product(Called.Work, Times));
              Cost.UncountedLoops += Called.UncountedLoops;
              Cost.VaryingLoops += Called.VaryingLoops;
              Cost.LongestLoop = std::max(Cost.LongestLoop, Called.LongestLoop);
            }
          continue;
        }
        auto [Arithmetic, Texture] = Weight(F, Op);
        // The era's count: a division is its reciprocals (none of a parameter's expression) and a
        // multiply, which an add may take in. The driver divides whole.
        const bool Absorbed = Op.Result && A.Absorbed[Op.Result];
        const bool Division = Op.Code == spv::OpFDiv && Arithmetic > 0;
        uint64_t Era = Absorbed ? 0 : Arithmetic;
        if (Division) Era = (ByStatic(A, Op) ? 0 : Arithmetic - 1) + (Absorbed ? 0 : 1);
        if (Absorbed && !Division) Arithmetic = 0;
        if (!Arithmetic && !Texture) continue;
        const bool Branch = Op.Code == spv::OpBranchConditional || Op.Code == spv::OpSwitch;
        const uint32_t Of = Op.Result ? Op.Result : Branch ? std::min(Word(Op, 0), Bound - 1) : 0;
        const bool Static = Of && A.Static[Of];
        // A loop's counting is gone once the driver unrolls it.
        if (!(Of && A.Counter[Of])) Cost.Work = Sum(Cost.Work, Product(Arithmetic + Texture, Times));
        if (Static) continue;
        Cost.Arithmetic = Sum(Cost.Arithmetic, Product(Era, Times));
        Cost.Texture = Sum(Cost.Texture, Product(Texture, Times));
        Cost.ArithmeticOnce = Sum(Cost.ArithmeticOnce, Era);
        Cost.TextureOnce = Sum(Cost.TextureOnce, Texture);
      }
    }
    Visiting[Index] = false;
    return Cost;
  }

  const std::vector<uint32_t>& W;
  uint32_t Bound = 0, Entry = 0, Glsl = 0;
  std::vector<TType> Types;
  std::vector<uint32_t> TypeOf;
  std::vector<std::optional<std::vector<uint32_t>>> Constant;
  std::vector<uint32_t> StorageOf;  // of global variables
  std::vector<size_t> DefOp;        // by id: the op in its function's list
  std::vector<TFunction> Functions;
};

}  // namespace

bool CostOfShader(const std::vector<uint32_t>& Spirv, TShaderCost& Cost) {
  TCostReader Reader(Spirv);
  return Reader.Read() && Reader.Cost(Cost);
}

namespace {

// A module as its instructions, each its words from the one of its opcode and length.
using TInstruction = std::vector<uint32_t>;

spv::Op OpOf(const TInstruction& I) { return static_cast<spv::Op>(I[0] & 0xFFFF); }

TInstruction Make(spv::Op Op, std::initializer_list<uint32_t> Operands) {
  TInstruction I{static_cast<uint32_t>(Op)};
  I.insert(I.end(), Operands);
  return I;
}

}  // namespace

bool BoundLoops(std::vector<uint32_t>& Spirv, uint32_t Most) {
  std::vector<TUncountedLoop> Loops;
  {
    TCostReader Reader(Spirv);
    if (!Reader.Read() || !Reader.Uncounted(Loops)) return false;
  }
  if (Loops.empty()) return true;
  std::vector<TInstruction> Module;
  for (size_t At = 5; At < Spirv.size();) {
    const uint32_t Words = Spirv[At] >> 16;
    if (Words == 0 || At + Words > Spirv.size()) return false;
    Module.emplace_back(Spirv.begin() + static_cast<std::ptrdiff_t>(At),
                        Spirv.begin() + static_cast<std::ptrdiff_t>(At + Words));
    At += Words;
  }
  uint32_t Bound = Spirv[3];
  uint32_t Entry = 0, Int = 0, Bool = 0, Pointer = 0;
  size_t FirstFunction = Module.size();
  for (size_t I = 0; I < Module.size(); ++I) {
    const TInstruction& In = Module[I];
    const spv::Op Op = OpOf(In);
    if (Op == spv::OpEntryPoint && In.size() > 2 && !Entry) Entry = In[2];
    if (Op == spv::OpTypeInt && In.size() > 3 && In[2] == 32 && In[3] == 1 && !Int) Int = In[1];
    if (Op == spv::OpTypeBool && !Bool) Bool = In[1];
    if (Op == spv::OpTypePointer && In.size() > 3 && In[2] == spv::StorageClassFunction && Int && In[3] == Int && !Pointer)
      Pointer = In[1];
    if (Op == spv::OpFunction) {
      FirstFunction = I;
      break;
    }
  }
  // What the count needs, before the functions.
  std::vector<TInstruction> Globals;
  if (!Int) Globals.push_back(Make(spv::OpTypeInt, {Int = Bound++, 32, 1}));
  if (!Bool) Globals.push_back(Make(spv::OpTypeBool, {Bool = Bound++}));
  if (!Pointer) Globals.push_back(Make(spv::OpTypePointer, {Pointer = Bound++, spv::StorageClassFunction, Int}));
  const uint32_t Zero = Bound++, Limit = Bound++, Count = Bound++;
  Globals.push_back(Make(spv::OpConstant, {Int, Zero, 0}));
  Globals.push_back(Make(spv::OpConstant, {Int, Limit, Most}));
  // The blocks of the entry point, by label: where each begins in the module.
  std::map<uint32_t, size_t> Labels;
  size_t EntryFirst = 0;
  bool InEntry = false;
  for (size_t I = FirstFunction; I < Module.size(); ++I) {
    const spv::Op Op = OpOf(Module[I]);
    if (Op == spv::OpFunction) InEntry = Module[I].size() > 2 && Module[I][2] == Entry;
    if (InEntry && Op == spv::OpLabel) {
      Labels[Module[I][1]] = I;
      if (!EntryFirst) EntryFirst = I;
    }
  }
  if (!EntryFirst) return false;
  // Each loop's header adds its iteration's work to the count, and leaves for its merge block once
  // the count passes the limit: a branch into the loop becomes a choice, a branch out of it is
  // taken then too. A merge block given a new way in takes no value from it.
  std::map<size_t, std::vector<TInstruction>> Before;  // by the index of the instruction they go before
  std::map<uint32_t, uint32_t> Undefined;              // by type
  for (const TUncountedLoop& L : Loops) {
    const auto Found = Labels.find(L.Header);
    if (Found == Labels.end()) continue;
    size_t At = Found->second + 1;
    while (At + 1 < Module.size() && OpOf(Module[At]) != spv::OpLoopMerge && OpOf(Module[At]) != spv::OpLabel) ++At;
    if (OpOf(Module[At]) != spv::OpLoopMerge) continue;
    TInstruction& End = Module[At + 1];
    const bool Branch = OpOf(End) == spv::OpBranch && End.size() == 2 && End[1] != L.Merge;
    const bool Choice = OpOf(End) == spv::OpBranchConditional && End.size() >= 4 && (End[2] == L.Merge) != (End[3] == L.Merge);
    if (!Branch && !Choice) continue;  // it leaves through a block of its own, unbounded
    const uint32_t Work = Bound++, Spent = Bound++, Added = Bound++, Within = Bound++;
    Globals.push_back(Make(spv::OpConstant, {Int, Work, static_cast<uint32_t>(std::min<uint64_t>(L.Work, Most))}));
    std::vector<TInstruction>& Guard = Before[At];
    Guard.push_back(Make(spv::OpLoad, {Int, Spent, Count}));
    Guard.push_back(Make(spv::OpIAdd, {Int, Added, Spent, Work}));
    Guard.push_back(Make(spv::OpStore, {Count, Added}));
    Guard.push_back(Make(spv::OpSLessThanEqual, {Bool, Within, Added, Limit}));
    if (Branch) {
      End = Make(spv::OpBranchConditional, {Within, End[1], L.Merge});
      const auto To = Labels.find(L.Merge);
      for (size_t I = To == Labels.end() ? Module.size() : To->second + 1;
           I < Module.size() && OpOf(Module[I]) == spv::OpPhi && Module[I].size() > 1; ++I) {
        auto [Undef, New] = Undefined.emplace(Module[I][1], 0);
        if (New) Undef->second = Bound++;
        Module[I].push_back(Undef->second);
        Module[I].push_back(L.Header);
      }
    } else if (End[2] == L.Merge) {
      const uint32_t Beyond = Bound++, Leaves = Bound++;
      Guard.push_back(Make(spv::OpLogicalNot, {Bool, Beyond, Within}));
      Guard.push_back(Make(spv::OpLogicalOr, {Bool, Leaves, End[1], Beyond}));
      End[1] = Leaves;
    } else {
      const uint32_t Stays = Bound++;
      Guard.push_back(Make(spv::OpLogicalAnd, {Bool, Stays, End[1], Within}));
      End[1] = Stays;
    }
  }
  for (const auto& [Type, Id] : Undefined) Globals.push_back(Make(spv::OpUndef, {Type, Id}));
  Before[EntryFirst + 1].insert(Before[EntryFirst + 1].begin(),
                                Make(spv::OpVariable, {Pointer, Count, spv::StorageClassFunction, Zero}));
  std::vector<uint32_t> Out(Spirv.begin(), Spirv.begin() + 5);
  Out[3] = Bound;
  const auto Put = [&](const TInstruction& I) {
    Out.push_back((static_cast<uint32_t>(I.size()) << 16) | (I[0] & 0xFFFF));
    Out.insert(Out.end(), I.begin() + 1, I.end());
  };
  for (size_t I = 0; I < Module.size(); ++I) {
    if (I == FirstFunction)
      for (const TInstruction& G : Globals) Put(G);
    if (const auto Guard = Before.find(I); Guard != Before.end())
      for (const TInstruction& G : Guard->second) Put(G);
    Put(Module[I]);
  }
  Spirv = std::move(Out);
  return true;
}

}  // namespace zelvo::effect

/*
 * Weighs each operation of one function for the instruction count: Weight gives the arithmetic and
 * texture instructions an op expands to, and Weigh turns that into the era's count and the
 * driver's work. The constructor must finish before any Weigh, which reads three id-indexed tables
 * it fills: FStatic and FCounter by a fixed-point pass over the ops that also uses the control
 * flow's loops and selection merges, and FAbsorbed by counting each result's uses. Weigh then
 * drops from the era's count what static values and absorbed multiplies add, and from the work
 * what loop counters and absorbed multiplies add.
 */
#include "platform/effect/ShaderWeights.h"

#include <glslang/SPIRV/GLSL.std.450.h>

#include <algorithm>

namespace zelvo::effect::cost {

TWeigher::TWeigher(const TControlFlow& Flow)
    : FModule(Flow.Module()), FFlow(Flow), FFunction(Flow.Function()) {
  FindStatic();
  FindMultiplyAdds();
}

std::pair<uint64_t, uint64_t> TWeigher::Weight(const TOp& Op) const {
  const uint32_t Bound = FModule.Bound();
  const uint64_t N = FModule.Components(Op.Type);
  // The reciprocals a division takes: one a component, one for a scalar spread over a vector.
  const auto Divisor = [&]() -> uint64_t {
    // The divisor is operand word 1, since word 0 is the dividend; clamping to Bound - 1 keeps the
    // lookups in range.
    const uint32_t Id = std::min(Word(Op, 1), Bound - 1);
    if (const TOp* Made = FModule.Def(FFunction, Id)) {
      // A vector built by OpCompositeConstruct from one scalar id repeated, as vec4(x, x, x, x),
      // needs one reciprocal; any other divisor needs one per component of its type, so vec4 /
      // vec4 weighs 4 + 1 = 5 and vec4 / vec4(x, x, x, x) weighs 1 + 1 = 2.
      bool Spread = Made->Code == spv::OpCompositeConstruct && Made->Count > 0 &&
                    FModule.Components(FModule.TypeOf(std::min(Word(*Made, 0), Bound - 1))) == 1;
      for (uint32_t I = 1; Spread && I < Made->Count; ++I) Spread = Word(*Made, I) == Word(*Made, 0);
      if (Spread) return 1;
    }
    return FModule.Components(FModule.TypeOf(Id));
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
    case spv::OpOuterProduct: return {FModule.Columns(Op.Type), 0};
    case spv::OpVectorTimesMatrix:
    case spv::OpMatrixTimesVector:
    // N is the result's component count: a mat4 times a vec4 weighs 4, a mat4 times a mat4 weighs
    // 16.
    case spv::OpMatrixTimesMatrix: return {N, 0};  // a dot product per component
    case spv::OpFwidth:
    case spv::OpFwidthFine:
    case spv::OpFwidthCoarse: return {3, 0};
    case spv::OpVectorExtractDynamic:
    case spv::OpVectorInsertDynamic:
    case spv::OpSelect:
    case spv::OpSwitch: return {1, 0};
    case spv::OpBranchConditional: return {1, 0};
    // Only GLSL.std.450's instructions get their own weights; an instruction of any other set
    // weighs 1.
    case spv::OpExtInst: return {Word(Op, 0) == FModule.Glsl() ? Extended(Op, N) : 1, 0};
    default: break;
  }
  // The ranges cover the arithmetic, relational and logical, bit and derivative opcodes not named
  // above, one instruction each; the fwidth forms have already returned 3.
  if ((Op.Code >= spv::OpSNegate && Op.Code <= spv::OpSMulExtended) ||
      (Op.Code >= spv::OpAny && Op.Code <= spv::OpFUnordGreaterThanEqual) ||
      (Op.Code >= spv::OpShiftRightLogical && Op.Code <= spv::OpBitCount) ||
      (Op.Code >= spv::OpDPdx && Op.Code <= spv::OpFwidthCoarse))
    return {1, 0};
  return {0, 0};
}

// Those that were scalar instructions on the era's devices (reciprocals, exponentials, sines) take
// one per component.
uint64_t TWeigher::Extended(const TOp& Op, uint64_t N) const {
  switch (Word(Op, 1)) {
    case GLSLstd450FAbs: return 0;  // a modifier
    case GLSLstd450Radians:
    case GLSLstd450Degrees: return 1;
    case GLSLstd450FClamp:
      // saturate is a modifier of the instruction that makes its operand
      return FModule.AllConstant(Word(Op, 3), 0) && FModule.AllConstant(Word(Op, 4), 0x3F800000u) ? 0 : 2;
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
      // The matrix is operand word 2: up to 2 columns weighs 2, 3 columns weighs 3, more weighs
      // 13.
      const uint32_t Size = FModule.Columns(FModule.TypeOf(std::min(Word(Op, 2), FModule.Bound() - 1)));
      return Size <= 2 ? 2 : Size == 3 ? 3 : 13;
    }
    case GLSLstd450MatrixInverse: {
      const uint64_t Size = FModule.Columns(Op.Type);
      // A mat4 inverse weighs 3 * 4 * 4 = 48.
      return 3 * Size * Size;
    }
    default: return 1;
  }
}

TOpWeight TWeigher::Weigh(const TOp& Op) const {
  auto [Arithmetic, Texture] = Weight(Op);
  // The era's count: a division is its reciprocals (none of a parameter's expression) and a
  // multiply, which an add may take in. The driver divides whole.
  const bool Absorbed = Op.Result && FAbsorbed[Op.Result];
  const bool Division = Op.Code == spv::OpFDiv && Arithmetic > 0;
  uint64_t Era = Absorbed ? 0 : Arithmetic;
  // A division splits into its reciprocals, dropped when ByStatic finds a static divisor, and one
  // multiply, dropped when an add absorbs it: vec4 / vec4 weighs 5, and gives 1 by a static
  // divisor, 4 when absorbed, 0 with both.
  if (Division) Era = (ByStatic(Op) ? 0 : Arithmetic - 1) + (Absorbed ? 0 : 1);
  // An absorbed multiply adds nothing to Work either, while an absorbed division keeps its whole
  // weight there.
  if (Absorbed && !Division) Arithmetic = 0;
  if (!Arithmetic && !Texture) return {};
  const bool Branch = Op.Code == spv::OpBranchConditional || Op.Code == spv::OpSwitch;
  // Flags are looked up by the result id; a branch, having none, by its condition (operand word 0,
  // clamped into range); anything else, such as a kill, uses 0, which skips both checks and counts
  // in full.
  const uint32_t Of = Op.Result ? Op.Result : Branch ? std::min(Word(Op, 0), FModule.Bound() - 1) : 0;
  TOpWeight Out;
  // A loop's counting is gone once the driver unrolls it.
  if (!(Of && FCounter[Of])) Out.Work = Arithmetic + Texture;
  // A static value was worked out before the shader ran, so it adds to Work but to neither of the
  // era's counts.
  if (Of && FStatic[Of]) return Out;
  Out.Arithmetic = Era;
  Out.Texture = Texture;
  return Out;
}

bool TWeigher::ByStatic(const TOp& Op) const {
  return Op.Code == spv::OpFDiv && Op.Count >= 2 && Word(Op, 1) < FModule.Bound() && FStatic[Word(Op, 1)];
}

void TWeigher::PhiConditions(std::vector<std::vector<uint32_t>>& Chosen, std::vector<uint8_t>& Never) const {
  const auto& Blocks = FFunction.Blocks;
  Chosen.assign(Blocks.size(), {});
  Never.assign(Blocks.size(), 0);
  for (size_t B = 0; B < Blocks.size(); ++B) {
    const TBlock& Block = Blocks[B];
    // BlockIndex gives ~0 for no merge, which fails the size check; End > First keeps an empty
    // block's terminator from being read.
    const size_t Merge = FFlow.BlockIndex(Block.SelectionMerge);
    if (Merge < Chosen.size() && Block.End > Block.First) {
      const TOp& End = FFunction.Ops[Block.End - 1];
      // A phi in a selection's merge block depends on which way that selection's branch went, so
      // the branch's condition joins the merge block's list.
      if (End.Code == spv::OpBranchConditional || End.Code == spv::OpSwitch) Chosen[Merge].push_back(Word(End, 0));
    }
  }
  for (const TLoop& L : FFlow.Loops()) {
    const size_t Merge = FFlow.BlockIndex(Blocks[L.Header].LoopMerge);
    // No phi at an uncounted loop's header or merge can be static or a counter, whatever its
    // operands; a counted loop's merge phis instead also need its exit conditions.
    if (!L.Counted) {
      Never[L.Header] = 1;
      if (Merge < Never.size()) Never[Merge] = 1;
    } else if (Merge < Chosen.size()) {
      Chosen[Merge].insert(Chosen[Merge].end(), L.ExitConditions.begin(), L.ExitConditions.end());
    }
  }
}

// From everything static at first, down to what depends on a stage input, a texture read or a
// varying branch, until nothing changes.
void TWeigher::FindStatic() {
  const auto& Ops = FFunction.Ops;
  const auto& Blocks = FFunction.Blocks;
  const uint32_t Bound = FModule.Bound();
  // Both tables start at 0 for every id, then rise to 1 for constants and for each result made in
  // the function; the pass below only lowers flags, so it ends.
  FStatic.assign(Bound, 0);
  FCounter.assign(Bound, 0);
  std::vector<uint8_t> Indexed(Bound, 0);  // by pointer id: indexed by static values only
  std::vector<uint32_t> Root(Bound, 0);    // by pointer id: the variable it points into
  std::vector<uint8_t> Clean(Bound, 0);    // by variable id: holds static values only
  for (uint32_t Id = 0; Id < Bound; ++Id) {
    if (FModule.IsConstant(Id)) FStatic[Id] = FCounter[Id] = 1;
    if (const uint32_t S = FModule.StorageOf(Id); S != ~0u) {
      Root[Id] = Id;
      Indexed[Id] = 1;
      // Global variables of these storage classes start clean, so loads from them stay static
      // while nothing non-static is stored; any other class, such as stage inputs, is never clean.
      Clean[Id] = S == spv::StorageClassUniform || S == spv::StorageClassUniformConstant ||
                  S == spv::StorageClassPushConstant || S == spv::StorageClassPrivate ||
                  S == spv::StorageClassFunction;
    }
  }
  for (const TOp& Op : Ops) {
    if (!Op.Result) continue;
    FStatic[Op.Result] = FCounter[Op.Result] = 1;
    Indexed[Op.Result] = 1;
    if (Op.Code == spv::OpVariable) {
      Root[Op.Result] = Op.Result;
      Clean[Op.Result] = 1;
    }
  }
  std::vector<std::vector<uint32_t>> Chosen;
  std::vector<uint8_t> Never;
  PhiConditions(Chosen, Never);
  std::vector<size_t> BlockOfOp(Ops.size(), 0);
  for (size_t B = 0; B < Blocks.size(); ++B)
    for (size_t I = Blocks[B].First; I < Blocks[B].End; ++I) BlockOfOp[I] = B;
  const auto IsStatic = [&](uint32_t Id) { return Id < Bound && FStatic[Id]; };
  const auto IsCounter = [&](uint32_t Id) { return Id < Bound && FCounter[Id]; };
  // Each pass walks all ops in order and repeats while any Set cleared a flag, since an op may
  // read a flag cleared later in the same pass.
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
      // The other results are static, and counters, as their value operands are (a phi's also as
      // the conditions that choose it), unless Known is false.
      bool Known = true;
      const std::vector<uint32_t>* Also = nullptr;
      switch (Op.Code) {
        case spv::OpVariable:
          // Word 1, when present, is the initializer, which must be static for the variable to
          // stay clean.
          if (Op.Count >= 2) Set(Clean, Op.Result, IsStatic(Word(Op, 1)));
          continue;
        case spv::OpAccessChain:
        case spv::OpInBoundsAccessChain:
        case spv::OpPtrAccessChain:
        case spv::OpInBoundsPtrAccessChain: {
          const uint32_t Base = Word(Op, 0);
          if (Base >= Bound) continue;
          Root[Op.Result] = Root[Base];
          bool IndexedBy = Indexed[Base];
          for (uint32_t K = 1; K < Op.Count; ++K) IndexedBy = IndexedBy && IsStatic(Word(Op, K));
          Set(Indexed, Op.Result, IndexedBy);
          continue;
        }
        case spv::OpLoad: {
          const uint32_t Pointer = Word(Op, 0);
          // A load is static only through a rooted pointer reached by static indices into a clean
          // variable; a loaded value is never a counter.
          Set(FStatic, Op.Result, Pointer < Bound && Root[Pointer] && Indexed[Pointer] && Clean[Root[Pointer]]);
          Set(FCounter, Op.Result, false);
          continue;
        }
        case spv::OpStore:
        case spv::OpCopyMemory: {
          const uint32_t Pointer = Word(Op, 0);
          if (Pointer < Bound && Root[Pointer])
            Set(Clean, Root[Pointer], Op.Code == spv::OpStore && Indexed[Pointer] && IsStatic(Word(Op, 1)));
          continue;
        }
        case spv::OpFunctionCall:
          Set(FStatic, Op.Result, false);
          Set(FCounter, Op.Result, false);
          for (uint32_t K = 1; K < Op.Count; ++K)
            if (Word(Op, K) < Bound && Root[Word(Op, K)]) Set(Clean, Root[Word(Op, K)], false);
          continue;
        case spv::OpFunctionParameter:
        case spv::OpDPdx: case spv::OpDPdy: case spv::OpFwidth: case spv::OpDPdxFine: case spv::OpDPdyFine:
        case spv::OpFwidthFine: case spv::OpDPdxCoarse: case spv::OpDPdyCoarse: case spv::OpFwidthCoarse:
          Set(FStatic, Op.Result, false);
          Set(FCounter, Op.Result, false);
          continue;
        case spv::OpPhi:
          // A phi in a block marked Never is neither static nor a counter; elsewhere it also needs
          // the conditions that choose it.
          Known = !Never[BlockOfOp[I]];
          Also = &Chosen[BlockOfOp[I]];
          break;
        default:
          if (!Op.Result) continue;
          // Texture reads and the interpolation instructions are never static or counters.
          Known = !IsTexture(Op.Code) &&
                  !(Op.Code == spv::OpExtInst && Word(Op, 1) >= GLSLstd450InterpolateAtCentroid &&
                    Word(Op, 1) <= GLSLstd450InterpolateAtOffset);
          break;
      }
      bool Static = Known, Counter = Known;
      const auto Take = [&](uint32_t Id) {
        Static = Static && IsStatic(Id);
        Counter = Counter && IsCounter(Id);
      };
      FModule.ValueOperands(Op, Take);
      if (Also)
        for (uint32_t Id : *Also) Take(Id);
      Set(FStatic, Op.Result, Static);
      Set(FCounter, Op.Result, Counter);
    }
  }
}

// Used by that add alone, one for each add.
void TWeigher::FindMultiplyAdds() {
  const uint32_t Bound = FModule.Bound();
  std::vector<uint32_t> Uses(Bound, 0);
  FAbsorbed.assign(Bound, 0);
  for (const TOp& Op : FFunction.Ops)
    FModule.ValueOperands(Op, [&](uint32_t Id) {
      if (Id < Bound) ++Uses[Id];
    });
  for (const TOp& Op : FFunction.Ops) {
    if (!IsAdd(Op.Code)) continue;
    for (uint32_t K = 0; K < 2; ++K) {
      // Only the first two operands are checked, and the first absorbed ends the search, so in a *
      // b + c * d only a * b is taken in.
      const TOp* Operand = FModule.Def(FFunction, Word(Op, K));
      // A multiply or division with any other use stays whole, since its result is still needed
      // elsewhere.
      if (Operand && (IsMultiply(Operand->Code) || Operand->Code == spv::OpFDiv) && Uses[Operand->Result] == 1 &&
          !FAbsorbed[Operand->Result]) {
        FAbsorbed[Operand->Result] = 1;
        break;
      }
    }
  }
}

}  // namespace zelvo::effect::cost

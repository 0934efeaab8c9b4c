// (spirv.hpp's utility code tells which operations have a result and a type.)
#define SPV_ENABLE_UTILITY_CODE
#include "platform/effect/SpirvModule.h"

#include <cstring>
#include <utility>

namespace zelvo::effect::cost {

bool TSpirvModule::Read() {
  const std::vector<uint32_t>& W = FWords;
  // The bound, word 3, sizes every per-id table below, so it must be nonzero and at most 1 << 24.
  if (W.size() < 5 || W[0] != spv::MagicNumber || W[3] == 0 || W[3] > (1u << 24)) return false;
  FBound = W[3];
  FTypes.assign(FBound, {});
  FTypeOf.assign(FBound, 0);
  FConstant = decltype(FConstant)(FBound);
  FStorageOf.assign(FBound, ~0u);
  FDefOp.assign(FBound, ~size_t(0));
  TFunction* Current = nullptr;
  TBlock* Block = nullptr;
  for (size_t At = 5; At < W.size();) {
    const auto Code = static_cast<spv::Op>(W[At] & 0xFFFF);
    const uint32_t Words = W[At] >> 16;
    // A word count of 0 would never advance At, and one running past the end would read beyond the
    // words.
    if (Words == 0 || At + Words > W.size()) return false;
    TOp Op;
    Op.Code = Code;
    bool HasResult = false, HasType = false;
    spv::HasResultAndType(Code, &HasResult, &HasType);
    size_t Operand = At + 1;
    if (HasType) Op.Type = Operand < At + Words ? W[Operand++] : 0;
    if (HasResult) Op.Result = Operand < At + Words ? W[Operand++] : 0;
    // With type and result ids below the bound, every later table lookup by them stays in range.
    if (Op.Type >= FBound || Op.Result >= FBound || Operand > At + Words) return false;
    Op.At = Operand;
    Op.Count = static_cast<uint32_t>(At + Words - Operand);
    At += Words;
    if (Op.Result) FTypeOf[Op.Result] = Op.Type;
    if (!Current) {
      if (!Global(Op)) return false;
      if (Code == spv::OpFunction) {
        FFunctions.push_back({Op.Result, {}, {}});
        Current = &FFunctions.back();
      }
      continue;
    }
    if (Code == spv::OpFunctionEnd) {
      Current = nullptr;
      Block = nullptr;
      continue;
    }
    if (Code == spv::OpLabel) {
      // A block's range starts empty at the current op count; the label is not kept as an op.
      Current->Blocks.push_back({Op.Result, Current->Ops.size(), Current->Ops.size(), 0, 0, {}});
      Block = &Current->Blocks.back();
      continue;
    }
    if (Code == spv::OpLine || Code == spv::OpNoLine) continue;
    // FDefOp holds an index into the current function's ops only, so Def checks that the op there
    // makes the id.
    if (Op.Result) FDefOp[Op.Result] = Current->Ops.size();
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
      // Words 1 and 2 are the true and false targets; word 0, the condition, is not a successor.
      Block->Next = {Word(Op, 1), Word(Op, 2)};
    } else if (Code == spv::OpSwitch) {
      // Operands are the selector, the default, then literal and label pairs with each literal
      // taken as one word, so odd words are targets: for %sel %def 1 %a 2 %b this gives %def, %a,
      // %b.
      for (uint32_t I = 1; I < Op.Count; I += 2) Block->Next.push_back(Word(Op, I));
    }
  }
  return FEntry != 0;
}

bool TSpirvModule::Global(const TOp& Op) {
  switch (Op.Code) {
    case spv::OpEntryPoint:
      // Only the first entry point is kept; word 1 is its function id.
      if (Op.Count >= 2 && !FEntry) FEntry = Word(Op, 1);
      break;
    case spv::OpExtInstImport: {
      const char* Name = reinterpret_cast<const char*>(&FWords[Op.At]);
      // Bounding strnlen by the operands' bytes makes sure the name ends inside them before strcmp
      // reads it.
      if (Op.Count > 0 && strnlen(Name, Op.Count * 4) < Op.Count * 4 && std::strcmp(Name, "GLSL.std.450") == 0)
        FGlsl = Op.Result;
      break;
    }
    case spv::OpTypeBool: FTypes[Op.Result].Kind = TType::Bool; break;
    case spv::OpTypeInt: FTypes[Op.Result].Kind = TType::Int; break;
    case spv::OpTypeFloat: FTypes[Op.Result].Kind = TType::Float; break;
    case spv::OpTypeVector:
    case spv::OpTypeMatrix:
      // The component or column type indexes FTypes in Components, so it must be below the bound;
      // a count of 0 becomes 1.
      if (Word(Op, 0) >= FBound) return false;
      FTypes[Op.Result] = {Op.Code == spv::OpTypeVector ? TType::Vector : TType::Matrix, std::max(Word(Op, 1), 1u),
                           Word(Op, 0)};
      break;
    case spv::OpConstant:
    case spv::OpSpecConstant: FConstant[Op.Result] = std::vector<uint32_t>{Word(Op, 0)}; break;
    case spv::OpConstantTrue:
    case spv::OpSpecConstantTrue: FConstant[Op.Result] = std::vector<uint32_t>{1}; break;
    case spv::OpConstantFalse:
    case spv::OpSpecConstantFalse:
    case spv::OpConstantNull: FConstant[Op.Result] = std::vector<uint32_t>{0}; break;
    case spv::OpConstantComposite:
    case spv::OpSpecConstantComposite: {
      // The components, each a scalar constant's word; a nested one gives its first.
      std::vector<uint32_t> Parts;
      for (uint32_t I = 0; I < Op.Count; ++I) {
        const uint32_t Part = Word(Op, I);
        if (Part >= FBound || !FConstant[Part]) return false;
        // Components are flattened in order, so a composite of two two-component constants holds
        // four words; a part that is not a known constant fails the whole read.
        Parts.insert(Parts.end(), FConstant[Part]->begin(), FConstant[Part]->end());
      }
      FConstant[Op.Result] = std::move(Parts);
      break;
    }
    case spv::OpUndef:
    case spv::OpSpecConstantOp: FConstant[Op.Result] = std::vector<uint32_t>{0}; break;
    case spv::OpVariable: FStorageOf[Op.Result] = Word(Op, 0); break;
    default: break;
  }
  return true;
}

bool TSpirvModule::AllConstant(uint32_t Id, uint32_t Value) const {
  if (Id >= FBound || !FConstant[Id]) return false;
  // A composite with no components passes for any Value.
  return std::all_of(FConstant[Id]->begin(), FConstant[Id]->end(), [&](uint32_t V) { return V == Value; });
}

uint32_t TSpirvModule::Components(uint32_t Type) const {
  if (Type >= FBound) return 1;
  const TType& T = FTypes[Type];
  if (T.Kind == TType::Vector) return T.Count;
  // A matrix's components are its columns times each column's: 3 columns of 4-component vectors
  // give 12.
  if (T.Kind == TType::Matrix) return T.Count * Components(T.Element);
  return 1;
}

}  // namespace zelvo::effect::cost

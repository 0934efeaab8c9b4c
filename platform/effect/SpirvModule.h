#pragma once
// The walk of the instruction count (ShaderCost.h). It takes in a module's words and hands on what
// the count looks at, read once: each id's type, the constants' values and the global variables'
// storage, the entry point, and each function as its operations in blocks, each block with the
// blocks it leads to and the merge it declares. The loops are ShaderLoops.h's, what the
// operations weigh ShaderWeights.h's.
#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvo::effect::cost {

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

// Multiplies of an add that it takes in, as a multiply-add.
inline bool IsMultiply(spv::Op Op) { return Op == spv::OpFMul || Op == spv::OpVectorTimesScalar || Op == spv::OpIMul; }
inline bool IsAdd(spv::Op Op) {
  return Op == spv::OpFAdd || Op == spv::OpFSub || Op == spv::OpIAdd || Op == spv::OpISub;
}
inline bool IsTexture(spv::Op Op) { return Op >= spv::OpImageSampleImplicitLod && Op <= spv::OpImageRead; }

class TSpirvModule {
public:
  // Words must outlive the module.
  explicit TSpirvModule(const std::vector<uint32_t>& Words) : FWords(Words) {}

  // False for a module this cannot read, or one without an entry point.
  bool Read();

  uint32_t Bound() const { return FBound; }
  uint32_t Entry() const { return FEntry; }  // the entry point's function id
  uint32_t Glsl() const { return FGlsl; }    // GLSL.std.450's id, 0 without it
  const std::vector<TFunction>& Functions() const { return FFunctions; }

  // Operand word I of Op, 0 past its operands.
  uint32_t Word(const TOp& Op, uint32_t I) const { return I < Op.Count ? FWords[Op.At + I] : 0; }
  // Of an id below Bound: its type, the index in its function's ops of the op that makes it, and
  // for a global variable its storage class (~0 for none).
  uint32_t TypeOf(uint32_t Id) const { return FTypeOf[Id]; }
  size_t DefOp(uint32_t Id) const { return FDefOp[Id]; }
  uint32_t StorageOf(uint32_t Id) const { return FStorageOf[Id]; }
  // Whether Id is a constant (an undefined value counts as 0).
  bool IsConstant(uint32_t Id) const { return Id < FBound && FConstant[Id]; }
  // The op of Function that makes Id, nullptr for none.
  const TOp* Def(const TFunction& Function, uint32_t Id) const {
    return Id < FBound && FDefOp[Id] < Function.Ops.size() && Function.Ops[FDefOp[Id]].Result == Id
               ? &Function.Ops[FDefOp[Id]]
               : nullptr;
  }
  std::optional<uint32_t> ScalarConstant(uint32_t Id) const {
    if (Id >= FBound || !FConstant[Id] || FConstant[Id]->size() != 1) return std::nullopt;
    return FConstant[Id]->front();
  }
  // Whether Id is a constant whose every component's word is Value.
  bool AllConstant(uint32_t Id, uint32_t Value) const;
  // A type's components (a matrix's all), and a matrix's columns (1 for any other type).
  uint32_t Components(uint32_t Type) const;
  uint32_t Columns(uint32_t Type) const {
    return Type < FBound && FTypes[Type].Kind == TType::Matrix ? FTypes[Type].Count : 1;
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

private:
  // The declarations before the functions: types, constants, variables, the entry point.
  bool Global(const TOp& Op);

  const std::vector<uint32_t>& FWords;
  uint32_t FBound = 0, FEntry = 0, FGlsl = 0;
  std::vector<TType> FTypes;
  std::vector<uint32_t> FTypeOf;
  std::vector<std::optional<std::vector<uint32_t>>> FConstant;  // the components' words
  std::vector<uint32_t> FStorageOf;
  std::vector<size_t> FDefOp;
  std::vector<TFunction> FFunctions;
};

}  // namespace zelvo::effect::cost

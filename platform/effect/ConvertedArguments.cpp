// Converted copies of inout arguments (ConvertedArguments.h), in the front end's tree.
#include "platform/effect/ConvertedArguments.h"

#include <glslang/MachineIndependent/SymbolTable.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include <algorithm>
#include <vector>

namespace zelvo::effect {

namespace {

using namespace glslang;

bool IsConversion(TOperator Op) { return Op >= EOpConvInt8ToBool && Op < EOpConvUint64ToPtr; }

// The argument Index of Call when it is an inout one that the front end converted.
TIntermUnary* ConvertedInout(TIntermAggregate& Call, size_t Index) {
  const TQualifierList& Qualifiers = Call.getQualifierList();
  if (Index >= Qualifiers.size() || Qualifiers[Index] != EvqInOut) return nullptr;
  TIntermUnary* Argument = Call.getSequence()[Index]->getAsUnaryNode();
  return Argument && IsConversion(Argument->getOp()) ? Argument : nullptr;
}

// The calls with such arguments, each with the node that holds it, and the largest id of a symbol
// (the copies take ids above it).
class TCallFinder : public TIntermTraverser {
public:
  struct TFound {
    TIntermAggregate* Call;
    TIntermNode* Parent;
  };
  std::vector<TFound> Calls;
  long long MostId = 0;

  void visitSymbol(TIntermSymbol* Symbol) override { MostId = std::max(MostId, Symbol->getId()); }
  bool visitAggregate(TVisit, TIntermAggregate* Node) override {
    if (Node->getOp() == EOpFunctionCall)
      for (size_t I = 0; I < Node->getSequence().size(); ++I)
        if (ConvertedInout(*Node, I)) {
          Calls.push_back({Node, getParentNode()});
          break;
        }
    return true;
  }
};

// Puts New in Old's place among Parent's children; false where the tree has no place to set.
bool Replace(TIntermNode& Parent, TIntermNode* Old, TIntermTyped* New) {
  if (TIntermAggregate* A = Parent.getAsAggregate()) {
    for (TIntermNode*& Child : A->getSequence())
      if (Child == Old) {
        Child = New;
        return true;
      }
  } else if (TIntermBinary* B = Parent.getAsBinaryNode()) {
    if (B->getLeft() == Old) B->setLeft(New);
    else if (B->getRight() == Old) B->setRight(New);
    else return false;
    return true;
  } else if (TIntermUnary* U = Parent.getAsUnaryNode()) {
    if (U->getOperand() != Old) return false;
    U->setOperand(New);
    return true;
  } else if (TIntermSelection* S = Parent.getAsSelectionNode()) {
    if (S->getCondition() == Old) S->setCondition(New);
    else if (S->getTrueBlock() == Old) S->setTrueBlock(New);
    else if (S->getFalseBlock() == Old) S->setFalseBlock(New);
    else return false;
    return true;
  } else if (TIntermBranch* Br = Parent.getAsBranchNode()) {
    if (Br->getExpression() != Old) return false;
    Br->setExpression(New);
    return true;
  }
  return false;
}

class TCopier {
public:
  TCopier(TIntermediate& Tree, long long MostId) : FTree(Tree), FNextId(MostId + 1) {}

  // The call as a comma sequence of the copies in, the call, the copies back and its value.
  TIntermTyped* Copied(TIntermAggregate& Call) {
    const TSourceLoc& Loc = Call.getLoc();
    TIntermAggregate* Sequence = FTree.makeAggregate(Loc);
    std::vector<TIntermTyped*> Back;
    for (size_t I = 0; I < Call.getSequence().size(); ++I) {
      TIntermUnary* Converted = ConvertedInout(Call, I);
      if (!Converted) continue;
      TIntermTyped* Argument = Converted->getOperand();
      const TVariable& Copy = Temporary(Converted->getType());
      Sequence->getSequence().push_back(FTree.addAssign(EOpAssign, FTree.addSymbol(Copy, Loc), Converted, Loc));
      Call.getSequence()[I] = FTree.addSymbol(Copy, Loc);
      Back.push_back(FTree.addAssign(EOpAssign, Argument,
                                     FTree.addConversion(Argument->getBasicType(), FTree.addSymbol(Copy, Loc)), Loc));
    }
    const bool Void = Call.getType().getBasicType() == EbtVoid;
    const TVariable& Result = Temporary(Call.getType());
    Sequence->getSequence().push_back(Void ? static_cast<TIntermTyped*>(&Call)
                                           : FTree.addAssign(EOpAssign, FTree.addSymbol(Result, Loc), &Call, Loc));
    Sequence->getSequence().insert(Sequence->getSequence().end(), Back.begin(), Back.end());
    if (!Void) Sequence->getSequence().push_back(FTree.addSymbol(Result, Loc));
    Sequence->setOperator(EOpComma);
    Sequence->setType(Call.getType());
    Sequence->getWritableType().getQualifier().makeTemporary();
    return std::none_of(Sequence->getSequence().begin(), Sequence->getSequence().end(),
                        [](TIntermNode* N) { return N == nullptr; })
               ? Sequence
               : nullptr;
  }

private:
  // A variable of the function the call is in, of Type, with an id of its own.
  const TVariable& Temporary(const TType& Type) {
    TType Own;
    Own.shallowCopy(Type);
    Own.getQualifier().makeTemporary();
    auto* Variable = new TVariable(NewPoolTString("@inoutCopy"), Own);  // in the pool, as the tree
    Variable->setUniqueId(FNextId++);
    return *Variable;
  }

  TIntermediate& FTree;
  long long FNextId;
};

}  // namespace

bool CopyConvertedArguments(TIntermediate& Tree, std::string& Call, int& Line) {
  if (!Tree.getTreeRoot()) return true;
  TCallFinder Finder;
  Tree.getTreeRoot()->traverse(&Finder);
  TCopier Copier(Tree, Finder.MostId);
  // A call that cannot be put back fails the shader, so the tree it leaves is not used.
  for (const TCallFinder::TFound& Found : Finder.Calls) {
    TIntermTyped* Sequence = Found.Parent ? Copier.Copied(*Found.Call) : nullptr;
    if (!Sequence || !Replace(*Found.Parent, Found.Call, Sequence)) {
      const TString& Name = Found.Call->getName();
      Call = std::string(Name.c_str(), std::min(Name.size(), Name.find('(')));
      Line = Found.Call->getLoc().line;
      return false;
    }
  }
  return true;
}

}  // namespace zelvo::effect

#pragma once
// A compiled program with its global variables and stacks, and the interpreter that runs it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/script/ScriptProgram.h"

namespace zelvo::script {

// What one runtime may use; a run that goes beyond ends with a run-time error.
struct TLimits {
  int64_t MaxSteps = 10'000'000;  // jumps and calls per run
  size_t StackSlots = size_t(1) << 17;
  size_t StringSlots = size_t(1) << 14;
  size_t MaxDepth = 4096;  // nested calls
};

class TRuntime {
public:
  TRuntime(TProgram Program, TLimits Limits);

  const TProgram& Program() const { return FProg; }
  TLimits Limits;

  // Runs the main block with fresh global variables; false on a run-time error.
  bool RunMain();
  // Runs function Index; var parameters write back into Args; false on a run-time error.
  bool Invoke(int Index, std::span<TScriptValue> Args, TScriptValue& Result);
  // The function named Lower (in lower case), -1 when none; the main block has no name.
  int FindFunction(const std::string& Lower) const;

  bool Running() const { return FDepth > 0; }
  // Ends the running code once the host function that asked returns.
  void Stop() {
    if (FDepth > 0) FStopping = true;
  }
  const TScriptMessage& Error() const { return FError; }
  void SetError(int Line, int Col, std::string Message) { FError = TScriptMessage{Line, Col, std::move(Message)}; }

private:
  struct TCallInfo {
    const TInstr* Ret;
    TSlot* R;
    std::string* S;
  };

  TProgram FProg;
  std::vector<TSlot> FGlobals;
  std::vector<std::string> FStrGlobals;
  std::unique_ptr<TSlot[]> FStack;
  std::vector<std::string> FStrStack;  // capacity reserved once, so its strings never move
  std::vector<TCallInfo> FCalls;
  TSlot* FTop = nullptr;  // where a nested run starts, while a host function runs
  std::string* FStrTop = nullptr;
  int FDepth = 0;
  bool FStopping = false;
  TScriptMessage FError;

  void EnsureStacks();
  bool Fits(const TSlot* R, const std::string* S, const TFunc& F);
  static void EnterFrame(const TFunc& F, TSlot* R, std::string* S);
  bool Exec(const TFunc& F, TSlot* R, std::string* S);
  bool CallHost(const THostFunction& H, TSlot* R, std::string* S, std::string& Failure);
  void Fail(const TInstr* At, std::string Message);
};

}  // namespace zelvo::script

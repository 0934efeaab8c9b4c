#pragma once
// Helpers of the script tests: sources from text, printing host procedures, one-call runs.
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "platform/script/Script.h"

namespace zelvo::testing {

// Replaces the component's source with the lines of Text.
inline void SetSource(TScriptComponent& Script, const std::string& Text) {
  Script.Script().clear();
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Script.Script().push_back(Line);
}

inline std::string RealText(double V) {
  char Buf[64];
  return std::string(Buf, std::to_chars(Buf, Buf + sizeof Buf, V).ptr);
}

// PrintI, PrintF, PrintB and PrintS append "I 5", "F 0.5", "B TRUE", "S text" to Out.
inline void RegisterPrinters(TScriptComponent& Script, std::vector<std::string>& Out) {
  Script.AddFunction("procedure PrintI(i: Integer);", [&Out](TScriptCall& C) { Out.push_back("I " + std::to_string(C.Integer(0))); });
  Script.AddFunction("procedure PrintF(x: Double);", [&Out](TScriptCall& C) { Out.push_back("F " + RealText(C.Double(0))); });
  Script.AddFunction("procedure PrintB(b: Boolean);", [&Out](TScriptCall& C) { Out.push_back(C.Boolean(0) ? "B TRUE" : "B FALSE"); });
  Script.AddFunction("procedure PrintS(s: string);", [&Out](TScriptCall& C) { Out.push_back("S " + C.String(0)); });
}

struct TRunResult {
  bool Compiled = false;
  bool Executed = false;
  TScriptMessage Error;  // the compiler's first message, or the run-time error
  std::vector<std::string> Lines;
};

// Compiles Source with the printers and runs its main block.
inline TRunResult RunScript(const std::string& Source, int64_t MaxSteps = 10'000'000) {
  TRunResult R;
  TScriptComponent Script(nullptr);
  SetSource(Script, Source);
  Script.SetMaxSteps(MaxSteps);
  Script.OnCompile = [&R](TScriptComponent* S) { RegisterPrinters(*S, R.Lines); };
  R.Compiled = Script.Compile();
  if (!R.Compiled) {
    if (Script.CompilerMessageCount() > 0) R.Error = Script.CompilerMessages(0);
    return R;
  }
  R.Executed = Script.Execute();
  if (!R.Executed) R.Error = Script.ExecError();
  return R;
}

}  // namespace zelvo::testing

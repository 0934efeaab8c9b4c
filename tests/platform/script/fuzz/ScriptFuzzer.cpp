// libFuzzer target: any text as a script source, compiled against host functions and, when it
// compiles, run (main block and every function) under small limits. The first line is also
// read as a host declaration. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/script/ScriptCompiler.h"
#include "platform/script/ScriptRuntime.h"

using namespace zelvo;
using namespace zelvo::script;

namespace {

// Gives the fuzzed script a host routine whose handler writes back to each var parameter: an
// Integer grows by 1, a Single halves, a String gains a trailing dot, and other types are left as
// they are.
void AddHost(TProgram& P, const char* Declaration) {
  auto H = std::make_unique<THostFunction>();
  ParseDeclaration(Declaration, *H);
  H->Handler = [](TScriptCall& C) {
    for (int I = 0; I < C.ParamCount(); ++I) {
      if (!C.ParamIsVar(I)) continue;
      switch (C.ParamType(I)) {
        case TScriptType::Integer: C.SetInteger(I, C.Integer(I) + 1); break;
        case TScriptType::Single: C.SetSingle(I, C.Single(I) * 0.5f); break;
        case TScriptType::String: C.SetString(I, C.String(I) + "."); break;
        default: break;
      }
    }
  };
  P.Hosts.push_back(std::move(H));
}

// One fixed argument per parameter type, so that every function can be called; any type not
// listed, such as String, gets "s".
TScriptValue DefaultValue(TScriptType T) {
  switch (T) {
    case TScriptType::Integer: return TScriptValue(int32_t(3));
    case TScriptType::Single: return TScriptValue(0.5f);
    case TScriptType::Double: return TScriptValue(-1.25);
    case TScriptType::Boolean: return TScriptValue(true);
    default: return TScriptValue("s");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string Source(reinterpret_cast<const char*>(Data), Size);
  try {
    TSignature Sig;
    // Only the text up to the first newline is parsed, or all of it if there is none; a parse
    // error is swallowed.
    ParseDeclaration(Source.substr(0, Source.find('\n')), Sig);
  } catch (const TSourceError&) {
  }
  TProgram P;
  AddHost(P, "procedure Log(s : string);");
  AddHost(P, "procedure MeshInfoGetRot(Index : integer; var x, y, z : single);");
  AddHost(P, "function InputGetAction(Action : string; var Axis: integer): boolean;");
  AddHost(P, "procedure Grow(var s: string);");
  try {
    CompileProgram(Source, P);
  } catch (const TSourceError&) {
    // A source that fails to compile ends the run for this input.
    return 0;
  }
  // Small bounds on steps, stack, strings and call depth keep endless loops and deep recursion
  // from hanging the fuzzer.
  TLimits Limits;
  Limits.MaxSteps = 20000;
  Limits.StackSlots = 1 << 12;
  Limits.StringSlots = 1 << 9;
  Limits.MaxDepth = 200;
  TRuntime R(std::move(P), Limits);
  R.RunMain();
  for (size_t I = 1; I < R.Program().Funcs.size(); ++I) {
    std::vector<TScriptValue> Args;
    // Each parameter gets its type's default; the call's result and success are not checked.
    for (const TParam& Prm : R.Program().Funcs[I].Params) Args.push_back(DefaultValue(Prm.Type));
    TScriptValue Result;
    R.Invoke(static_cast<int>(I), Args, Result);
  }
  return 0;
}

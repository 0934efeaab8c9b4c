/*
 * Implements the public script API: typed reads of script values, argument and result access for
 * host functions, handles to script functions, and the component that loads, compiles and runs a
 * script. LoadScriptFromFile fills FScript. Compile clears the old state, then raises OnCompile,
 * during which AddFunction collects host functions into FHosts. It then moves those into a
 * program, joins the lines, compiles them, lets OnVerifyProc veto script functions and builds a
 * shared runtime. Execute and TScriptMethod::Call hold a shared_ptr to that runtime while it runs,
 * while TScriptMethod keeps only a weak_ptr, so recompiling leaves old handles unusable.
 */
#include "platform/script/Script.h"

#include <algorithm>

#include "platform/os/Files.h"
#include "platform/script/ScriptBuiltins.h"
#include "platform/script/ScriptCompiler.h"
#include "platform/script/ScriptRuntime.h"

namespace zelvo {

using script::TSlot;

// Any type not listed, such as the type of a function with no result, prints as "nothing".
const char* ScriptTypeName(TScriptType Type) {
  switch (Type) {
    case TScriptType::Integer: return "Integer";
    case TScriptType::Single: return "Single";
    case TScriptType::Double: return "Double";
    case TScriptType::Boolean: return "Boolean";
    case TScriptType::String: return "String";
    default: return "nothing";
  }
}

EScriptError::EScriptError(const std::string& Text, int Line, int Col)
    : std::runtime_error(Text), FLine(Line), FCol(Col) {}

// ------------------------------------------------------------------------------- values
namespace {
[[noreturn]] void WrongType(TScriptType Have, TScriptType Want) {
  throw EScriptError(std::string("a value of type ") + ScriptTypeName(Have) + " read as " + ScriptTypeName(Want));
}
}  // namespace

// No conversion is made, so a Single or Double read as Integer throws.
int32_t TScriptValue::AsInteger() const {
  if (FType != TScriptType::Integer) WrongType(FType, TScriptType::Integer);
  return FInt;
}

// Only Integer widens to Single, and it may round: 16777217 becomes 16777216.0f.
float TScriptValue::AsSingle() const {
  if (FType == TScriptType::Integer) return static_cast<float>(FInt);
  if (FType != TScriptType::Single) WrongType(FType, TScriptType::Single);
  return FSingle;
}

// Integer and Single both widen to Double, but a Double is never narrowed by the other accessors.
double TScriptValue::AsDouble() const {
  if (FType == TScriptType::Integer) return FInt;
  if (FType == TScriptType::Single) return FSingle;
  if (FType != TScriptType::Double) WrongType(FType, TScriptType::Double);
  return FDouble;
}

bool TScriptValue::AsBoolean() const {
  if (FType != TScriptType::Boolean) WrongType(FType, TScriptType::Boolean);
  // A Boolean shares FInt storage, and any nonzero value reads as true.
  return FInt != 0;
}

const std::string& TScriptValue::AsString() const {
  if (FType != TScriptType::String) WrongType(FType, TScriptType::String);
  return FString;
}

std::string TScriptMessage::MessageToString() const {
  if (Line <= 0) return Message;
  return "line " + std::to_string(Line) + ", column " + std::to_string(Col) + ": " + Message;
}

// ------------------------------------------------------------------------------- host calls
const std::string& TScriptCall::Name() const { return FFunc.Name; }
int TScriptCall::ParamCount() const { return static_cast<int>(FFunc.Params.size()); }
// at() throws std::out_of_range on a bad index, not EScriptError as the typed accessors below do.
TScriptType TScriptCall::ParamType(int Index) const { return FFunc.Params.at(static_cast<size_t>(Index)).Type; }
bool TScriptCall::ParamIsVar(int Index) const { return FFunc.Params.at(static_cast<size_t>(Index)).IsVar; }

namespace {
// Requires an exact type match with no widening, unlike TScriptValue. Writes also require a var
// parameter, while reads accept either kind.
const script::TParam& Param(const script::THostFunction& F, int Index, TScriptType Type, bool Write) {
  if (Index < 0 || static_cast<size_t>(Index) >= F.Params.size())
    throw EScriptError("'" + F.Name + "' has no parameter " + std::to_string(Index));
  const script::TParam& P = F.Params[static_cast<size_t>(Index)];
  if (P.Type != Type)
    throw EScriptError("parameter " + P.Name + " of '" + F.Name + "' is " + ScriptTypeName(P.Type) + ", not " +
                       ScriptTypeName(Type));
  if (Write && !P.IsVar) throw EScriptError("parameter " + P.Name + " of '" + F.Name + "' is not a var parameter");
  return P;
}
}  // namespace

TSlot& TScriptCall::Slot(int Index, TScriptType Type, bool Write) const {
  const script::TParam& P = Param(FFunc, Index, Type, Write);
  // A var parameter's slot holds a pointer to the caller's variable, so reads and writes go
  // through Ref. A value parameter is the slot itself.
  return P.IsVar ? *FR[P.Slot].Ref : FR[P.Slot];
}

std::string& TScriptCall::StringSlot(int Index, bool Write) const {
  const script::TParam& P = Param(FFunc, Index, TScriptType::String, Write);
  // String values live in the separate FS array, but a var String keeps its pointer in the FR
  // slot's SRef.
  return P.IsVar ? *FR[P.Slot].SRef : FS[P.Slot];
}

TSlot& TScriptCall::ResultSlot(TScriptType Type) const {
  if (FFunc.Result != Type)
    throw EScriptError("the result of '" + FFunc.Name + "' is " + ScriptTypeName(FFunc.Result) + ", not " + ScriptTypeName(Type));
  // The result always occupies slot 0 of FR, or FS[0] for strings.
  return FR[0];
}

int32_t TScriptCall::Integer(int Index) const { return Slot(Index, TScriptType::Integer, false).I; }
float TScriptCall::Single(int Index) const { return Slot(Index, TScriptType::Single, false).S; }
double TScriptCall::Double(int Index) const { return Slot(Index, TScriptType::Double, false).D; }
bool TScriptCall::Boolean(int Index) const { return Slot(Index, TScriptType::Boolean, false).I != 0; }
const std::string& TScriptCall::String(int Index) const { return StringSlot(Index, false); }
void TScriptCall::SetInteger(int Index, int32_t Value) { Slot(Index, TScriptType::Integer, true).I = Value; }
void TScriptCall::SetSingle(int Index, float Value) { Slot(Index, TScriptType::Single, true).S = Value; }
void TScriptCall::SetDouble(int Index, double Value) { Slot(Index, TScriptType::Double, true).D = Value; }
void TScriptCall::SetBoolean(int Index, bool Value) { Slot(Index, TScriptType::Boolean, true).I = Value ? 1 : 0; }
void TScriptCall::SetString(int Index, const std::string& Value) {
  // The length is checked first, so an overlong string is reported even when the index or type is
  // also wrong.
  if (Value.size() > script::MaxStringLength) throw EScriptError("string too long");
  StringSlot(Index, true) = Value;
}
void TScriptCall::ResultInteger(int32_t Value) { ResultSlot(TScriptType::Integer).I = Value; }
void TScriptCall::ResultSingle(float Value) { ResultSlot(TScriptType::Single).S = Value; }
void TScriptCall::ResultDouble(double Value) { ResultSlot(TScriptType::Double).D = Value; }
void TScriptCall::ResultBoolean(bool Value) { ResultSlot(TScriptType::Boolean).I = Value ? 1 : 0; }
void TScriptCall::ResultString(const std::string& Value) {
  // Checked here rather than through ResultSlot because a String result lives in FS, not FR.
  if (FFunc.Result != TScriptType::String)
    throw EScriptError("the result of '" + FFunc.Name + "' is " + ScriptTypeName(FFunc.Result) + ", not String");
  if (Value.size() > script::MaxStringLength) throw EScriptError("string too long");
  FS[0] = Value;
}

// ------------------------------------------------------------------------------- methods
TScriptMethod::TScriptMethod(std::weak_ptr<script::TRuntime> Runtime, int Index)
    : FRuntime(std::move(Runtime)), FIndex(Index) {}

std::shared_ptr<script::TRuntime> TScriptMethod::Lock() const {
  auto R = FRuntime.lock();
  // Fails both when the runtime has been released, as Compile does with the old one, and when the
  // index is negative.
  if (!R || FIndex < 0) throw EScriptError("the script of this function was compiled again or freed");
  return R;
}

// FIndex is not bounds-checked here; it is trusted because it came from FindFunction on this same
// runtime.
std::string TScriptMethod::Name() const { return Lock()->Program().Funcs[static_cast<size_t>(FIndex)].Name; }
int TScriptMethod::ParamCount() const {
  return static_cast<int>(Lock()->Program().Funcs[static_cast<size_t>(FIndex)].Params.size());
}
TScriptType TScriptMethod::ParamType(int Index) const {
  return Lock()->Program().Funcs[static_cast<size_t>(FIndex)].Params.at(static_cast<size_t>(Index)).Type;
}
bool TScriptMethod::ParamIsVar(int Index) const {
  return Lock()->Program().Funcs[static_cast<size_t>(FIndex)].Params.at(static_cast<size_t>(Index)).IsVar;
}
TScriptType TScriptMethod::ResultType() const { return Lock()->Program().Funcs[static_cast<size_t>(FIndex)].Result; }

TScriptValue TScriptMethod::Call(std::span<TScriptValue> Args) const {
  std::shared_ptr<script::TRuntime> R = Lock();  // keeps the program alive while it runs
  TScriptValue Result;
  // Invoke reports failure by returning false and recording the error in the runtime, and that
  // error is rethrown here with its script position.
  if (!R->Invoke(FIndex, Args, Result)) {
    const TScriptMessage& E = R->Error();
    throw EScriptError(E.Message, E.Line, E.Col);
  }
  return Result;
}

TScriptValue TScriptMethod::Call(std::initializer_list<TScriptValue> Args) const {
  // The span needs mutable storage, so the arguments are copied, and any changes Invoke makes to
  // them are lost with the copy.
  std::vector<TScriptValue> Copy(Args);
  return Call(std::span<TScriptValue>(Copy));
}

// ------------------------------------------------------------------------------- component
TScriptComponent::TScriptComponent(TComponent* AOwner) : TComponent(AOwner) {}

// Only asks a running script to stop; an Execute in progress still holds its own reference to the
// runtime.
TScriptComponent::~TScriptComponent() { Stop(); }

bool TScriptComponent::LoadScriptFromFile(const std::string& FileName, std::string* Error) {
  std::string Text, Why;
  if (!ReadFileWhole(FileName, kMaxScriptFileBytes, Text, Why)) {
    if (Error) *Error = Why;
    return false;
  }
  // Lines end at LF, a CR before it dropped; a last line needs no end.
  std::vector<std::string> Lines;
  // For "a\r\nb" this yields "a" then "b"; a trailing "\n" adds no empty line, and an empty file
  // yields no lines.
  for (size_t Start = 0; Start < Text.size();) {
    const size_t End = std::min(Text.find('\n', Start), Text.size());
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(std::move(Line));
    Start = End + 1;
  }
  // FScript is replaced only after a successful read, so a failed load keeps the previous script.
  FScript = std::move(Lines);
  return true;
}

bool TScriptComponent::Compile() {
  // Refuses with a single message and leaves the running runtime untouched.
  if (FRuntime && FRuntime->Running()) {
    FMessages.assign(1, TScriptMessage{0, 0, "cannot compile the script while it is running"});
    return false;
  }
  FMessages.clear();
  FHosts.clear();
  // Dropping the runtime makes every earlier TScriptMethod fail in Lock once no other owner
  // remains.
  FRuntime.reset();
  // FCompiling is true only while OnCompile runs and is cleared even if the handler throws;
  // AddFunction returns false outside this window.
  struct TCompiling {
    bool& Flag;
    explicit TCompiling(bool& F) : Flag(F) { Flag = true; }
    ~TCompiling() { Flag = false; }
  };
  {
    TCompiling Guard(FCompiling);
    if (OnCompile) OnCompile(this);
  }
  // Any AddFunction failure recorded during OnCompile stops compilation before the source is read.
  if (!FMessages.empty()) return false;
  script::TProgram Program;
  Program.Hosts = std::move(FHosts);
  // A moved-from vector is left in an unspecified state, so it is cleared to make it surely empty.
  FHosts.clear();
  std::string Source;
  for (size_t I = 0; I < FScript.size(); ++I) {
    // Lines are joined with '\n' so that source positions line up with the entries of FScript.
    if (I) Source += '\n';
    Source += FScript[I];
  }
  try {
    script::CompileProgram(Source, Program);
  } catch (const script::TSourceError& E) {
    FMessages.push_back(TScriptMessage{E.Line, E.Col, E.Message});
    return false;
  }
  // Entry 0 is not offered to OnVerifyProc. The first function rejected aborts compilation, and no
  // runtime is built.
  for (size_t I = 1; I < Program.Funcs.size(); ++I) {
    const script::TFunc& F = Program.Funcs[I];
    if (OnVerifyProc && !OnVerifyProc(this, F.Name, F.Declaration)) {
      FMessages.push_back(TScriptMessage{F.Line, F.Col, "the host rejected '" + F.Name + "'"});
      return false;
    }
  }
  script::TLimits Limits;
  Limits.MaxSteps = FMaxSteps;
  // The runtime takes ownership of the program. Its limits copy FMaxSteps, which SetMaxSteps can
  // change later.
  FRuntime = std::make_shared<script::TRuntime>(std::move(Program), Limits);
  return true;
}

bool TScriptComponent::AddFunction(const std::string& Declaration, TScriptHandler Handler) {
  if (!FCompiling) return false;
  auto F = std::make_unique<script::THostFunction>();
  try {
    script::ParseDeclaration(Declaration, *F);
  } catch (const script::TSourceError& E) {
    FMessages.push_back(TScriptMessage{0, 0,
        "host declaration \"" + Declaration + "\", column " + std::to_string(E.Col) + ": " + E.Message});
    return false;
  }
  // Names are compared in lower case, so "Beep" and "beep" count as the same host function.
  std::string Lower = script::LowerCase(F->Name);
  for (const auto& H : FHosts) {
    if (script::LowerCase(H->Name) == Lower) {
      FMessages.push_back(TScriptMessage{0, 0, "host function '" + F->Name + "' is declared twice"});
      return false;
    }
  }
  // The declaration is parsed before this check so that the message can name the function.
  if (!Handler) {
    FMessages.push_back(TScriptMessage{0, 0, "host function '" + F->Name + "' has no handler"});
    return false;
  }
  F->Handler = std::move(Handler);
  FHosts.push_back(std::move(F));
  return true;
}

std::vector<std::string> TScriptComponent::HostDeclarations() const {
  std::vector<std::string> Texts;
  if (FRuntime)
    for (const auto& H : FRuntime->Program().Hosts) Texts.push_back(H->Declaration);
  return Texts;
}

bool TScriptComponent::Execute() {
  std::shared_ptr<script::TRuntime> R = FRuntime;  // alive even if a host function frees this component
  if (!R) return false;
  // Re-entry, for example from a host handler, is refused and recorded as the runtime's error,
  // which ExecError then returns.
  if (R->Running()) {
    R->SetError(0, 0, "the script is already running");
    return false;
  }
  return R->RunMain();
}

TScriptMessage TScriptComponent::ExecError() const {
  if (!FRuntime) return TScriptMessage{0, 0, "the script is not compiled"};
  return FRuntime->Error();
}

bool TScriptComponent::Running() const { return FRuntime && FRuntime->Running(); }

void TScriptComponent::Stop() {
  if (FRuntime) FRuntime->Stop();
}

TScriptMethod TScriptComponent::GetProcMethod(const std::string& Name) const {
  if (!FRuntime) return TScriptMethod();
  // The name is lowered before lookup, so script functions are found regardless of case.
  int Index = FRuntime->FindFunction(script::LowerCase(Name));
  if (Index < 0) return TScriptMethod();
  return TScriptMethod(FRuntime, Index);
}

void TScriptComponent::SetMaxSteps(int64_t Value) {
  // Values below 1 become 1, so 0 or -5 store 1. The new limit applies to the live runtime at once
  // and to later compiles.
  FMaxSteps = Value < 1 ? 1 : Value;
  if (FRuntime) FRuntime->Limits.MaxSteps = FMaxSteps;
}

}  // namespace zelvo

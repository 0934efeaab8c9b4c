#pragma once
// The engine's script language: a Pascal dialect compiled to register bytecode and interpreted.
// A component holds one script's source; the host registers its functions by declaration text
// while the component compiles, runs the main block, and calls script functions by name.
// Components share no state: a host function may compile and run other components, or call back
// into the one that is running.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

namespace script {
class TRuntime;
struct THostFunction;
union TSlot;
}  // namespace script

// The largest script file read: a thousand times a large script of the era.
constexpr uint64_t kMaxScriptFileBytes = uint64_t(16) << 20;

// The value types of the language (Integer and Longint are one type).
enum class TScriptType : uint8_t { None, Integer, Single, Double, Boolean, String };

// Name of a type as scripts spell it ("Integer", "Single", ...).
const char* ScriptTypeName(TScriptType Type);

// A run-time error of a script, or a misuse of a script value by the host.
class EScriptError : public std::runtime_error {
public:
  // Text is the message without position; Line and Col are 1-based, 0 when unknown.
  EScriptError(const std::string& Text, int Line = 0, int Col = 0);
  // Where in the script's source the error arose.
  int Line() const { return FLine; }
  int Col() const { return FCol; }

private:
  int FLine;
  int FCol;
};

// One value passed between host and script.
class TScriptValue {
public:
  // No value (the result of a procedure), or a value of the type of the argument.
  TScriptValue() = default;
  TScriptValue(int32_t V) : FType(TScriptType::Integer), FInt(V) {}
  TScriptValue(float V) : FType(TScriptType::Single), FSingle(V) {}
  TScriptValue(double V) : FType(TScriptType::Double), FDouble(V) {}
  TScriptValue(bool V) : FType(TScriptType::Boolean), FInt(V ? 1 : 0) {}
  TScriptValue(std::string V) : FType(TScriptType::String), FString(std::move(V)) {}
  TScriptValue(const char* V) : FType(TScriptType::String), FString(V) {}

  // The value's type; None when empty.
  TScriptType Type() const { return FType; }
  // Each getter accepts its own type and, for numbers, the narrower ones; anything else throws.
  int32_t AsInteger() const;
  float AsSingle() const;
  double AsDouble() const;
  bool AsBoolean() const;
  const std::string& AsString() const;

private:
  TScriptType FType = TScriptType::None;
  int32_t FInt = 0;
  float FSingle = 0;
  double FDouble = 0;
  std::string FString;
};

// A compiler message or a run-time error: position in the script's source and text.
struct TScriptMessage {
  int Line = 0;  // 1-based line of the source, 0 when the message has no position
  int Col = 0;   // 1-based column
  std::string Message;
  // "line L, column C: message", or the message alone when it has no position.
  std::string MessageToString() const;
};

// The arguments and the result of one call of a host function, as its handler sees them.
class TScriptCall {
public:
  // Name of the host function being called.
  const std::string& Name() const;
  // Number of declared parameters, and the type of each and whether it is a var parameter.
  int ParamCount() const;
  TScriptType ParamType(int Index) const;
  bool ParamIsVar(int Index) const;
  // Parameter Index (0-based) of the declared type; a var parameter reads its variable.
  int32_t Integer(int Index) const;
  float Single(int Index) const;
  double Double(int Index) const;
  bool Boolean(int Index) const;
  const std::string& String(int Index) const;
  // Writes the variable behind var parameter Index.
  void SetInteger(int Index, int32_t Value);
  void SetSingle(int Index, float Value);
  void SetDouble(int Index, double Value);
  void SetBoolean(int Index, bool Value);
  void SetString(int Index, const std::string& Value);
  // Sets the function's result (of the declared result type).
  void ResultInteger(int32_t Value);
  void ResultSingle(float Value);
  void ResultDouble(double Value);
  void ResultBoolean(bool Value);
  void ResultString(const std::string& Value);

private:
  friend class script::TRuntime;
  TScriptCall(const script::THostFunction& F, script::TSlot* R, std::string* S) : FFunc(F), FR(R), FS(S) {}
  script::TSlot& Slot(int Index, TScriptType Type, bool Write) const;
  std::string& StringSlot(int Index, bool Write) const;
  script::TSlot& ResultSlot(TScriptType Type) const;
  const script::THostFunction& FFunc;
  script::TSlot* FR;
  std::string* FS;
};

// A host function's handler. It may throw; the script's run then ends with a run-time error.
using TScriptHandler = std::function<void(TScriptCall& Call)>;

// A script function found by name, callable from the host. Empty when nothing was found.
// It stays safe to call after its component was compiled again or freed: it then throws.
class TScriptMethod {
public:
  TScriptMethod() = default;
  // True when a function was found.
  explicit operator bool() const { return FIndex >= 0; }
  // The function's name as declared, its parameters and its result type (None for a procedure).
  std::string Name() const;
  int ParamCount() const;
  TScriptType ParamType(int Index) const;
  bool ParamIsVar(int Index) const;
  TScriptType ResultType() const;
  // Runs the function; var parameters write back into Args. Throws EScriptError on a run-time error.
  TScriptValue Call(std::span<TScriptValue> Args) const;
  TScriptValue Call(std::initializer_list<TScriptValue> Args = {}) const;

private:
  friend class TScriptComponent;
  TScriptMethod(std::weak_ptr<script::TRuntime> Runtime, int Index);
  std::shared_ptr<script::TRuntime> Lock() const;
  std::weak_ptr<script::TRuntime> FRuntime;
  int FIndex = -1;
};

// One script: its source lines, the compiled program and its runs.
class TScriptComponent : public TComponent {
public:
  explicit TScriptComponent(TComponent* AOwner);
  // A component freed while its code runs (from a host function) ends that run as Stop does.
  ~TScriptComponent() override;

  // The source, one text a line; changes take effect at the next Compile.
  std::vector<std::string>& Script() { return FScript; }
  // Replaces the source with the lines of a file; false, Error (when given) saying why, when it
  // cannot be read or holds more than kMaxScriptFileBytes.
  bool LoadScriptFromFile(const std::string& FileName, std::string* Error = nullptr);

  // Compiles the source: raises OnCompile (where the host registers its functions), then
  // compiles; true on success. The messages of the last compile stay until the next one.
  bool Compile();
  // Number of messages of the last compile, and each of them.
  int CompilerMessageCount() const { return static_cast<int>(FMessages.size()); }
  const TScriptMessage& CompilerMessages(int Index) const { return FMessages.at(static_cast<size_t>(Index)); }

  // Registers a host function by its declaration text; only while OnCompile runs. False (and a
  // compiler message) when the text does not declare one function, or the name is taken.
  bool AddFunction(const std::string& Declaration, TScriptHandler Handler);
  // The declaration texts of the host functions of the last successful compile, in the order given.
  std::vector<std::string> HostDeclarations() const;

  // Runs the main block with fresh global variables; false on a run-time error (see ExecError).
  bool Execute();
  // The last run-time error of Execute or of a method call; Message empty when there was none.
  TScriptMessage ExecError() const;
  // True while the main block or a script function of this component runs.
  bool Running() const;
  // Ends the running code of this component as soon as the host function that called Stop returns.
  void Stop();

  // The script function or procedure Name, found without regard to case.
  TScriptMethod GetProcMethod(const std::string& Name) const;

  // Most jumps and calls one run may take before it ends with a run-time error.
  int64_t MaxSteps() const { return FMaxSteps; }
  void SetMaxSteps(int64_t Value);

  // Raised at the start of every compile; the host registers its functions here.
  std::function<void(TScriptComponent* Sender)> OnCompile;
  // Raised for each procedure and function of the script after it compiled; false rejects it.
  std::function<bool(TScriptComponent* Sender, const std::string& Name, const std::string& Declaration)>
      OnVerifyProc;

private:
  std::vector<std::string> FScript;
  std::vector<TScriptMessage> FMessages;
  std::vector<std::unique_ptr<script::THostFunction>> FHosts;
  std::shared_ptr<script::TRuntime> FRuntime;
  int64_t FMaxSteps = 10'000'000;
  bool FCompiling = false;
};

}  // namespace zelvo

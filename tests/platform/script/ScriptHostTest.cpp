// The component as the engine uses it: host functions by declaration text, the main block,
// script functions called by name, stopping, and scripts run from inside running ones.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "EngineDeclarations.h"
#include "ScriptTestHost.h"

namespace zelvo {
namespace {

using testing::RealText;
using testing::EngineDeclarations;
using testing::SetSource;

// Records each call as "Name(arguments)"; var parameters come back as 7, 1.5, 'out' or True,
// results as 42, 2.5, 'text' or True.
void Record(TScriptCall& C, std::vector<std::string>& Calls) {
  // Each argument is formatted before a var parameter is overwritten. The recorded text therefore
  // shows the value the script passed in, and the script sees 7, 1.5, True or 'out' afterwards.
  std::string Line = C.Name() + "(";
  for (int I = 0; I < C.ParamCount(); ++I) {
    if (I) Line += ", ";
    switch (C.ParamType(I)) {
      case TScriptType::Integer: Line += std::to_string(C.Integer(I)); break;
      case TScriptType::Single: Line += RealText(C.Single(I)); break;
      case TScriptType::Boolean: Line += C.Boolean(I) ? "True" : "False"; break;
      case TScriptType::String: Line += "'" + C.String(I) + "'"; break;
      default: Line += "?"; break;
    }
    // Only var parameters are written back; the default branch writes a string for any type other
    // than the three listed.
    if (!C.ParamIsVar(I)) continue;
    switch (C.ParamType(I)) {
      case TScriptType::Integer: C.SetInteger(I, 7); break;
      case TScriptType::Single: C.SetSingle(I, 1.5f); break;
      case TScriptType::Boolean: C.SetBoolean(I, true); break;
      default: C.SetString(I, "out"); break;
    }
  }
  Calls.push_back(Line + ")");
}

// Sets the result by the type RegisterEngineFunctions inferred; for None, or any type not listed,
// no result is set.
void SetRecordedResult(TScriptCall& C, TScriptType Result) {
  switch (Result) {
    case TScriptType::Integer: C.ResultInteger(42); break;
    case TScriptType::Boolean: C.ResultBoolean(true); break;
    case TScriptType::String: C.ResultString("text"); break;
    default: break;
  }
}

// Registers the engine's 41 functions as recorders; false when one of them did not register.
bool RegisterEngineFunctions(TScriptComponent& S, std::vector<std::string>& Calls) {
  bool All = true;
  for (const char* Declaration : EngineDeclarations) {
    std::string Text = Declaration;
    // A declaration beginning with "function" is classed by its result text: "): boolean" gives
    // Boolean, "): integer" gives Integer, and anything else gives String. Matching uses exact
    // lower-case text, so only the text after the closing parenthesis counts, as in "...var Axis:
    // integer): boolean;". Procedures get None.
    TScriptType Result = Text.rfind("function", 0) == 0
                             ? (Text.find("): boolean") != std::string::npos ? TScriptType::Boolean
                                : Text.find("): integer") != std::string::npos ? TScriptType::Integer
                                                                               : TScriptType::String)
                             : TScriptType::None;
    // The &= keeps going after a failure, so each declaration is still tried. The handler captures
    // Calls by reference, so Calls must outlive every call the compiled script makes.
    All &= S.AddFunction(Text, [&Calls, Result](TScriptCall& C) {
      Record(C, Calls);
      SetRecordedResult(C, Result);
    });
  }
  return All;
}

// Joins every compiler message, one per line, for use in assertion output.
std::string Messages(const TScriptComponent& S) {
  std::string Out;
  for (int I = 0; I < S.CompilerMessageCount(); ++I) Out += S.CompilerMessages(I).MessageToString() + "\n";
  return Out;
}

TEST(ScriptHost, EveryEngineDeclarationRegistersAndPassesItsArguments) {
  std::vector<std::string> Calls;
  TScriptComponent S(nullptr);
  bool Registered = false;
  // Registration runs inside Compile, so Registered only means something once Compile has been
  // called.
  S.OnCompile = [&](TScriptComponent* Sender) { Registered = RegisterEngineFunctions(*Sender, Calls); };
  SetSource(S, R"(var x, y, z, f: single; a: integer; b: boolean; s: string;
begin
  Log('hello'); b := EngineLoadMap('m.map'); EngineClear; b := EngineLoadScript('a.pas');
  b := EngineLoadMainScript('b.pas'); CameraGetPosition(x, y, z); CameraSetPosition(1, 2.5, -3);
  CameraGetRotation(x, y, z); CameraSetRotation(x, y, z); CameraGetFOV(f); CameraSetFOV(f * 2);
  InputBind('Jump', 57); b := InputGetAction('Jump', a); a := a + InputMakeKey(65); InputBind('Sum', a);
  InputToLog;
  InputToDelete('Jump'); InputClear; a := MeshInfoGetIndex('Box'); MeshInfoGetPos(a, x, y, z);
  MeshInfoSetPos(a - 1, x, y, z); MeshInfoGetRot(0, x, y, z); MeshInfoSetRot(1, 0.5, 0, 0);
  a := EmitterGetIndex('Fire'); EmitterGetPos(a, x, y, z); EmitterSetPos(a, 1, 2, 3);
  a := DummyGetIndex('Cam'); DummyGetPos(a, x, y, z); DummySetPos(a, x, y, z); DummyGetRot(a, x, y, z);
  DummySetRot(a, 0, 0, 0); GUIAddWindow('W', 'tex.png', 10, 20, 30, 40, True);
  GUIAddButton('W', 'B', 'b.png', 1, 2, 3, 4); a := GUIGetStatus('W', 'B'); GUIDeleteWindow('W');
  GUISetText('W', 'L', 'text'); s := GUIGetText('W', 'L'); GUISetVisible('W', 'L', False);
  b := GUIGetVisible('W', 'L') and b; a := SoundGetIndex('Boom'); SoundPlayIndex(a); SystemTerminate;
  if b then Log(s + IntToStr(a));
end.)");
  ASSERT_TRUE(S.Compile()) << Messages(S);
  EXPECT_TRUE(Registered);
  ASSERT_TRUE(S.Execute()) << S.ExecError().MessageToString();
  // Globals start at zero, so the first getters record 0; later ones record 1.5 after the recorder
  // wrote back. CameraSetFOV gets 1.5 * 2 = 3. a is 0 at InputGetAction and 7 after it, and adding
  // 42 from InputMakeKey gives InputBind('Sum', 49). The final Log joins 'text' from GUIGetText
  // with 42 from SoundGetIndex. It runs because b is True, and SystemTerminate is only recorded,
  // so it ends nothing.
  const std::vector<std::string> Expected = {
      "Log('hello')", "EngineLoadMap('m.map')", "EngineClear()", "EngineLoadScript('a.pas')",
      "EngineLoadMainScript('b.pas')", "CameraGetPosition(0, 0, 0)", "CameraSetPosition(1, 2.5, -3)",
      "CameraGetRotation(1.5, 1.5, 1.5)", "CameraSetRotation(1.5, 1.5, 1.5)", "CameraGetFOV(0)", "CameraSetFOV(3)",
      "InputBind('Jump', 57)", "InputGetAction('Jump', 0)", "InputMakeKey(65)", "InputBind('Sum', 49)", "InputToLog()",
      "InputToDelete('Jump')", "InputClear()", "MeshInfoGetIndex('Box')", "MeshInfoGetPos(42, 1.5, 1.5, 1.5)",
      "MeshInfoSetPos(41, 1.5, 1.5, 1.5)", "MeshInfoGetRot(0, 1.5, 1.5, 1.5)", "MeshInfoSetRot(1, 0.5, 0, 0)",
      "EmitterGetIndex('Fire')", "EmitterGetPos(42, 1.5, 1.5, 1.5)", "EmitterSetPos(42, 1, 2, 3)",
      "DummyGetIndex('Cam')", "DummyGetPos(42, 1.5, 1.5, 1.5)", "DummySetPos(42, 1.5, 1.5, 1.5)",
      "DummyGetRot(42, 1.5, 1.5, 1.5)", "DummySetRot(42, 0, 0, 0)",
      "GUIAddWindow('W', 'tex.png', 10, 20, 30, 40, True)", "GUIAddButton('W', 'B', 'b.png', 1, 2, 3, 4)",
      "GUIGetStatus('W', 'B')", "GUIDeleteWindow('W')", "GUISetText('W', 'L', 'text')", "GUIGetText('W', 'L')",
      "GUISetVisible('W', 'L', False)", "GUIGetVisible('W', 'L')", "SoundGetIndex('Boom')", "SoundPlayIndex(42)",
      "SystemTerminate()", "Log('text42')"};
  EXPECT_EQ(Calls, Expected);
}

// A scene as far as the start-up script sees it: named mesh instances with a rotation.
struct TFakeScene {
  // Each mesh is a name with a three-float rotation; its position in the vector is the index that
  // scripts pass around.
  std::vector<std::pair<std::string, std::array<float, 3>>> Meshes;
  std::vector<std::string> Log;

  // Searches from the back, so of two meshes sharing a name the later one wins. It returns -1 when
  // no mesh has the name, which the script tests with i<>-1. The I-- > 0 countdown stops the
  // unsigned index at zero without wrapping.
  int IndexOf(const std::string& Name) const {
    for (size_t I = Meshes.size(); I-- > 0;)
      if (Meshes[I].first == Name) return static_cast<int>(I);
    return -1;
  }
};

// The lines are pushed one by one as source. Run turns 'Box' by (1, 0.6, 0) times LagCount and
// copies its new rotation to 'Window'. It logs 'bla...' instead when either mesh is absent.
const char* const StartupScript[] = {
    "function Run(LagCount : single): Longint;",
    "var i, j : integer;",
    "    x, y, z : single;",
    "begin",
    "  i := MeshInfoGetIndex('Box');",
    "  j := MeshInfoGetIndex('Window');",
    "  if (i<>-1) and (j<>-1) then",
    "  begin",
    "    MeshInfoGetRot(i, x, y, z);",
    "    MeshInfoSetRot(i, x+(1*LagCount), y+(0.60*LagCount), z);",
    "",
    "    MeshInfoGetRot(i, x, y, z);",
    "    MeshInfoSetRot(j, x, y, z)",
    "  end else",
    "    Log('bla...');",
    "",
    "  Result := 1;",
    "end;",
    "",
    "begin",
    "",
    "end.",
};

TEST(ScriptHost, StartupSceneScriptTurnsTheBoxAndCopiesItsRotationToTheWindow) {
  TFakeScene Scene;
  Scene.Meshes = {{"Window", {0, 0, 0}}, {"Box", {0, 0, 0}}};
  std::vector<std::string> Others;
  TScriptComponent S(nullptr);
  for (const char* Line : StartupScript) S.Script().push_back(Line);
  // the four functions the script uses act on the scene; the other 37 record any call
  S.OnCompile = [&](TScriptComponent* Sender) {
    Sender->AddFunction("procedure Log(s : string);", [&](TScriptCall& C) { Scene.Log.push_back(C.String(0)); });
    Sender->AddFunction("function MeshInfoGetIndex(Name : string): integer;",
                        [&](TScriptCall& C) { C.ResultInteger(Scene.IndexOf(C.String(0))); });
    Sender->AddFunction("procedure MeshInfoGetRot(Index : integer; var x, y, z : single);", [&](TScriptCall& C) {
      // Any index outside the scene, -1 converted to size_t included, makes at() throw.
      const auto& R = Scene.Meshes.at(static_cast<size_t>(C.Integer(0))).second;
      C.SetSingle(1, R[0]);
      C.SetSingle(2, R[1]);
      C.SetSingle(3, R[2]);
    });
    Sender->AddFunction("procedure MeshInfoSetRot(Index : integer; x, y, z : single);", [&](TScriptCall& C) {
      Scene.Meshes.at(static_cast<size_t>(C.Integer(0))).second = {C.Single(1), C.Single(2), C.Single(3)};
    });
    for (const char* Declaration : EngineDeclarations) {
      std::string Text = Declaration;
      // These four names are already registered above. Registering a name twice fails the compile
      // with "declared twice", so their engine declarations are skipped here.
      if (Text.find("Log(") != std::string::npos || Text.find("MeshInfoGetIndex") != std::string::npos ||
          Text.find("MeshInfoGetRot") != std::string::npos || Text.find("MeshInfoSetRot") != std::string::npos)
        continue;
      // An ASSERT inside the lambda returns only from the lambda, skipping the remaining
      // declarations.
      ASSERT_TRUE(Sender->AddFunction(Text, [&](TScriptCall& C) { Record(C, Others); })) << Text;
    }
  };
  ASSERT_TRUE(S.Compile()) << Messages(S);
  ASSERT_TRUE(S.Execute());
  // The lookup ignores case. Longint is reported back as Integer.
  TScriptMethod Run = S.GetProcMethod("RUN");
  ASSERT_TRUE(Run);
  ASSERT_EQ(Run.ParamCount(), 1);
  EXPECT_EQ(Run.ParamType(0), TScriptType::Single);
  EXPECT_EQ(Run.ResultType(), TScriptType::Integer);

  // Two calls with LagCount 0.5 turn the Box (index 1) from (0,0,0) to (0.5,0.3,0) and then to
  // (1.0,0.6,0). Each call copies the result to the Window (index 0) and returns 1.
  EXPECT_EQ(Run.Call({0.5f}).AsInteger(), 1);
  EXPECT_EQ(Run.Call({0.5f}).AsInteger(), 1);
  const auto& Box = Scene.Meshes[1].second;
  EXPECT_FLOAT_EQ(Box[0], 1.0f);
  EXPECT_FLOAT_EQ(Box[1], 0.6f);
  // z is never changed, so an exact comparison holds.
  EXPECT_EQ(Box[2], 0.0f);
  EXPECT_EQ(Scene.Meshes[0].second, Box);
  EXPECT_TRUE(Scene.Log.empty());
  EXPECT_TRUE(Others.empty());

  // The Box is now index 0 and 'Window' yields -1, so Run takes the else branch, logs, and leaves
  // the Box at 1.0.
  Scene.Meshes.erase(Scene.Meshes.begin());  // no "Window" any more
  EXPECT_EQ(Run.Call({0.5f}).AsInteger(), 1);
  EXPECT_EQ(Scene.Log, std::vector<std::string>{"bla..."});
  EXPECT_FLOAT_EQ(Scene.Meshes[0].second[0], 1.0f);
}

TEST(ScriptHost, ScriptFunctionsAreFoundWithoutRegardToCaseAndTakeAndReturnValues) {
  TScriptComponent S(nullptr);
  SetSource(S, R"(
procedure Bump(var n: Integer; var s: string; Step: Integer); begin n := n + Step; s := s + '!' end;
function Describe(x: Double; b: Boolean): String; begin if b then Result := FloatToStr(x) else Result := 'no' end;
begin end.)");
  ASSERT_TRUE(S.Compile()) << Messages(S);
  // The same routine is found under every spelling of its name.
  for (const char* Name : {"bump", "BUMP", "Bump"}) EXPECT_TRUE(S.GetProcMethod(Name)) << Name;
  EXPECT_FALSE(S.GetProcMethod("Missing"));
  EXPECT_FALSE(S.GetProcMethod(""));  // the main block has no name

  TScriptMethod Bump = S.GetProcMethod("bump");
  EXPECT_TRUE(Bump.ParamIsVar(0));
  EXPECT_FALSE(Bump.ParamIsVar(2));
  EXPECT_EQ(Bump.ResultType(), TScriptType::None);
  // Arguments for var parameters are written back into this vector, which gives 5 + 3 = 8 and 'hi'
  // + '!'.
  std::vector<TScriptValue> Args = {TScriptValue(int32_t(5)), TScriptValue("hi"), TScriptValue(int32_t(3))};
  EXPECT_EQ(Bump.Call(Args).Type(), TScriptType::None);
  EXPECT_EQ(Args[0].AsInteger(), 8);
  EXPECT_EQ(Args[1].AsString(), "hi!");
  // an Integer widens to a Double argument, as in the language
  EXPECT_EQ(S.GetProcMethod("Describe").Call({int32_t(2), true}).AsString(), "2");
  EXPECT_EQ(S.GetProcMethod("Describe").Call({0.25, false}).AsString(), "no");

  EXPECT_THROW(Bump.Call({int32_t(1)}), EScriptError);                        // too few arguments
  EXPECT_THROW(Bump.Call({"x", "y", int32_t(1)}), EScriptError);              // a String for an Integer
  EXPECT_THROW(S.GetProcMethod("Describe").Call({"x", true}), EScriptError);  // a String for a Double
}

TEST(ScriptHost, MethodsOfAnOldCompileOrAFreedComponentThrowInsteadOfRunning) {
  auto S = std::make_unique<TScriptComponent>(nullptr);
  SetSource(*S, "function F: Integer; begin Result := 1 end; begin end.");
  ASSERT_TRUE(S->Compile());
  TScriptMethod Old = S->GetProcMethod("F");
  EXPECT_EQ(Old.Call().AsInteger(), 1);
  SetSource(*S, "function F: Integer; begin Result := 2 end; begin end.");
  ASSERT_TRUE(S->Compile());
  // A method fetched before a recompile throws rather than running the new code; one fetched
  // afterwards runs it.
  EXPECT_THROW(Old.Call(), EScriptError);
  TScriptMethod New = S->GetProcMethod("F");
  EXPECT_EQ(New.Call().AsInteger(), 2);
  // Freeing the component makes its methods throw as well.
  S.reset();
  EXPECT_THROW(New.Call(), EScriptError);
}

TEST(ScriptHost, MainBlockRunsWithFreshGlobalsWhichFunctionsCallsThenShare) {
  TScriptComponent S(nullptr);
  SetSource(S, R"(var n: Integer; s: string;
function Run(LagCount: Single): Longint; begin n := n + 1; s := s + 'x'; Result := n * 10 + Length(s) end;
begin n := 10; s := 'ab' end.)");
  ASSERT_TRUE(S.Compile());
  TScriptMethod Run = S.GetProcMethod("Run");
  // n goes from 0 to 1 and s from '' to 'x', so the result is 1 * 10 + 1.
  EXPECT_EQ(Run.Call({0.0f}).AsInteger(), 11);  // before the main block, globals start at zero
  // The main block sets n = 10 and s = 'ab'. Calls then share those globals: 11 * 10 + 3 = 113,
  // then 12 * 10 + 4 = 124. A second Execute starts again from the main block, giving 113 once
  // more.
  ASSERT_TRUE(S.Execute());
  EXPECT_EQ(Run.Call({0.0f}).AsInteger(), 113);
  EXPECT_EQ(Run.Call({0.0f}).AsInteger(), 124);
  ASSERT_TRUE(S.Execute());
  EXPECT_EQ(Run.Call({0.0f}).AsInteger(), 113);
}

// Host functions that compile and run a second script, and that call back into the running one.
TEST(ScriptHost, HostFunctionsRunOtherScriptsAndCallBackIntoTheRunningOne) {
  std::vector<std::string> Log;
  auto AddLog = [&Log](TScriptComponent* S) {
    S->AddFunction("procedure Log(s : string);", [&Log](TScriptCall& C) { Log.push_back(C.String(0)); });
  };
  TScriptComponent Outer(nullptr);
  Outer.OnCompile = [&](TScriptComponent* S) {
    AddLog(S);
    // RunOther builds a second component on the stack inside the handler, compiles and runs it,
    // and returns its Calc(n). Inner is destroyed when the handler returns.
    S->AddFunction("function RunOther(n: Integer): Integer;", [&](TScriptCall& C) {
      TScriptComponent Inner(nullptr);
      // Inner writes into the same Log vector through AddLog.
      Inner.OnCompile = AddLog;
      SetSource(Inner, "function Calc(a: Integer): Integer; begin Log('inner'); Result := a * 3 end;\n"
                       "begin Log('inner main') end.");
      if (!Inner.Compile() || !Inner.Execute()) throw std::runtime_error("inner script failed");
      C.ResultInteger(Inner.GetProcMethod("calc").Call({C.Integer(0)}).AsInteger());
    });
    // Again re-enters the running Outer component by calling its Twice.
    S->AddFunction("function Again(n: Integer): Integer;", [&](TScriptCall& C) {
      EXPECT_TRUE(Outer.Running());
      C.ResultInteger(Outer.GetProcMethod("Twice").Call({C.Integer(0)}).AsInteger());
    });
  };
  SetSource(Outer, R"(
function Twice(n: Integer): Integer; var t: string; begin t := 'tmp'; Result := n * 2 end;
function Run(LagCount : single): Longint;
var a, b: Integer; s: string;
begin
  s := 'kept';
  a := RunOther(5);
  b := Again(a);
  Log(s + ' ' + IntToStr(a) + ' ' + IntToStr(b));
  Result := Again(Again(1)) + Twice(100);
end;
begin end.)");
  ASSERT_TRUE(Outer.Compile()) << Messages(Outer);
  // RunOther(5) logs 'inner main' and 'inner' and gives 15, and Again(15) = Twice(15) = 30. s
  // keeps 'kept' across both nested runs, and Twice's own local t does not touch it.
  // Again(Again(1)) = Again(2) = 4, and adding Twice(100) = 200 gives 204.
  EXPECT_EQ(Outer.GetProcMethod("Run").Call({0.0f}).AsInteger(), 204);
  EXPECT_EQ(Log, (std::vector<std::string>{"inner main", "inner", "kept 15 30"}));
  EXPECT_FALSE(Outer.Running());
}

TEST(ScriptHost, ErrorsOfHostFunctionsEndTheRunAtTheCall) {
  struct TRow {
    const char* Name;
    std::function<void(TScriptCall&)> Handler;
    const char* Message;
  };
  const TRow Rows[] = {
      {"exception", [](TScriptCall&) { throw std::runtime_error("disk full"); }, "error in 'Fail': disk full"},
      {"wrong parameter type", [](TScriptCall& C) { (void)C.Integer(0); },
       "error in 'Fail': parameter s of 'Fail' is String, not Integer"},
      {"write to a value parameter", [](TScriptCall& C) { C.SetString(0, "x"); },
       "error in 'Fail': parameter s of 'Fail' is not a var parameter"},
      {"error of a nested script",
       [](TScriptCall&) {
         TScriptComponent Inner(nullptr);
         // a starts at zero, so 1 div a fails at column 10.
         SetSource(Inner, "var a: Integer;\nbegin\n  a := 1 div a\nend.");
         // ASSERT_TRUE here returns only from the handler.
         ASSERT_TRUE(Inner.Compile());
         if (!Inner.Execute()) {
           TScriptMessage E = Inner.ExecError();
           throw EScriptError(E.Message, E.Line, E.Col);
         }
       },
       "error in 'Fail': line 3, column 10: division by zero"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TScriptComponent S(nullptr);
    S.OnCompile = [&](TScriptComponent* Sender) { Sender->AddFunction("procedure Fail(s: string);", Row.Handler); };
    SetSource(S, "var n: Integer;\nbegin\n  n := 1; Fail('a'); n := 2\nend.");
    ASSERT_TRUE(S.Compile());
    EXPECT_FALSE(S.Execute());
    TScriptMessage E = S.ExecError();
    EXPECT_EQ(E.Message, Row.Message);
    EXPECT_EQ(E.Line, 3);
    EXPECT_EQ(E.Col, 11);
    EXPECT_FALSE(S.Running());
  }
}

TEST(ScriptHost, StopEndsTheRunWhenTheHostFunctionReturns) {
  std::vector<std::string> Log;
  TScriptComponent S(nullptr);
  S.OnCompile = [&](TScriptComponent* Sender) {
    Sender->AddFunction("procedure Log(s : string);", [&](TScriptCall& C) { Log.push_back(C.String(0)); });
    // Stop is called from within a host function, and the run ends once Halt returns.
    Sender->AddFunction("procedure Halt;", [&](TScriptCall&) { S.Stop(); });
  };
  SetSource(S, "procedure Deep(n: Integer); begin if n = 0 then Halt else Deep(n - 1); Log('back') end;\n"
               "begin Log('a'); Deep(3); Log('b') end.");
  ASSERT_TRUE(S.Compile());
  EXPECT_TRUE(S.Execute());  // stopped is not failed
  // Deep(3) recurses down to Halt at n = 0. Neither 'back' from any of the four frames nor 'b' is
  // logged.
  EXPECT_EQ(Log, std::vector<std::string>{"a"});
  EXPECT_FALSE(S.Running());
  S.Stop();  // while nothing runs: no effect on the next run
  // This run calls Halt again and so logs only 'a'. It gets as far as the first run did, so the
  // idle Stop was not carried over to it.
  EXPECT_TRUE(S.Execute());
  EXPECT_EQ(Log, (std::vector<std::string>{"a", "a"}));
}

TEST(ScriptHost, AComponentFreedByItsOwnHostFunctionStopsSafely) {
  std::vector<std::string> Log;
  auto* S = new TScriptComponent(nullptr);
  S->OnCompile = [&](TScriptComponent* Sender) {
    Sender->AddFunction("procedure Log(s : string);", [&](TScriptCall& C) { Log.push_back(C.String(0)); });
    // The handler deletes the component whose Execute is still on the stack. Execute still returns
    // true, 'b' is never logged, and the test does not touch S again.
    Sender->AddFunction("procedure FreeMe;", [S](TScriptCall&) { delete S; });
  };
  SetSource(*S, "begin Log('a'); FreeMe; Log('b') end.");
  ASSERT_TRUE(S->Compile());
  EXPECT_TRUE(S->Execute());
  EXPECT_EQ(Log, std::vector<std::string>{"a"});
}

TEST(ScriptHost, CompileAndExecuteAreRefusedWhileTheScriptRuns) {
  TScriptComponent S(nullptr);
  bool CompiledInside = true, ExecutedInside = true;
  S.OnCompile = [&](TScriptComponent* Sender) {
    Sender->AddFunction("procedure Poke;", [&](TScriptCall&) {
      // Both calls come from inside F's run and return false. The refused Compile leaves the
      // single message checked below, and F goes on to return 5.
      ExecutedInside = S.Execute();
      CompiledInside = S.Compile();
    });
  };
  SetSource(S, "function F: Integer; begin Poke; Result := 5 end; begin end.");
  ASSERT_TRUE(S.Compile());
  EXPECT_EQ(S.GetProcMethod("F").Call().AsInteger(), 5);
  EXPECT_FALSE(ExecutedInside);
  EXPECT_FALSE(CompiledInside);
  ASSERT_EQ(S.CompilerMessageCount(), 1);
  EXPECT_EQ(S.CompilerMessages(0).Message, "cannot compile the script while it is running");
}

TEST(ScriptHost, ProcedureCheckSeesEveryRoutineAndCanRejectOne) {
  TScriptComponent S(nullptr);
  std::vector<std::string> Seen;
  // The hook receives each script routine's name and its declaration in normalised form; returning
  // false rejects that routine.
  S.OnVerifyProc = [&](TScriptComponent*, const std::string& Name, const std::string& Declaration) {
    Seen.push_back(Declaration);
    return Name != "Secret";
  };
  SetSource(S, "function Run(LagCount : single): Longint; begin Result := 1 end;\n"
               "procedure Swap(var a, b: Integer; const s: string); begin end;\nbegin end.");
  ASSERT_TRUE(S.Compile());
  // Normalisation gives type names their own case, turns Longint into Integer, drops the space
  // before a colon, and splits "var a, b" into one var per parameter.
  EXPECT_EQ(Seen, (std::vector<std::string>{"function Run(LagCount: Single): Integer;",
                                            "procedure Swap(var a: Integer; var b: Integer; const s: String);"}));
  SetSource(S, "procedure Open; begin end;\n  procedure Secret; begin end;\nbegin end.");
  EXPECT_FALSE(S.Compile());
  ASSERT_EQ(S.CompilerMessageCount(), 1);
  EXPECT_EQ(S.CompilerMessages(0).MessageToString(), "line 2, column 13: the host rejected 'Secret'");
  EXPECT_FALSE(S.GetProcMethod("Open"));
}

TEST(ScriptHost, BadRegistrationsFailTheCompileWithTheirText) {
  struct TRow {
    std::vector<const char*> Declarations;
    const char* Message;
  };
  // Columns count from 1 within the declaration text: "procedure Log(s : string" has 24
  // characters, so its end is column 25. The duplicate check ignores case, so LOG clashes with
  // Log.
  const TRow Rows[] = {
      {{"procedure Log(s : string"}, "host declaration \"procedure Log(s : string\", column 25: ')' expected but end of declaration found"},
      {{"function F(a: Integer);"}, "host declaration \"function F(a: Integer);\", column 23: ':' and the result type expected but ';' found"},
      {{"procedure P(a: array of Integer);"}, "host declaration \"procedure P(a: array of Integer);\", column 16: arrays are not supported"},
      {{"procedure P; begin"}, "host declaration \"procedure P; begin\", column 14: the end of the declaration expected but 'begin' found"},
      {{"procedure Log(s: string);", "procedure LOG(i: Integer);"}, "host function 'LOG' is declared twice"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Message);
    TScriptComponent S(nullptr);
    S.OnCompile = [&](TScriptComponent* Sender) {
      for (const char* D : Row.Declarations) Sender->AddFunction(D, [](TScriptCall&) {});
    };
    SetSource(S, "begin end.");
    EXPECT_FALSE(S.Compile());
    ASSERT_EQ(S.CompilerMessageCount(), 1);
    EXPECT_EQ(S.CompilerMessages(0).MessageToString(), Row.Message);
  }
  TScriptComponent S(nullptr);
  EXPECT_FALSE(S.AddFunction("procedure Log(s: string);", [](TScriptCall&) {}));  // only while compiling
}

TEST(ScriptHost, SourceLoadsFromAFileWithEitherLineEnding) {
  namespace fs = std::filesystem;
  // The process id in the name keeps concurrent test processes on different files.
  fs::path File = fs::temp_directory_path() / ("zelvo-script-" + std::to_string(getpid()) + ".pas");
  // Three lines end in \r\n and one in \n; binary mode writes the \r bytes exactly as given.
  std::ofstream(File, std::ios::binary) << "var n: Integer;\r\nfunction Run(LagCount : single): Longint;\r\n"
                                           "begin Result := n end;\nbegin n := 3 end.\r\n";
  TScriptComponent S(nullptr);
  ASSERT_TRUE(S.LoadScriptFromFile(File.string()));
  // The file is removed right after loading, and Compile then works from the stored lines.
  fs::remove(File);
  // Four lines come back with the \r removed, as element 0 shows.
  ASSERT_EQ(S.Script().size(), 4u);
  EXPECT_EQ(S.Script()[0], "var n: Integer;");
  ASSERT_TRUE(S.Compile());
  ASSERT_TRUE(S.Execute());
  // run returns the n = 3 set by the main block.
  EXPECT_EQ(S.GetProcMethod("run").Call({1.0f}).AsInteger(), 3);
  // The file was removed above, so this load fails.
  EXPECT_FALSE(S.LoadScriptFromFile(File.string()));
  EXPECT_EQ(S.Script().size(), 4u);  // a failed load keeps the source
}

}  // namespace
}  // namespace zelvo

// What bad scripts get: compile errors with their position, and run-time errors that end the
// run and leave the component usable.
#include <gtest/gtest.h>

#include "ScriptTestHost.h"

namespace zelvo {
namespace {

using testing::RunScript;
using testing::SetSource;

// One table row: a script, the 1-based line and column where its error is expected, and the exact
// message text.
struct TErrorRow {
  std::string Source;
  int Line;
  int Col;
  const char* Message;
};

// Host functions with var parameters, for the rows on var arguments.
const char* const Hosts[] = {
    "procedure MeshInfoGetRot(Index : integer; var x, y, z : single);",
    "function InputGetAction(Action : string; var Axis: integer): boolean;",
    "procedure CameraGetFOV(var FOV : single);",
};

// Each row must yield exactly one compiler message. Errors in constant operands are reported by
// the compiler rather than at run time: "i := 7 div 0" gives column 14, the 'div', and
// StrToInt('12x') gives column 21, the quoted literal. The 300-parenthesis row expects column 113.
// "begin PrintI(" takes 13 columns, so that column is the hundredth of the extra '('.
const TErrorRow CompileErrors[] = {
    {"begin x := 1; end.", 1, 7, "unknown identifier 'x'"},
    {"var i: Integer;\nbegin\n  i := 'a';\nend.", 3, 8, "incompatible types: got String, expected Integer"},
    {"var i: Integer;\nbegin\n  i := 2.5;\nend.", 3, 8, "incompatible types: got Double, expected Integer"},
    {"begin\n  if 1 then ;\nend.", 2, 6, "Boolean expression expected, got Integer"},
    {"var i: Integer;\nbegin i := 1 i := 2 end.", 2, 14, "';' expected but identifier 'i' found"},
    {"var i: Integer;\nbegin\n  i := (1 + ;\nend.", 3, 13, "expression expected but ';' found"},
    {"begin\n  if True do ;\nend.", 2, 11, "'then' expected but 'do' found"},
    {"begin end", 1, 10, "'.' expected but end of script found"},
    {"", 1, 1, "unexpected end of script: the main block 'begin ... end.' is missing"},
    {"begin\n  PrintS('abc);\nend.", 2, 10, "unterminated string"},
    {"begin { never closed\nend.", 1, 7, "unterminated comment"},
    {"begin\n  PrintI(3 ? 4);\nend.", 2, 12, "unexpected character '?'"},
    {"var a: array[0..2] of Integer;\nbegin end.", 1, 8, "arrays are not supported"},
    {"type TPoint = record x: Integer; end;\nbegin end.", 1, 15, "records are not supported"},
    {"type TThing = class end;\nbegin end.", 1, 15, "classes are not supported"},
    {"type TNumber = Integer;\nbegin end.", 1, 1, "type declarations are not supported"},
    {"var b: Byte;\nbegin end.", 1, 8, "type 'Byte' is not supported"},
    {"var s: string;\nbegin s[1] := 'a' end.", 2, 8, "indexing is not supported ('[')"},
    {"uses SysUtils;\nbegin end.", 1, 1, "units are not supported ('uses')"},
    {"begin\n  try PrintI(1) except end;\nend.", 2, 3, "exceptions are not supported ('try', 'raise')"},
    {"procedure P;\n  procedure Q; begin end;\nbegin end;\nbegin end.", 2, 3, "nested procedures and functions are not supported"},
    {"var i: Integer; i: Single;\nbegin end.", 1, 17, "duplicate identifier 'i'"},
    {"procedure P(a: Integer); begin end;\nbegin P(1, 2) end.", 2, 12, "too many arguments for 'P' (it takes 1)"},
    {"procedure P(a, b: Integer); begin end;\nbegin P(1) end.", 2, 7, "not enough arguments for 'P' (it takes 2, got 1)"},
    {"procedure P; begin end;\nvar i: Integer;\nbegin i := P end.", 3, 12, "procedure 'P' does not return a value"},
    {"function F: Integer; forward;\nbegin end.", 1, 10, "'F' is declared forward but has no body"},
    {"begin\n  break\nend.", 2, 3, "'Break' outside a loop"},
    {"const N = 5;\nbegin N := 6 end.", 2, 7, "cannot assign to constant 'N'"},
    {"var i: Integer;\nbegin for i := 1 to 3 do i := 5 end.", 2, 26, "cannot assign to for-loop variable 'i'"},
    {"procedure P(const s: string); begin s := 'x' end;\nbegin end.", 1, 37, "cannot assign to constant parameter 's'"},
    {"var d: Double;\nbegin for d := 1 to 3 do end.", 2, 11, "the for-loop variable 'd' must be an Integer"},
    {"var i: Integer;\nbegin i := 7 div 0 end.", 2, 14, "division by zero"},
    {"var s: string;\nbegin s := s - 'a' end.", 2, 14, "operator '-' cannot be applied to String and String"},
    {"var b: Boolean;\nbegin b := b < 1 end.", 2, 14, "cannot compare Boolean with Integer"},
    {"var i: Integer;\nbegin case i of 1: ; 0..2: ; end end.", 2, 22, "duplicate case label"},
    {"var i: Integer;\nbegin case i of 'a': ; end end.", 2, 17, "case label of type String for a selector of type Integer"},
    {"var i: Integer;\nbegin i := $100000000 end.", 2, 12, "integer constant out of range"},
    {"var i: Integer;\nbegin i := StrToInt('12x') end.", 2, 21, "'12x' is not a valid Integer"},
    {"const K = 1; var i: Integer;\nbegin case i of i: ; end end.", 2, 17, "constant expression expected"},
    {"begin PrintI(" + std::string(300, '(') + "1" + std::string(300, ')') + ") end.", 1, 113,
     "statements or expressions nested too deeply"},
    // var arguments must be variables of exactly the declared type
    {"var y, z: Single;\nbegin MeshInfoGetRot(0, 1.5, y, z) end.", 2, 25, "argument 2 of 'MeshInfoGetRot' must be a variable"},
    {"var y, z: Single;\nbegin MeshInfoGetRot(0, y + 1, y, z) end.", 2, 25, "argument 2 of 'MeshInfoGetRot' must be a variable"},
    {"var d: Double; y, z: Single;\nbegin MeshInfoGetRot(0, d, y, z) end.", 2, 25,
     "argument 2 of 'MeshInfoGetRot' must be a variable of type Single, not Double"},
    {"var i: Integer;\nbegin CameraGetFOV(i) end.", 2, 20, "argument 1 of 'CameraGetFOV' must be a variable of type Single, not Integer"},
    {"var x: Single; b: Boolean;\nbegin b := InputGetAction('a', x) end.", 2, 32,
     "argument 2 of 'InputGetAction' must be a variable of type Integer, not Single"},
    {"var i: Integer; b: Boolean;\nbegin for i := 1 to 2 do b := InputGetAction('a', i) end.", 2, 51,
     "argument 2 of 'InputGetAction' cannot be the for-loop variable 'i'"},
    {"procedure P(const f: Single); begin CameraGetFOV(f) end;\nbegin end.", 1, 50,
     "argument 1 of 'CameraGetFOV' cannot be the constant parameter 'f'"},
    {"begin MeshInfoGetRot('0', 1, 2, 3) end.", 1, 22, "incompatible type for argument 1 of 'MeshInfoGetRot': got String, expected Integer"},
};

// A fresh component is built for each row, so compiler messages from one row never add to the
// next.
TEST(ScriptErrors, CompileErrorsNameTheProblemAndItsPosition) {
  for (const TErrorRow& Row : CompileErrors) {
    SCOPED_TRACE(Row.Source);
    TScriptComponent S(nullptr);
    // Host functions are added in OnCompile, the only time AddFunction is accepted. The
    // var-argument rows need MeshInfoGetRot, InputGetAction and CameraGetFOV, and other rows need
    // PrintI and PrintS. The handlers do nothing because no row gets as far as running.
    S.OnCompile = [](TScriptComponent* Sender) {
      for (const char* H : Hosts) Sender->AddFunction(H, [](TScriptCall&) {});
      Sender->AddFunction("procedure PrintI(i: Integer);", [](TScriptCall&) {});
      Sender->AddFunction("procedure PrintS(s: string);", [](TScriptCall&) {});
    };
    SetSource(S, Row.Source);
    // ASSERT_ returns from the whole test function, so a row that compiles, or yields more than
    // one message, ends the loop there; SCOPED_TRACE names its source.
    ASSERT_FALSE(S.Compile());
    ASSERT_EQ(S.CompilerMessageCount(), 1);
    const TScriptMessage& M = S.CompilerMessages(0);
    EXPECT_EQ(M.Message, Row.Message);
    EXPECT_EQ(M.Line, Row.Line);
    EXPECT_EQ(M.Col, Row.Col);
    // After a failed compile no routine can be fetched, even in rows that declare a procedure P.
    EXPECT_FALSE(S.GetProcMethod("P"));
  }
}

const TErrorRow RunErrors[] = {
    {"var a, b: Integer;\nbegin a := 1; b := 0;\n  a := a div b\nend.", 3, 10, "division by zero"},
    {"var a, b: Integer;\nbegin a := 1; b := 0;\n  a := a mod b\nend.", 3, 10, "division by zero"},
    {"var a, b: Integer;\nbegin a := -2147483648; b := -1;\n  a := a div b\nend.", 3, 10, "integer overflow in 'div'"},
    {"var d: Double; x: Single;\nbegin d := 0;\n  d := 1 / d\nend.", 3, 10, "division by zero"},
    {"var x, y: Single;\nbegin x := 1;\n  x := x / y\nend.", 3, 10, "division by zero"},
    {"procedure R(n: Integer); begin R(n + 1) end;\nbegin\n  R(0)\nend.", 1, 32, "stack overflow (recursion too deep)"},
    {"function S(t: string): string; begin Result := S(t + 'x') end;\nbegin\n  PrintS(S(''))\nend.", 1, 48,
     "stack overflow (recursion too deep)"},
    {"begin\n  while True do ;\nend.", 2, 3, "the step limit of 100000 jumps and calls was reached (endless loop?)"},
    {"var i: Integer;\nbegin\n  repeat i := i + 1 until False\nend.", 3, 3, "the step limit of 100000 jumps and calls was reached (endless loop?)"},
    {"var i, j: Integer;\nbegin\n  for i := 1 to 1000 do\n    for j := 1 to 1000 do ;\nend.", 4, 5,
     "the step limit of 100000 jumps and calls was reached (endless loop?)"},
    {"var s: string;\nbegin s := 'abc';\n  PrintI(StrToInt(s))\nend.", 3, 10, "'abc' is not a valid Integer"},
    {"var d: Double; i: Integer;\nbegin d := 1e10;\n  i := Trunc(d)\nend.", 3, 8, "value out of Integer range in 'Trunc'"},
    {"var d: Double; i: Integer;\nbegin d := -3e9;\n  i := Round(d)\nend.", 3, 8, "value out of Integer range in 'Round'"},
    {"var d: Double;\nbegin d := -1;\n  d := Sqrt(d)\nend.", 3, 8, "invalid floating-point operation: square root of a negative number"},
    {"var s: string;\nbegin s := 'x';\n  while True do s := s + s\nend.", 3, 24, "string too long"},
};

TEST(ScriptErrors, RunTimeErrorsEndTheRunWithTheirPosition) {
  for (const TErrorRow& Row : RunErrors) {
    SCOPED_TRACE(Row.Source);
    std::vector<std::string> Printed;
    TScriptComponent S(nullptr);
    // The limit matches the 100000 quoted in the step-limit messages, so those rows fail at the
    // same point every time.
    S.SetMaxSteps(100000);
    // RegisterPrinters adds the Print routines, which append what they print to Printed.
    S.OnCompile = [&](TScriptComponent* Sender) { testing::RegisterPrinters(*Sender, Printed); };
    SetSource(S, Row.Source);
    // On an unexpected compile failure, the first compiler message is shown.
    ASSERT_TRUE(S.Compile()) << S.CompilerMessages(0).MessageToString();
    for (int Attempt = 0; Attempt < 2; ++Attempt) {  // the failed run leaves the component as it was
      // A run-time error makes Execute return false, and the error with its position is read back
      // through ExecError.
      EXPECT_FALSE(S.Execute());
      TScriptMessage E = S.ExecError();
      EXPECT_EQ(E.Message, Row.Message);
      EXPECT_EQ(E.Line, Row.Line);
      EXPECT_EQ(E.Col, Row.Col);
      EXPECT_FALSE(S.Running());
    }
    // No row prints before failing. PrintI(StrToInt(s)) fails while evaluating its argument, and
    // PrintS(S('')) never gets its argument back. So any printed line means a run went past its
    // error.
    EXPECT_TRUE(Printed.empty());
  }
}

TEST(ScriptErrors, RunTimeErrorsOfCalledFunctionsThrowWithTheirPosition) {
  TScriptComponent S(nullptr);
  SetSource(S, "function Run(LagCount : single): Longint;\nbegin\n  Result := Trunc(1 / LagCount)\nend;\nbegin end.");
  ASSERT_TRUE(S.Compile());
  TScriptMethod Run = S.GetProcMethod("Run");
  EXPECT_EQ(Run.Call({0.5f}).AsInteger(), 2);
  // A script function called from the host reports its error by throwing EScriptError. what()
  // carries only the message, and Line() and Col() carry the position.
  try {
    Run.Call({0.0f});
    ADD_FAILURE() << "no error";
  } catch (const EScriptError& E) {
    EXPECT_STREQ(E.what(), "division by zero");
    EXPECT_EQ(E.Line(), 3);
    EXPECT_EQ(E.Col(), 21);
  }
  // The method stays callable after the exception and still computes correctly.
  EXPECT_EQ(Run.Call({0.25f}).AsInteger(), 4);
}

// Where the dialect chooses its own way: Integer arithmetic in 32 bits throughout, zeroed
// results and locals, and decimal constants beyond Integer as reals.
TEST(ScriptErrors, DialectChoicesWhereCompilersDiffer) {
  // One row: a script and the lines its printers must produce, in order.
  struct TRow {
    const char* Source;
    std::vector<std::string> Printed;
  };
  // Row 1: 2147483647 + 1 wraps to -2147483648, so the comparison prints FALSE, and -2147483648
  // div 2 is -1073741824. Row 2: the minimum mod -1 is 0, and both the product with -1 and Abs
  // wrap back to -2147483648. Row 4: locals start empty on each call, so P(2) again prints 0 and
  // '|' although P(1) assigned them.
  const TRow Rows[] = {
      {"var i: Integer;\nbegin i := 2147483647; PrintB(i + 1 > i); PrintI((i + 1) div 2) end.", {"B FALSE", "I -1073741824"}},
      {"var a, b: Integer;\nbegin a := -2147483648; b := -1; PrintI(a mod b); PrintI(a * b); PrintI(Abs(a)) end.",
       {"I 0", "I -2147483648", "I -2147483648"}},
      {"function F: Integer; begin end;\nfunction G: string; begin end;\nbegin PrintI(F); PrintS(G + '|') end.", {"I 0", "S |"}},
      {"procedure P(n: Integer); var i: Integer; s: string; begin PrintI(i); PrintS(s + '|'); i := n; s := 'x' end;\n"
       "begin P(1); P(2) end.",
       {"I 0", "S |", "I 0", "S |"}},
      {"var d: Double;\nbegin d := 3000000000; PrintF(d) end.", {"F 3e+09"}},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Source);
    // RunScript compiles and executes in one step, collecting the printed lines in R.Lines.
    testing::TRunResult R = RunScript(Row.Source);
    ASSERT_TRUE(R.Compiled && R.Executed) << R.Error.MessageToString();
    EXPECT_EQ(R.Lines, Row.Printed);
  }
}

}  // namespace
}  // namespace zelvo

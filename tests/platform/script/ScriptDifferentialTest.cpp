// Runs a table of small programs through our interpreter and through Free Pascal (Delphi mode)
// and compares what they print. Each case is a declaration part and a statement part; Free Pascal
// gets them as the locals and body of one procedure per case, all in one program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "ScriptTestHost.h"

namespace zelvo {
namespace {

// A case is the declaration part and the statement part of one small program. Free Pascal gets
// Decls as the locals of procedure CaseN and Body as its statements. RunOurs makes Decls the
// declarations of a whole program and Body its main block. Both therefore run the same text,
// though a function in Decls is nested on the Free Pascal side and top-level on ours.
struct TDiffCase {
  // Only labels failures through SCOPED_TRACE; it goes into neither program.
  const char* Name;
  const char* Decls;
  // Inserted as written between begin and end on both sides.
  const char* Body;
};

// Values are taken from variables where the point is the interpreter, not constant folding.
const TDiffCase Cases[] = {
    {"integer precedence", "var a, b, c: Integer;",
     "a := 7; b := -3; c := 2;\n"
     "PrintI(a + b * c - a div c mod 3); PrintI(a - b - c); PrintI((a + b) * c); PrintI(-a * -b);\n"
     "PrintI(a * b shl c); PrintI(1 + c shl 3); PrintI(2 + 3 * 4 - 10 div 3 mod 2);"},
    {"div and mod signs", "var a, b: Integer;",
     "a := -7; b := 2; PrintI(a div b); PrintI(a mod b); b := -2; PrintI(a div b); PrintI(a mod b);\n"
     "a := 7; PrintI(a div b); PrintI(a mod b); PrintI(a mod 3); PrintI(-a mod 3); PrintI(a div -3);"},
    {"bit operators", "var a, n: Integer;",
     "a := -8; n := 1; PrintI(a shr n); PrintI(a shl 3); PrintI(not a); PrintI(a and 12); PrintI(a or 3);\n"
     "PrintI(a xor 5); n := 33; PrintI(1 shl n); PrintI($F0 shr 4); PrintI(not 0); PrintI($7FFFFFFF and -256);"},
    {"integer wrap on store", "var i: Integer;",
     "i := 2147483647; i := i + 1; PrintI(i); i := 100000; i := i * i; PrintI(i); i := -2147483648; PrintI(i);\n"
     "i := i - 1; PrintI(i);"},
    {"real arithmetic", "var x, y: Single; d, e: Double; i: Integer;",
     "x := 1.5; i := 3; d := x / i + 0.25; PrintF(d); PrintF(7 / 2); e := 1; PrintF(e / 3);\n"
     "x := 0.1; PrintF(x); y := 0.2; x := x * y + 0.3; PrintF(x); d := i; PrintF(d * 2.5 - i);\n"
     "i := 16777217; x := i; PrintF(x); x := i + y; PrintF(x); PrintF(-x); d := -2.5; PrintF(-d * 4);"},
    {"real comparisons", "var x: Single; d: Double; i: Integer;",
     "x := 0.1; d := 0.1; i := 1; PrintB(x = d); PrintB(x > d); PrintB(i < x + 1); PrintB(d >= 0.1);\n"
     "PrintB(x <> 0.1); PrintB(i / 2 = 0.5); PrintB(2.5 > i);"},
    {"booleans", "var a, b: Boolean; i: Integer;",
     "a := True; b := False; i := 5;\n"
     "PrintB(a and b); PrintB(a or b); PrintB(a xor b); PrintB(not a); PrintB(not (i > 3)); PrintB(a = b);\n"
     "PrintB(b < a); PrintB((i <> -1) and (i <> 4)); PrintB(not b and a); PrintB(a xor b xor a);"},
    {"short-circuit evaluation",
     "var calls: Integer;\n"
     "function Side(v: Boolean): Boolean; begin calls := calls + 1; Result := v; end;",
     "calls := 0; PrintB(False and Side(True)); PrintB(True or Side(False)); PrintI(calls);\n"
     "PrintB(True and Side(False)); PrintB(False or Side(True)); PrintI(calls);\n"
     "PrintB(Side(False) and Side(True)); PrintI(calls);"},
    {"strings", "var s, t: string; n: Integer;",
     "s := 'abc'; t := s + 'def'; PrintS(t); PrintI(Length(t)); PrintS(Copy(t, 2, 3)); PrintS(Copy(t, 0, 2));\n"
     "PrintS(Copy(t, 5, 10)); PrintS(Copy(t, 9, 1) + '|'); PrintS(Copy(t, 2, -1) + '|'); PrintI(Pos('cd', t));\n"
     "PrintI(Pos('x', t)); PrintI(Pos('', t)); PrintS(UpperCase(t + 'Xy1')); PrintS(LowerCase('MiXeD 9'));\n"
     "n := -42; PrintS(IntToStr(n) + IntToStr(0)); PrintS('it''s'); PrintS('a'#66'c'#$44); PrintI(Length(''));"},
    {"string comparisons", "var s: string;",
     "s := 'abc'; PrintB(s < 'abd'); PrintB(s > 'ab'); PrintB('B' < 'a'); PrintB(s = 'abc'); PrintB(s <> 'ABC');\n"
     "PrintB('' < s); PrintB(s >= 'abc'); PrintB(s <= 'abb');"},
    {"string building", "var s: string; i: Integer;",
     "s := ''; for i := 1 to 5 do s := s + IntToStr(i * i); PrintS(s); s := 'x' + s; PrintS(s);\n"
     "s := s + s; PrintI(Length(s)); s := Copy(s, 3, 4); PrintS(s);"},
    {"number conversions", "var d: Double; x: Single; s: string;",
     "d := 0.5; PrintS(FloatToStr(d)); d := 2.25; PrintS(FloatToStr(d)); d := 1e20; PrintS(FloatToStr(d));\n"
     "d := 1e-5; PrintS(FloatToStr(d)); d := 1e-6; PrintS(FloatToStr(d)); d := 123456789012345; PrintS(FloatToStr(d));\n"
     "d := 1234567890123456; PrintS(FloatToStr(d)); d := -1.5; PrintS(FloatToStr(d)); d := 100; PrintS(FloatToStr(d));\n"
     "d := 1; d := d / 3; PrintS(FloatToStr(d)); d := 0.1; d := d + 0.2; PrintS(FloatToStr(d)); d := 0; PrintS(FloatToStr(d));\n"
     "x := 0.1; d := x; PrintS(FloatToStr(d)); d := 0.000123456789012345678; PrintS(FloatToStr(d));\n"
     "s := '123'; PrintI(StrToInt(s) + 1); PrintI(StrToInt('-45')); PrintI(StrToInt('$1F'));"},
    {"rounding and maths", "var d: Double; x: Single; i: Integer;",
     "d := 2.5; PrintI(Round(d)); d := 3.5; PrintI(Round(d)); d := -2.5; PrintI(Round(d)); d := -0.5; PrintI(Round(d));\n"
     "d := 2.6; PrintI(Round(d)); d := -2.7; PrintI(Trunc(d)); PrintI(Round(d)); x := 7.9; PrintI(Trunc(x));\n"
     "i := -5; PrintI(Abs(i)); d := -2.5; PrintF(Abs(d)); x := -0.25; PrintF(Abs(x)); d := 2; PrintF(Sqrt(d));\n"
     "d := 1; PrintF(Sin(d)); PrintF(Cos(d)); PrintF(Sqrt(16)); PrintI(Trunc(1e9));"},
    {"if and else", "var i: Integer;",
     "for i := 0 to 3 do\n"
     "  if i = 0 then PrintS('zero') else if i = 1 then PrintS('one') else if i > 2 then PrintS('big') else PrintS('two');\n"
     "i := 5; if i > 3 then if i > 10 then PrintS('a') else PrintS('b');\n"
     "if i < 3 then begin PrintS('c'); PrintS('d') end else begin PrintS('e'); end;"},
    {"while, break and continue", "var i, sum: Integer;",
     "i := 0; sum := 0;\n"
     "while i < 20 do begin i := i + 1; if i mod 3 = 0 then continue; if i > 14 then break; sum := sum + i; end;\n"
     "PrintI(i); PrintI(sum); while False do PrintS('never');"},
    {"repeat until", "var i: Integer;",
     "i := 10; repeat i := i - 3; PrintI(i) until i < 0; repeat i := i + 1; if i = 2 then continue; PrintI(i) until i >= 3;"},
    {"for loops", "var i, j, n: Integer;",
     "n := 3; for i := 1 to n do PrintI(i); for i := n downto 1 do PrintI(i * 10);\n"
     "for i := 5 to 1 do PrintS('never'); for i := 1 downto 5 do PrintS('never');\n"
     "for i := -2 to -2 do PrintI(i); for i := 1 to 3 do for j := i to 3 do begin if j = 3 then break; PrintI(i * 10 + j) end;\n"
     "j := 0; for i := 1 to 10 do begin if i mod 2 = 0 then continue; j := j + i end; PrintI(j);"},
    {"for loop bounds evaluated once", "var i, n, count: Integer;",
     "n := 3; count := 0; for i := 1 to n do begin n := n + 1; count := count + 1 end; PrintI(count); PrintI(n);"},
    {"case statement", "var i: Integer; b: Boolean;",
     "for i := -1 to 9 do\n"
     "  case i of\n"
     "    0: PrintS('zero');\n"
     "    1, 3: PrintS('one or three');\n"
     "    4..6, 8: begin PrintS('four to six or eight'); PrintI(i) end;\n"
     "  else PrintS('other'); PrintI(i);\n"
     "  end;\n"
     "b := True; case b of False: PrintS('f'); True: PrintS('t'); end; case i of 1: PrintS('x') end;"},
    {"functions and recursion",
     "function Fib(n: Integer): Integer;\n"
     "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;\n"
     "function Twice(x: Double): Double; begin Twice := x * 2 end;\n"
     "function Sign(i: Integer): Integer; begin if i < 0 then Exit(-1); if i = 0 then begin Result := 0; Exit end; Result := 1 end;\n"
     "function Greet(const Name: string): string; begin Result := 'hi ' + Name end;",
     "PrintI(Fib(15)); PrintF(Twice(1.25)); PrintI(Sign(-4)); PrintI(Sign(0)); PrintI(Sign(9)); PrintS(Greet('bo'));\n"
     "PrintS(Greet(Greet('x'))); PrintI(Fib(Sign(5) + 5));"},
    {"forward declarations",
     "function IsOdd(n: Integer): Boolean; forward;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1) end;\n"
     "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1) end;",
     "PrintB(IsEven(10)); PrintB(IsOdd(7)); PrintB(IsEven(3));"},
    {"var parameters",
     "var a, b: Integer; s: string; x: Single;\n"
     "procedure Swap(var p, q: Integer); var t: Integer; begin t := p; p := q; q := t end;\n"
     "procedure Grow(var v: string; n: Integer); begin while n > 0 do begin v := v + '*'; n := n - 1 end end;\n"
     "procedure Half(var f: Single); begin f := f / 2 end;\n"
     "procedure Outer(var p: Integer); begin Swap(p, a); p := p + 100 end;",
     "a := 1; b := 2; Swap(a, b); PrintI(a); PrintI(b); s := 'ab'; Grow(s, 3); PrintS(s);\n"
     "x := 3; Half(x); Half(x); PrintF(x); b := 7; Outer(b); PrintI(a); PrintI(b);"},
    {"Inc and Dec", "var i, j: Integer;",
     "i := 5; Inc(i); PrintI(i); Inc(i, 10); PrintI(i); Dec(i); PrintI(i); j := 3; Dec(i, j * 2); PrintI(i);"},
    {"constants", "const N = 10; Half = N div 2; Name = 'zel' + 'vo'; Ratio = 1.5; Flag = not False;\n var i: Integer;",
     "i := N * Half; PrintI(i); PrintS(Name); PrintF(Ratio * 2); PrintB(Flag); PrintI(Length(Name)); PrintI(-N);"},
    {"integer to real widening in calls",
     "var i: Integer; x: Single;\n"
     "function Avg(a, b: Double): Double; begin Result := (a + b) / 2 end;",
     "i := 3; x := 2.5; PrintF(i); PrintF(x); PrintF(Avg(i, x)); PrintF(Avg(1, 2)); x := i; PrintF(x * x);"},
    {"letter case and comments", "VAR Count: INTEGER; { block } (* another *) // line",
     "count := 2; { a comment } COUNT := Count * 3; // to the end of the line\n"
     "(* spans\n two lines *) PrintI(cOuNt); PRINTS(inttostr(COUNT + 1)); IF Count > 5 THEN printb(TRUE);"},
    {"hexadecimal and extreme constants", "var i: Integer;",
     "PrintI($FF); PrintI($7FFFFFFF); i := -2147483648; PrintI(i); PrintI(2147483647); PrintI(-$10);"},
    {"nested calls and strings as results",
     "function Wrap(const s: string; n: Integer): string; var i: Integer; begin Result := s; for i := 1 to n do Result := '(' + Result + ')' end;\n"
     "function Len2(a, b: string): Integer; begin Result := Length(a) * 10 + Length(b) end;",
     "PrintS(Wrap('x', 3)); PrintI(Len2(Wrap('', 2), Copy('abcdef', 2, 2))); PrintS(UpperCase(Wrap(IntToStr(Len2('a', 'bc')), 1)));"},
    {"calls nested in mixed argument lists",
     "function Mix(a: Integer; s: string; b: Double; t: string): string;\n"
     "begin Result := s + IntToStr(a) + t + FloatToStr(b) end;\n"
     "function Id(i: Integer): Integer; begin Result := i end;",
     "PrintS(Mix(Id(1) + Id(2) * Id(3), Mix(4, 'a', 0.5, 'b'), Id(5) / 2, UpperCase(Mix(Id(6), 'c', Id(7), Copy('xyz', Id(2), Id(1))))));\n"
     "PrintI(Id(Id(Id(1) + Id(2)) * Id(Id(3) - Id(4)))); PrintB((Id(1) < Id(2)) = (Id(3) > Id(4)));\n"
     "PrintB(not (Length(Mix(1, 'a', 2, 'b')) <> 6) and (Id(0) = 0) or (Id(1) = 2)); PrintF(Id(3) * 0.5 + Id(1) / Id(4));"},
    {"exits and breaks inside nested statements",
     "function Find(n: Integer): Integer; var i, j: Integer;\n"
     "begin Result := -1; for i := 1 to 10 do for j := 1 to 10 do if i * j = n then begin Result := i * 100 + j; Exit end end;\n"
     "function Classify(i: Integer): string;\n"
     "begin case i mod 4 of 0: Exit('zero'); 1: begin if i > 4 then Exit('big one'); Result := 'one' end; else Result := 'more' end end;",
     "PrintI(Find(12)); PrintI(Find(97)); PrintS(Classify(4)); PrintS(Classify(5)); PrintS(Classify(1)); PrintS(Classify(7));\n"
     "PrintI(Find(Find(6) div 100 + 20));"},
    {"locals shadow outer variables",
     "var x: Integer;\n"
     "procedure Show; var x: Integer; begin x := 5; PrintI(x) end;",
     "x := 1; Show; PrintI(x);"},
};

// The four print procedures exist only in the Free Pascal program; RunOurs adds none. Each writeln
// starts its line with a tag letter and a space, I, F, B or S. That lets SameLine tell real lines
// from the rest, and no case line can start with the '#' of a marker.
std::string Prelude() {
  // PrintF takes a Double, so a Single argument such as x := 0.1 is widened first and prints as
  // about 0.10000000149; our side has to print the same widened value to match.
  return "procedure PrintI(i: Integer); begin writeln('I ', i); end;\n"
         "procedure PrintF(x: Double); begin writeln('F ', x); end;\n"
         "procedure PrintB(b: Boolean); begin writeln('B ', b); end;\n"
         "procedure PrintS(s: string); begin writeln('S ', s); end;\n";
}

// Builds one Free Pascal program: the mode and program header, SysUtils for IntToStr, FloatToStr,
// StrToInt and the case conversions, and the prelude. Then come one parameterless procedure per
// table entry and a main block that runs them in table order. Case 0, for example, becomes
// procedure Case0; var a, b, c: Integer; begin ... end;.
std::string FreePascalProgram() {
  std::string Out = "{$mode delphi}\nprogram diff;\nuses SysUtils;\n" + Prelude();
  for (size_t I = 0; I < std::size(Cases); ++I) {
    Out += "procedure Case" + std::to_string(I) + ";\n" + Cases[I].Decls + "\nbegin\n" + Cases[I].Body + "\nend;\n";
  }
  Out += "begin\n";
  // Before each call the main block prints a marker, #0, #1 and so on, which RunFreePascal uses to
  // split the output. The number is the table index, so map keys and positions in Cases agree.
  for (size_t I = 0; I < std::size(Cases); ++I)
    Out += "  writeln('#" + std::to_string(I) + "'); Case" + std::to_string(I) + ";\n";
  return Out + "end.\n";
}

// Reads a whole file into one string, for the program's output and for failure messages.
std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path);
  std::stringstream Buffer;
  Buffer << In.rdbuf();
  return Buffer.str();
}

// Output lines of each case, as Free Pascal printed them.
std::map<size_t, std::vector<std::string>> RunFreePascal() {
  // The compiler, its linker and the program it makes are not ours: they run without the
  // libraries the sanitized tests preload.
  unsetenv("LD_PRELOAD");
  // command -v exits nonzero when fpc is not on the PATH. A missing compiler counts as a failure,
  // not a skip, and the empty map ends the test before any case runs.
  if (std::system("command -v fpc >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "fpc not found: install the Debian package fp-compiler (packages.txt)";
    return {};
  }
  namespace fs = std::filesystem;
  // The process id in the name keeps two test processes running at once from sharing a directory.
  fs::path Dir = fs::temp_directory_path() / ("zelvo-script-diff-" + std::to_string(getpid()));
  fs::create_directories(Dir);
  // The temporary stream is closed at the end of the statement, so diff.pas is complete on disk
  // before fpc reads it.
  std::ofstream(Dir / "diff.pas") << FreePascalProgram();
  // -O- turns optimization off. The compiler's messages go to fpc.log, which becomes the failure
  // message if the build fails.
  std::string Compile = "cd '" + Dir.string() + "' && fpc -Mdelphi -O- diff.pas > fpc.log 2>&1";
  // Standard error joins standard output in out.txt, so a run-time error message shows up in the
  // failure text.
  std::string Run = "cd '" + Dir.string() + "' && ./diff > out.txt 2>&1";
  std::map<size_t, std::vector<std::string>> Out;
  if (std::system(Compile.c_str()) != 0) {
    ADD_FAILURE() << "fpc failed:\n" << ReadFile(Dir / "fpc.log");
  } else if (std::system(Run.c_str()) != 0) {
    ADD_FAILURE() << "the Free Pascal program failed:\n" << ReadFile(Dir / "out.txt");
  } else {
    std::istringstream Lines(ReadFile(Dir / "out.txt"));
    std::string Line;
    // Lines before the first marker would count for case 0. The main block prints a marker before
    // its first case, so none are expected.
    size_t Current = 0;
    while (std::getline(Lines, Line)) {
      // A marker such as #12 sets Current to 12, and every other line belongs to the latest
      // marker's case. A case that prints nothing gets no entry at all.
      if (!Line.empty() && Line[0] == '#') Current = std::stoul(Line.substr(1));
      else Out[Current].push_back(Line);
    }
  }
  // Removed on every path, once the output and any log have been read into memory.
  fs::remove_all(Dir);
  return Out;
}

// Runs one case on its own through the test host, as Decls, begin, Body and end. with no program
// header. A compile or run-time error becomes one extra line after whatever R already holds. It
// therefore shows in the ours column of the diff and, starting with no tag, matches no Free Pascal
// line.
std::vector<std::string> RunOurs(const TDiffCase& Case) {
  testing::TRunResult R = testing::RunScript(std::string(Case.Decls) + "\nbegin\n" + Case.Body + "\nend.\n");
  if (!R.Compiled) R.Lines.push_back("compile error: " + R.Error.MessageToString());
  else if (!R.Executed) R.Lines.push_back("run-time error: " + R.Error.MessageToString());
  return R.Lines;
}

// Skips the two-character tag and any spaces after it, then lets strtod read the number: "F
// 1.25" gives 1.25.
double ParseReal(const std::string& Text) {
  size_t Start = Text.find_first_not_of(' ', 2);
  return std::strtod(Text.c_str() + Start, nullptr);
}

// Reals match when they agree to 12 significant digits (Free Pascal may keep an intermediate
// in extended precision); everything else must match exactly.
bool SameLine(const std::string& Ours, const std::string& Theirs) {
  // rfind at position 0 is a starts-with test. The tolerance applies only when both lines are real
  // lines; an F line against any other line compares exactly and fails.
  if (Ours.rfind("F ", 0) == 0 && Theirs.rfind("F ", 0) == 0) {
    double A = ParseReal(Ours), B = ParseReal(Theirs);
    // A == B is needed for equal infinities, whose difference is NaN and fails the relative test.
    // For example, 0.1 against 0.10000000000000001 differ by about 1e-17, far under 1e-12 times
    // 0.1, and match.
    return A == B || std::fabs(A - B) <= 1e-12 * std::max(std::fabs(A), std::fabs(B));
  }
  return Ours == Theirs;
}

TEST(ScriptDifferential, ProgramsPrintWhatFreePascalPrints) {
  // Free Pascal compiles and runs all cases once, as one program; ours then runs each case
  // separately.
  auto Expected = RunFreePascal();
  // The failure paths of RunFreePascal return an empty map after recording their failure, leaving
  // nothing to compare.
  if (Expected.empty()) return;
  for (size_t I = 0; I < std::size(Cases); ++I) {
    // Every failure in this iteration carries the case's name.
    SCOPED_TRACE(Cases[I].Name);
    std::vector<std::string> Ours = RunOurs(Cases[I]);
    // operator[] inserts an empty list for a case with no printed lines, which the next check
    // catches. That ASSERT stops the whole test there, leaving later cases unchecked.
    const std::vector<std::string>& Theirs = Expected[I];
    ASSERT_FALSE(Theirs.empty()) << "Free Pascal printed nothing";
    bool Same = Ours.size() == Theirs.size();
    // The lengths must agree first; the loop then stops at the first pair of lines SameLine
    // rejects.
    for (size_t L = 0; Same && L < Ours.size(); ++L) Same = SameLine(Ours[L], Theirs[L]);
    if (!Same) {
      std::string Text;
      // Lists both outputs side by side, with - where one side has run out. Ours I 1, I 2 against
      // theirs I 1 gives the rows I 1 | I 1 and I 2 | -.
      for (size_t L = 0; L < std::max(Ours.size(), Theirs.size()); ++L)
        Text += (L < Ours.size() ? Ours[L] : "-") + "   |   " + (L < Theirs.size() ? Theirs[L] : "-") + "\n";
      ADD_FAILURE() << "ours | Free Pascal:\n" << Text;
    }
  }
}

}  // namespace
}  // namespace zelvo

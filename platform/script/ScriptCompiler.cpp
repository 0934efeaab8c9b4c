/*
 * Compiles the Pascal-dialect source into a TProgram: instructions with one source position each,
 * the function table, pools of double and string constants, and global counts. TParser tokenizes
 * the whole text once and supplies the token cursor and the type and heading parsing that both
 * TDeclParser (host declarations) and TCompiler use. TCompiler parses in one recursive-descent
 * pass in which each expression yields a TExpr saying where its value is, so constants fold and
 * comparisons fuse into conditional jumps before any code is emitted. Registers are allocated like
 * a stack per routine, in separate numeric and string banks, and are reset after each statement;
 * forward jumps are patched once their target is known. The first error is thrown as a
 * TSourceError at its token.
 */
#include "platform/script/ScriptCompiler.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/script/ScriptBuiltins.h"

namespace zelvo::script {

namespace {

// The count covers statements, expressions and factors together, since each of them takes a TNest,
// and so bounds the parser's recursion.
constexpr int MaxNesting = 200;
// Register numbers and global indices go into 16-bit instruction fields, so every count stays
// below this.
constexpr uint32_t MaxRegisters = 60000;

using TT = TScriptType;

bool IsNumeric(TT T) { return T == TT::Integer || T == TT::Single || T == TT::Double; }

std::string Quote(const std::string& Name) { return "'" + Name + "'"; }
std::string TypeName(TT T) { return ScriptTypeName(T); }

// An operator as written: its keyword, or its symbol without quotes.
std::string OpName(const TToken& T) {
  // A keyword operator such as 'div' carries its own text; for a symbol, the kind's description is
  // used with its first and last character dropped when it is longer than two.
  if (!T.Text.empty()) return T.Text;
  std::string D = Describe(T.Kind);
  return D.size() > 2 ? D.substr(1, D.size() - 2) : D;
}

// A constant value; a Single is held exactly in D.
struct TConst {
  TT Type = TT::None;
  int32_t I = 0;
  double D = 0;
  std::string S;
};

enum class TSymKind : uint8_t { Var, Const, Func, Host, Builtin };

enum class TBuiltin : uint8_t {
  True, False, Length, Copy, Pos, UpperCase, LowerCase, IntToStr, FloatToStr, StrToInt,
  Trunc, Round, Abs, Sqrt, Sin, Cos, Inc, Dec, Exit, Break, Continue
};

struct TBuiltinRow {
  const char* Name;
  const char* Spelling;
  TBuiltin Id;
};

// Name is the lower-case key matched against a token's lower-cased text, and Spelling is what
// messages show. A script global with the same name hides a builtin, because Lookup searches the
// globals first.
constexpr TBuiltinRow BuiltinRows[] = {
    {"true", "True", TBuiltin::True},          {"false", "False", TBuiltin::False},
    {"length", "Length", TBuiltin::Length},    {"copy", "Copy", TBuiltin::Copy},
    {"pos", "Pos", TBuiltin::Pos},             {"uppercase", "UpperCase", TBuiltin::UpperCase},
    {"lowercase", "LowerCase", TBuiltin::LowerCase}, {"inttostr", "IntToStr", TBuiltin::IntToStr},
    {"floattostr", "FloatToStr", TBuiltin::FloatToStr}, {"strtoint", "StrToInt", TBuiltin::StrToInt},
    {"trunc", "Trunc", TBuiltin::Trunc},       {"round", "Round", TBuiltin::Round},
    {"abs", "Abs", TBuiltin::Abs},             {"sqrt", "Sqrt", TBuiltin::Sqrt},
    {"sin", "Sin", TBuiltin::Sin},             {"cos", "Cos", TBuiltin::Cos},
    {"inc", "Inc", TBuiltin::Inc},             {"dec", "Dec", TBuiltin::Dec},
    {"exit", "Exit", TBuiltin::Exit},          {"break", "Break", TBuiltin::Break},
    {"continue", "Continue", TBuiltin::Continue},
};

// One entry of a scope: a variable, a parameter, a constant, Result or a callable, each looked up
// by its lower-cased name.
struct TSymbol {
  TSymKind Kind = TSymKind::Var;
  std::string Name;
  TT Type = TT::None;
  bool Global = false;
  bool IsRef = false;     // a var parameter: its register holds a pointer
  bool ReadOnly = false;  // a const parameter or a running for-loop's variable
  const char* ReadOnlyWhat = "";
  // For a global, its index among the numeric or the string globals; otherwise its register in the
  // bank of its type, and for a var parameter the register that holds the pointer.
  uint16_t Slot = 0;
  TConst Value;
  int Index = -1;  // function, host function or builtin
};

// Where the value of an expression is, while it is being compiled.
enum class TEK : uint8_t { Const, Local, Global, Ref, Temp, Cmp, Void };
// EmitCmpValue and CondJumpFalse index their immediate-form tables in this order.
enum class TCmp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
// The order is the row order of the operator tables in EmitCmpValue and CondJumpFalse.
enum class TClass : uint8_t { Int, Sgl, Dbl, Str };
// The order indexes IntOps, SglOps and DblOps in Numeric; only the first four values ever reach
// the real tables.
enum class TBin : uint8_t { Add, Sub, Mul, RDiv, IDiv, Mod, And, Or, Xor, Shl, Shr };

// Which fields count depends on Kind: C for Const, Reg for Local, Temp and Ref, G for Global, and
// the comparison fields for Cmp.
struct TExpr {
  TEK Kind = TEK::Void;
  TT Type = TT::None;
  TConst C;
  uint16_t Reg = 0;             // Local, Temp, Ref: register (a string register for a String value)
  uint16_t G = 0;               // Global: index
  const TSymbol* Sym = nullptr;  // the variable behind Local, Global and Ref
  int Produced = -1;            // a Temp written by this one instruction alone
  // a comparison not yet evaluated: L op R, or L op RK
  TCmp Cmp = TCmp::Eq;
  TClass Class = TClass::Int;
  uint16_t L = 0, R = 0;
  // LTemp and RTemp say whether L and R are temporaries that FreeExpr must release; RIsK means the
  // right side is the Integer constant RK and has no register.
  bool LTemp = false, RTemp = false, RIsK = false;
  int32_t RK = 0;
};

// Gives the operator that keeps the meaning when the operands trade places: 5 < X is the same as X
// > 5.
TCmp Mirror(TCmp C) {
  switch (C) {
    case TCmp::Lt: return TCmp::Gt;
    case TCmp::Le: return TCmp::Ge;
    case TCmp::Gt: return TCmp::Lt;
    case TCmp::Ge: return TCmp::Le;
    default: return C;
  }
}

// Gives the logical negation of the operator: not (A < B) is A >= B.
TCmp Invert(TCmp C) {
  switch (C) {
    case TCmp::Eq: return TCmp::Ne;
    case TCmp::Ne: return TCmp::Eq;
    case TCmp::Lt: return TCmp::Ge;
    case TCmp::Le: return TCmp::Gt;
    case TCmp::Gt: return TCmp::Le;
    default: return TCmp::Lt;
  }
}

// Used for compile-time folding on Integer, double and string values.
template <class V>
bool CompareValues(TCmp C, const V& A, const V& B) {
  switch (C) {
    case TCmp::Eq: return A == B;
    case TCmp::Ne: return A != B;
    case TCmp::Lt: return A < B;
    case TCmp::Le: return A <= B;
    case TCmp::Gt: return A > B;
    default: return A >= B;
  }
}

// ---------------------------------------------------------------------------------------------
// Tokens, types and routine headings, shared by the compiler and the host declaration reader.
class TParser {
public:
  // FTok never changes after construction, so the token references that parsing keeps for later
  // messages stay valid.
  explicit TParser(std::string_view Text) : FTok(Tokenize(Text)) {}

protected:
  std::vector<TToken> FTok;
  size_t FPos = 0;

  const TToken& Tok() const { return FTok[FPos]; }
  // At the end, Peek returns the last token instead of reading past it.
  const TToken& Peek() const { return FTok[std::min(FPos + 1, FTok.size() - 1)]; }
  bool Is(TTok K) const { return Tok().Kind == K; }
  // Next never moves past the last token, so at the end of the text Tok keeps returning that
  // token.
  void Next() {
    if (FPos + 1 < FTok.size()) ++FPos;
  }
  bool Accept(TTok K) {
    if (!Is(K)) return false;
    Next();
    return true;
  }
  // Every compile error is thrown from here with the token's line and column, so compiling stops
  // at the first error.
  [[noreturn]] void Error(const TToken& At, std::string Message) const {
    throw TSourceError{At.Line, At.Col, std::move(Message)};
  }
  [[noreturn]] void Error(std::string Message) const { Error(Tok(), std::move(Message)); }
  [[noreturn]] void Expected(const std::string& What) const {
    // The message reads "<What> expected but <found> found", with FEndName standing for the token
    // at the end of the text.
    Error(What + " expected but " + (Is(TTok::EndOfText) ? FEndName : Describe(Tok())) + " found");
  }
  const char* FEndName = "end of script";
  const TToken& Expect(TTok K) {
    if (!Is(K)) Expected(Describe(K));
    const TToken& T = Tok();
    Next();
    return T;
  }
  const TToken& ExpectIdent() {
    if (!Is(TTok::Ident)) Expected("identifier");
    const TToken& T = Tok();
    Next();
    return T;
  }

  // Turns a type into one of the five value types. Every other construct is refused with a message
  // that names it; the error calls never return, so no case falls through.
  TT ParseType() {
    const TToken& T = Tok();
    switch (T.Kind) {
      case TTok::KwArray: Error("arrays are not supported");
      case TTok::KwRecord: Error("records are not supported");
      case TTok::KwClass:
      case TTok::KwObject: Error("classes are not supported");
      case TTok::KwSet: Error("sets are not supported");
      // 'packed' is skipped, so 'packed Integer' means Integer and 'packed record' gets the record
      // message.
      case TTok::KwPacked: Next(); return ParseType();
      case TTok::Caret: Error("pointers are not supported");
      case TTok::LParen: Error("enumerated types are not supported");
      case TTok::KwProcedure:
      case TTok::KwFunction: Error("procedural types are not supported");
      case TTok::IntLit:
      case TTok::StrLit: Error("subrange types are not supported");
      case TTok::Ident: break;
      default: Expected("type");
    }
    // Matched against the lower-cased token: Longint is Integer, Real is Double and AnsiString is
    // String.
    static constexpr std::pair<const char*, TT> Known[] = {
        {"integer", TT::Integer}, {"longint", TT::Integer}, {"single", TT::Single},
        {"double", TT::Double},   {"real", TT::Double},     {"boolean", TT::Boolean},
        {"string", TT::String},   {"ansistring", TT::String}};
    static constexpr const char* Unsupported[] = {
        "byte", "shortint", "smallint", "word", "cardinal", "longword", "int64", "uint64", "qword",
        "char", "ansichar", "widechar", "extended", "comp", "currency", "widestring", "unicodestring",
        "shortstring", "pchar", "pointer", "variant", "tobject", "bytebool", "wordbool", "longbool"};
    for (const auto& [Name, Type] : Known) {
      if (T.Lower != Name) continue;
      Next();
      // Refuses declarations such as 'String[20]'.
      if (Type == TT::String && Is(TTok::LBracket)) Error("strings of fixed length are not supported");
      return Type;
    }
    // Pascal types outside the five get a message saying they are not supported; any other name is
    // reported as an unknown type.
    for (const char* Name : Unsupported)
      if (T.Lower == Name) Error("type " + Quote(T.Text) + " is not supported");
    Error("unknown type " + Quote(T.Text));
  }

  // Parses groups such as "(var A, B: Integer; const S: String)" into Sig.Params in the order
  // written.
  void ParseParams(TSignature& Sig) {
    // No parentheses and "()" both give no parameters.
    if (!Accept(TTok::LParen)) return;
    if (Accept(TTok::RParen)) return;
    do {
      bool IsVar = false, IsConst = false;
      if (Accept(TTok::KwVar)) {
        IsVar = true;
      } else if (Accept(TTok::KwConst)) {
        IsConst = true;
      } else if (Is(TTok::Ident) && Tok().Lower == "out" && Peek().Kind == TTok::Ident) {
        Next();
        IsVar = true;
      }
      std::vector<const TToken*> Names{&ExpectIdent()};
      while (Accept(TTok::Comma)) Names.push_back(&ExpectIdent());
      if (!Is(TTok::Colon)) {
        if (IsVar || IsConst) Error("untyped parameters are not supported");
        Expected("':'");
      }
      Next();
      TT Type = ParseType();
      if (Is(TTok::Equal)) Error("default values of parameters are not supported");
      for (const TToken* N : Names) {
        // Duplicates are found without regard to case among all parameters so far, including those
        // of earlier groups.
        for (const TParam& P : Sig.Params)
          if (LowerCase(P.Name) == N->Lower) Error(*N, "duplicate identifier " + Quote(N->Text));
        // Slot 0 is a placeholder until Layout assigns the real slots.
        Sig.Params.push_back(TParam{N->Text, Type, IsVar, IsConst, 0});
      }
    } while (Accept(TTok::Semicolon));
    Expect(TTok::RParen);
  }

  // After 'procedure' or 'function': name, parameters and, for a function, the result type.
  const TToken& ParseHeading(TSignature& Sig, bool IsFunction) {
    // The returned name token gives later errors about this routine their position.
    const TToken& Name = ExpectIdent();
    Sig.Name = Name.Text;
    // A dotted name such as TFoo.Bar would declare a method.
    if (Is(TTok::Dot)) Error("methods are not supported");
    ParseParams(Sig);
    if (IsFunction) {
      if (!Is(TTok::Colon)) Expected("':' and the result type");
      Next();
      Sig.Result = ParseType();
    } else if (Is(TTok::Colon)) {
      Error("a procedure has no result type; declare a function");
    }
    return Name;
  }
};

// Builds the canonical heading used as a script function's Declaration. Each parameter is written
// on its own, so "(A, B: Integer)" becomes "(A: Integer; B: Integer)"; type names are spelled as
// ScriptTypeName gives them, and the text ends with ';'.
std::string HeadingText(const TSignature& Sig) {
  std::string Out = Sig.Result == TT::None ? "procedure " : "function ";
  Out += Sig.Name;
  if (!Sig.Params.empty()) {
    Out += "(";
    for (size_t I = 0; I < Sig.Params.size(); ++I) {
      const TParam& P = Sig.Params[I];
      if (I) Out += "; ";
      if (P.IsVar) Out += "var ";
      if (P.IsConst) Out += "const ";
      Out += P.Name + ": " + TypeName(P.Type);
    }
    Out += ")";
  }
  if (Sig.Result != TT::None) Out += ": " + TypeName(Sig.Result);
  return Out + ";";
}

// Reads a host function's declaration text: exactly one heading, any number of trailing
// semicolons, and then nothing else.
class TDeclParser : public TParser {
public:
  explicit TDeclParser(std::string_view Text) : TParser(Text) { FEndName = "end of declaration"; }
  void Run(TSignature& Out) {
    bool IsFunction = Is(TTok::KwFunction);
    if (!IsFunction && !Is(TTok::KwProcedure)) Expected("'procedure' or 'function'");
    Next();
    ParseHeading(Out, IsFunction);
    while (Accept(TTok::Semicolon)) {
    }
    if (!Is(TTok::EndOfText)) Expected("the end of the declaration");
  }
};

// ---------------------------------------------------------------------------------------------
class TCompiler : public TParser {
public:
  TCompiler(std::string_view Source, TProgram& Program) : TParser(Source), P(Program) {}

  // Registers the hosts and builtins, then reads all declarations (compiling each routine's body
  // as it comes) and compiles the main block last.
  void Run() {
    for (size_t I = 0; I < P.Hosts.size(); ++I) {
      TSymbol S;
      S.Kind = TSymKind::Host;
      S.Name = P.Hosts[I]->Name;
      S.Type = P.Hosts[I]->Result;
      S.Index = static_cast<int>(I);
      // Hosts and builtins have their own maps keyed by lower-cased name; Lookup searches them
      // only after the script's globals.
      FHosts.emplace(LowerCase(S.Name), S);
    }
    for (const TBuiltinRow& Row : BuiltinRows) {
      TSymbol S;
      S.Kind = TSymKind::Builtin;
      S.Name = Row.Spelling;
      S.Index = static_cast<int>(Row.Id);
      FBuiltins.emplace(Row.Name, S);
    }
    // Index 0 is reserved for the main block, so script functions start at 1, and BeginRoutine
    // tells the main block apart by its index.
    P.Funcs.emplace_back();  // the main block
    // The optional "program Name;" header; its name is not used.
    if (Accept(TTok::KwProgram)) {
      ExpectIdent();
      Expect(TTok::Semicolon);
    }
    ParseDeclarations();
    // A forward declaration whose function never received a body is reported at its name once all
    // declarations have been read.
    for (const auto& [Index, Name] : FForwards)
      if (P.Funcs[static_cast<size_t>(Index)].Entry < 0)
        Error(Name, Quote(Name.Text) + " is declared forward but has no body");
    BeginRoutine(0);
    BeginCode();
    ParseCompound();
    // Nothing after the final '.' is examined.
    if (!Is(TTok::Dot)) Expected("'.'");
    Emit(TOp::RET);
    EndRoutine();
  }

private:
  TProgram& P;
  // FGlobals holds global variables, constants and script functions. FLocals holds the parameters,
  // Result and locals of the routine being compiled and is cleared at its start and end.
  std::unordered_map<std::string, TSymbol> FGlobals, FLocals, FHosts, FBuiltins;
  // Keyed by bit pattern, so 0.0 and -0.0 get separate pool entries.
  std::unordered_map<uint64_t, int> FDoublePool;
  std::unordered_map<std::string, int> FStringPool;
  // The index of each forward-declared function and its name token, used for the missing-body
  // error at the end.
  std::vector<std::pair<int, TToken>> FForwards;
  bool FInRoutine = false;
  int FFunc = 0;
  // registers of the routine being compiled
  uint32_t FNextReg = 0, FMaxReg = 0, FNextStr = 0, FMaxStr = 0;
  // The first registers after the parameters and locals, where the body's temporaries begin;
  // EndRoutine stores them in the function.
  uint32_t FLocalsEnd = 0, FStrLocalsEnd = 0;
  uint32_t FStmtReg = 0, FStmtStr = 0;  // where temporaries start in the current statement
  // The code index most recently made a jump target; CanRetarget will not rewrite an instruction
  // when a jump lands right after it.
  int FLastLabel = -1;
  int FDepth = 0;
  TSourcePos FAt{0, 0};
  // Breaks are jumps patched to the loop's exit. Continues are jumps patched to the continue point
  // once it is emitted. ContinueTo is that point when it is already known, as a while loop's
  // condition is, so that continue can jump there at once.
  struct TLoop {
    std::vector<int> Breaks;
    std::vector<int> Continues;
    int ContinueTo = -1;
  };
  std::vector<TLoop> FLoops;

  // The destructor undoes the count even when a compile error unwinds the stack.
  struct TNest {
    TCompiler& C;
    explicit TNest(TCompiler& Compiler) : C(Compiler) {
      if (++C.FDepth > MaxNesting) C.Error("statements or expressions nested too deeply");
    }
    ~TNest() { --C.FDepth; }
  };

  // ------------------------------------------------------------------ code and registers
  int Here() const { return static_cast<int>(P.Code.size()); }
  // Sets the source position recorded for every instruction emitted after it. Statements set it at
  // their first token and operators at theirs, so a run-time error points at the operator.
  void At(const TToken& T) { FAt = TSourcePos{T.Line, T.Col}; }
  // P.Lines grows in step with P.Code, one position per instruction. The register fields are
  // narrowed to 16 bits, which MaxRegisters keeps them within. The returned index is what jumps
  // keep for patching.
  int Emit(TOp Op, uint32_t A = 0, uint32_t B = 0, uint32_t C = 0, int32_t K = 0, int32_t J = 0) {
    P.Code.push_back(TInstr{Op, static_cast<uint16_t>(A), static_cast<uint16_t>(B), static_cast<uint16_t>(C), K, J});
    P.Lines.push_back(FAt);
    return Here() - 1;
  }
  void Label() { FLastLabel = Here(); }
  // Points a forward jump at the next instruction and marks that instruction as a label. -1 means
  // no jump was emitted, as for a condition that is always true, and is ignored.
  void PatchHere(int At) {
    if (At < 0) return;
    P.Code[static_cast<size_t>(At)].J = Here();
    Label();
  }
  // Drops the code emitted after Size together with its positions; ShortCircuit uses it to discard
  // a right operand that can never run.
  void Truncate(int Size) {
    P.Code.resize(static_cast<size_t>(Size));
    P.Lines.resize(static_cast<size_t>(Size));
  }

  // FMaxReg is the high-water mark that EndRoutine turns into the routine's frame size.
  uint16_t AllocReg() {
    if (FNextReg >= MaxRegisters) Error("routine too large: too many variables and intermediate values");
    FMaxReg = std::max(FMaxReg, FNextReg + 1);
    return static_cast<uint16_t>(FNextReg++);
  }
  uint16_t AllocStr() {
    if (FNextStr >= MaxRegisters) Error("routine too large: too many string values");
    FMaxStr = std::max(FMaxStr, FNextStr + 1);
    return static_cast<uint16_t>(FNextStr++);
  }
  // Temporaries are freed last-in first-out; a register freed out of order stays taken until the
  // statement ends, which wastes it but never hands out a live one.
  void FreeReg(uint16_t R) {
    // Only the top register is released, and never one below FStmtReg, so variables and the
    // registers an enclosing statement keeps (a for-loop's bound, a case selector) are not handed
    // out again. Temporaries 5 and 6 freed as 5 then 6 leave 5 taken; freed as 6 then 5, both are
    // released.
    if (R >= FStmtReg && R + 1u == FNextReg) --FNextReg;
  }
  void FreeStr(uint16_t R) {
    if (R >= FStmtStr && R + 1u == FNextStr) --FNextStr;
  }
  // Only Temp values and the operands of a pending comparison own registers; variables and
  // constants free nothing.
  void FreeExpr(const TExpr& E) {
    if (E.Kind == TEK::Temp) {
      E.Type == TT::String ? FreeStr(E.Reg) : FreeReg(E.Reg);
    } else if (E.Kind == TEK::Cmp) {
      bool Str = E.Class == TClass::Str;
      auto Free = [&](uint16_t R) { Str ? FreeStr(R) : FreeReg(R); };
      uint16_t Hi = E.L, Lo = E.R;
      bool HiTemp = E.LTemp, LoTemp = E.RTemp && !E.RIsK;
      // Frees the higher operand first so that both come back: with temporaries L=7 and R=8 it
      // frees 8, then 7.
      if (LoTemp && (!HiTemp || Lo > Hi)) {
        std::swap(Hi, Lo);
        std::swap(HiTemp, LoTemp);
      }
      if (HiTemp) Free(Hi);
      if (LoTemp) Free(Lo);
    }
  }

  // Returns the pool index for the double, reusing the entry for an equal bit pattern; the index
  // goes into an instruction's K field.
  int DoubleConst(double V) {
    auto [It, New] = FDoublePool.emplace(std::bit_cast<uint64_t>(V), static_cast<int>(P.Doubles.size()));
    if (New) P.Doubles.push_back(V);
    return It->second;
  }
  // Returns the pool index for the string, reusing the entry for an equal string; LOADSK carries
  // it in K.
  int StringConst(const std::string& V) {
    auto [It, New] = FStringPool.emplace(V, static_cast<int>(P.Strings.size()));
    if (New) P.Strings.push_back(V);
    return It->second;
  }

  // ------------------------------------------------------------------ expression values
  static TExpr ConstExpr(TT Type) {
    TExpr E;
    E.Kind = TEK::Const;
    E.Type = Type;
    E.C.Type = Type;
    return E;
  }
  static TExpr IntExpr(int32_t V, TT Type = TT::Integer) {
    TExpr E = ConstExpr(Type);
    E.C.I = V;
    return E;
  }
  static TExpr RealExpr(double V, TT Type) {
    TExpr E = ConstExpr(Type);
    // Single constants are rounded through ToSingle, so folded values equal what Single arithmetic
    // produces at run time, and overflow becomes infinity.
    E.C.D = Type == TT::Single ? ToSingle(V) : V;
    return E;
  }
  static TExpr StrExpr(std::string V) {
    TExpr E = ConstExpr(TT::String);
    E.C.S = std::move(V);
    return E;
  }
  TExpr TempExpr(uint16_t Reg, TT Type, bool Produced) const {
    TExpr E;
    E.Kind = TEK::Temp;
    E.Type = Type;
    E.Reg = Reg;
    // Produced means the caller has just emitted the instruction that writes Reg; keeping its
    // index lets a later Discharge rewrite that destination instead of adding a move.
    E.Produced = Produced ? Here() - 1 : -1;
    return E;
  }
  static TExpr VarExpr(const TSymbol& S) {
    TExpr E;
    E.Type = S.Type;
    E.Sym = &S;
    if (S.Global) {
      E.Kind = TEK::Global;
      E.G = S.Slot;
    } else {
      E.Kind = S.IsRef ? TEK::Ref : TEK::Local;
      E.Reg = S.Slot;
    }
    return E;
  }

  // Rewriting the producer's destination is correct only if nothing was emitted after it and no
  // jump lands right after it. A jump landing there, as at the end of a short circuit, would
  // arrive with the value in the old register.
  bool CanRetarget(const TExpr& E) const {
    return E.Kind == TEK::Temp && E.Produced >= 0 && E.Produced == Here() - 1 && FLastLabel != Here();
  }

  // Emits code that leaves E's value in register Reg (a string register for a String).
  void Discharge(const TExpr& E, uint16_t Reg) {
    // Emits the code that places E's value in Reg, choosing the instruction by E's Kind and type.
    bool Str = E.Type == TT::String;
    switch (E.Kind) {
      // K holds the string pool index, a Single's bit pattern, the double pool index, or the
      // Integer or Boolean value itself.
      case TEK::Const:
        if (Str) Emit(TOp::LOADSK, Reg, 0, 0, StringConst(E.C.S));
        else if (E.Type == TT::Single) Emit(TOp::LOADF, Reg, 0, 0, std::bit_cast<int32_t>(static_cast<float>(E.C.D)));
        else if (E.Type == TT::Double) Emit(TOp::LOADD, Reg, 0, 0, DoubleConst(E.C.D));
        else Emit(TOp::LOADI, Reg, 0, 0, E.C.I);
        break;
      case TEK::Local:
        // A variable already in the wanted register costs no instruction.
        if (E.Reg != Reg) Emit(Str ? TOp::MOVS : TOp::MOV, Reg, E.Reg);
        break;
      case TEK::Global: Emit(Str ? TOp::GETGS : TOp::GETG, Reg, 0, 0, E.G); break;
      // A var parameter's register holds a pointer, and LDREF reads through it.
      case TEK::Ref: Emit(Str ? TOp::LDREFS : TOp::LDREF, Reg, E.Reg); break;
      case TEK::Temp:
        if (E.Reg == Reg) break;
        // For X := A + B with X local, the ADDI that wrote a temporary is rewritten to write X's
        // register, and no MOV is emitted.
        if (CanRetarget(E)) P.Code[static_cast<size_t>(E.Produced)].A = Reg;
        else Emit(Str ? TOp::MOVS : TOp::MOV, Reg, E.Reg);
        break;
      // A pending comparison is materialized here as a Boolean 0 or 1.
      case TEK::Cmp: EmitCmpValue(E, Reg); break;
      case TEK::Void: Error("internal error: value of a procedure");
    }
  }

  // A register holding E's value: its own for locals and temporaries, else a new temporary.
  uint16_t ToReg(TExpr& E) {
    // When E has to be loaded, it is turned into a Temp, which the caller must later release with
    // FreeExpr.
    if (E.Kind == TEK::Local || E.Kind == TEK::Temp) return E.Reg;
    // The comparison's operand registers are released first, so the result may take one of them:
    // operands in temporaries 7 and 8 give result register 7.
    if (E.Kind == TEK::Cmp) FreeExpr(E);
    uint16_t R = E.Type == TT::String ? AllocStr() : AllocReg();
    Discharge(E, R);
    E = TempExpr(R, E.Type, true);
    return R;
  }

  // Pascal's assignment compatibility: Integer widens to the reals, the reals convert both ways.
  void Coerce(TExpr& E, TT To, const TToken& At, const std::string& Context = std::string()) {
    if (E.Type == To) return;
    TT From = E.Type;
    // Only Integer-to-real and Single-to-Double or Double-to-Single conversions exist. Boolean,
    // String, and a real where an Integer is wanted (which needs Trunc or Round) are errors that
    // use the Context text when one is given.
    bool Ok = IsNumeric(From) && (To == TT::Single || To == TT::Double);
    if (!Ok) {
      std::string What = Context.empty() ? "incompatible types" : Context;
      Error(At, What + ": got " + TypeName(From) + ", expected " + TypeName(To));
    }
    // A constant converts at compile time, for example Integer 1 to Double 1.0.
    if (E.Kind == TEK::Const) {
      double V = From == TT::Integer ? static_cast<double>(E.C.I) : E.C.D;
      E = RealExpr(V, To);
      return;
    }
    TOp Op = From == TT::Integer ? (To == TT::Single ? TOp::I2S : TOp::I2D) : (To == TT::Double ? TOp::S2D : TOp::D2S);
    uint16_t Src = ToReg(E);
    // A temporary is converted in place. A variable keeps its value and the result goes to a new
    // register: a local Integer X becomes I2D T, X.
    uint16_t Dst = E.Kind == TEK::Temp ? Src : AllocReg();
    Emit(Op, Dst, Src);
    E = TempExpr(Dst, To, true);
  }

  // ------------------------------------------------------------------ declarations
  void ParseDeclarations() {
    // Global sections may come in any order and repeat until 'begin' starts the main block. Each
    // routine's body is compiled where it is declared, so code is laid out routine by routine with
    // the main block last.
    for (;;) {
      switch (Tok().Kind) {
        case TTok::KwVar: Next(); ParseVarSection(true); break;
        case TTok::KwConst: Next(); ParseConstSection(true); break;
        case TTok::KwProcedure:
        case TTok::KwFunction: ParseRoutine(); break;
        case TTok::KwBegin: return;
        // ParseTypeSection never returns, so there is no fall-through into the next case.
        case TTok::KwType: ParseTypeSection();
        case TTok::KwUses: Error("units are not supported ('uses')");
        case TTok::KwUnit: Error("units are not supported");
        case TTok::KwLabel: Error("labels are not supported");
        case TTok::EndOfText: Error("unexpected end of script: the main block 'begin ... end.' is missing");
        default: Expected("'begin'");
      }
    }
  }

  // Names the construct a type declaration would need; even an alias is refused.
  [[noreturn]] void ParseTypeSection() {
    const TToken& Kw = Tok();
    Next();
    // "Name = type" is parsed first, so 'type T = array of Integer' is refused with the array
    // message rather than the general one.
    if (Is(TTok::Ident) && Peek().Kind == TTok::Equal) {
      Next();
      Next();
      ParseType();
    }
    Error(Kw, "type declarations are not supported");
  }

  std::unordered_map<std::string, TSymbol>& Scope(bool Global) { return Global ? FGlobals : FLocals; }

  // Keys are lower-cased, so 'Count' and 'COUNT' clash. The symbol keeps the spelling it was
  // declared with, for messages. References into an unordered_map survive later inserts, which the
  // Sym pointers from VarExpr and the symbol references that callers keep rely on.
  TSymbol& Declare(bool Global, const TToken& Name, TSymbol S) {
    auto [It, New] = Scope(Global).emplace(Name.Lower, std::move(S));
    if (!New) Error(Name, "duplicate identifier " + Quote(Name.Text));
    It->second.Name = Name.Text;
    return It->second;
  }

  void ParseVarSection(bool Global) {
    // The section goes on while the next token is an identifier and ends at the first keyword,
    // such as 'begin'.
    do {
      std::vector<const TToken*> Names{&ExpectIdent()};
      while (Accept(TTok::Comma)) Names.push_back(&ExpectIdent());
      Expect(TTok::Colon);
      TT Type = ParseType();
      if (Is(TTok::Equal)) Error("initial values of variables are not supported");
      Expect(TTok::Semicolon);
      for (const TToken* N : Names) {
        TSymbol S;
        S.Type = Type;
        S.Global = Global;
        if (Global) {
          // Globals are numbered separately for strings and numbers; locals take registers right
          // after the parameters, before BeginCode fixes where the temporaries start.
          uint16_t& Count = Type == TT::String ? P.StrGlobals : P.NumGlobals;
          if (Count >= MaxRegisters) Error(*N, "too many global variables");
          S.Slot = Count++;
        } else {
          S.Slot = Type == TT::String ? AllocStr() : AllocReg();
        }
        Declare(Global, *N, S);
      }
    } while (Is(TTok::Ident));
  }

  // A typed constant is converted to its type, so "const H: Single = 1" is the Single 1.0. An
  // untyped one takes the type of its expression. The symbol keeps the folded value so later
  // expressions fold through it.
  void ParseConstSection(bool Global) {
    do {
      const TToken& Name = ExpectIdent();
      TT Type = TT::None;
      if (Accept(TTok::Colon)) Type = ParseType();
      Expect(TTok::Equal);
      const TToken& ValueTok = Tok();
      TExpr E = ParseConstExpr();
      if (Type != TT::None) Coerce(E, Type, ValueTok);
      Expect(TTok::Semicolon);
      TSymbol S;
      S.Kind = TSymKind::Const;
      S.Type = E.Type;
      S.Value = E.C;
      Declare(Global, Name, S);
    } while (Is(TTok::Ident));
  }

  // Parses an ordinary expression and requires that it folded to a constant; a variable or a call
  // in it is refused.
  TExpr ParseConstExpr() {
    const TToken& Start = Tok();
    TExpr E = ParseExpr();
    if (E.Kind != TEK::Const) Error(Start, "constant expression expected");
    return E;
  }

  // Reads a routine's heading and an optional 'forward;', matches it against an earlier forward
  // declaration if there is one, and compiles the body unless this is the forward declaration
  // itself.
  void ParseRoutine() {
    bool IsFunction = Is(TTok::KwFunction);
    Next();
    TSignature Sig;
    const TToken& Name = ParseHeading(Sig, IsFunction);
    Expect(TTok::Semicolon);
    bool Forward = false;
    if (Is(TTok::Ident) && Tok().Lower == "forward") {
      Next();
      Expect(TTok::Semicolon);
      Forward = true;
    }
    int Index;
    auto It = FGlobals.find(Name.Lower);
    // A name that is already global is accepted only as the body of a function that has none yet
    // (its Entry still negative), never as a second forward, and its heading must match the
    // earlier one.
    if (It != FGlobals.end()) {
      const TSymbol& Old = It->second;
      bool Pending = Old.Kind == TSymKind::Func && P.Funcs[static_cast<size_t>(Old.Index)].Entry < 0;
      if (!Pending || Forward) Error(Name, "duplicate identifier " + Quote(Name.Text));
      Index = Old.Index;
      if (!SameHeading(P.Funcs[static_cast<size_t>(Index)], Sig))
        Error(Name, "the heading of " + Quote(Name.Text) + " differs from its forward declaration");
    } else {
      // A new function is appended to P.Funcs and declared globally before its body is compiled,
      // so the body can call itself.
      Index = static_cast<int>(P.Funcs.size());
      TFunc F;
      static_cast<TSignature&>(F) = Sig;
      // Layout assigns the register slots of the result and the parameters.
      F.Layout();
      F.Declaration = HeadingText(Sig);
      F.Line = Name.Line;
      F.Col = Name.Col;
      P.Funcs.push_back(std::move(F));
      TSymbol S;
      S.Kind = TSymKind::Func;
      S.Type = Sig.Result;
      S.Index = Index;
      Declare(true, Name, S);
    }
    if (Forward) {
      FForwards.emplace_back(Index, Name);
      return;
    }
    CompileBody(Index);
  }

  // Parameter names must match without regard to case; types, modes and the result type must be
  // equal.
  static bool SameHeading(const TSignature& A, const TSignature& B) {
    if (A.Result != B.Result || A.Params.size() != B.Params.size()) return false;
    for (size_t I = 0; I < A.Params.size(); ++I) {
      const TParam &X = A.Params[I], &Y = B.Params[I];
      if (X.Type != Y.Type || X.IsVar != Y.IsVar || X.IsConst != Y.IsConst || LowerCase(X.Name) != LowerCase(Y.Name))
        return false;
    }
    return true;
  }

  // Registers and scope of a routine: its result and parameters first, locals after them.
  void BeginRoutine(int Index) {
    // The main block (index 0) does not search FLocals, so its var and const sections are globals.
    FInRoutine = Index != 0;
    FFunc = Index;
    FLocals.clear();
    const TFunc& F = P.Funcs[static_cast<size_t>(Index)];
    // The registers below NumArgs and StrArgs hold the result and the parameters placed by Layout;
    // allocation continues above them.
    FNextReg = FMaxReg = FStmtReg = F.NumArgs;
    FNextStr = FMaxStr = FStmtStr = F.StrArgs;
  }

  // The locals are declared: the code starts here.
  void BeginCode() {
    // Temporaries start after the locals. Entry records the first instruction, and setting it also
    // marks the function as having a body.
    FLocalsEnd = FStmtReg = FNextReg;
    FStrLocalsEnd = FStmtStr = FNextStr;
    FLastLabel = -1;
    P.Funcs[static_cast<size_t>(FFunc)].Entry = Here();
  }

  // NumSlots and StrSlots also cover the frames of the calls the routine makes, because ParseCall
  // raises the high-water marks.
  void EndRoutine() {
    TFunc& F = P.Funcs[static_cast<size_t>(FFunc)];
    F.NumSlots = static_cast<uint16_t>(FMaxReg);
    F.StrSlots = static_cast<uint16_t>(FMaxStr);
    F.LocalsEnd = static_cast<uint16_t>(FLocalsEnd);
    F.StrLocalsEnd = static_cast<uint16_t>(FStrLocalsEnd);
    FInRoutine = false;
    FLocals.clear();
  }

  // Enters the routine's scope with its parameters and Result, reads its local sections, then
  // compiles 'begin ... end;' followed by a RET.
  void CompileBody(int Index) {
    BeginRoutine(Index);
    const TFunc& F = P.Funcs[static_cast<size_t>(Index)];
    for (const TParam& Prm : F.Params) {
      TSymbol S;
      S.Type = Prm.Type;
      // A var parameter is a Ref: its register holds a pointer to the caller's variable.
      S.IsRef = Prm.IsVar;
      S.ReadOnly = Prm.IsConst;
      S.ReadOnlyWhat = "constant parameter";
      S.Slot = Prm.Slot;
      S.Name = Prm.Name;
      FLocals.emplace(LowerCase(Prm.Name), S);
    }
    if (F.Result != TT::None) {
      TSymbol S;
      S.Type = F.Result;
      // Result lives in slot 0 of its type's bank, where Layout put it, which is the caller's call
      // base.
      S.Slot = 0;
      S.Name = "Result";
      if (!FLocals.emplace("result", S).second)
        Error("a parameter named 'Result' hides the result of function " + Quote(F.Name));
    }
    for (;;) {
      // Local sections may repeat in any order until 'begin'.
      if (Accept(TTok::KwVar)) ParseVarSection(false);
      else if (Accept(TTok::KwConst)) ParseConstSection(false);
      else if (Is(TTok::KwProcedure) || Is(TTok::KwFunction)) Error("nested procedures and functions are not supported");
      else if (Is(TTok::KwType)) ParseTypeSection();
      else if (Is(TTok::KwBegin)) break;
      else Expected("'begin'");
    }
    BeginCode();
    ParseCompound();
    Emit(TOp::RET);
    Expect(TTok::Semicolon);
    EndRoutine();
  }

  // Searches locals (only inside a routine), then globals, host functions and builtins. A local
  // therefore hides a global of the same name, and a global hides a host function or builtin.
  const TSymbol* Lookup(const std::string& Lower) const {
    if (FInRoutine) {
      auto It = FLocals.find(Lower);
      if (It != FLocals.end()) return &It->second;
    }
    for (const auto* Map : {&FGlobals, &FHosts, &FBuiltins}) {
      auto It = Map->find(Lower);
      if (It != Map->end()) return &It->second;
    }
    return nullptr;
  }

  const TSymbol& LookupOrFail(const TToken& Name) const {
    const TSymbol* S = Lookup(Name.Lower);
    if (!S) Error(Name, "unknown identifier " + Quote(Name.Text));
    return *S;
  }

  const TSymbol& ResultSymbol() const { return FLocals.at("result"); }
  const TFunc& CurrentFunc() const { return P.Funcs[static_cast<size_t>(FFunc)]; }

  // ------------------------------------------------------------------ statements
  void ParseCompound() {
    Expect(TTok::KwBegin);
    // The list stops at 'end' without consuming it; the Next below does.
    ParseStatementList(TTok::KwEnd);
    Next();
  }

  // Empty statements are allowed, so "begin end" and a ';' before 'end' both parse.
  void ParseStatementList(TTok Terminator) {
    ParseStatement();
    while (Accept(TTok::Semicolon)) ParseStatement();
    if (Is(Terminator)) return;
    if (Is(TTok::EndOfText)) Expected(Describe(Terminator));
    // Two statements without a separator, as in "X := 1 Y := 2", get "';' expected".
    Expected("';'");
  }

  void ParseStatement() {
    // Every statement counts toward the nesting limit, and its position becomes that of the code
    // it emits.
    TNest Nest(*this);
    const TToken& T = Tok();
    At(T);
    switch (T.Kind) {
      case TTok::KwBegin: ParseCompound(); break;
      case TTok::KwIf: ParseIf(); break;
      case TTok::KwWhile: ParseWhile(); break;
      case TTok::KwRepeat: ParseRepeat(); break;
      case TTok::KwFor: ParseFor(); break;
      case TTok::KwCase: ParseCase(); break;
      case TTok::Ident: ParseIdentStatement(); break;
      case TTok::Semicolon:
      case TTok::KwEnd:
      case TTok::KwUntil:
      case TTok::KwElse: break;
      case TTok::KwTry:
      case TTok::KwRaise: Error("exceptions are not supported ('try', 'raise')");
      case TTok::KwWith: Error("'with' is not supported");
      case TTok::KwGoto: Error("'goto' is not supported");
      case TTok::KwInherited: Error("classes are not supported");
      default: Expected("statement");
    }
    // Every temporary of the statement is released here. A nested statement only resets to the
    // current FStmtReg, which for-loops and case statements raise to keep their registers live.
    FNextReg = FStmtReg;
    FNextStr = FStmtStr;
  }

  void ParseIdentStatement() {
    const TToken& Name = Tok();
    const TSymbol& S = LookupOrFail(Name);
    switch (S.Kind) {
      case TSymKind::Var:
        Next();
        CheckDesignator();
        if (Is(TTok::LParen)) Error(Name, Quote(Name.Text) + " is a variable, not a procedure");
        Expect(TTok::Assign);
        ParseAssignment(S, Name);
        return;
      case TSymKind::Const: Error(Name, "cannot assign to constant " + Quote(Name.Text));
      case TSymKind::Func:
        // "F := value" inside F's own body sets its result; anywhere else, assigning to a function
        // is an error.
        if (Peek().Kind == TTok::Assign) {
          if (!FInRoutine || S.Index != FFunc) Error(Name, "cannot assign to function " + Quote(Name.Text));
          Next();
          Next();
          ParseAssignment(ResultSymbol(), Name);
          return;
        }
        Next();
        // When a function is called as a statement, its result register is released at once.
        FreeExpr(ParseCall(P.Funcs[static_cast<size_t>(S.Index)], false, S.Index, Name, false));
        return;
      case TSymKind::Host:
        Next();
        FreeExpr(ParseCall(*P.Hosts[static_cast<size_t>(S.Index)], true, S.Index, Name, false));
        return;
      case TSymKind::Builtin: ParseBuiltinStatement(S, Name); return;
    }
  }

  void CheckDesignator() {
    if (Is(TTok::LBracket)) Error("indexing is not supported ('[')");
    if (Is(TTok::Dot)) Error("records and classes are not supported ('.')");
    if (Is(TTok::Caret)) Error("pointers are not supported ('^')");
  }

  void ParseAssignment(const TSymbol& Target, const TToken& Name) {
    if (Target.ReadOnly) Error(Name, std::string("cannot assign to ") + Target.ReadOnlyWhat + " " + Quote(Name.Text));
    const TToken& ValueTok = Tok();
    TExpr E = ParseExpr();
    Store(Target, E, ValueTok);
  }

  // Checks that the value is not a procedure's and converts it to the target's type before
  // storing.
  void Store(const TSymbol& Target, TExpr& E, const TToken& ValueTok) {
    if (E.Kind == TEK::Void) Error(ValueTok, "a procedure has no value");
    Coerce(E, Target.Type, ValueTok);
    bool Str = Target.Type == TT::String;
    // For a plain local, Discharge writes straight into its register and retargets the instruction
    // that computed the value when it can.
    if (!Target.Global && !Target.IsRef) {
      Discharge(E, Target.Slot);
      return;
    }
    // Globals and var parameters need the value in a register first; SETG then stores it by index,
    // or STREF through the pointer.
    uint16_t R = ToReg(E);
    if (Target.Global) Emit(Str ? TOp::SETGS : TOp::SETG, R, 0, 0, Target.Slot);
    else Emit(Str ? TOp::STREFS : TOp::STREF, Target.Slot, R);
  }

  void ParseIf() {
    Next();
    const TToken& CondTok = Tok();
    TExpr C = ParseExpr();
    Expect(TTok::KwThen);
    // With a constant true condition Skip is -1 and nothing jumps; a constant false one jumps over
    // the then-branch unconditionally.
    int Skip = CondJumpFalse(C, CondTok);
    ParseStatement();
    if (Accept(TTok::KwElse)) {
      // The then-branch ends with a jump over the else-branch.
      int End = Emit(TOp::JMP);
      PatchHere(Skip);
      ParseStatement();
      PatchHere(End);
    } else {
      PatchHere(Skip);
    }
  }

  // Emits the condition at Top, a jump-if-false to the exit, the body, and a jump back to Top.
  void ParseWhile() {
    const TToken& Kw = Tok();
    Next();
    int Top = Here();
    Label();
    const TToken& CondTok = Tok();
    TExpr C = ParseExpr();
    Expect(TTok::KwDo);
    int Exit = CondJumpFalse(C, CondTok);
    // The condition's registers are released before the body, which needs nothing from them.
    FNextReg = FStmtReg;
    FNextStr = FStmtStr;
    // ContinueTo is Top, so continue jumps straight back to the condition.
    FLoops.push_back(TLoop{{}, {}, Top});
    ParseStatement();
    // The back jump takes its position from the 'while' keyword.
    At(Kw);
    Emit(TOp::JMP, 0, 0, 0, 0, Top);
    EndLoop(Exit);
  }

  // Pops the loop first, then points the condition's exit jump (if any) and every break at the
  // code after the loop.
  void EndLoop(int Exit) {
    TLoop Loop = std::move(FLoops.back());
    FLoops.pop_back();
    PatchHere(Exit);
    for (int J : Loop.Breaks) PatchHere(J);
  }

  // The body comes first and so runs at least once. The condition's jump-if-false becomes a jump
  // back to Top, so the loop repeats while the condition is false.
  void ParseRepeat() {
    const TToken& Kw = Tok();
    Next();
    int Top = Here();
    Label();
    FLoops.push_back(TLoop{});
    ParseStatementList(TTok::KwUntil);
    Next();
    // continue jumps to the condition, whose position is known only now.
    for (int J : FLoops.back().Continues) PatchHere(J);
    Label();
    const TToken& CondTok = Tok();
    TExpr C = ParseExpr();
    At(Kw);
    int Back = CondJumpFalse(C, CondTok);
    // A constant true condition emits no jump, so the body runs once; a constant false one gives
    // an unconditional JMP back.
    if (Back >= 0) P.Code[static_cast<size_t>(Back)].J = Top;
    EndLoop(-1);
  }

  void ParseFor() {
    const TToken& Kw = Tok();
    Next();
    const TToken& VarTok = ExpectIdent();
    const TSymbol& S = LookupOrFail(VarTok);
    // The loop variable must be a plain Integer variable. A var parameter is refused, and so is a
    // variable already driving an enclosing for-loop, which is read-only at that point.
    if (S.Kind != TSymKind::Var) Error(VarTok, Quote(VarTok.Text) + " is not a variable");
    if (S.Type != TT::Integer) Error(VarTok, "the for-loop variable " + Quote(VarTok.Text) + " must be an Integer");
    if (S.IsRef) Error(VarTok, "the for-loop variable " + Quote(VarTok.Text) + " must be a local or global variable, not a var parameter");
    if (S.ReadOnly) Error(VarTok, std::string("cannot assign to ") + S.ReadOnlyWhat + " " + Quote(VarTok.Text));
    Expect(TTok::Assign);
    // A local counts in its own register; a global counts in a temporary that is copied into the
    // global at the top of every pass.
    uint16_t Counter = S.Global ? AllocReg() : S.Slot;
    const TToken& StartTok = Tok();
    TExpr Start = ParseExpr();
    Coerce(Start, TT::Integer, StartTok);
    Discharge(Start, Counter);
    FreeExpr(Start);
    bool Down = Is(TTok::KwDownto);
    if (!Down && !Is(TTok::KwTo)) Expected("'to' or 'downto'");
    Next();
    const TToken& EndTok = Tok();
    TExpr End = ParseExpr();
    Coerce(End, TT::Integer, EndTok);
    // A constant bound stays an immediate; any other bound is evaluated once, before the loop,
    // into its own register.
    bool EndK = End.Kind == TEK::Const;
    uint16_t EndReg = 0;
    if (!EndK) {
      FreeExpr(End);
      EndReg = AllocReg();
      Discharge(End, EndReg);
    }
    Expect(TTok::KwDo);
    At(Kw);
    // Skips the whole loop when the start is already past the bound: up tests "not Counter <=
    // End", down "not Counter >= End" (the register form with swapped operands). for I := 5 to 3
    // therefore runs no pass.
    int Skip = EndK ? Emit(Down ? TOp::JFGEIK : TOp::JFLEIK, Counter, 0, 0, End.C.I)
                    : (Down ? Emit(TOp::JFLEI, EndReg, Counter) : Emit(TOp::JFLEI, Counter, EndReg));
    uint32_t SavedReg = FStmtReg, SavedStr = FStmtStr;
    // Raising FStmtReg keeps the body's statements from reusing the counter and bound registers.
    FStmtReg = FNextReg;
    FStmtStr = FNextStr;
    int Body = Here();
    Label();
    if (S.Global) Emit(TOp::SETG, Counter, 0, 0, S.Slot);
    // The symbol is read-only while the body compiles, so assignment, Inc or Dec, a var argument
    // or an inner for-loop on it are refused.
    TSymbol& Var = const_cast<TSymbol&>(S);
    Var.ReadOnly = true;
    Var.ReadOnlyWhat = "for-loop variable";
    FLoops.push_back(TLoop{});
    ParseStatement();
    Var.ReadOnly = false;
    // continue jumps to the loop-closing instruction.
    for (int J : FLoops.back().Continues) PatchHere(J);
    Label();
    At(Kw);
    // The closing instruction carries the counter, the bound and Body as its jump target.
    if (EndK) Emit(Down ? TOp::FORDNK : TOp::FORUPK, Counter, 0, 0, End.C.I, Body);
    else Emit(Down ? TOp::FORDN : TOp::FORUP, Counter, EndReg, 0, 0, Body);
    EndLoop(Skip);
    FStmtReg = SavedReg;
    FStmtStr = SavedStr;
  }

  // Evaluates the selector once into R and turns each label into a test on it. A branch whose
  // labels all fail jumps on to the next branch's tests and, after the last branch, to 'else' or
  // the end.
  void ParseCase() {
    Next();
    const TToken& SelTok = Tok();
    TExpr Sel = ParseExpr();
    if (Sel.Type != TT::Integer && Sel.Type != TT::Boolean)
      Error(SelTok, "the case selector must be an Integer or a Boolean, not " + TypeName(Sel.Type));
    TT SelType = Sel.Type;
    Expect(TTok::KwOf);
    uint16_t R = ToReg(Sel);
    uint32_t SavedReg = FStmtReg, SavedStr = FStmtStr;
    // Raising FStmtReg keeps R live through all branches.
    FStmtReg = FNextReg;
    FStmtStr = FNextStr;
    std::vector<std::pair<int32_t, int32_t>> Ranges;
    std::vector<int> ToEnd;
    while (!Is(TTok::KwEnd) && !Is(TTok::KwElse)) {
      std::vector<int> ToBody;
      do {
        const TToken& LabelTok = Tok();
        int32_t Lo = ParseCaseLabel(SelType), Hi = Lo;
        if (Accept(TTok::DotDot)) Hi = ParseCaseLabel(SelType);
        if (Hi < Lo) Error(LabelTok, "empty case range");
        // Overlap is checked against every label of the whole case: after 1..5, a later label 3 is
        // a duplicate.
        for (const auto& [A, B] : Ranges)
          if (Lo <= B && A <= Hi) Error(LabelTok, "duplicate case label");
        Ranges.emplace_back(Lo, Hi);
        if (Lo == Hi) {
          // A single label jumps to the body when R equals it (jump when R <> K is false).
          ToBody.push_back(Emit(TOp::JFNEIK, R, 0, 0, Lo));
        } else {
          // For a range Lo..Hi, R below Lo or above Hi skips to the next label's test; otherwise a
          // JMP reaches the body.
          int Below = Emit(TOp::JFGEIK, R, 0, 0, Lo);
          int Above = Emit(TOp::JFLEIK, R, 0, 0, Hi);
          ToBody.push_back(Emit(TOp::JMP));
          PatchHere(Below);
          PatchHere(Above);
        }
      } while (Accept(TTok::Comma));
      Expect(TTok::Colon);
      // Reached when no label of this branch matched; it jumps to the next branch's tests.
      int NextBranch = Emit(TOp::JMP);
      for (int J : ToBody) PatchHere(J);
      ParseStatement();
      ToEnd.push_back(Emit(TOp::JMP));
      PatchHere(NextBranch);
      // The ';' after the last branch, before 'else' or 'end', is optional.
      if (!Accept(TTok::Semicolon)) break;
    }
    if (Accept(TTok::KwElse)) {
      ParseStatementList(TTok::KwEnd);
      Accept(TTok::Semicolon);
    }
    Expect(TTok::KwEnd);
    for (int J : ToEnd) PatchHere(J);
    FStmtReg = SavedReg;
    FStmtStr = SavedStr;
  }

  // For a Boolean selector, True and False fold to 1 and 0, so labels and selector compare as
  // Integers.
  int32_t ParseCaseLabel(TT SelType) {
    const TToken& T = Tok();
    TExpr E = ParseConstExpr();
    if (E.Type != SelType) Error(T, "case label of type " + TypeName(E.Type) + " for a selector of type " + TypeName(SelType));
    return E.C.I;
  }

  void ParseBuiltinStatement(const TSymbol& S, const TToken& Name) {
    switch (static_cast<TBuiltin>(S.Index)) {
      case TBuiltin::Exit: Next(); ParseExit(Name); return;
      case TBuiltin::Break:
      case TBuiltin::Continue: {
        Next();
        if (FLoops.empty()) Error(Name, Quote(S.Name) + " outside a loop");
        TLoop& Loop = FLoops.back();
        // Break jumps are patched at the loop's end. continue jumps straight back when the target
        // is known (while) or waits for it (repeat, for).
        if (static_cast<TBuiltin>(S.Index) == TBuiltin::Break) Loop.Breaks.push_back(Emit(TOp::JMP));
        else if (Loop.ContinueTo >= 0) Emit(TOp::JMP, 0, 0, 0, 0, Loop.ContinueTo);
        else Loop.Continues.push_back(Emit(TOp::JMP));
        return;
      }
      case TBuiltin::Inc:
      case TBuiltin::Dec: Next(); ParseIncDec(static_cast<TBuiltin>(S.Index) == TBuiltin::Inc, Name); return;
      case TBuiltin::True:
      // True and False cannot start a statement.
      case TBuiltin::False: Expected("statement");
      // Any other builtin used as a statement is evaluated and its result dropped, as in
      // "Length(S);".
      default: Next(); FreeExpr(ParseBuiltinCall(S, Name)); return;
    }
  }

  // Exit(value) stores into Result and returns; a plain Exit returns with Result as it stands. A
  // value is refused in a procedure and in the main block.
  void ParseExit(const TToken& Name) {
    if (Accept(TTok::LParen)) {
      if (!FInRoutine || CurrentFunc().Result == TT::None) Error(Name, "'Exit' with a value outside a function");
      const TToken& ValueTok = Tok();
      TExpr E = ParseExpr();
      Expect(TTok::RParen);
      Store(ResultSymbol(), E, ValueTok);
    }
    At(Name);
    Emit(TOp::RET);
  }

  // Compiled as X := X + Step. Dec(X, 3) on a local X gives ADDIK X, X, -3: subtracting a constant
  // becomes adding its negation, and Store retargets the result into X's register.
  void ParseIncDec(bool Inc, const TToken& Name) {
    Expect(TTok::LParen);
    const TToken& VarTok = ExpectIdent();
    const TSymbol& S = LookupOrFail(VarTok);
    // Only Integer variables qualify: locals, globals and var parameters.
    if (S.Kind != TSymKind::Var || S.Type != TT::Integer)
      Error(VarTok, "argument 1 of " + Quote(Name.Text) + " must be an Integer variable");
    if (S.ReadOnly) Error(VarTok, std::string("cannot assign to ") + S.ReadOnlyWhat + " " + Quote(VarTok.Text));
    TExpr Step = IntExpr(1);
    if (Accept(TTok::Comma)) {
      const TToken& StepTok = Tok();
      Step = ParseExpr();
      Coerce(Step, TT::Integer, StepTok, "argument 2 of " + Quote(Name.Text));
    }
    Expect(TTok::RParen);
    At(Name);
    TExpr Sum = Numeric(Inc ? TBin::Add : TBin::Sub, TT::Integer, VarExpr(S), std::move(Step), Name);
    Store(S, Sum, Name);
  }

  // ------------------------------------------------------------------ calls
  TExpr ParseCall(const TSignature& Sig, bool Host, int Index, const TToken& Name, bool NeedValue) {
    // The call's frame starts at the first free registers, Base and StrBase. The result takes slot
    // 0 of its bank, and each argument is evaluated straight into Base or StrBase plus its slot.
    if (NeedValue && Sig.Result == TT::None) Error(Name, "procedure " + Quote(Sig.Name) + " does not return a value");
    uint32_t Base = FNextReg, StrBase = FNextStr;
    // Reserving the result slot first puts the first argument above it.
    if (Sig.Result == TT::String) AllocStr();
    else if (Sig.Result != TT::None) AllocReg();
    size_t N = 0;
    if (Accept(TTok::LParen) && !Accept(TTok::RParen)) {
      do {
        const TToken& ArgTok = Tok();
        if (N >= Sig.Params.size())
          Error(ArgTok, "too many arguments for " + Quote(Sig.Name) + " (it takes " + std::to_string(Sig.Params.size()) + ")");
        ParseArgument(Sig, N, Base, StrBase, ArgTok);
        ++N;
      } while (Accept(TTok::Comma));
      Expect(TTok::RParen);
    }
    if (N < Sig.Params.size())
      Error(Name, "not enough arguments for " + Quote(Sig.Name) + " (it takes " + std::to_string(Sig.Params.size()) +
                      ", got " + std::to_string(N) + ")");
    At(Name);
    // The caller's frame must be large enough for the callee's argument registers.
    FMaxReg = std::max(FMaxReg, Base + Sig.NumArgs);
    FMaxStr = std::max(FMaxStr, StrBase + Sig.StrArgs);
    // A carries Base, B carries StrBase, and K is the index into P.Funcs or P.Hosts.
    Emit(Host ? TOp::HCALL : TOp::CALL, Base, StrBase, 0, Index);
    // After the call only the result is live, and it sits at Base.
    FNextReg = Base;
    FNextStr = StrBase;
    if (Sig.Result == TT::None) {
      TExpr E;
      E.Kind = TEK::Void;
      return E;
    }
    uint16_t R = Sig.Result == TT::String ? AllocStr() : AllocReg();
    // Produced is false because the CALL's A field is the frame base, not a destination that may
    // be rewritten. With 3 registers in use and Layout putting A and B of F(A, B: Integer):
    // Integer at slots 1 and 2, the result is in 3, A in 4 and B in 5, and the call leaves
    // temporary 3.
    return TempExpr(R, Sig.Result, false);
  }

  void ParseArgument(const TSignature& Sig, size_t N, uint32_t Base, uint32_t StrBase, const TToken& ArgTok) {
    const TParam& Prm = Sig.Params[N];
    std::string Which = "argument " + std::to_string(N + 1) + " of " + Quote(Sig.Name);
    TExpr E = ParseExpr();
    if (E.Kind == TEK::Void) Error(ArgTok, Which + ": a procedure has no value");
    if (Prm.IsVar) {
      // A var argument must be a variable of exactly the parameter's type, since no conversion
      // applies: an Integer variable for a var Double is refused.
      bool IsVariable = E.Kind == TEK::Local || E.Kind == TEK::Global || E.Kind == TEK::Ref;
      if (!IsVariable) Error(ArgTok, Which + " must be a variable");
      if (E.Type != Prm.Type)
        Error(ArgTok, Which + " must be a variable of type " + TypeName(Prm.Type) + ", not " + TypeName(E.Type));
      if (E.Sym->ReadOnly)
        Error(ArgTok, Which + std::string(" cannot be the ") + E.Sym->ReadOnlyWhat + " " + Quote(E.Sym->Name));
      // The pointer goes into a numeric register at Base plus the slot, even for a String
      // parameter.
      uint16_t Slot = static_cast<uint16_t>(Base + Prm.Slot);
      // Setting FNextReg to the slot before allocating keeps the next argument's temporaries above
      // it.
      FNextReg = Slot;
      AllocReg();
      bool Str = Prm.Type == TT::String;
      if (E.Kind == TEK::Local) Emit(Str ? TOp::ADDRS : TOp::ADDR, Slot, E.Reg);
      else if (E.Kind == TEK::Global) Emit(Str ? TOp::ADDRGS : TOp::ADDRG, Slot, 0, 0, E.G);
      else Emit(TOp::MOV, Slot, E.Reg);
      return;
    }
    // A value argument is converted to the parameter's type, so an Integer passed to a Double
    // parameter gets an I2D.
    Coerce(E, Prm.Type, ArgTok, "incompatible type for " + Which);
    if (Prm.InStrings()) {
      uint16_t Slot = static_cast<uint16_t>(StrBase + Prm.Slot);
      FNextStr = Slot;
      AllocStr();
      Discharge(E, Slot);
    } else {
      uint16_t Slot = static_cast<uint16_t>(Base + Prm.Slot);
      FNextReg = Slot;
      AllocReg();
      Discharge(E, Slot);
    }
  }

  struct TArg {
    TExpr E;
    const TToken* Tok;
  };

  // Builtin arguments are parsed before their expected types are known; each keeps its first token
  // for messages.
  std::vector<TArg> ParseArgList() {
    std::vector<TArg> Args;
    if (Accept(TTok::LParen) && !Accept(TTok::RParen)) {
      do {
        const TToken& T = Tok();
        TExpr E = ParseExpr();
        if (E.Kind == TEK::Void) Error(T, "a procedure has no value");
        Args.push_back(TArg{std::move(E), &T});
      } while (Accept(TTok::Comma));
      Expect(TTok::RParen);
    }
    return Args;
  }

  TExpr ParseBuiltinCall(const TSymbol& S, const TToken& Name) {
    // Each builtin checks its argument count and converts its arguments. A call whose arguments
    // are all constants folds with the same functions the interpreter uses: Length('abc') is the
    // constant 3, and Copy('abcdef', 3, 10) is 'cdef'.
    TBuiltin Id = static_cast<TBuiltin>(S.Index);
    switch (Id) {
      case TBuiltin::True: return IntExpr(1, TT::Boolean);
      case TBuiltin::False: return IntExpr(0, TT::Boolean);
      case TBuiltin::Exit:
      case TBuiltin::Break:
      case TBuiltin::Continue:
      case TBuiltin::Inc:
      case TBuiltin::Dec: Error(Name, Quote(S.Name) + " is a statement, not a value");
      default: break;
    }
    std::vector<TArg> Args = ParseArgList();
    auto Arity = [&](size_t Want) {
      if (Args.size() != Want)
        Error(Name, Quote(S.Name) + " takes " + std::to_string(Want) + (Want == 1 ? " argument" : " arguments") + ", got " +
                        std::to_string(Args.size()));
    };
    auto Want = [&](size_t I, TT Type) {
      Coerce(Args[I].E, Type, *Args[I].Tok, "incompatible type for argument " + std::to_string(I + 1) + " of " + Quote(S.Name));
    };
    auto AllConst = [&] {
      return std::all_of(Args.begin(), Args.end(), [](const TArg& A) { return A.E.Kind == TEK::Const; });
    };
    At(Name);
    switch (Id) {
      case TBuiltin::Length:
        Arity(1);
        Want(0, TT::String);
        if (AllConst()) return IntExpr(static_cast<int32_t>(Args[0].E.C.S.size()));
        return Apply(TOp::LEN, TT::Integer, Args);
      case TBuiltin::Copy:
        Arity(3);
        Want(0, TT::String);
        Want(1, TT::Integer);
        Want(2, TT::Integer);
        if (AllConst()) return StrExpr(CopyText(Args[0].E.C.S, Args[1].E.C.I, Args[2].E.C.I));
        return Apply(TOp::COPY, TT::String, Args);
      case TBuiltin::Pos:
        Arity(2);
        Want(0, TT::String);
        Want(1, TT::String);
        if (AllConst()) return IntExpr(PosText(Args[0].E.C.S, Args[1].E.C.S));
        return Apply(TOp::POS, TT::Integer, Args);
      case TBuiltin::UpperCase:
      case TBuiltin::LowerCase: {
        Arity(1);
        Want(0, TT::String);
        bool Upper = Id == TBuiltin::UpperCase;
        if (AllConst()) return StrExpr(Upper ? UpperText(Args[0].E.C.S) : LowerText(Args[0].E.C.S));
        return Apply(Upper ? TOp::UPPER : TOp::LOWER, TT::String, Args);
      }
      case TBuiltin::IntToStr:
        Arity(1);
        Want(0, TT::Integer);
        if (AllConst()) return StrExpr(std::to_string(Args[0].E.C.I));
        return Apply(TOp::ITOS, TT::String, Args);
      case TBuiltin::FloatToStr:
        Arity(1);
        // FloatToStr(3) widens the Integer to Double and, being constant, folds.
        Want(0, TT::Double);
        if (AllConst()) return StrExpr(FloatToText(Args[0].E.C.D));
        return Apply(TOp::FTOS, TT::String, Args);
      case TBuiltin::StrToInt: {
        Arity(1);
        Want(0, TT::String);
        int32_t V;
        if (!AllConst()) return Apply(TOp::STOI, TT::Integer, Args);
        // A constant text that is not an Integer is a compile error.
        if (!TextToInt(Args[0].E.C.S, V)) Error(*Args[0].Tok, Quote(Args[0].E.C.S) + " is not a valid Integer");
        return IntExpr(V);
      }
      case TBuiltin::Trunc:
      case TBuiltin::Round: {
        Arity(1);
        Want(0, TT::Double);
        bool IsTrunc = Id == TBuiltin::Trunc;
        if (!AllConst()) return Apply(IsTrunc ? TOp::TRUNC : TOp::ROUND, TT::Integer, Args);
        int32_t V;
        // Out-of-range constants are compile errors, such as Round(3e9).
        if (!(IsTrunc ? TruncToInt(Args[0].E.C.D, V) : RoundToInt(Args[0].E.C.D, V)))
          Error(*Args[0].Tok, "value out of Integer range in " + Quote(S.Name));
        return IntExpr(V);
      }
      case TBuiltin::Abs: {
        Arity(1);
        // Abs keeps its argument's numeric type, with no conversion.
        TT T = Args[0].E.Type;
        if (!IsNumeric(T)) Error(*Args[0].Tok, "'Abs' needs a number, not " + TypeName(T));
        if (AllConst()) return T == TT::Integer ? IntExpr(AbsInt(Args[0].E.C.I)) : RealExpr(std::fabs(Args[0].E.C.D), T);
        return Apply(T == TT::Integer ? TOp::ABSI : (T == TT::Single ? TOp::ABSS : TOp::ABSD), T, Args);
      }
      case TBuiltin::Sqrt:
      case TBuiltin::Sin:
      case TBuiltin::Cos: {
        Arity(1);
        // Sqrt, Sin and Cos always work in Double.
        Want(0, TT::Double);
        TOp Op = Id == TBuiltin::Sqrt ? TOp::SQRT : (Id == TBuiltin::Sin ? TOp::SIN : TOp::COS);
        if (!AllConst()) return Apply(Op, TT::Double, Args);
        double X = Args[0].E.C.D;
        // The square root of a negative constant is a compile error.
        if (Op == TOp::SQRT && X < 0) Error(*Args[0].Tok, "invalid floating-point operation: square root of a negative number");
        return RealExpr(Op == TOp::SQRT ? std::sqrt(X) : (Op == TOp::SIN ? std::sin(X) : std::cos(X)), TT::Double);
      }
      default: Error(Name, "internal error: builtin");
    }
  }

  // Emits Op with the result in a new temporary and the arguments as B, C and K.
  TExpr Apply(TOp Op, TT Result, std::vector<TArg>& Args) {
    uint16_t Regs[3] = {0, 0, 0};
    // Arguments are loaded in order and freed in reverse, so the stack-like freeing releases all
    // of them; the result may then reuse an argument register of its own bank.
    for (size_t I = 0; I < Args.size(); ++I) Regs[I] = ToReg(Args[I].E);
    for (size_t I = Args.size(); I-- > 0;) FreeExpr(Args[I].E);
    uint16_t Dst = Result == TT::String ? AllocStr() : AllocReg();
    Emit(Op, Dst, Regs[0], Regs[1], Regs[2]);
    return TempExpr(Dst, Result, true);
  }

  // ------------------------------------------------------------------ expressions
  TExpr ParseExpr() {
    // Relational operators bind loosest and chain from left to right: "A < B = C" compares the
    // Boolean A < B with C.
    TNest Nest(*this);
    TExpr L = ParseSimple();
    for (;;) {
      TCmp Op;
      switch (Tok().Kind) {
        case TTok::Equal: Op = TCmp::Eq; break;
        case TTok::NotEqual: Op = TCmp::Ne; break;
        case TTok::Less: Op = TCmp::Lt; break;
        case TTok::LessEqual: Op = TCmp::Le; break;
        case TTok::Greater: Op = TCmp::Gt; break;
        case TTok::GreaterEqual: Op = TCmp::Ge; break;
        case TTok::KwIn: Error("sets are not supported ('in')");
        default: return L;
      }
      const TToken& OpTok = Tok();
      Next();
      TExpr R = ParseSimple();
      L = Compare(Op, std::move(L), std::move(R), OpTok);
    }
  }

  // The additive level: +, -, or and xor, left-associative.
  TExpr ParseSimple() {
    TExpr L = ParseTerm();
    for (;;) {
      TBin Op;
      switch (Tok().Kind) {
        case TTok::Plus: Op = TBin::Add; break;
        case TTok::Minus: Op = TBin::Sub; break;
        case TTok::KwOr: Op = TBin::Or; break;
        case TTok::KwXor: Op = TBin::Xor; break;
        default: return L;
      }
      const TToken& OpTok = Tok();
      Next();
      // On a Boolean left operand 'or' short-circuits; on Integers it is bitwise.
      if (Op == TBin::Or && L.Type == TT::Boolean) {
        L = ShortCircuit(false, std::move(L), OpTok);
        continue;
      }
      TExpr R = ParseTerm();
      L = Binary(Op, std::move(L), std::move(R), OpTok);
    }
  }

  // The multiplicative level: *, /, div, mod, and, shl and shr, left-associative.
  TExpr ParseTerm() {
    TExpr L = ParseFactor();
    for (;;) {
      TBin Op;
      switch (Tok().Kind) {
        case TTok::Star: Op = TBin::Mul; break;
        case TTok::Slash: Op = TBin::RDiv; break;
        case TTok::KwDiv: Op = TBin::IDiv; break;
        case TTok::KwMod: Op = TBin::Mod; break;
        case TTok::KwAnd: Op = TBin::And; break;
        case TTok::KwShl: Op = TBin::Shl; break;
        case TTok::KwShr: Op = TBin::Shr; break;
        default: return L;
      }
      const TToken& OpTok = Tok();
      Next();
      // On a Boolean left operand 'and' short-circuits; on Integers it is bitwise.
      if (Op == TBin::And && L.Type == TT::Boolean) {
        L = ShortCircuit(true, std::move(L), OpTok);
        continue;
      }
      TExpr R = ParseFactor();
      L = Binary(Op, std::move(L), std::move(R), OpTok);
    }
  }

  TExpr ParseFactor() {
    TNest Nest(*this);
    const TToken& T = Tok();
    switch (T.Kind) {
      case TTok::IntLit: {
        Next();
        // Literals up to 2147483647 are Integers.
        if (T.Int <= 2147483647) return IntExpr(static_cast<int32_t>(T.Int));
        // A literal whose Text is "$" is treated as hexadecimal. Up to $FFFFFFFF its bits become
        // the Integer, so $FFFFFFFF is -1; anything larger is an error.
        if (T.Text == "$" && T.Int <= 0xFFFFFFFFu) return IntExpr(static_cast<int32_t>(static_cast<uint32_t>(T.Int)));
        if (T.Text == "$") Error(T, "integer constant out of range");
        // beyond Integer, a decimal constant is a real one, as it would be an Int64 elsewhere
        return RealExpr(T.Real, TT::Double);
      }
      case TTok::RealLit: Next(); return RealExpr(T.Real, TT::Double);
      case TTok::StrLit: Next(); return StrExpr(T.Text);
      case TTok::LParen: {
        Next();
        TExpr E = ParseExpr();
        Expect(TTok::RParen);
        return E;
      }
      case TTok::KwNot: {
        Next();
        return Not(ParseFactor(), T);
      }
      case TTok::Minus: {
        Next();
        // -2147483648 is handled here because 2147483648 on its own becomes a Double; with the
        // minus it is the Integer INT32_MIN.
        if (Is(TTok::IntLit) && Tok().Int == 2147483648u && Tok().Text != "$") {
          Next();
          return IntExpr(INT32_MIN);
        }
        return Negate(ParseFactor(), T);
      }
      case TTok::Plus: {
        Next();
        TExpr E = ParseFactor();
        // Unary plus emits nothing; it only checks the type.
        if (!IsNumeric(E.Type)) Error(T, "unary '+' cannot be applied to " + TypeName(E.Type));
        return E;
      }
      case TTok::Ident: return ParseIdentFactor();
      case TTok::LBracket: Error("sets are not supported");
      case TTok::At:
      case TTok::Caret: Error("pointers are not supported");
      case TTok::KwNil: Error("pointers are not supported ('nil')");
      case TTok::KwInherited: Error("classes are not supported");
      default: Expected("expression");
    }
  }

  TExpr ParseIdentFactor() {
    const TToken& Name = Tok();
    const TSymbol& S = LookupOrFail(Name);
    Next();
    switch (S.Kind) {
      case TSymKind::Var:
        CheckDesignator();
        if (Is(TTok::LParen)) Error(Name, Quote(Name.Text) + " is a variable, not a function");
        return VarExpr(S);
      case TSymKind::Const: {
        TExpr E = ConstExpr(S.Type);
        // A named constant yields its stored value, so it keeps folding.
        E.C = S.Value;
        return E;
      }
      case TSymKind::Func: return ParseCall(P.Funcs[static_cast<size_t>(S.Index)], false, S.Index, Name, true);
      case TSymKind::Host: return ParseCall(*P.Hosts[static_cast<size_t>(S.Index)], true, S.Index, Name, true);
      case TSymKind::Builtin: return ParseBuiltinCall(S, Name);
    }
    Error(Name, "internal error: symbol");
  }

  void CheckBoolean(const TExpr& E, const TToken& At, const char* Op) {
    if (E.Type != TT::Boolean)
      Error(At, std::string("operator '") + Op + "' cannot be applied to Boolean and " + TypeName(E.Type));
  }

  // Boolean 'and' and 'or' evaluate their right operand only when it decides the result.
  TExpr ShortCircuit(bool IsAnd, TExpr L, const TToken& OpTok) {
    // Short-circuits a Boolean 'and' or 'or' whose left operand is already parsed: it folds when
    // the left side is constant, and otherwise jumps over the right operand's code.
    const char* OpName = IsAnd ? "and" : "or";
    // The right operand is parsed one level tighter than the operator: a factor for 'and', a term
    // for 'or'.
    auto Right = [&] { return IsAnd ? ParseFactor() : ParseTerm(); };
    if (L.Kind == TEK::Const) {
      // A constant left side that decides the result (False and ..., True or ...) still has its
      // right operand parsed and type-checked, but that code is removed and its registers
      // restored.
      if ((L.C.I != 0) != IsAnd) {
        int Size = Here();
        uint32_t Reg = FNextReg, Str = FNextStr;
        TExpr R = Right();
        CheckBoolean(R, OpTok, OpName);
        Truncate(Size);
        FNextReg = Reg;
        FNextStr = Str;
        return L;
      }
      // A constant that does not decide the result leaves the right operand as the whole result.
      TExpr R = Right();
      CheckBoolean(R, OpTok, OpName);
      return R;
    }
    uint16_t T;
    if (L.Kind == TEK::Temp) {
      T = L.Reg;
    } else {
      FreeExpr(L);
      T = AllocReg();
      Discharge(L, T);
    }
    At(OpTok);
    // For A and B with local A and B this emits MOV T, A; JF T past the rest; MOV T, B. Both paths
    // meet with the result in T.
    int Jump = Emit(IsAnd ? TOp::JF : TOp::JT, T);
    TExpr R = Right();
    CheckBoolean(R, OpTok, OpName);
    Discharge(R, T);
    FreeExpr(R);
    // T stays allocated after the right operand's registers are released.
    FNextReg = std::max<uint32_t>(FNextReg, T + 1u);
    PatchHere(Jump);
    // Two paths write T, so Produced is false and the result is never retargeted.
    return TempExpr(T, TT::Boolean, false);
  }

  // Applies the type rules of the binary operators and hands the work to Concat or Numeric.
  TExpr Binary(TBin Op, TExpr L, TExpr R, const TToken& OpTok) {
    TT A = L.Type, B = R.Type;
    auto Bad = [&]() -> TExpr {
      Error(OpTok, "operator '" + OpName(OpTok) + "' cannot be applied to " + TypeName(A) + " and " + TypeName(B));
    };
    switch (Op) {
      case TBin::Add:
        // String plus String concatenates.
        if (A == TT::String && B == TT::String) return Concat(std::move(L), std::move(R), OpTok);
        [[fallthrough]];
      case TBin::Sub:
      case TBin::Mul:
        if (!IsNumeric(A) || !IsNumeric(B)) return Bad();
        return Numeric(Op, Wider(A, B), std::move(L), std::move(R), OpTok);
      case TBin::RDiv: {
        if (!IsNumeric(A) || !IsNumeric(B)) return Bad();
        TT T = Wider(A, B);
        // '/' always gives a real result: 7 / 2 is the Double 3.5.
        return Numeric(Op, T == TT::Integer ? TT::Double : T, std::move(L), std::move(R), OpTok);
      }
      case TBin::IDiv:
      case TBin::Mod:
      case TBin::Shl:
      case TBin::Shr:
        // div, mod, shl and shr take only Integers.
        if (A != TT::Integer || B != TT::Integer) return Bad();
        return Numeric(Op, TT::Integer, std::move(L), std::move(R), OpTok);
      case TBin::And:
      case TBin::Or:
      case TBin::Xor:
        if (A == TT::Integer && B == TT::Integer) return Numeric(Op, TT::Integer, std::move(L), std::move(R), OpTok);
        // A Boolean xor runs on the 0/1 values with the Integer instruction and is relabeled
        // Boolean.
        if (Op == TBin::Xor && A == TT::Boolean && B == TT::Boolean) {
          if (L.Kind == TEK::Const && R.Kind == TEK::Const) return IntExpr(L.C.I ^ R.C.I, TT::Boolean);
          TExpr E = Numeric(Op, TT::Integer, std::move(L), std::move(R), OpTok);
          E.Type = TT::Boolean;
          return E;
        }
        return Bad();
    }
    return Bad();
  }

  // Integer < Single < Double: the wider operand decides.
  static TT Wider(TT A, TT B) {
    if (A == TT::Double || B == TT::Double) return TT::Double;
    if (A == TT::Single || B == TT::Single) return TT::Single;
    return TT::Integer;
  }

  static bool Commutative(TBin Op) {
    return Op == TBin::Add || Op == TBin::Mul || Op == TBin::And || Op == TBin::Or || Op == TBin::Xor;
  }

  // Converts both operands to T and folds when both are constant; otherwise it emits an immediate
  // form when one fits, or the register form.
  TExpr Numeric(TBin Op, TT T, TExpr L, TExpr R, const TToken& OpTok) {
    // Booleans reach here for xor, on their 0/1 values
    if (T != TT::Integer || L.Type != TT::Boolean) Coerce(L, T, OpTok);
    if (T != TT::Integer || R.Type != TT::Boolean) Coerce(R, T, OpTok);
    if (L.Kind == TEK::Const && R.Kind == TEK::Const) return Fold(Op, T, L, R, OpTok);
    At(OpTok);
    // A constant left operand of a commutative operator moves to the right so that an immediate
    // form applies: 2 * X becomes MULIK Dst, X, 2, while 10 - X keeps both in registers.
    if (L.Kind == TEK::Const && Commutative(Op)) std::swap(L, R);
    if (R.Kind == TEK::Const) {
      if (T == TT::Integer) {
        if (auto K = IntImmediate(Op, R.C.I, OpTok)) return EmitK(K->first, T, L, K->second);
      } else if (T == TT::Double && (Op == TBin::Add || Op == TBin::Sub || Op == TBin::Mul)) {
        // X - 1.5 becomes ADDDK Dst, X with the pool index of -1.5; Single has no immediate forms
        // here.
        double V = Op == TBin::Sub ? -R.C.D : R.C.D;
        return EmitK(Op == TBin::Mul ? TOp::MULDK : TOp::ADDDK, T, L, DoubleConst(V));
      }
    }
    // Indexed by TBin. IntOps' entry for RDiv is never used, because Binary turns an Integer '/'
    // into Double.
    static constexpr TOp IntOps[] = {TOp::ADDI, TOp::SUBI, TOp::MULI, TOp::ADDI, TOp::DIVI, TOp::MODI,
                                     TOp::ANDI, TOp::ORI,  TOp::XORI, TOp::SHLI, TOp::SHRI};
    static constexpr TOp SglOps[] = {TOp::ADDS, TOp::SUBS, TOp::MULS, TOp::DIVS};
    static constexpr TOp DblOps[] = {TOp::ADDD, TOp::SUBD, TOp::MULD, TOp::DIVD};
    size_t I = static_cast<size_t>(Op);
    TOp Code = T == TT::Integer ? IntOps[I] : (T == TT::Single ? SglOps[I] : DblOps[I]);
    uint16_t A = ToReg(L);
    uint16_t B = ToReg(R);
    // The higher register is freed first so both come back; Dst may then reuse the lower operand's
    // register.
    FreeExpr(std::max(A, B) == A ? L : R);
    FreeExpr(std::max(A, B) == A ? R : L);
    uint16_t Dst = AllocReg();
    Emit(Code, Dst, A, B);
    return TempExpr(Dst, T, true);
  }

  // The immediate form of an Integer operator with a constant right operand, when there is one.
  std::optional<std::pair<TOp, int32_t>> IntImmediate(TBin Op, int32_t K, const TToken& OpTok) {
    // Gives the immediate instruction and constant for an Integer operator whose right operand is
    // the constant K, or nothing when there is no immediate form.
    switch (Op) {
      case TBin::Add: return std::pair{TOp::ADDIK, K};
      // Subtracting K becomes adding its wrapped negation, which with 32-bit wrapping gives the
      // same result, even for INT32_MIN.
      case TBin::Sub: return std::pair{TOp::ADDIK, WrapNeg(K)};
      case TBin::Mul: return std::pair{TOp::MULIK, K};
      case TBin::IDiv:
      case TBin::Mod:
        // A constant zero divisor is a compile error.
        if (K == 0) Error(OpTok, "division by zero");
        // A divisor of -1 has no immediate form, so the register form is used.
        if (K == -1) return std::nullopt;
        return std::pair{Op == TBin::IDiv ? TOp::DIVIK : TOp::MODIK, K};
      case TBin::And: return std::pair{TOp::ANDIK, K};
      case TBin::Or: return std::pair{TOp::ORIK, K};
      case TBin::Xor: return std::pair{TOp::XORIK, K};
      case TBin::Shl: return std::pair{TOp::SHLIK, K};
      case TBin::Shr: return std::pair{TOp::SHRIK, K};
      default: return std::nullopt;
    }
  }

  // L is freed before Dst is allocated, so Dst may be L's register.
  TExpr EmitK(TOp Op, TT T, TExpr& L, int32_t K) {
    uint16_t A = ToReg(L);
    FreeExpr(L);
    uint16_t Dst = AllocReg();
    Emit(Op, Dst, A, 0, K);
    return TempExpr(Dst, T, true);
  }

  // Integer folding wraps at 32 bits and truncates toward zero as C++ does: -7 div 2 is -3 and -7
  // mod 2 is -1. Shifts use the count modulo 32, so 1 shl 33 is 2.
  TExpr Fold(TBin Op, TT T, const TExpr& L, const TExpr& R, const TToken& OpTok) {
    if (T == TT::Integer) {
      int32_t A = L.C.I, B = R.C.I;
      switch (Op) {
        case TBin::Add: return IntExpr(WrapAdd(A, B));
        case TBin::Sub: return IntExpr(WrapSub(A, B));
        case TBin::Mul: return IntExpr(WrapMul(A, B));
        case TBin::IDiv:
          if (B == 0) Error(OpTok, "division by zero");
          if (B == -1 && A == INT32_MIN) Error(OpTok, "integer overflow in 'div'");
          // The -1 divisor is handled apart because INT32_MIN / -1 overflows in C++; INT32_MIN div
          // -1 itself is the compile error above.
          return IntExpr(B == -1 ? WrapNeg(A) : A / B);
        case TBin::Mod:
          if (B == 0) Error(OpTok, "division by zero");
          // Anything mod -1 is 0, which also avoids INT32_MIN % -1.
          return IntExpr(B == -1 ? 0 : A % B);
        case TBin::And: return IntExpr(A & B);
        case TBin::Or: return IntExpr(A | B);
        case TBin::Xor: return IntExpr(A ^ B);
        case TBin::Shl: return IntExpr(Shl(A, B));
        case TBin::Shr: return IntExpr(Shr(A, B));
        default: break;
      }
    }
    // A constant zero divisor of '/' is a compile error, including 1/0 on Integers, which arrive
    // here as Doubles.
    if ((Op == TBin::RDiv) && R.C.D == 0) Error(OpTok, "division by zero");
    if (T == TT::Single) {
      // Single folding computes in float, as Single code does at run time.
      float A = static_cast<float>(L.C.D), B = static_cast<float>(R.C.D);
      float V = Op == TBin::Add ? A + B : Op == TBin::Sub ? A - B : Op == TBin::Mul ? A * B : A / B;
      return RealExpr(V, TT::Single);
    }
    double A = L.C.D, B = R.C.D;
    double V = Op == TBin::Add ? A + B : Op == TBin::Sub ? A - B : Op == TBin::Mul ? A * B : A / B;
    return RealExpr(V, TT::Double);
  }

  // Joins two strings: constants are joined at compile time, and anything else becomes a CONCAT
  // into a new string register.
  TExpr Concat(TExpr L, TExpr R, const TToken& OpTok) {
    if (L.Kind == TEK::Const && R.Kind == TEK::Const) {
      // A folded string is held to MaxStringLength, the same limit as at run time.
      if (L.C.S.size() + R.C.S.size() > MaxStringLength) Error(OpTok, "string constant too long");
      return StrExpr(L.C.S + R.C.S);
    }
    At(OpTok);
    uint16_t A = ToReg(L);
    uint16_t B = ToReg(R);
    FreeExpr(std::max(A, B) == A ? L : R);
    FreeExpr(std::max(A, B) == A ? R : L);
    uint16_t Dst = AllocStr();
    Emit(TOp::CONCAT, Dst, A, B);
    return TempExpr(Dst, TT::String, true);
  }

  // Produces a pending Cmp instead of code, so a consumer can fuse it into a conditional jump or
  // materialize it.
  TExpr Compare(TCmp Op, TExpr L, TExpr R, const TToken& OpTok) {
    TT A = L.Type, B = R.Type;
    TClass Class;
    TT T = A;
    // Strings compare with strings, Booleans with Booleans (as 0 and 1, so False < True), and
    // numbers after widening; comparing a String with an Integer is an error.
    if (A == TT::String && B == TT::String) {
      Class = TClass::Str;
    } else if (A == TT::Boolean && B == TT::Boolean) {
      Class = TClass::Int;
    } else if (IsNumeric(A) && IsNumeric(B)) {
      T = Wider(A, B);
      Class = T == TT::Integer ? TClass::Int : (T == TT::Single ? TClass::Sgl : TClass::Dbl);
      Coerce(L, T, OpTok);
      Coerce(R, T, OpTok);
    } else {
      Error(OpTok, "cannot compare " + TypeName(A) + " with " + TypeName(B));
    }
    if (L.Kind == TEK::Const && R.Kind == TEK::Const) {
      bool V = Class == TClass::Str ? CompareValues(Op, L.C.S, R.C.S)
               : Class == TClass::Int ? CompareValues(Op, L.C.I, R.C.I)
                                      : CompareValues(Op, L.C.D, R.C.D);
      return IntExpr(V ? 1 : 0, TT::Boolean);
    }
    At(OpTok);
    TExpr E;
    E.Kind = TEK::Cmp;
    E.Type = TT::Boolean;
    E.Class = Class;
    // A constant on the left of an Integer or Boolean comparison moves to the right and the
    // operator is mirrored: 5 < X becomes X > 5 and uses an immediate form.
    if (Class == TClass::Int && L.Kind == TEK::Const) {
      std::swap(L, R);
      Op = Mirror(Op);
    }
    E.Cmp = Op;
    // The operands go into registers now; real and string constants are loaded, and only an
    // Integer constant on the right stays immediate.
    E.L = ToReg(L);
    E.LTemp = L.Kind == TEK::Temp;
    if (Class == TClass::Int && R.Kind == TEK::Const) {
      E.RIsK = true;
      E.RK = R.C.I;
      return E;
    }
    E.R = ToReg(R);
    E.RTemp = R.Kind == TEK::Temp;
    return E;
  }

  // Writes the comparison's Boolean into Dst, using the immediate form when the right side is a
  // constant.
  void EmitCmpValue(const TExpr& E, uint16_t Dst) {
    if (E.RIsK) {
      static constexpr TOp KOps[] = {TOp::EQIK, TOp::NEIK, TOp::LTIK, TOp::LEIK, TOp::GTIK, TOp::GEIK};
      Emit(KOps[static_cast<size_t>(E.Cmp)], Dst, E.L, 0, E.RK);
      return;
    }
    // Register forms exist only for =, <>, < and <=, one row per class in TClass order. > and >=
    // swap the operands: A > B emits LT Dst, B, A.
    static constexpr TOp Ops[4][4] = {{TOp::EQI, TOp::NEI, TOp::LTI, TOp::LEI},
                                      {TOp::EQS, TOp::NES, TOp::LTS, TOp::LES},
                                      {TOp::EQD, TOp::NED, TOp::LTD, TOp::LED},
                                      {TOp::EQSTR, TOp::NESTR, TOp::LTSTR, TOp::LESTR}};
    const TOp* Row = Ops[static_cast<size_t>(E.Class)];
    switch (E.Cmp) {
      case TCmp::Eq: Emit(Row[0], Dst, E.L, E.R); break;
      case TCmp::Ne: Emit(Row[1], Dst, E.L, E.R); break;
      case TCmp::Lt: Emit(Row[2], Dst, E.L, E.R); break;
      case TCmp::Le: Emit(Row[3], Dst, E.L, E.R); break;
      case TCmp::Gt: Emit(Row[2], Dst, E.R, E.L); break;
      case TCmp::Ge: Emit(Row[3], Dst, E.R, E.L); break;
    }
  }

  // A jump taken when the condition is false, to be patched; -1 when it is never false.
  int CondJumpFalse(TExpr& E, const TToken& At) {
    // The condition must be Boolean.
    if (E.Type != TT::Boolean) Error(At, "Boolean expression expected, got " + TypeName(E.Type));
    // A constant true condition gives -1 (no jump); a constant false one gives an unconditional
    // JMP.
    if (E.Kind == TEK::Const) return E.C.I ? -1 : Emit(TOp::JMP);
    // Integer, Boolean and real comparisons fuse into a single jump-if-false instruction; string
    // comparisons are materialized and tested with JF below.
    if (E.Kind == TEK::Cmp && E.Class != TClass::Str) {
      FreeExpr(E);
      if (E.RIsK) {
        static constexpr TOp KOps[] = {TOp::JFEQIK, TOp::JFNEIK, TOp::JFLTIK, TOp::JFLEIK, TOp::JFGTIK, TOp::JFGEIK};
        return Emit(KOps[static_cast<size_t>(E.Cmp)], E.L, 0, 0, E.RK);
      }
      static constexpr TOp Ops[3][4] = {{TOp::JFEQI, TOp::JFNEI, TOp::JFLTI, TOp::JFLEI},
                                        {TOp::JFEQS, TOp::JFNES, TOp::JFLTS, TOp::JFLES},
                                        {TOp::JFEQD, TOp::JFNED, TOp::JFLTD, TOp::JFLED}};
      const TOp* Row = Ops[static_cast<size_t>(E.Class)];
      switch (E.Cmp) {
        case TCmp::Eq: return Emit(Row[0], E.L, E.R);
        case TCmp::Ne: return Emit(Row[1], E.L, E.R);
        case TCmp::Lt: return Emit(Row[2], E.L, E.R);
        case TCmp::Le: return Emit(Row[3], E.L, E.R);
        case TCmp::Gt: return Emit(Row[2], E.R, E.L);
        case TCmp::Ge: return Emit(Row[3], E.R, E.L);
      }
    }
    uint16_t R = ToReg(E);
    FreeExpr(E);
    return Emit(TOp::JF, R);
  }

  // Applies 'not': logical on Booleans, bitwise on Integers.
  TExpr Not(TExpr E, const TToken& OpTok) {
    if (E.Type == TT::Boolean) {
      // A constant Boolean has its 0/1 value flipped.
      if (E.Kind == TEK::Const) return IntExpr(E.C.I ^ 1, TT::Boolean);
      // the inverse of an ordered comparison is exact only where no NaN can appear
      if (E.Kind == TEK::Cmp && (E.Class == TClass::Int || E.Class == TClass::Str)) {
        // not (X < 5) becomes X >= 5 with no code.
        E.Cmp = Invert(E.Cmp);
        return E;
      }
      return Unary(TOp::NOTB, E, OpTok);
    }
    if (E.Type == TT::Integer) {
      // Integer 'not' is bitwise: not 0 is -1.
      if (E.Kind == TEK::Const) return IntExpr(~E.C.I);
      return Unary(TOp::NOTI, E, OpTok);
    }
    Error(OpTok, "operator 'not' cannot be applied to " + TypeName(E.Type));
  }

  TExpr Negate(TExpr E, const TToken& OpTok) {
    switch (E.Type) {
      // Integer negation wraps, so -(INT32_MIN) stays INT32_MIN.
      case TT::Integer: return E.Kind == TEK::Const ? IntExpr(WrapNeg(E.C.I)) : Unary(TOp::NEGI, E, OpTok);
      case TT::Single:
      case TT::Double:
        if (E.Kind == TEK::Const) return RealExpr(-E.C.D, E.Type);
        return Unary(E.Type == TT::Single ? TOp::NEGS : TOp::NEGD, E, OpTok);
      default: Error(OpTok, "unary '-' cannot be applied to " + TypeName(E.Type));
    }
  }

  // E is loaded and freed before Dst is allocated, so the result may reuse E's register.
  TExpr Unary(TOp Op, TExpr& E, const TToken& OpTok) {
    TT T = E.Type;
    uint16_t Src = ToReg(E);
    FreeExpr(E);
    uint16_t Dst = AllocReg();
    At(OpTok);
    Emit(Op, Dst, Src);
    return TempExpr(Dst, T, true);
  }
};

}  // namespace

// The result takes slot 0 of its bank (numeric or string); each parameter then takes the next slot
// of the bank InStrings picks, in declaration order, and NumArgs and StrArgs are the totals. A
// numeric function with two parameters in the numeric bank gets result 0, parameters 1 and 2, and
// NumArgs 3.
void TSignature::Layout() {
  uint16_t N = (Result != TScriptType::None && Result != TScriptType::String) ? 1 : 0;
  uint16_t S = Result == TScriptType::String ? 1 : 0;
  for (TParam& P : Params) P.Slot = P.InStrings() ? S++ : N++;
  NumArgs = N;
  StrArgs = S;
}

// Declaration keeps the host's text as given, not the canonical heading; a parse error leaves as a
// TSourceError.
void ParseDeclaration(std::string_view Text, TSignature& Out) {
  TDeclParser(Text).Run(Out);
  Out.Layout();
  Out.Declaration = std::string(Text);
}

// Program must already hold its host functions, because Run turns P.Hosts into symbols before
// reading the source.
void CompileProgram(std::string_view Source, TProgram& Program) { TCompiler(Source, Program).Run(); }

}  // namespace zelvo::script

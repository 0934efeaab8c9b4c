// The interpreter: one loop over typed register instructions, threaded with computed gotos.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/script/ScriptBuiltins.h"
#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptRuntime.h"

namespace zelvo::script {

namespace {

// Boolean and String are excluded, so Invoke never converts them to or from a number.
bool IsNumericType(TScriptType T) {
  return T == TScriptType::Integer || T == TScriptType::Single || T == TScriptType::Double;
}

// Raw is cleared first so the bytes a narrower member leaves unused are zero. A Double given for a
// Single slot is narrowed through ToSingle; String and None give a zero slot.
TSlot ValueSlot(const TScriptValue& V, TScriptType Type) {
  TSlot S;
  S.Raw = 0;
  switch (Type) {
    case TScriptType::Integer: S.I = V.AsInteger(); break;
    case TScriptType::Boolean: S.I = V.AsBoolean() ? 1 : 0; break;
    case TScriptType::Single: S.S = V.Type() == TScriptType::Double ? ToSingle(V.AsDouble()) : V.AsSingle(); break;
    case TScriptType::Double: S.D = V.AsDouble(); break;
    default: break;
  }
  return S;
}

// String and None kinds yield an empty TScriptValue; strings are read from the string stack
// instead.
TScriptValue SlotValue(const TSlot& S, TScriptType Type) {
  switch (Type) {
    case TScriptType::Integer: return TScriptValue(S.I);
    case TScriptType::Boolean: return TScriptValue(S.I != 0);
    case TScriptType::Single: return TScriptValue(S.S);
    case TScriptType::Double: return TScriptValue(S.D);
    default: return TScriptValue();
  }
}

// Keeps error messages short: a 50-character text shows its first 40 characters followed by "...".
std::string Shortened(const std::string& Text) { return Text.size() > 40 ? Text.substr(0, 40) + "..." : Text; }

}  // namespace

TRuntime::TRuntime(TProgram Program, TLimits ALimits)
    : Limits(ALimits), FProg(std::move(Program)), FGlobals(FProg.NumGlobals), FStrGlobals(FProg.StrGlobals) {
  // Numeric globals start zeroed; string globals start as the program's copy of StrGlobals.
  for (TSlot& G : FGlobals) G.Raw = 0;
}

// Starts at 1, so entry 0, the main body that RunMain invokes, is never found by name. Each stored
// name is lowered per comparison, so Lower must already be lower case to match; returns -1 when
// none does.
int TRuntime::FindFunction(const std::string& Lower) const {
  for (size_t I = 1; I < FProg.Funcs.size(); ++I)
    if (LowerCase(FProg.Funcs[I].Name) == Lower) return static_cast<int>(I);
  return -1;
}

// The stacks are allocated on the first Invoke and kept for later ones.
void TRuntime::EnsureStacks() {
  if (FStack) return;
  // Left uninitialized: pages are only touched as deep as the calls go.
  FStack = std::make_unique_for_overwrite<TSlot[]>(Limits.StackSlots);
  // Fits never lets the string stack grow beyond this reserved capacity, so the vector never
  // reallocates and the std::string pointers into it held by frames stay valid.
  FStrStack.reserve(Limits.StringSlots);
  FCalls.reserve(64);
}

// Refuses a frame at R and S when the call depth, the numeric slots or the string slots would
// exceed the limits. Strings are resized only up to capacity, so returning false is the only way
// to run out.
bool TRuntime::Fits(const TSlot* R, const std::string* S, const TFunc& F) {
  if (FCalls.size() >= Limits.MaxDepth) return false;
  if (static_cast<size_t>(R - FStack.get()) + F.NumSlots > Limits.StackSlots) return false;
  size_t Need = static_cast<size_t>(S - FStrStack.data()) + F.StrSlots;
  if (Need > FStrStack.size()) {
    if (Need > FStrStack.capacity()) return false;
    FStrStack.resize(Need);
  }
  return true;
}

// Arguments were already stored by the caller, so only the result slot and the locals after them
// are reset; with NumArgs 2 and LocalsEnd 5, R[2] to R[4] are zeroed.
void TRuntime::EnterFrame(const TFunc& F, TSlot* R, std::string* S) {
  if (F.Result == TScriptType::String) S[0].clear();
  else if (F.Result != TScriptType::None) R[0].Raw = 0;
  for (uint16_t I = F.NumArgs; I < F.LocalsEnd; ++I) R[I].Raw = 0;
  for (uint16_t I = F.StrArgs; I < F.StrLocalsEnd; ++I) S[I].clear();
}

void TRuntime::Fail(const TInstr* At, std::string Message) {
  // Lines runs parallel to Code, so the instruction's index gives its source position.
  const TSourcePos& Pos = FProg.Lines[static_cast<size_t>(At - FProg.Code.data())];
  SetError(Pos.Line, Pos.Col, std::move(Message));
}

bool TRuntime::RunMain() {
  // Globals are reset before each run, so one run's state never carries into the next.
  for (TSlot& G : FGlobals) G.Raw = 0;
  for (std::string& G : FStrGlobals) G.clear();
  TScriptValue Result;
  return Invoke(0, {}, Result);
}

bool TRuntime::Invoke(int Index, std::span<TScriptValue> Args, TScriptValue& Result) {
  const TFunc& F = FProg.Funcs[static_cast<size_t>(Index)];
  FError = TScriptMessage{};
  if (Args.size() != F.Params.size()) {
    SetError(0, 0, "'" + F.Name + "' takes " + std::to_string(F.Params.size()) + " arguments, got " + std::to_string(Args.size()));
    return false;
  }
  EnsureStacks();
  // A call made from inside a host function while the script is running starts above that host's
  // arguments, at the FTop that CallHost set; otherwise it starts at the bottom of the stacks.
  TSlot* Base = FDepth ? FTop : FStack.get();
  std::string* StrBase = FDepth ? FStrTop : FStrStack.data();
  // The variables behind var parameters sit below the frame.
  size_t NumHolders = 0, StrHolders = 0;
  // Each var parameter needs a holder below the frame; with one String and one Integer var
  // parameter, R starts one numeric slot and S one string slot above the bases.
  for (const TParam& P : F.Params)
    if (P.IsVar) ++(P.Type == TScriptType::String ? StrHolders : NumHolders);
  TSlot* R = Base + NumHolders;
  std::string* S = StrBase + StrHolders;
  if (!Fits(R, S, F)) {
    SetError(0, 0, "stack overflow");
    return false;
  }
  EnterFrame(F, R, S);
  size_t H = 0, SH = 0;
  for (size_t I = 0; I < F.Params.size(); ++I) {
    const TParam& P = F.Params[I];
    const TScriptValue& A = Args[I];
    // String parameters take only strings. Other parameters take their own type, or another
    // numeric type when the parameter is Single or Double; so an Integer can be passed for a
    // Double, but a Double cannot be passed for an Integer.
    bool Ok = P.Type == TScriptType::String ? A.Type() == TScriptType::String
                                             : (A.Type() == P.Type || (IsNumericType(A.Type()) && IsNumericType(P.Type) && P.Type != TScriptType::Integer));
    if (!Ok) {
      SetError(0, 0, "argument " + std::to_string(I + 1) + " of '" + F.Name + "' must be " + ScriptTypeName(P.Type) + ", not " +
                         ScriptTypeName(A.Type()));
      return false;
    }
    if (P.Type == TScriptType::String) {
      std::string& Target = P.IsVar ? StrBase[SH] : S[P.Slot];
      Target = A.AsString();
      // The frame's slot for a var parameter holds a pointer to its holder, and the code reaches
      // the variable through that pointer.
      if (P.IsVar) R[P.Slot].SRef = &StrBase[SH++];
    } else if (P.IsVar) {
      Base[H] = ValueSlot(A, P.Type);
      R[P.Slot].Ref = &Base[H++];
    } else {
      R[P.Slot] = ValueSlot(A, P.Type);
    }
  }
  size_t BaseDepth = FCalls.size();
  ++FDepth;
  bool Ok;
  try {
    Ok = Exec(F, R, S);
  } catch (const std::exception& E) {
    // only the host's strings can throw here, when memory runs out
    FCalls.resize(BaseDepth);
    SetError(0, 0, std::string("out of memory: ") + E.what());
    Ok = false;
  }
  // A stop request is cleared only when the outermost Invoke returns, so nested runs all unwind
  // first.
  if (--FDepth == 0) FStopping = false;
  if (!Ok) return false;
  H = SH = 0;
  // Holders are read back in the order they were filled, so each var argument receives the
  // script's final value.
  for (size_t I = 0; I < F.Params.size(); ++I) {
    const TParam& P = F.Params[I];
    if (!P.IsVar) continue;
    Args[I] = P.Type == TScriptType::String ? TScriptValue(StrBase[SH++]) : SlotValue(Base[H++], P.Type);
  }
  Result = F.Result == TScriptType::String ? TScriptValue(S[0]) : SlotValue(R[0], F.Result);
  return true;
}

bool TRuntime::CallHost(const THostFunction& H, TSlot* R, std::string* S, std::string& Failure) {
  TSlot* SavedTop = FTop;
  std::string* SavedStrTop = FStrTop;
  // A nested Invoke from the handler places its frame just past this host's arguments instead of
  // over them; the old tops are restored afterwards, even on failure.
  FTop = R + H.NumArgs;
  FStrTop = S + H.StrArgs;
  if (H.Result == TScriptType::String) S[0].clear();
  else if (H.Result != TScriptType::None) R[0].Raw = 0;
  bool Ok = true;
  // Every exception from the handler becomes Failure text prefixed with the host's name, so none
  // escapes into the dispatch loop.
  try {
    TScriptCall Call(H, R, S);
    H.Handler(Call);
  } catch (const EScriptError& E) {
    TScriptMessage M{E.Line(), E.Col(), E.what()};
    Failure = "error in '" + H.Name + "': " + M.MessageToString();
    Ok = false;
  } catch (const std::exception& E) {
    Failure = "error in '" + H.Name + "': " + E.what();
    Ok = false;
  } catch (...) {
    Failure = "error in '" + H.Name + "'";
    Ok = false;
  }
  FTop = SavedTop;
  FStrTop = SavedStrTop;
  return Ok;
}

bool TRuntime::Exec(const TFunc& Entry, TSlot* R, std::string* S) {
  // Entries must follow the order of ZELVO_SCRIPT_OPS so that each TOp value indexes its own
  // label; the assertion checks only the count.
  static const void* const Labels[] = {
#define ZELVO_SCRIPT_LABEL(Name) &&L_##Name,
      ZELVO_SCRIPT_OPS(ZELVO_SCRIPT_LABEL)
#undef ZELVO_SCRIPT_LABEL
  };
  static_assert(sizeof Labels / sizeof Labels[0] == static_cast<size_t>(TOp::Count));

  const TInstr* const Code = FProg.Code.data();
  const double* const Doubles = FProg.Doubles.data();
  const std::string* const Strings = FProg.Strings.data();
  TSlot* const G = FGlobals.data();
  std::string* const GS = FStrGlobals.data();
  // RET returns from Exec once the call stack is back at this depth, so an Exec reached through a
  // host call does not unwind its caller's frames.
  const size_t BaseDepth = FCalls.size();
  // The budget is charged only on taken jumps and on calls, so every loop or recursion uses it up
  // while straight-line code costs nothing.
  int64_t Budget = Limits.MaxSteps;
  const TInstr* ip = Code + Entry.Entry;
  const char* Failure = nullptr;
  std::string FailureText;

#define DISPATCH() goto* Labels[static_cast<size_t>(ip->Op)]
#define NEXT() \
  do {         \
    ++ip;      \
    DISPATCH(); \
  } while (0)
#define JUMP(Target)                 \
  do {                               \
    if (--Budget < 0) goto L_budget; \
    ip = Code + (Target);            \
    DISPATCH();                      \
  } while (0)
#define FAIL(Text)     \
  do {                 \
    Failure = (Text);  \
    goto L_fail;       \
  } while (0)
// Register operands are indexes relative to the current frame base R, which CALL and RET switch.
#define RA R[ip->A]
#define RB R[ip->B]
#define RC R[ip->C]

  DISPATCH();

L_MOV: RA = RB; NEXT();
L_MOVS: S[ip->A] = S[ip->B]; NEXT();
L_LOADI: RA.I = ip->K; NEXT();
L_LOADF: RA.S = std::bit_cast<float>(ip->K); NEXT();
L_LOADD: RA.D = Doubles[ip->K]; NEXT();
L_LOADSK: S[ip->A] = Strings[ip->K]; NEXT();
L_GETG: RA = G[ip->K]; NEXT();
L_SETG: G[ip->K] = RA; NEXT();
L_GETGS: S[ip->A] = GS[ip->K]; NEXT();
L_SETGS: GS[ip->K] = S[ip->A]; NEXT();
L_ADDR: RA.Ref = &RB; NEXT();
L_ADDRG: RA.Ref = &G[ip->K]; NEXT();
L_ADDRS: RA.SRef = &S[ip->B]; NEXT();
L_ADDRGS: RA.SRef = &GS[ip->K]; NEXT();
L_LDREF: RA = *RB.Ref; NEXT();
L_STREF: *RA.Ref = RB; NEXT();
L_LDREFS: S[ip->A] = *RB.SRef; NEXT();
L_STREFS: *RA.SRef = S[ip->B]; NEXT();

L_I2S: RA.S = static_cast<float>(RB.I); NEXT();
L_I2D: RA.D = RB.I; NEXT();
L_S2D: RA.D = RB.S; NEXT();
L_D2S: RA.S = ToSingle(RB.D); NEXT();

L_ADDI: RA.I = WrapAdd(RB.I, RC.I); NEXT();
L_SUBI: RA.I = WrapSub(RB.I, RC.I); NEXT();
L_MULI: RA.I = WrapMul(RB.I, RC.I); NEXT();
L_DIVI: {
  int32_t A = RB.I, B = RC.I;
  if (B == 0) FAIL("division by zero");
  // INT32_MIN / -1 does not fit in 32 bits, so a divisor of -1 is handled by negation, with that
  // one case reported.
  if (B == -1) {
    if (A == INT32_MIN) FAIL("integer overflow in 'div'");
    RA.I = -A;
  } else {
    RA.I = A / B;
  }
  NEXT();
}
L_MODI: {
  int32_t A = RB.I, B = RC.I;
  if (B == 0) FAIL("division by zero");
  // Any value mod -1 is 0; taking it directly avoids computing INT32_MIN % -1, which would
  // overflow.
  RA.I = B == -1 ? 0 : A % B;
  NEXT();
}
L_ANDI: RA.I = RB.I & RC.I; NEXT();
L_ORI: RA.I = RB.I | RC.I; NEXT();
L_XORI: RA.I = RB.I ^ RC.I; NEXT();
L_SHLI: RA.I = Shl(RB.I, RC.I); NEXT();
L_SHRI: RA.I = Shr(RB.I, RC.I); NEXT();
L_ADDIK: RA.I = WrapAdd(RB.I, ip->K); NEXT();
L_MULIK: RA.I = WrapMul(RB.I, ip->K); NEXT();
L_DIVIK: RA.I = RB.I / ip->K; NEXT();  // K is neither 0 nor -1
L_MODIK: RA.I = RB.I % ip->K; NEXT();
L_ANDIK: RA.I = RB.I & ip->K; NEXT();
L_ORIK: RA.I = RB.I | ip->K; NEXT();
L_XORIK: RA.I = RB.I ^ ip->K; NEXT();
L_SHLIK: RA.I = Shl(RB.I, ip->K); NEXT();
L_SHRIK: RA.I = Shr(RB.I, ip->K); NEXT();
L_NEGI: RA.I = WrapNeg(RB.I); NEXT();
L_NOTI: RA.I = ~RB.I; NEXT();
// Booleans are kept as 0 or 1, so flipping the low bit negates them.
L_NOTB: RA.I = RB.I ^ 1; NEXT();

L_ADDS: RA.S = RB.S + RC.S; NEXT();
L_SUBS: RA.S = RB.S - RC.S; NEXT();
L_MULS: RA.S = RB.S * RC.S; NEXT();
L_DIVS:
  // A zero divisor is reported instead of producing an infinity or NaN.
  if (RC.S == 0) FAIL("division by zero");
  RA.S = RB.S / RC.S;
  NEXT();
L_NEGS: RA.S = -RB.S; NEXT();
L_ADDD: RA.D = RB.D + RC.D; NEXT();
L_SUBD: RA.D = RB.D - RC.D; NEXT();
L_MULD: RA.D = RB.D * RC.D; NEXT();
L_DIVD:
  if (RC.D == 0) FAIL("division by zero");
  RA.D = RB.D / RC.D;
  NEXT();
L_NEGD: RA.D = -RB.D; NEXT();
L_ADDDK: RA.D = RB.D + Doubles[ip->K]; NEXT();
L_MULDK: RA.D = RB.D * Doubles[ip->K]; NEXT();

// Comparisons store 0 or 1 in the integer member, the same form the jumps and NOTB test.
L_EQI: RA.I = RB.I == RC.I; NEXT();
L_NEI: RA.I = RB.I != RC.I; NEXT();
L_LTI: RA.I = RB.I < RC.I; NEXT();
L_LEI: RA.I = RB.I <= RC.I; NEXT();
L_EQIK: RA.I = RB.I == ip->K; NEXT();
L_NEIK: RA.I = RB.I != ip->K; NEXT();
L_LTIK: RA.I = RB.I < ip->K; NEXT();
L_LEIK: RA.I = RB.I <= ip->K; NEXT();
L_GTIK: RA.I = RB.I > ip->K; NEXT();
L_GEIK: RA.I = RB.I >= ip->K; NEXT();
L_EQS: RA.I = RB.S == RC.S; NEXT();
L_NES: RA.I = RB.S != RC.S; NEXT();
L_LTS: RA.I = RB.S < RC.S; NEXT();
L_LES: RA.I = RB.S <= RC.S; NEXT();
L_EQD: RA.I = RB.D == RC.D; NEXT();
L_NED: RA.I = RB.D != RC.D; NEXT();
L_LTD: RA.I = RB.D < RC.D; NEXT();
L_LED: RA.I = RB.D <= RC.D; NEXT();
L_EQSTR: RA.I = S[ip->B] == S[ip->C]; NEXT();
L_NESTR: RA.I = S[ip->B] != S[ip->C]; NEXT();
L_LTSTR: RA.I = S[ip->B] < S[ip->C]; NEXT();
L_LESTR: RA.I = S[ip->B] <= S[ip->C]; NEXT();

L_JMP: JUMP(ip->J);
L_JT:
  if (RA.I) JUMP(ip->J);
  NEXT();
L_JF:
  if (!RA.I) JUMP(ip->J);
  NEXT();
// Fused compare and branch: jumps to J when the condition is false and falls through to the next
// instruction when it holds.
#define ZELVO_JF(Name, Cond) \
  L_##Name:                  \
  if (!(Cond)) JUMP(ip->J);  \
  NEXT();
  ZELVO_JF(JFEQI, RA.I == RB.I)
  ZELVO_JF(JFNEI, RA.I != RB.I)
  ZELVO_JF(JFLTI, RA.I < RB.I)
  ZELVO_JF(JFLEI, RA.I <= RB.I)
  ZELVO_JF(JFEQIK, RA.I == ip->K)
  ZELVO_JF(JFNEIK, RA.I != ip->K)
  ZELVO_JF(JFLTIK, RA.I < ip->K)
  ZELVO_JF(JFLEIK, RA.I <= ip->K)
  ZELVO_JF(JFGTIK, RA.I > ip->K)
  ZELVO_JF(JFGEIK, RA.I >= ip->K)
  ZELVO_JF(JFEQS, RA.S == RB.S)
  ZELVO_JF(JFNES, RA.S != RB.S)
  ZELVO_JF(JFLTS, RA.S < RB.S)
  ZELVO_JF(JFLES, RA.S <= RB.S)
  ZELVO_JF(JFEQD, RA.D == RB.D)
  ZELVO_JF(JFNED, RA.D != RB.D)
  ZELVO_JF(JFLTD, RA.D < RB.D)
  ZELVO_JF(JFLED, RA.D <= RB.D)
#undef ZELVO_JF

L_FORUP:
  // The counter is raised only while it is below the limit, so it stops exactly at the limit; for
  // 1 to 3 the body runs with 1, 2 and 3, and INT32_MAX as a limit cannot overflow the counter.
  if (RA.I < RB.I) {
    ++RA.I;
    JUMP(ip->J);
  }
  NEXT();
L_FORUPK:
  if (RA.I < ip->K) {
    ++RA.I;
    JUMP(ip->J);
  }
  NEXT();
L_FORDN:
  if (RA.I > RB.I) {
    --RA.I;
    JUMP(ip->J);
  }
  NEXT();
L_FORDNK:
  if (RA.I > ip->K) {
    --RA.I;
    JUMP(ip->J);
  }
  NEXT();

L_CALL: {
  // The callee's frame begins at offsets A and B of the caller's frame, where the caller placed
  // the arguments.
  const TFunc& F = FProg.Funcs[static_cast<size_t>(ip->K)];
  TSlot* NR = R + ip->A;
  std::string* NS = S + ip->B;
  if (!Fits(NR, NS, F)) FAIL("stack overflow (recursion too deep)");
  if (--Budget < 0) goto L_budget;
  EnterFrame(F, NR, NS);
  // Saves the return address and the caller's frame bases for RET.
  FCalls.push_back(TCallInfo{ip + 1, R, S});
  R = NR;
  S = NS;
  ip = Code + F.Entry;
  DISPATCH();
}
L_HCALL:
  if (!CallHost(*FProg.Hosts[static_cast<size_t>(ip->K)], R + ip->A, S + ip->B, FailureText)) goto L_failtext;
  // A host function may ask to stop; the run then ends successfully without running the rest of
  // the script.
  if (FStopping) goto L_stopped;
  NEXT();
L_RET:
  if (FCalls.size() == BaseDepth) return true;
  {
    const TCallInfo& C = FCalls.back();
    ip = C.Ret;
    R = C.R;
    S = C.S;
    FCalls.pop_back();
  }
  DISPATCH();

L_CONCAT: {
  std::string& D = S[ip->A];
  const std::string& A = S[ip->B];
  const std::string& B = S[ip->C];
  // Checked before any change, so the destination is left as it was on failure.
  if (A.size() + B.size() > MaxStringLength) FAIL("string too long");
  // The destination may be the same string as either operand, so each case builds the result
  // without overwriting an operand it still has to read.
  if (&D == &A) {
    D.append(B);
  } else if (&D == &B) {
    D.insert(0, A);
  } else {
    D.assign(A);
    D.append(B);
  }
  NEXT();
}
L_LEN: RA.I = static_cast<int32_t>(S[ip->B].size()); NEXT();
// The fourth operand, the count, comes from the register numbered by K.
L_COPY: S[ip->A] = CopyText(S[ip->B], RC.I, R[ip->K].I); NEXT();
L_POS: RA.I = PosText(S[ip->B], S[ip->C]); NEXT();
L_UPPER: S[ip->A] = UpperText(S[ip->B]); NEXT();
L_LOWER: S[ip->A] = LowerText(S[ip->B]); NEXT();
L_ITOS: S[ip->A] = std::to_string(RB.I); NEXT();
L_FTOS: S[ip->A] = FloatToText(RB.D); NEXT();
L_STOI: {
  int32_t V;
  if (!TextToInt(S[ip->B], V)) {
    // The message quotes the text, cut to 40 characters by Shortened.
    FailureText = std::string("'") + Shortened(S[ip->B]) + "' is not a valid Integer";
    goto L_failtext;
  }
  RA.I = V;
  NEXT();
}
L_TRUNC: {
  int32_t V;
  if (!TruncToInt(RB.D, V)) FAIL("value out of Integer range in 'Trunc'");
  RA.I = V;
  NEXT();
}
L_ROUND: {
  int32_t V;
  if (!RoundToInt(RB.D, V)) FAIL("value out of Integer range in 'Round'");
  RA.I = V;
  NEXT();
}
L_ABSI: RA.I = AbsInt(RB.I); NEXT();
L_ABSS: RA.S = std::fabs(RB.S); NEXT();
L_ABSD: RA.D = std::fabs(RB.D); NEXT();
L_SQRT:
  if (RB.D < 0) FAIL("invalid floating-point operation: square root of a negative number");
  RA.D = std::sqrt(RB.D);
  NEXT();
L_SIN: RA.D = std::sin(RB.D); NEXT();
L_COS: RA.D = std::cos(RB.D); NEXT();

L_budget:
  FailureText = "the step limit of " + std::to_string(Limits.MaxSteps) + " jumps and calls was reached (endless loop?)";
  goto L_failtext;
L_fail:
  // Falls through to L_failtext with the fixed message.
  FailureText = Failure;
L_failtext:
  // The error is placed at the instruction that failed, and the call stack is unwound only to this
  // Exec's depth.
  Fail(ip, std::move(FailureText));
  FCalls.resize(BaseDepth);
  return false;
L_stopped:
  // A stop counts as success; only the frames of this Exec are dropped.
  FCalls.resize(BaseDepth);
  return true;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef FAIL
#undef RA
#undef RB
#undef RC
}

}  // namespace zelvo::script

#pragma once
// The compiled form of a script: typed register instructions, function descriptors, constants.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/Script.h"

namespace zelvo::script {

// One register or variable. Booleans live in I as 0 or 1; var parameters hold a pointer.
union TSlot {
  int32_t I;
  float S;
  double D;
  TSlot* Ref;
  std::string* SRef;
  int64_t Raw;
};
static_assert(sizeof(TSlot) == 8);

// The instruction set. R = numeric registers, S = string registers, G/GS = globals,
// K = constant or index, J = jump target. Names ending in K take their right operand from K.
#define ZELVO_SCRIPT_OPS(X)                                                                      \
  X(MOV) X(MOVS) X(LOADI) X(LOADF) X(LOADD) X(LOADSK)                                            \
  X(GETG) X(SETG) X(GETGS) X(SETGS) X(ADDR) X(ADDRG) X(ADDRS) X(ADDRGS)                          \
  X(LDREF) X(STREF) X(LDREFS) X(STREFS)                                                          \
  X(I2S) X(I2D) X(S2D) X(D2S)                                                                    \
  X(ADDI) X(SUBI) X(MULI) X(DIVI) X(MODI) X(ANDI) X(ORI) X(XORI) X(SHLI) X(SHRI)                 \
  X(ADDIK) X(MULIK) X(DIVIK) X(MODIK) X(ANDIK) X(ORIK) X(XORIK) X(SHLIK) X(SHRIK)                \
  X(NEGI) X(NOTI) X(NOTB)                                                                        \
  X(ADDS) X(SUBS) X(MULS) X(DIVS) X(NEGS) X(ADDD) X(SUBD) X(MULD) X(DIVD) X(NEGD)                \
  X(ADDDK) X(MULDK)                                                                              \
  X(EQI) X(NEI) X(LTI) X(LEI) X(EQIK) X(NEIK) X(LTIK) X(LEIK) X(GTIK) X(GEIK)                    \
  X(EQS) X(NES) X(LTS) X(LES) X(EQD) X(NED) X(LTD) X(LED)                                        \
  X(EQSTR) X(NESTR) X(LTSTR) X(LESTR)                                                            \
  X(JMP) X(JT) X(JF)                                                                             \
  X(JFEQI) X(JFNEI) X(JFLTI) X(JFLEI) X(JFEQIK) X(JFNEIK) X(JFLTIK) X(JFLEIK) X(JFGTIK) X(JFGEIK) \
  X(JFEQS) X(JFNES) X(JFLTS) X(JFLES) X(JFEQD) X(JFNED) X(JFLTD) X(JFLED)                        \
  X(FORUP) X(FORUPK) X(FORDN) X(FORDNK)                                                          \
  X(CALL) X(HCALL) X(RET)                                                                        \
  X(CONCAT) X(LEN) X(COPY) X(POS) X(UPPER) X(LOWER) X(ITOS) X(FTOS) X(STOI)                      \
  X(TRUNC) X(ROUND) X(ABSI) X(ABSS) X(ABSD) X(SQRT) X(SIN) X(COS)

enum class TOp : uint16_t {
#define ZELVO_SCRIPT_ENUM(Name) Name,
  ZELVO_SCRIPT_OPS(ZELVO_SCRIPT_ENUM)
#undef ZELVO_SCRIPT_ENUM
  Count
};

struct TInstr {
  TOp Op;
  uint16_t A = 0;
  uint16_t B = 0;
  uint16_t C = 0;
  int32_t K = 0;
  int32_t J = 0;
};

// A parameter of a script or host function. Slot is a numeric register for numbers and for
// every var parameter (which holds a pointer), a string register for a string value.
struct TParam {
  std::string Name;
  TScriptType Type = TScriptType::None;
  bool IsVar = false;
  bool IsConst = false;
  uint16_t Slot = 0;
  bool InStrings() const { return Type == TScriptType::String && !IsVar; }
};

// What script functions and host functions have in common: name, parameters, result and the
// frame layout (the result, when there is one, in register 0 of its kind, the parameters after it).
struct TSignature {
  std::string Name;
  std::string Declaration;
  std::vector<TParam> Params;
  TScriptType Result = TScriptType::None;
  uint16_t NumArgs = 0;  // numeric registers taken by result and parameters
  uint16_t StrArgs = 0;  // string registers taken by result and parameters
  // Assigns the parameter slots after the result.
  void Layout();
};

struct TFunc : TSignature {
  int Entry = -1;           // first instruction; -1 while only declared forward
  uint16_t NumSlots = 0;    // numeric frame size
  uint16_t StrSlots = 0;    // string frame size
  uint16_t LocalsEnd = 0;   // numeric locals are [NumArgs, LocalsEnd), zeroed on entry
  uint16_t StrLocalsEnd = 0;
  int Line = 0;
  int Col = 0;
};

struct THostFunction : TSignature {
  TScriptHandler Handler;
};

struct TSourcePos {
  int32_t Line;
  int32_t Col;
};

struct TProgram {
  std::vector<TInstr> Code;
  std::vector<TSourcePos> Lines;  // source position of each instruction
  std::vector<TFunc> Funcs;     // Funcs[0] is the main block
  std::vector<std::unique_ptr<THostFunction>> Hosts;
  std::vector<double> Doubles;
  std::vector<std::string> Strings;
  uint16_t NumGlobals = 0;
  uint16_t StrGlobals = 0;
};

}  // namespace zelvo::script

/*
 * Holds the helpers behind the language's string and number built-ins: float formatting, Integer
 * parsing, 1-based substring and search, ASCII case mapping and range-checked conversion of reals
 * to Integer. Each function stands alone, and the ones that can fail return false instead of
 * throwing.
 */
#include "platform/script/ScriptBuiltins.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zelvo::script {

std::string FloatToText(double Value) {
  if (std::isnan(Value)) return "Nan";
  if (std::isinf(Value)) return Value > 0 ? "+Inf" : "-Inf";
  if (Value == 0) return "0";
  // 15 significant digits, correctly rounded: d.dddddddddddddde[+-]x
  char Buf[40];
  // Precision 14 after the point gives 15 significant digits: 1234.5 becomes
  // "1.23450000000000e+03", which yields the digits "12345" and exponent 3 below and prints as
  // "1234.5".
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::scientific, 14);
  std::string Sci(Buf, Res.ptr);
  bool Negative = Sci[0] == '-';
  size_t EPos = Sci.find('e');
  std::string Digits;
  for (size_t I = Negative ? 1 : 0; I < EPos; ++I)
    if (Sci[I] != '.') Digits += Sci[I];
  int Exp = std::atoi(Sci.c_str() + EPos + 1);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

  std::string Out = Negative ? "-" : "";
  // 0.0000012 has exponent -6 and prints as "1.2E-6"; 0.001 has exponent -3, takes the last branch
  // and prints as "0.001".
  if (Exp >= 15 || Exp < -5) {
    Out += Digits[0];
    if (Digits.size() > 1) Out += std::string(".") + Digits.substr(1);
    Out += std::string("E") + std::to_string(Exp);
  } else if (Exp >= 0) {
    size_t IntDigits = static_cast<size_t>(Exp) + 1;
    if (Digits.size() <= IntDigits) {
      Out += Digits + std::string(IntDigits - Digits.size(), '0');
    } else {
      Out += Digits.substr(0, IntDigits) + "." + Digits.substr(IntDigits);
    }
  } else {
    Out += "0." + std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
  }
  return Out;
}

bool TextToInt(const std::string& Text, int32_t& Value) {
  size_t I = 0;
  while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t')) ++I;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Negative = Text[I++] == '-';
  bool Hex = I < Text.size() && Text[I] == '$';
  if (Hex) ++I;
  // A lone sign or '$' fails, and so does any character after the digits, blanks included.
  if (I == Text.size()) return false;
  int64_t V = 0;
  for (; I < Text.size(); ++I) {
    char C = Text[I];
    int D;
    if (C >= '0' && C <= '9') D = C - '0';
    else if (Hex && ((C | 0x20) >= 'a' && (C | 0x20) <= 'f')) D = (C | 0x20) - 'a' + 10;
    else return false;
    V = V * (Hex ? 16 : 10) + D;
    // The decimal bound is 2147483648 so that "-2147483648" parses; the same value without a sign
    // is refused once the sign is applied.
    if (V > (Hex ? int64_t(0xFFFFFFFF) : int64_t(2147483648))) return false;
  }
  if (Hex) {
    // $FFFFFFFF is the bit pattern of -1, as hexadecimal constants are
    int32_t Bits = static_cast<int32_t>(static_cast<uint32_t>(V));
    Value = Negative ? WrapNeg(Bits) : Bits;
    return true;
  }
  if (Negative) V = -V;
  if (V > 2147483647) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

std::string CopyText(const std::string& Text, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  // ("abcdef", 3, 10) gives "cdef" because substr clips the count; an Index of 0 or less starts at
  // the first character.
  if (Count <= 0 || static_cast<size_t>(Index) > Text.size()) return std::string();
  return Text.substr(static_cast<size_t>(Index) - 1, static_cast<size_t>(Count));
}

int32_t PosText(const std::string& Sub, const std::string& Text) {
  if (Sub.empty()) return 0;
  size_t At = Text.find(Sub);
  return At == std::string::npos ? 0 : static_cast<int32_t>(At) + 1;
}

std::string UpperText(std::string Text) {
  for (char& C : Text)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return Text;
}

std::string LowerText(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return Text;
}

namespace {
bool FitsInt(double V) { return V >= -2147483648.0 && V <= 2147483647.0; }
}  // namespace

bool TruncToInt(double Value, int32_t& Result) {
  double T = std::trunc(Value);
  if (!FitsInt(T)) return false;  // NaN fails too
  Result = static_cast<int32_t>(T);
  return true;
}

bool RoundToInt(double Value, int32_t& Result) {
  double F = std::floor(Value);
  double Frac = Value - F;
  double R = F;
  // 2.5 has floor 2 and fraction 0.5, and 2 is even, so it stays 2; 3.5 becomes 4; -2.5 has floor
  // -3, which is odd, so it becomes -2. NaN and the infinities then fail FitsInt.
  if (Frac > 0.5 || (Frac == 0.5 && std::fmod(F, 2.0) != 0)) R = F + 1;
  if (!FitsInt(R)) return false;
  Result = static_cast<int32_t>(R);
  return true;
}

}  // namespace zelvo::script

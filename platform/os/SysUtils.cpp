/*
 * Converts text to and from integers, floating-point numbers and booleans, and also changes ASCII
 * letter case and trims the ends of text. Every integer reader goes through ParseInteger with the
 * range and bit width of its target type. The throwing forms call the Try forms and raise
 * EConvertError when those fail. StrToBool accepts any text that TryStrToFloat accepts before it
 * compares the text with True and False.
 */
#include "platform/os/SysUtils.h"

#include <charconv>
#include <limits>

namespace zelvo {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Gives the value of a hexadecimal digit in either case, or -1 for any other character, which
// makes the digit loop fail.
int HexValue(char C) {
  if (IsDigit(C)) return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Reads an integer text into Value; decimal text must lie within [Low, High], hexadecimal text
// may use every bit of Bits and wraps into the signed range as the toolkit's reader does.
bool ParseInteger(const std::string& S, int64_t Low, int64_t High, int Bits, int64_t& Value) {
  // Only spaces are skipped, and only before the sign; nothing may follow the digits, so " 12"
  // reads and "12 " fails.
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  bool Negative = false;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) Negative = S[I++] == '-';
  bool Hex = false;
  if (I < S.size() && S[I] == '$') {
    Hex = true;
    ++I;
  } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Hex = true;
    I += 2;
  }
  // An empty text, or a sign or prefix with no digits after it, is refused here.
  if (I == S.size()) return false;
  uint64_t Magnitude = 0;
  const uint64_t HexLimit = Bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << Bits) - 1;
  // A negative decimal may go one past High. For 32 bits Low is -2147483648, so the limit is
  // 2147483648. It is computed as -(Low + 1) + 1 because negating Low itself would overflow int64.
  const uint64_t DecLimit = Negative ? static_cast<uint64_t>(-(Low + 1)) + 1 : static_cast<uint64_t>(High);
  const uint64_t Base = Hex ? 16 : 10;
  const uint64_t Limit = Hex ? HexLimit : DecLimit;
  // Magnitude * Base + Digit must stay within Limit; the bounds are divided out once, not per digit.
  // By constants, which compile to multiplications: a division by a variable costs as much as the digits.
  const uint64_t Most = Hex ? Limit / 16 : Limit / 10, LastDigit = Hex ? Limit % 16 : Limit % 10;
  // Worked example: with Limit 2147483647, Most is 214748364 and LastDigit is 7. "2147483648"
  // reaches Most after nine digits, and its last digit 8 exceeds 7, so it fails before Magnitude
  // can pass the limit.
  for (; I < S.size(); ++I) {
    const int Digit = Hex ? HexValue(S[I]) : (IsDigit(S[I]) ? S[I] - '0' : -1);
    if (Digit < 0) return false;
    if (Magnitude > Most || (Magnitude == Most && static_cast<uint64_t>(Digit) > LastDigit)) return false;
    Magnitude = Magnitude * Base + static_cast<uint64_t>(Digit);
  }
  // Negation uses unsigned wrap-around, which is well defined; "-2147483648" gives the low 32 bits
  // 0x80000000.
  uint64_t Raw = Negative ? uint64_t{0} - Magnitude : Magnitude;
  if (Bits < 64) {
    // Sign-extend the low bits, so that $FFFFFFFF is -1 as a 32-bit integer.
    const uint64_t Sign = uint64_t{1} << (Bits - 1);
    Raw &= (uint64_t{1} << Bits) - 1;
    // Worked example: 0x80000000 xor Sign is 0, and minus Sign gives -2147483648. 0x7FFFFFFF xor
    // Sign is 0xFFFFFFFF, and minus Sign gives 0x7FFFFFFF back.
    Raw = (Raw ^ Sign) - Sign;
  }
  Value = static_cast<int64_t>(Raw);
  return true;
}

[[noreturn]] void NotInteger(const std::string& S) {
  throw EConvertError("'" + S + "' is not a valid integer value");
}

// The cast keeps bytes of 128 and above, such as those in UTF-8 letters, from counting as blanks;
// as signed chars they would be negative.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

}  // namespace

bool TryStrToInt64(const std::string& S, int64_t& Value) {
  return ParseInteger(S, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 64, Value);
}

bool TryStrToInt(const std::string& S, int32_t& Value) {
  int64_t Wide = 0;
  if (!ParseInteger(S, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 32, Wide))
    return false;
  Value = static_cast<int32_t>(Wide);
  return true;
}

int64_t StrToInt64(const std::string& S) {
  int64_t Value = 0;
  if (!TryStrToInt64(S, Value)) NotInteger(S);
  return Value;
}

int32_t StrToInt(const std::string& S) {
  int32_t Value = 0;
  if (!TryStrToInt(S, Value)) NotInteger(S);
  return Value;
}

int32_t StrToIntDef(const std::string& S, int32_t Default) {
  int32_t Value = 0;
  return TryStrToInt(S, Value) ? Value : Default;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

bool TryStrToFloat(const std::string& S, double& Value) {
  // Spaces are trimmed at both ends here, whereas the integer reader allows them only before the
  // number.
  size_t Begin = 0, End = S.size();
  while (Begin < End && S[Begin] == ' ') ++Begin;
  while (End > Begin && S[End - 1] == ' ') --End;
  // Check the toolkit's grammar first: from_chars alone would take "inf", "nan" and hex floats.
  size_t I = Begin;
  if (I < End && (S[I] == '-' || S[I] == '+')) ++I;
  size_t Digits = 0;
  while (I < End && IsDigit(S[I])) ++I, ++Digits;
  if (I < End && S[I] == '.') {
    ++I;
    while (I < End && IsDigit(S[I])) ++I, ++Digits;
  }
  if (Digits == 0) return false;
  if (I < End && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < End && (S[I] == '-' || S[I] == '+')) ++I;
    size_t ExpDigits = 0;
    while (I < End && IsDigit(S[I])) ++I, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  if (I != End) return false;
  std::string Text = S.substr(Begin, End - Begin);
  // std::from_chars does not accept a leading plus sign, so it is removed once the grammar has
  // accepted it.
  if (!Text.empty() && Text[0] == '+') Text.erase(0, 1);
  const auto [Ptr, Err] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // A value beyond the range of double, such as 1e999, makes from_chars report an error, so the
  // text is refused.
  return Err == std::errc() && Ptr == Text.data() + Text.size();
}

double StrToFloat(const std::string& S) {
  double Value = 0;
  if (!TryStrToFloat(S, Value)) throw EConvertError("'" + S + "' is not a valid floating point value");
  return Value;
}

bool TryStrToBool(const std::string& S, bool& Value) {
  double Number = 0;
  // Numbers are tried first: "0" and "0.0" are false, and "2" and "-1" are true.
  if (TryStrToFloat(S, Number)) {
    Value = Number != 0;
    return true;
  }
  if (SameText(S, "True")) Value = true;
  else if (SameText(S, "False")) Value = false;
  else return false;
  return true;
}

bool StrToBool(const std::string& S) {
  bool Value = false;
  if (!TryStrToBool(S, Value)) throw EConvertError("'" + S + "' is not a valid boolean value");
  return Value;
}

std::string BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? "True" : "False";
  // True is written as -1, and StrToBool reads either form back.
  return B ? "-1" : "0";
}

std::string LowerCase(const std::string& S) {
  std::string R(S);
  LowerInPlace(R);
  return R;
}

std::string UpperCase(const std::string& S) {
  std::string R(S);
  for (char& C : R) C = UpCase(C);
  return R;
}

bool SameText(const std::string& A, const std::string& B) {
  // Texts of different lengths are unequal, so no lowered copies are built for them.
  return A.size() == B.size() && LowerCase(A) == LowerCase(B);
}

std::string TrimLeft(const std::string& S) {
  size_t I = 0;
  while (I < S.size() && IsBlank(S[I])) ++I;
  return S.substr(I);
}

std::string TrimRight(const std::string& S) {
  size_t N = S.size();
  while (N > 0 && IsBlank(S[N - 1])) --N;
  return S.substr(0, N);
}

std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

}  // namespace zelvo

#pragma once
// Text and number conversions of the toolkit's run-time library. Numbers are read and written with
// "." as the decimal separator whatever the user's locale.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelvo {

// Base of the errors the run-time library raises; carries the message shown to the user.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
  // The message text.
  std::string Message() const { return what(); }
};

// A text that is not a number of the wanted kind.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A virtual operation called on a class that does not override it.
class EAbstractError : public Exception {
public:
  EAbstractError() : Exception("Abstract Error") {}
};

// Integer text: optional blanks before, optional sign, then decimal digits or hexadecimal digits
// after "$" or "0x"; nothing after. Raises EConvertError otherwise or when out of range.
int32_t StrToInt(const std::string& S);
// The same for 64-bit integers.
int64_t StrToInt64(const std::string& S);
// Integer text as StrToInt reads it, Default when it is not one.
int32_t StrToIntDef(const std::string& S, int32_t Default);
// Integer text as StrToInt reads it; false when it is not one.
bool TryStrToInt(const std::string& S, int32_t& Value);
// Integer text as StrToInt64 reads it; false when it is not one.
bool TryStrToInt64(const std::string& S, int64_t& Value);
// Decimal text of an integer.
std::string IntToStr(int64_t Value);

// Decimal fraction text with "." and an optional exponent, blanks allowed around it.
// Raises EConvertError otherwise.
double StrToFloat(const std::string& S);
// As StrToFloat; false when the text is not a number.
bool TryStrToFloat(const std::string& S, double& Value);

// "True"/"False" in any letter case, or a number (0 is false). Raises EConvertError otherwise.
bool StrToBool(const std::string& S);
// As StrToBool; false when the text is neither.
bool TryStrToBool(const std::string& S, bool& Value);
// "True"/"False" when UseBoolStrs, else "-1"/"0".
std::string BoolToStr(bool B, bool UseBoolStrs = false);

// An ASCII letter to upper case; any other character as it is, whatever the locale.
inline char UpCase(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }
// An ASCII letter to lower case; any other character as it is.
inline char LowCase(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }
// ASCII letters to lower case.
std::string LowerCase(const std::string& S);
// ASCII letters of S to lower case, in S: a buffer reused line after line needs no new string.
inline void LowerInPlace(std::string& S) {
  for (char& C : S) C = LowCase(C);
}
// ASCII letters to upper case.
std::string UpperCase(const std::string& S);
// Equal without regard to ASCII letter case.
bool SameText(const std::string& A, const std::string& B);
// Removes blanks and control characters (codes up to 32) from both ends.
std::string Trim(const std::string& S);
// Removes them from the start.
std::string TrimLeft(const std::string& S);
// Removes them from the end.
std::string TrimRight(const std::string& S);

}  // namespace zelvo

#pragma once
// The effect reader's first stage: the effect text to tokens (its comments blanked out, lines kept),
// and the tokens that are numbers to their values as the HLSL compiler reads them. Every later stage
// reads these tokens through the cursor (EffectReader.h).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::effect::reader {

struct TToken {
  std::string Text;
  int Line = 1;
  size_t Begin = 0, End = 0;  // offsets in the text
};

inline std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return S;
}

inline bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
inline bool IsIdent(const std::string& S) { return !S.empty() && IsIdentStart(S[0]); }

// Blanks comments out (keeping line breaks, so lines stay where they were) and splits the rest.
// Directives the preprocessor leaves (#pragma, #line) stay in the text for the compiler.
std::vector<TToken> Tokenize(std::string& Text);

// A numeric literal as the HLSL compiler reads it: decimal, octal (a leading 0) and hexadecimal
// integers with a u, U, l or L suffix, and floats with a fraction or an exponent and an h, H, f, F, l
// or L suffix. The device's numbers are 32 bits wide: an integer above 0xFFFFFFFF (which the compiler
// refuses too) or a float beyond the float range (which it would make infinity) is out of range.
struct TNumber {
  double Value = 0;
  bool Integer = false;
};
enum class TNumberRead : uint8_t { NotANumber, Ok, Malformed, OutOfRange };

inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Whether the token starts like a number (a digit, or a point and a digit).
inline bool LooksNumeric(const std::string& T) {
  return !T.empty() && (IsDigit(T[0]) || (T[0] == '.' && T.size() > 1 && IsDigit(T[1])));
}

TNumberRead ReadNumber(const std::string& Text, TNumber& Number);
// A number, or a number with a swizzle of its one component (0.5.xxxx, which the number token takes
// in): Swizzle gets the letters.
TNumberRead ReadSwizzledNumber(const std::string& Text, TNumber& Number, std::string& Swizzle);

}  // namespace zelvo::effect::reader

#pragma once
// The built-in functions of the language, shared by the interpreter and constant folding.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

namespace zelvo::script {

// Longest string a script may build; longer results end the run with an error.
constexpr size_t MaxStringLength = size_t(1) << 20;

// FloatToStr: up to 15 significant digits, exponent form from 1E15 and below 1E-5.
std::string FloatToText(double Value);
// StrToInt: optional blanks and sign, decimal digits or $hex; false when not an Integer.
bool TextToInt(const std::string& Text, int32_t& Value);
// Copy: Count characters from 1-based Index, clipped to the text.
std::string CopyText(const std::string& Text, int32_t Index, int32_t Count);
// Pos: 1-based place of Sub in Text, 0 when absent or Sub is empty.
int32_t PosText(const std::string& Sub, const std::string& Text);
// UpperCase and LowerCase: ASCII letters only.
std::string UpperText(std::string Text);
std::string LowerText(std::string Text);
// Trunc and Round (half to even) to an Integer; false when out of range or not a number.
bool TruncToInt(double Value, int32_t& Result);
bool RoundToInt(double Value, int32_t& Result);

// Integer arithmetic of the language: 32 bits, wrapping.
inline int32_t WrapAdd(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B)); }
inline int32_t WrapSub(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B)); }
inline int32_t WrapMul(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) * static_cast<uint32_t>(B)); }
inline int32_t WrapNeg(int32_t A) { return static_cast<int32_t>(0u - static_cast<uint32_t>(A)); }
inline int32_t Shl(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) << (B & 31)); }
inline int32_t Shr(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) >> (B & 31)); }
// Double to Single with IEEE overflow to infinity (a plain cast out of range is undefined).
inline float ToSingle(double V) {
  constexpr double Limit = 0x1.ffffffp127;  // halfway between FLT_MAX and the next power of two
  if (V >= Limit) return HUGE_VALF;
  if (V <= -Limit) return -HUGE_VALF;
  if (V > FLT_MAX) return FLT_MAX;
  if (V < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(V);
}

inline int32_t AbsInt(int32_t A) { return A < 0 ? WrapNeg(A) : A; }

}  // namespace zelvo::script

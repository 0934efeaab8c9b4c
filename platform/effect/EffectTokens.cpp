// Tokens and numbers (EffectTokens.h): the text to tokens, and number tokens to values.
#include "platform/effect/EffectTokens.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zelvo::effect::reader {

// Comments are overwritten with spaces in Text itself, newlines kept, so each token's Begin and
// End still index the same string. Any character that starts no identifier, number or string
// becomes a one-character token.
std::vector<TToken> Tokenize(std::string& Text) {
  std::vector<TToken> Tokens;
  int Line = 1;
  bool LineStart = true;
  for (size_t I = 0; I < Text.size();) {
    const char C = Text[I];
    if (C == '\n') {
      ++Line;
      ++I;
      // A '#' counts as a directive only while LineStart holds, that is, before any token on this
      // line.
      LineStart = true;
    } else if (std::isspace(static_cast<unsigned char>(C))) {
      ++I;
    } else if (C == '#' && LineStart) {
      // The directive is skipped to its line break but left unblanked, so it stays in the text.
      I = std::min(Text.find('\n', I), Text.size());
    } else if (C == '/' && I + 1 < Text.size() && (Text[I + 1] == '/' || Text[I + 1] == '*')) {
      const bool Block = Text[I + 1] == '*';
      const size_t End = Block ? Text.find("*/", I + 2) : Text.find('\n', I);
      const size_t Stop = End == std::string::npos ? Text.size() : Block ? End + 2 : End;
      for (size_t J = I; J < Stop; ++J)
        if (Text[J] == '\n') ++Line;
        else Text[J] = ' ';
      I = Stop;
    } else {
      size_t J = I + 1;
      if (IsIdentStart(C)) {
        while (J < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[J])) || Text[J] == '_')) ++J;
      } else if (std::isdigit(static_cast<unsigned char>(C)) ||
                 (C == '.' && I + 1 < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I + 1])))) {
        // The sign of a decimal exponent belongs to the number (1e-3); a hexadecimal one has none.
        const bool Hex = C == '0' && I + 1 < Text.size() && (Text[I + 1] == 'x' || Text[I + 1] == 'X');
        // A sign joins the token only right after e or E in a non-hex number: "1e-3" is one token,
        // while "0x1e-3" splits into "0x1e", "-" and "3".
        const auto Exponent = [&](size_t K) { return !Hex && (Text[K - 1] == 'e' || Text[K - 1] == 'E'); };
        while (J < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[J])) || Text[J] == '.' ||
                                   ((Text[J] == '+' || Text[J] == '-') && Exponent(J))))
          ++J;
      } else if (C == '"') {
        while (J < Text.size() && Text[J] != '"' && Text[J] != '\n') ++J;
        // A string with no closing quote on its line ends at the line break and lacks the quote.
        if (J < Text.size() && Text[J] == '"') ++J;
      }
      Tokens.push_back({Text.substr(I, J - I), Line, I, J});
      I = J;
      // Any token, a single '#' too, clears LineStart, so a later '#' on the same line is an
      // ordinary token.
      LineStart = false;
    }
  }
  return Tokens;
}

namespace {

TNumberRead ReadInteger(const char* P, const char* End, int Base, TNumber& Number) {
  // Only one suffix letter is removed; what remains must parse whole.
  if (End > P && std::strchr("uUlL", End[-1])) --End;
  uint32_t Value = 0;
  const auto [Stop, Error] = std::from_chars(P, End, Value, Base);
  // Empty digits ("0x") or leftover characters ("09" in base 8 stops at '9') are Malformed; this
  // is checked before range because from_chars also consumes an out-of-range number fully.
  if (P == End || Stop != End) return TNumberRead::Malformed;
  if (Error == std::errc::result_out_of_range) return TNumberRead::OutOfRange;
  Number = {static_cast<double>(Value), true};
  return TNumberRead::Ok;
}

TNumberRead ReadFloat(const char* P, const char* End, TNumber& Number) {
  // The caller guarantees at least one character, so End[-1] is readable.
  if (std::strchr("hHfFlL", End[-1])) --End;
  const char* Point = std::find(P, End, '.');
  const char* Exponent = std::find_if(P, End, [](char C) { return C == 'e' || C == 'E'; });
  // digits [. digits] or . digits, then e [sign] digits; from_chars would take a part of them
  if (!std::all_of(P, std::min(Point, Exponent), IsDigit) ||
      (Point < Exponent && !std::all_of(Point + 1, Exponent, IsDigit)))
    return TNumberRead::Malformed;
  if (Exponent != End) {
    const char* Digits = Exponent + 1 + (Exponent + 1 < End && (Exponent[1] == '+' || Exponent[1] == '-'));
    if (Digits == End || !std::all_of(Digits, End, IsDigit)) return TNumberRead::Malformed;
  }
  double Value = 0;
  const auto [Stop, Error] = std::from_chars(P, End, Value);
  if (Stop != End) return TNumberRead::Malformed;
  if (Error == std::errc::result_out_of_range) {
    // Too small for a double is zero to a float, too large is out of range: the power of ten of the
    // first significant digit tells which.
    const char* First = std::find_if(P, Exponent, [](char C) { return C >= '1' && C <= '9'; });
    // Power is the decimal place of the first significant digit: "12.5e400" gives 2 - 1 + 400 =
    // 401, out of range; "0.0001e-400" gives -3 - 1 - 400 = -404, so zero.
    long Power = First < Point ? static_cast<long>(std::count_if(First, Point, IsDigit)) - 1
                               : -static_cast<long>(std::count(Point + 1, First, '0')) - 1;
    if (Exponent != End) {
      const bool Negative = Exponent[1] == '-';
      const char* Digits = Exponent + 1 + (Negative || Exponent[1] == '+');
      long Given = 0;
      // The exponent is capped at 100000 so the long sum cannot overflow.
      if (std::from_chars(Digits, End, Given).ec != std::errc() || Given > 100000) Given = 100000;
      Power += Negative ? -Given : Given;
    }
    if (Power > 0) return TNumberRead::OutOfRange;
    Value = 0;
  }
  // Out of range is what rounds to infinity as a float (3.4028235e38, the largest float as printed,
  // rounds to it); the float's own rounding decides, which rounding to a double first would not.
  if (std::fabs(Value) > std::numeric_limits<float>::max()) {
    float Rounded = 0;
    // The float's own parse decides: beyond the float range from_chars fails and the number is
    // OutOfRange.
    if (std::from_chars(P, End, Rounded).ec != std::errc()) return TNumberRead::OutOfRange;
    Value = Rounded;
  }
  Number = {Value, false};
  return TNumberRead::Ok;
}

}  // namespace

// Dispatch by shape: "0x..." is hex; digits followed by '.', e or E (or a leading point) are a
// float; a leading 0 with more digits is octal ("017" is 15); the rest is decimal, so "1f" without
// a point is Malformed.
TNumberRead ReadNumber(const std::string& Text, TNumber& Number) {
  if (!LooksNumeric(Text)) return TNumberRead::NotANumber;
  const char* P = Text.data();
  const char* End = P + Text.size();
  if (Text.size() > 1 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
    return ReadInteger(P + 2, End, 16, Number);
  const char* Digits = std::find_if_not(P, End, IsDigit);
  if (Digits != End && (*Digits == '.' || *Digits == 'e' || *Digits == 'E')) return ReadFloat(P, End, Number);
  return Text[0] == '0' && Digits - P > 1 ? ReadInteger(P + 1, End, 8, Number) : ReadInteger(P, End, 10, Number);
}

TNumberRead ReadSwizzledNumber(const std::string& Text, TNumber& Number, std::string& Swizzle) {
  Swizzle.clear();
  const TNumberRead Read = ReadNumber(Text, Number);
  const size_t Dot = Text.rfind('.');
  // Only a Malformed read is retried as number plus swizzle: "0.5.xxxx" fails in ReadFloat, then
  // "0.5" reads with Swizzle "xxxx".
  if (Read != TNumberRead::Malformed || Dot == std::string::npos) return Read;
  const std::string Letters = Text.substr(Dot + 1);
  // One to four letters, all 'r' when the first is 'r', otherwise all 'x'.
  if (Letters.empty() || Letters.size() > 4 ||
      Letters.find_first_not_of(Letters[0] == 'r' ? "r" : "x") != std::string::npos)
    return Read;
  const TNumberRead Scalar = ReadNumber(Text.substr(0, Dot), Number);
  if (Scalar == TNumberRead::Ok) Swizzle = Letters;
  // An OutOfRange or Malformed prefix reports its own result.
  return Scalar == TNumberRead::NotANumber ? Read : Scalar;
}

}  // namespace zelvo::effect::reader

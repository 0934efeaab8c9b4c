// Parameters' initial values (EffectConstants.h): an initialiser's tokens to its components.
#include "platform/effect/EffectConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace zelvo::effect::reader {

namespace {

// The value of a parameter's initialiser when it is a constant of literals: numbers, true and false,
// + - * / and signs, parentheses, constructors (float4(...), int2x2(...)), swizzles and { } lists,
// with HLSL's rules: integers divide as integers, a scalar widens over a vector or a matrix. Anything
// else (names, calls, other operators, an overflow) is no constant it works out.
class TConstantReader {
public:
  TConstantReader(const std::vector<TToken>& Tokens, size_t Begin, size_t End)
      : FTokens(Tokens), FPos(Begin), FEnd(End) {}
  // The components row by row; false when the initialiser is no such constant.
  bool Read(std::vector<double>& Values) {
    TConstant C;
    if (!Element(C) || FPos != FEnd) return false;
    Values = std::move(C.Values);
    return true;
  }

private:
  struct TConstant {
    std::vector<double> Values;  // row by row
    uint32_t Rows = 1, Columns = 1;
    bool Integer = false;   // int or bool: HLSL's arithmetic keeps it whole
    bool Loose = false;     // an integer that 32-bit signed arithmetic would change (a u or l suffix, beyond
                            // its range, a uint): good alone, not in arithmetic
    bool Unsigned = false;  // a uint, which a sign would wrap round: not negated either
  };
  static bool IsInt32(double V) { return V >= -2147483648.0 && V <= 2147483647.0; }
  // V rounded to a float; false when that is infinity (or V is no number).
  static bool ToFloat(double& V) {
    if (!(std::fabs(V) < 0x1.ffffffp127)) return false;  // halfway past the largest float and beyond
    V = static_cast<float>(V);
    return true;
  }

  bool At(const char* Text) const { return FPos < FEnd && FTokens[FPos].Text == Text; }
  // A comma-separated list of Read up to the closing bracket, which it takes.
  template <class TRead>
  bool List(const char* Close, TRead Read) {
    while (!At(Close)) {
      if (!Read() || (!At(",") && !At(Close))) return false;
      if (At(",")) ++FPos;
    }
    ++FPos;
    return true;
  }
  // A { } list (of lists or expressions), flattened, or an expression.
  bool Element(TConstant& C) {
    if (!At("{")) return Sum(C);
    ++FPos;
    C = {};
    const bool Read = List("}", [&] {
      TConstant Part;
      if (!Element(Part)) return false;
      C.Values.insert(C.Values.end(), Part.Values.begin(), Part.Values.end());
      return true;
    });
    C.Columns = static_cast<uint32_t>(C.Values.size());
    return Read && !C.Values.empty();
  }
  // Operands that Next reads, joined from the left by the one-character operators in Ops.
  template <class TNext>
  bool Chain(TConstant& C, std::string_view Ops, TNext Next) {
    if (!Next(C)) return false;
    while (FPos < FEnd && FTokens[FPos].Text.size() == 1 && Ops.find(FTokens[FPos].Text[0]) != Ops.npos) {
      const char Op = FTokens[FPos++].Text[0];
      TConstant Right;
      if (!Next(Right) || !Combine(C, Right, Op)) return false;
    }
    return true;
  }
  bool Sum(TConstant& C) { return Chain(C, "+-", [this](TConstant& Operand) { return Product(Operand); }); }
  bool Product(TConstant& C) { return Chain(C, "*/", [this](TConstant& Operand) { return Signed(Operand); }); }
  // Signs in a loop: a long run of them must not run down the stack.
  bool Signed(TConstant& C) {
    bool Negative = false;
    for (; At("-") || At("+"); ++FPos) Negative ^= FTokens[FPos].Text == "-";
    if (!Swizzled(C)) return false;
    if (!Negative) return true;
    if (C.Unsigned) return false;
    for (double& V : C.Values) {
      V = -V;
      if (C.Integer && !C.Loose && !IsInt32(V)) return false;
    }
    return true;
  }
  bool Swizzled(TConstant& C) {
    if (!Primary(C)) return false;
    while (At(".")) {
      if (++FPos >= FEnd || !Swizzle(C, FTokens[FPos++].Text)) return false;
    }
    return true;
  }
  static bool Swizzle(TConstant& C, const std::string& Letters) {
    if (C.Rows != 1 || Letters.empty() || Letters.size() > 4) return false;
    const char* Set = std::strchr("xyzw", Letters[0]) ? "xyzw" : "rgba";
    std::vector<double> Picked;
    for (char L : Letters) {
      const char* Found = std::strchr(Set, L);
      if (!Found || static_cast<uint32_t>(Found - Set) >= C.Columns) return false;
      Picked.push_back(C.Values[static_cast<size_t>(Found - Set)]);
    }
    C.Values = std::move(Picked);
    C.Columns = static_cast<uint32_t>(Letters.size());
    return true;
  }
  bool Primary(TConstant& C) {
    if (FPos >= FEnd) return false;
    const std::string& T = FTokens[FPos].Text;
    if (LooksNumeric(T)) {
      TNumber N;
      std::string Letters;
      if (ReadSwizzledNumber(T, N, Letters) != TNumberRead::Ok) return false;
      ++FPos;
      const bool Suffixed = std::strchr("uUlL", T.back()) != nullptr, Unsigned = std::strchr("uU", T.back()) != nullptr;
      C = {{N.Value}, 1, 1, N.Integer, N.Integer && (Suffixed || !IsInt32(N.Value)), N.Integer && Unsigned};
      return Letters.empty() || Swizzle(C, Letters);
    }
    if (T == "true" || T == "false") {
      C = {{T == "true" ? 1.0 : 0.0}, 1, 1, true, false, false};
      ++FPos;
      return true;
    }
    if (T == "(") {
      ++FPos;
      if (!Sum(C) || !At(")")) return false;
      ++FPos;
      return true;
    }
    return Construct(C);
  }
  // type(arguments): float, half, double, int, uint, dword or bool, as a scalar, vector or matrix.
  bool Construct(TConstant& C) {
    const std::string& Name = FTokens[FPos].Text;
    static const char* const Types[] = {"float", "half", "double", "int", "uint", "dword", "bool"};
    const char* const* Type = std::find_if(std::begin(Types), std::end(Types),
                                           [&](const char* T) { return Name.rfind(T, 0) == 0; });
    if (Type == std::end(Types) || FPos + 1 >= FEnd || FTokens[FPos + 1].Text != "(") return false;
    // The size after the type's name: none, N or NxM, each 1 to 4.
    const std::string Size = Name.substr(std::strlen(*Type));
    const auto Dimension = [](char D) { return D >= '1' && D <= '4' ? static_cast<uint32_t>(D - '0') : 0u; };
    uint32_t Rows = 1, Columns = 1;
    if (Size.size() == 1) Columns = Dimension(Size[0]);
    else if (Size.size() == 3 && Size[1] == 'x') Rows = Dimension(Size[0]), Columns = Dimension(Size[2]);
    else if (!Size.empty()) return false;
    if (!Rows || !Columns) return false;
    FPos += 2;
    std::vector<double> Parts;
    if (!List(")", [&] {
          TConstant Part;
          if (!Sum(Part)) return false;
          Parts.insert(Parts.end(), Part.Values.begin(), Part.Values.end());
          return true;
        }))
      return false;
    const size_t Count = size_t(Rows) * Columns;
    if (Parts.size() == 1) Parts.assign(Count, Parts[0]);  // HLSL widens one scalar
    if (Parts.size() != Count) return false;
    const std::string Base = *Type;
    const bool Float = Base == "float" || Base == "half" || Base == "double";
    const bool Unsigned = Base == "uint" || Base == "dword";
    for (double& V : Parts) {
      if (Base == "bool") V = V != 0;
      else if (!Float) V = std::trunc(V);
      if ((Float && !ToFloat(V)) || (Base == "int" && !IsInt32(V)) || (Unsigned && (V < 0 || V > 4294967295.0)))
        return false;
    }
    C = {std::move(Parts), Rows, Columns, !Float, Unsigned, Unsigned};
    return true;
  }
  // Left := Left Op Right, component by component, a scalar widened over the other side.
  static bool Combine(TConstant& Left, TConstant& Right, char Op) {
    if (Left.Loose || Right.Loose) return false;
    if (Left.Values.size() == 1 && Right.Values.size() > 1) {
      Left.Values.assign(Right.Values.size(), Left.Values[0]);
      Left.Rows = Right.Rows;
      Left.Columns = Right.Columns;
    } else if (Right.Values.size() == 1) {
      Right.Values.assign(Left.Values.size(), Right.Values[0]);
    } else if (Left.Rows != Right.Rows || Left.Columns != Right.Columns) {
      return false;
    }
    Left.Integer = Left.Integer && Right.Integer;
    for (size_t I = 0; I < Left.Values.size(); ++I) {
      double& V = Left.Values[I];
      if (Left.Integer) {
        const int64_t A = static_cast<int64_t>(V), B = static_cast<int64_t>(Right.Values[I]);
        if (Op == '/' && B == 0) return false;
        V = static_cast<double>(Op == '+' ? A + B : Op == '-' ? A - B : Op == '*' ? A * B : A / B);
        if (!IsInt32(V)) return false;
      } else {
        // In floats, as the shader's arithmetic is: each step on doubles rounds to the float result.
        double A = V, B = Right.Values[I];
        if (!ToFloat(A) || !ToFloat(B)) return false;
        V = Op == '+' ? A + B : Op == '-' ? A - B : Op == '*' ? A * B : A / B;
        if (!ToFloat(V)) return false;
      }
    }
    return true;
  }

  const std::vector<TToken>& FTokens;
  size_t FPos, FEnd;
};

}  // namespace

bool ReadConstant(const std::vector<TToken>& Tokens, size_t Begin, size_t End, std::vector<double>& Values) {
  return TConstantReader(Tokens, Begin, End).Read(Values);
}

}  // namespace zelvo::effect::reader

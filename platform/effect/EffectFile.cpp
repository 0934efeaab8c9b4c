// The effect reader: the file's structure, the state assignments of its passes and the HLSL left for
// the compiler.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "platform/effect/Effect.h"

namespace zelvo::effect {

using namespace gpu;

namespace {

struct TToken {
  std::string Text;
  int Line = 1;
  size_t Begin = 0, End = 0;  // offsets in the text
};

std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return S;
}

bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IsIdent(const std::string& S) { return !S.empty() && IsIdentStart(S[0]); }

// Blanks comments out (keeping line breaks, so lines stay where they were) and splits the rest.
// Directives the preprocessor leaves (#pragma, #line) stay in the text for the compiler.
std::vector<TToken> Tokenize(std::string& Text) {
  std::vector<TToken> Tokens;
  int Line = 1;
  bool LineStart = true;
  for (size_t I = 0; I < Text.size();) {
    const char C = Text[I];
    if (C == '\n') {
      ++Line;
      ++I;
      LineStart = true;
    } else if (std::isspace(static_cast<unsigned char>(C))) {
      ++I;
    } else if (C == '#' && LineStart) {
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
      } else if (std::isdigit(static_cast<unsigned char>(C)) || (C == '.' && I + 1 < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I + 1])))) {
        // The sign of a decimal exponent belongs to the number (1e-3); a hexadecimal one has none.
        const bool Hex = C == '0' && I + 1 < Text.size() && (Text[I + 1] == 'x' || Text[I + 1] == 'X');
        while (J < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[J])) || Text[J] == '.' ||
                                   ((Text[J] == '+' || Text[J] == '-') && !Hex && (Text[J - 1] == 'e' || Text[J - 1] == 'E'))))
          ++J;
      } else if (C == '"') {
        while (J < Text.size() && Text[J] != '"' && Text[J] != '\n') ++J;
        if (J < Text.size() && Text[J] == '"') ++J;
      }
      Tokens.push_back({Text.substr(I, J - I), Line, I, J});
      I = J;
      LineStart = false;
    }
  }
  return Tokens;
}

// ---- state names and values

enum class TValueKind : uint8_t {
  Bool, Int, Float, Color, Blend, Cmp, Cull, Fill, Shade, Fog, Filter, Address, TextureOp, TextureArg, MaterialSource
};

struct TStateName {
  const char* Name;
  TEffectStateKind Kind;
  uint32_t State;
  TValueKind Value;
};

constexpr uint32_t R(TRenderState S) { return static_cast<uint32_t>(S); }
constexpr uint32_t T(TStageState S) { return static_cast<uint32_t>(S); }
constexpr uint32_t S(TSamplerState S) { return static_cast<uint32_t>(S); }
constexpr auto Rs = TEffectStateKind::Render, Ts = TEffectStateKind::Stage, Ss = TEffectStateKind::Sampler;
using V = TValueKind;

// The device's lists of states (Gpu.h) under the names effect files give them.
const TStateName StateNames[] = {
    {"ZEnable", Rs, R(TRenderState::ZEnable), V::Bool},
    {"ZWriteEnable", Rs, R(TRenderState::ZWriteEnable), V::Bool},
    {"ZFunc", Rs, R(TRenderState::ZFunc), V::Cmp},
    {"FillMode", Rs, R(TRenderState::FillMode), V::Fill},
    {"ShadeMode", Rs, R(TRenderState::ShadeMode), V::Shade},
    {"CullMode", Rs, R(TRenderState::CullMode), V::Cull},
    {"DitherEnable", Rs, R(TRenderState::DitherEnable), V::Bool},
    {"AlphaBlendEnable", Rs, R(TRenderState::AlphaBlendEnable), V::Bool},
    {"SrcBlend", Rs, R(TRenderState::SrcBlend), V::Blend},
    {"DestBlend", Rs, R(TRenderState::DestBlend), V::Blend},
    {"AlphaTestEnable", Rs, R(TRenderState::AlphaTestEnable), V::Bool},
    {"AlphaRef", Rs, R(TRenderState::AlphaRef), V::Int},
    {"AlphaFunc", Rs, R(TRenderState::AlphaFunc), V::Cmp},
    {"LastPixel", Rs, R(TRenderState::LastPixel), V::Bool},
    {"Lighting", Rs, R(TRenderState::Lighting), V::Bool},
    {"Ambient", Rs, R(TRenderState::Ambient), V::Color},
    {"ColorVertex", Rs, R(TRenderState::ColorVertex), V::Bool},
    {"LocalViewer", Rs, R(TRenderState::LocalViewer), V::Bool},
    {"NormalizeNormals", Rs, R(TRenderState::NormalizeNormals), V::Bool},
    {"SpecularEnable", Rs, R(TRenderState::SpecularEnable), V::Bool},
    {"DiffuseMaterialSource", Rs, R(TRenderState::DiffuseMaterialSource), V::MaterialSource},
    {"SpecularMaterialSource", Rs, R(TRenderState::SpecularMaterialSource), V::MaterialSource},
    {"AmbientMaterialSource", Rs, R(TRenderState::AmbientMaterialSource), V::MaterialSource},
    {"EmissiveMaterialSource", Rs, R(TRenderState::EmissiveMaterialSource), V::MaterialSource},
    {"FogEnable", Rs, R(TRenderState::FogEnable), V::Bool},
    {"RangeFogEnable", Rs, R(TRenderState::RangeFogEnable), V::Bool},
    {"FogVertexMode", Rs, R(TRenderState::FogVertexMode), V::Fog},
    {"FogColor", Rs, R(TRenderState::FogColor), V::Color},
    {"FogStart", Rs, R(TRenderState::FogStart), V::Float},
    {"FogEnd", Rs, R(TRenderState::FogEnd), V::Float},
    {"FogDensity", Rs, R(TRenderState::FogDensity), V::Float},
    {"TextureFactor", Rs, R(TRenderState::TextureFactor), V::Color},
    {"ColorOp", Ts, T(TStageState::ColorOp), V::TextureOp},
    {"ColorArg0", Ts, T(TStageState::ColorArg0), V::TextureArg},
    {"ColorArg1", Ts, T(TStageState::ColorArg1), V::TextureArg},
    {"ColorArg2", Ts, T(TStageState::ColorArg2), V::TextureArg},
    {"AlphaOp", Ts, T(TStageState::AlphaOp), V::TextureOp},
    {"AlphaArg0", Ts, T(TStageState::AlphaArg0), V::TextureArg},
    {"AlphaArg1", Ts, T(TStageState::AlphaArg1), V::TextureArg},
    {"AlphaArg2", Ts, T(TStageState::AlphaArg2), V::TextureArg},
    {"ResultArg", Ts, T(TStageState::ResultArg), V::TextureArg},
    {"TexCoordIndex", Ts, T(TStageState::TexCoordIndex), V::Int},
    {"BumpEnvMat00", Ts, T(TStageState::BumpEnvMat00), V::Float},
    {"BumpEnvMat01", Ts, T(TStageState::BumpEnvMat01), V::Float},
    {"BumpEnvMat10", Ts, T(TStageState::BumpEnvMat10), V::Float},
    {"BumpEnvMat11", Ts, T(TStageState::BumpEnvMat11), V::Float},
    {"BumpEnvLScale", Ts, T(TStageState::BumpEnvLScale), V::Float},
    {"BumpEnvLOffset", Ts, T(TStageState::BumpEnvLOffset), V::Float},
    {"MagFilter", Ss, S(TSamplerState::MagFilter), V::Filter},
    {"MinFilter", Ss, S(TSamplerState::MinFilter), V::Filter},
    {"MipFilter", Ss, S(TSamplerState::MipFilter), V::Filter},
    {"AddressU", Ss, S(TSamplerState::AddressU), V::Address},
    {"AddressV", Ss, S(TSamplerState::AddressV), V::Address},
    {"AddressW", Ss, S(TSamplerState::AddressW), V::Address},
    {"BorderColor", Ss, S(TSamplerState::BorderColor), V::Color},
    {"MipMapLodBias", Ss, S(TSamplerState::MipMapLodBias), V::Float},
    {"MaxMipLevel", Ss, S(TSamplerState::MaxMipLevel), V::Int},
    {"MaxAnisotropy", Ss, S(TSamplerState::MaxAnisotropy), V::Int},
};

struct TValueName {
  V Kind;
  const char* Name;
  uint32_t Value;
};

const TValueName ValueNames[] = {
    {V::Bool, "true", 1}, {V::Bool, "false", 0},
    {V::Blend, "zero", blendZero}, {V::Blend, "one", blendOne}, {V::Blend, "srccolor", blendSrcColor},
    {V::Blend, "invsrccolor", blendInvSrcColor}, {V::Blend, "srcalpha", blendSrcAlpha},
    {V::Blend, "invsrcalpha", blendInvSrcAlpha}, {V::Blend, "destalpha", blendDestAlpha},
    {V::Blend, "invdestalpha", blendInvDestAlpha}, {V::Blend, "destcolor", blendDestColor},
    {V::Blend, "invdestcolor", blendInvDestColor}, {V::Blend, "srcalphasat", blendSrcAlphaSat},
    {V::Cmp, "never", cmpNever}, {V::Cmp, "less", cmpLess}, {V::Cmp, "equal", cmpEqual},
    {V::Cmp, "lessequal", cmpLessEqual}, {V::Cmp, "greater", cmpGreater}, {V::Cmp, "notequal", cmpNotEqual},
    {V::Cmp, "greaterequal", cmpGreaterEqual}, {V::Cmp, "always", cmpAlways},
    {V::Cull, "none", cullNone}, {V::Cull, "cw", cullCW}, {V::Cull, "ccw", cullCCW},
    {V::Fill, "point", fillPoint}, {V::Fill, "wireframe", fillWireframe}, {V::Fill, "solid", fillSolid},
    {V::Shade, "flat", shadeFlat}, {V::Shade, "gouraud", shadeGouraud},
    {V::Fog, "none", fogNone}, {V::Fog, "exp", fogExp}, {V::Fog, "exp2", fogExp2}, {V::Fog, "linear", fogLinear},
    {V::Filter, "none", texfNone}, {V::Filter, "point", texfPoint}, {V::Filter, "linear", texfLinear},
    {V::Filter, "anisotropic", texfAnisotropic},
    {V::Address, "wrap", addressWrap}, {V::Address, "mirror", addressMirror}, {V::Address, "clamp", addressClamp},
    {V::Address, "border", addressBorder}, {V::Address, "mirroronce", addressMirrorOnce},
    {V::MaterialSource, "material", mcsMaterial}, {V::MaterialSource, "color1", mcsColor1},
    {V::MaterialSource, "color2", mcsColor2},
    {V::TextureArg, "diffuse", taDiffuse}, {V::TextureArg, "current", taCurrent}, {V::TextureArg, "texture", taTexture},
    {V::TextureArg, "tfactor", taTFactor}, {V::TextureArg, "specular", taSpecular}, {V::TextureArg, "temp", taTemp},
    {V::TextureArg, "complement", taComplement}, {V::TextureArg, "alphareplicate", taAlphaReplicate},
};

const char* const TextureOpNames[] = {
    "disable", "selectarg1", "selectarg2", "modulate", "modulate2x", "modulate4x", "add", "addsigned",
    "addsigned2x", "subtract", "addsmooth", "blenddiffusealpha", "blendtexturealpha", "blendfactoralpha",
    "blendtexturealphapm", "blendcurrentalpha", "premodulate", "modulatealpha_addcolor",
    "modulatecolor_addalpha", "modulateinvalpha_addcolor", "modulateinvcolor_addalpha", "bumpenvmap",
    "bumpenvmapluminance", "dotproduct3", "multiplyadd", "lerp"};

// A value name without its "D3DXXX_" prefix, lower-cased.
std::string BareName(const std::string& Name) {
  std::string L = Lower(Name);
  if (L.rfind("d3d", 0) == 0) {
    const size_t Underscore = L.find('_');
    if (Underscore != std::string::npos) L = L.substr(Underscore + 1);
  }
  return L;
}

// A numeric literal as the HLSL compiler reads it: decimal, octal (a leading 0) and hexadecimal
// integers with a u, U, l or L suffix, and floats with a fraction or an exponent and an h, H, f, F, l
// or L suffix. The device's numbers are 32 bits wide: an integer above 0xFFFFFFFF (which the compiler
// refuses too) or a float beyond the float range (which it would make infinity) is out of range.
struct TNumber {
  double Value = 0;
  bool Integer = false;
};
enum class TNumberRead : uint8_t { NotANumber, Ok, Malformed, OutOfRange };

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool LooksNumeric(const std::string& T) {
  return !T.empty() && (IsDigit(T[0]) || (T[0] == '.' && T.size() > 1 && IsDigit(T[1])));
}

TNumberRead ReadInteger(const char* P, const char* End, int Base, TNumber& Number) {
  if (End > P && std::strchr("uUlL", End[-1])) --End;
  uint32_t Value = 0;
  const auto [Stop, Error] = std::from_chars(P, End, Value, Base);
  if (P == End || Stop != End) return TNumberRead::Malformed;
  if (Error == std::errc::result_out_of_range) return TNumberRead::OutOfRange;
  Number = {static_cast<double>(Value), true};
  return TNumberRead::Ok;
}

TNumberRead ReadFloat(const char* P, const char* End, TNumber& Number) {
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
    long Power = First < Point ? static_cast<long>(std::count_if(First, Point, IsDigit)) - 1
                               : -static_cast<long>(std::count(Point + 1, First, '0')) - 1;
    if (Exponent != End) {
      const bool Negative = Exponent[1] == '-';
      const char* Digits = Exponent + 1 + (Negative || Exponent[1] == '+');
      long Given = 0;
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
    if (std::from_chars(P, End, Rounded).ec != std::errc()) return TNumberRead::OutOfRange;
    Value = Rounded;
  }
  Number = {Value, false};
  return TNumberRead::Ok;
}

TNumberRead ReadNumber(const std::string& Text, TNumber& Number) {
  if (!LooksNumeric(Text)) return TNumberRead::NotANumber;
  const char* P = Text.data();
  const char* End = P + Text.size();
  if (Text.size() > 1 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) return ReadInteger(P + 2, End, 16, Number);
  const char* Digits = std::find_if_not(P, End, IsDigit);
  if (Digits != End && (*Digits == '.' || *Digits == 'e' || *Digits == 'E')) return ReadFloat(P, End, Number);
  return Text[0] == '0' && Digits - P > 1 ? ReadInteger(P + 1, End, 8, Number) : ReadInteger(P, End, 10, Number);
}

// A number, or a number with a swizzle of its one component (0.5.xxxx, which the number token takes
// in): Swizzle gets the letters.
TNumberRead ReadSwizzledNumber(const std::string& Text, TNumber& Number, std::string& Swizzle) {
  Swizzle.clear();
  const TNumberRead Read = ReadNumber(Text, Number);
  const size_t Dot = Text.rfind('.');
  if (Read != TNumberRead::Malformed || Dot == std::string::npos) return Read;
  const std::string Letters = Text.substr(Dot + 1);
  if (Letters.empty() || Letters.size() > 4 || Letters.find_first_not_of(Letters[0] == 'r' ? "r" : "x") != std::string::npos)
    return Read;
  const TNumberRead Scalar = ReadNumber(Text.substr(0, Dot), Number);
  if (Scalar == TNumberRead::Ok) Swizzle = Letters;
  return Scalar == TNumberRead::NotANumber ? Read : Scalar;
}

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

// ---- the reader

class TReader {
  struct TReplacement {
    size_t Begin, End;
    std::string Text;
  };

public:
  TReader(const std::string& Text, const std::string& File, TEffectDescription& Effect, std::string& Messages)
      : FText(Text), FFile(File), FEffect(Effect), FMessages(Messages) {}

  bool Read() {
    FTokens = Tokenize(FText);
    FEffect.Source = FText;
    if (!NestingWithinLimit()) return false;
    for (const TToken& Tok : FTokens) {
      if (Tok.Text == "asm" || Tok.Text == "ASM") return Error(Tok, "assembly shaders (asm blocks) are not supported");
      if (Tok.Text == "shared") return Error(Tok, "effect pools (shared parameters) are not supported");
    }
    MatchBrackets();
    Prelude();
    while (FPos < FTokens.size()) {
      const std::string Word = Lower(FTokens[FPos].Text);
      bool Ok = true;
      if (Word == ";") ++FPos;  // an empty declaration, as after a function's body
      else if (Word == "technique") Ok = Technique();
      else if (Word == "technique10" || Word == "technique11" || Word == "rasterizerstate" ||
               Word == "depthstencilstate" || Word == "blendstate")
        Ok = OtherVersion();
      else Ok = TopLevel();
      if (!Ok) return false;
    }
    if (!StagesOfUnregisteredSamplers()) return false;
    ApplyReplacements();
    return true;
  }

private:
  std::string Message(const TToken& At, const std::string& Text) const {
    return FFile + "(" + std::to_string(At.Line) + "): error: " + Text + "\n";
  }
  bool Error(const TToken& At, const std::string& Text) {
    FMessages += Message(At, Text);
    return false;
  }
  // A number at FPos, with a "-" before it: Found and the tokens read when there is one; false with
  // a message for a token that starts like a number and is none or is out of range.
  bool Number(TNumber& N, bool& Found) {
    const bool Negative = At("-") && FPos + 1 < FTokens.size() && LooksNumeric(FTokens[FPos + 1].Text);
    const TToken& Tok = FTokens[FPos + (Negative ? 1 : 0)];
    Found = false;
    switch (ReadNumber(Tok.Text, N)) {
      case TNumberRead::NotANumber: return true;
      case TNumberRead::Malformed: return Error(Tok, "'" + Tok.Text + "' is no number");
      case TNumberRead::OutOfRange: return Error(Tok, "the number '" + Tok.Text + "' is out of range");
      case TNumberRead::Ok: break;
    }
    if (Negative) N.Value = -N.Value;
    FPos += Negative ? 2 : 1;
    Found = true;
    return true;
  }
  void Warning(const TToken& At, const std::string& Text) {
    FEffect.Warnings += FFile + "(" + std::to_string(At.Line) + "): warning: " + Text + "\n";
  }
  // A token that starts like a number must be one (a swizzled one too) the device's 32 bits hold.
  bool WellFormedNumber(const TToken& Tok) {
    TNumber N;
    std::string Swizzle;
    switch (LooksNumeric(Tok.Text) ? ReadSwizzledNumber(Tok.Text, N, Swizzle) : TNumberRead::Ok) {
      case TNumberRead::Malformed: return Error(Tok, "'" + Tok.Text + "' is no number");
      case TNumberRead::OutOfRange: return Error(Tok, "the number '" + Tok.Text + "' is out of range");
      default: return true;
    }
  }
  bool ErrorHere(const std::string& Text) {
    return Error(FPos < FTokens.size() ? FTokens[FPos] : FTokens.empty() ? TToken{} : FTokens.back(), Text);
  }
  // Deeper brackets than any effect needs would only overflow the compiler's stack.
  bool NestingWithinLimit() {
    constexpr int kMaxNesting = 256;
    int Depth = 0;
    for (const TToken& Tok : FTokens) {
      const std::string& T = Tok.Text;
      if (T == "{" || T == "(" || T == "[") {
        if (++Depth > kMaxNesting) return Error(Tok, "brackets nested deeper than " + std::to_string(kMaxNesting));
      } else if ((T == "}" || T == ")" || T == "]") && Depth > 0) {
        // A closer with nothing open bounds nothing: a later opener nests from the start again.
        --Depth;
      }
    }
    return true;
  }
  bool At(const char* Text) const { return FPos < FTokens.size() && FTokens[FPos].Text == Text; }
  bool Expect(const char* Text) {
    if (At(Text)) {
      ++FPos;
      return true;
    }
    return ErrorHere(std::string("'") + Text + "' expected" +
                     (FPos < FTokens.size() ? ", found '" + FTokens[FPos].Text + "'" : " at the end of the file"));
  }
  // Replaces the text from token First to token Last (inclusive) with Replacement, keeping its line
  // breaks (those Replacement does not have itself), so the compiler's line numbers still name the
  // file's lines.
  void Replace(size_t First, size_t Last, const std::string& Replacement) {
    FReplacements.push_back({FTokens[First].Begin, FTokens[Last].End, Replacement});
  }
  // The text with the prelude and every replacement made (they come in the order of the text),
  // built in one pass: replacing in place would move the rest of the text each time.
  void ApplyReplacements() {
    const std::string& Text = FEffect.Source;
    std::string Source;
    Source.reserve(Text.size() + FAdded + FPrelude.size());
    size_t Copied = FTokens.empty() ? 0 : FTokens.front().Begin;
    Source.append(Text, 0, Copied);
    Source += FPrelude;
    for (const TReplacement& R : FReplacements) {
      Source.append(Text, Copied, R.Begin - Copied);
      Source += R.Text;
      const auto Breaks = std::count(Text.begin() + static_cast<std::ptrdiff_t>(R.Begin),
                                     Text.begin() + static_cast<std::ptrdiff_t>(R.End), '\n');
      const auto Own = std::count(R.Text.begin(), R.Text.end(), '\n');
      Source.append(static_cast<size_t>(std::max<std::ptrdiff_t>(Breaks - Own, 0)), '\n');
      Copied = R.End;
    }
    Source.append(Text, Copied);
    FEffect.Source = std::move(Source);
  }
  // Skips "< ... >" annotations.
  bool Annotations() {
    if (!At("<")) return true;
    while (FPos < FTokens.size() && !At(">")) ++FPos;
    return Expect(">");
  }
  // The index of the token that closes the bracket at FPos.
  size_t Matching(size_t From) const {
    int Depth = 0;
    for (size_t I = From; I < FTokens.size(); ++I) {
      const std::string& T = FTokens[I].Text;
      if (T == "{" || T == "(" || T == "[") ++Depth;
      else if ((T == "}" || T == ")" || T == "]") && --Depth == 0) return I;
    }
    return FTokens.size();
  }

  bool Technique() {
    const size_t First = FPos++;
    FTechniqueCode.clear();
    TEffectTechnique Tech;
    if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) Tech.Name = FTokens[FPos++].Text;
    if (!Annotations() || !Expect("{")) return false;
    while (!At("}")) {
      if (FPos >= FTokens.size() || Lower(FTokens[FPos].Text) != "pass") return ErrorHere("'pass' expected");
      ++FPos;
      TEffectPass Pass;
      if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) Pass.Name = FTokens[FPos++].Text;
      if (!Annotations() || !Expect("{")) return false;
      while (!At("}"))
        if (!Assignment(Pass, Tech)) return false;
      ++FPos;
      Tech.Passes.push_back(std::move(Pass));
    }
    // The copies of functions its compile statements made, each at its statement's line.
    std::string Code;
    int Line = FTokens[First].Line;
    for (const auto& [At, Copy] : FTechniqueCode) {
      Code += std::string(static_cast<size_t>(std::max(At - Line, 0)), '\n') + Copy;
      Line = std::max(At, Line);
    }
    FTechniqueCode.clear();
    Replace(First, FPos, Code);
    ++FPos;
    FEffect.Techniques.push_back(std::move(Tech));
    return true;
  }

  // One state assignment of a pass. A state the device does not know leaves the rest of the file
  // readable: only its technique cannot be drawn, and says why in its messages.
  bool Assignment(TEffectPass& Pass, TEffectTechnique& Tech) {
    if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) return ErrorHere("state name expected");
    const TToken& NameTok = FTokens[FPos++];
    uint32_t Index = 0;
    bool Indexed = false;
    if (At("[")) {
      ++FPos;
      TNumber N;
      if (FPos >= FTokens.size() || ReadNumber(FTokens[FPos].Text, N) != TNumberRead::Ok || !N.Integer || N.Value > 7)
        return ErrorHere("stage or sampler number 0 to 7 expected");
      Index = static_cast<uint32_t>(N.Value);
      Indexed = true;
      ++FPos;
      if (!Expect("]")) return false;
    }
    if (!Expect("=")) return false;
    const std::string Name = Lower(NameTok.Text);
    if (Name == "vertexshader" || Name == "pixelshader") {
      TEffectShader& Shader = Name == "vertexshader" ? Pass.VertexShader : Pass.PixelShader;
      return CompileStatement(Shader, Name == "pixelshader" ? "ps_" : "vs_", Tech);
    }
    if (Name == "texture") {
      std::string Texture;
      if (!TextureReference(Texture)) return false;
      Pass.Textures.push_back({Index, std::move(Texture)});
      return Expect(";");
    }
    if (Name == "sampler") {
      // Sampler[n] = (S): the states of S's block on stage n
      const TEffectSampler* Sampler = nullptr;
      if (!Indexed) return Error(NameTok, "'" + NameTok.Text + "' takes a stage number");
      if (!SamplerReference(Sampler)) return false;
      for (TEffectState State : Sampler->States) {
        State.Index = Index;
        Pass.States.push_back(State);
      }
      return Expect(";");
    }
    const TStateName* State = FindState(Name, false);
    if (!State) {
      Tech.Messages += Message(NameTok, "unknown state '" + NameTok.Text + "'");
      SkipStatement();
      return true;
    }
    if (State->Kind == TEffectStateKind::Render && Indexed) return Error(NameTok, "'" + NameTok.Text + "' takes no index");
    uint32_t Value = 0;
    if (!StateValue(*State, Value)) return false;
    Pass.States.push_back({State->Kind, Index, State->State, Value});
    return Expect(";");
  }

  // The state of this name (lower case), of the samplers only when Sampler is set.
  static const TStateName* FindState(const std::string& Name, bool Sampler) {
    for (const TStateName& N : StateNames)
      if ((!Sampler || N.Kind == TEffectStateKind::Sampler) && Lower(N.Name) == Name) return &N;
    return nullptr;
  }

  // Up to and with the ";" that ends the statement at FPos, or up to the "}" that closes its block.
  void SkipStatement() {
    int Depth = 0;
    for (; FPos < FTokens.size(); ++FPos) {
      const std::string& T = FTokens[FPos].Text;
      if (T == "{" || T == "(" || T == "[") ++Depth;
      else if ((T == "}" || T == ")" || T == "]") && --Depth < 0) return;
      else if (T == ";" && Depth == 0) {
        ++FPos;
        return;
      }
    }
  }

  // "<Name>" or "(Name)" naming a texture parameter declared before.
  bool TextureReference(std::string& Texture) {
    const TToken* Tok = Reference("texture parameter");
    if (!Tok) return false;
    if (std::find(FTextureNames.begin(), FTextureNames.end(), Tok->Text) == FTextureNames.end())
      return Error(*Tok, "'" + Tok->Text + "' is no texture parameter declared before");
    Texture = Tok->Text;
    return true;
  }
  // "(Name)" or "<Name>" naming a sampler declared before.
  bool SamplerReference(const TEffectSampler*& Sampler) {
    const TToken* Tok = Reference("sampler");
    if (!Tok) return false;
    for (const TEffectSampler& S : FEffect.Samplers)
      if (S.Name == Tok->Text) Sampler = &S;
    return Sampler || Error(*Tok, "'" + Tok->Text + "' is no sampler declared before");
  }
  // "<Name>" or "(Name)": the name's token; nullptr with a message for anything else.
  const TToken* Reference(const char* What) {
    const bool Angle = At("<");
    if (!Angle && !At("(")) {
      ErrorHere("'<' expected");
      return nullptr;
    }
    ++FPos;
    if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) {
      ErrorHere(std::string(What) + " expected");
      return nullptr;
    }
    const TToken* Tok = &FTokens[FPos++];
    return Expect(Angle ? ">" : ")") ? Tok : nullptr;
  }

  // ---- Direct3D 10 blocks

  // A block of a later Direct3D version beside the file's own techniques (technique10 Name { ... },
  // RasterizerState Name { ... };): the device draws Direct3D 9 techniques, so it goes, with a
  // warning, and the rest of the file reads on.
  bool OtherVersion() {
    const size_t First = FPos++;
    std::string Name;
    if (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) Name = " " + FTokens[FPos++].Text;
    if (!Annotations()) return false;
    if (!At("{")) return Expect("{");
    if (FPartner[FPos] == kNone) return Error(FTokens[First], "'}' expected at the end of the file");
    FPos = FPartner[FPos] + 1;
    if (At(";")) ++FPos;
    Replace(First, FPos - 1, "");
    Warning(FTokens[First], FTokens[First].Text + Name + " is skipped: the device draws Direct3D 9 techniques only");
    return true;
  }

  // ---- the shader functions' text

  static constexpr size_t kNone = static_cast<size_t>(-1);
  // What the reader may add to the text (copies of expressions and functions), so that no small
  // file swells the compiler's work.
  static constexpr size_t kMostAdded = size_t(1) << 20;

  // Tokens Begin to End, End not included.
  struct TRange {
    size_t Begin, End;
  };

  // The partner of every bracket, kNone for one without: walking back over an expression then
  // costs nothing per bracket.
  void MatchBrackets() {
    FPartner.assign(FTokens.size(), kNone);
    std::vector<size_t> Open;
    for (size_t I = 0; I < FTokens.size(); ++I) {
      const std::string& T = FTokens[I].Text;
      if (T == "(" || T == "[" || T == "{") {
        Open.push_back(I);
      } else if ((T == ")" || T == "]" || T == "}") && !Open.empty()) {
        const char Opener = FTokens[Open.back()].Text[0];
        if ((Opener == '(' && T == ")") || (Opener == '[' && T == "]") || (Opener == '{' && T == "}")) {
          FPartner[I] = Open.back();
          FPartner[Open.back()] = I;
          Open.pop_back();
        }
      }
    }
  }

  // The comma-separated parts of tokens Begin to End; none when there are no tokens.
  std::vector<TRange> List(size_t Begin, size_t End) const {
    std::vector<TRange> Parts;
    if (Begin >= End) return Parts;
    size_t Start = Begin;
    for (size_t I = Begin; I < End; ++I) {
      const std::string& T = FTokens[I].Text;
      if ((T == "(" || T == "[" || T == "{") && FPartner[I] != kNone && FPartner[I] < End) {
        I = FPartner[I];
      } else if (T == ",") {
        Parts.push_back({Start, I});
        Start = I + 1;
      }
    }
    Parts.push_back({Start, End});
    return Parts;
  }

  // The text of tokens Begin to End as the compiler gets it, on one line: the replacements inside
  // made, line breaks as blanks, directive lines left out. False when a replacement crosses its edge.
  bool Rewritten(size_t Begin, size_t End, std::string& Out) const {
    Out.clear();
    if (Begin >= End) return true;
    const size_t Start = FTokens[Begin].Begin, Stop = FTokens[End - 1].End;
    auto R = std::lower_bound(FReplacements.begin(), FReplacements.end(), Start,
                              [](const TReplacement& X, size_t At) { return X.Begin < At; });
    if (R != FReplacements.begin() && std::prev(R)->End > Start) return false;
    size_t Copied = Start;
    const auto Plain = [&](size_t To) {
      for (size_t I = Copied; I < To; ++I) {
        if (FText[I] != '\n' && FText[I] != '\r') {
          Out += FText[I];
          continue;
        }
        Out += ' ';
        const size_t Next = FText.find_first_not_of(" \t\r", I + 1);
        if (Next < To && FText[Next] == '#') I = std::min(FText.find('\n', Next), To) - 1;
      }
      Copied = To;
    };
    for (; R != FReplacements.end() && R->Begin < Stop; ++R) {
      if (R->End > Stop) return false;
      Plain(R->Begin);
      Out += R->Text;
      Copied = R->End;
    }
    Plain(Stop);
    return true;
  }

  // Replaces tokens First to Last (inclusive) with Text that the reader made.
  bool Rewrite(size_t First, size_t Last, const std::string& Text) {
    if (!Added(Text.size())) return false;
    Replace(First, Last, Text);
    return true;
  }
  bool Added(size_t Size) {
    FAdded += Size;
    return FAdded <= kMostAdded ||
           Error(FTokens.front(), "its matrix swizzles and compiled functions make more than " +
                                      std::to_string(kMostAdded) + " bytes of text");
  }

  // The era's one-dimensional reads, which the front end does not take on the two-dimensional
  // samplers the reader declares: functions that read the middle row of the stage's texture in
  // their place, before the file's first declaration, for those the file calls.
  void Prelude() {
    static const struct {
      const char* Read;
      const char* Function;
    } Reads[] = {
        {"tex1D",  // the coordinate of any size, of which the era's compiler took the first
         "float4 EffectTex1D(sampler2D s, float t) { return tex2D(s, float2(t, 0.5)); } "
         "float4 EffectTex1D(sampler2D s, float2 t) { return tex2D(s, float2(t.x, 0.5)); } "
         "float4 EffectTex1D(sampler2D s, float3 t) { return tex2D(s, float2(t.x, 0.5)); } "
         "float4 EffectTex1D(sampler2D s, float4 t) { return tex2D(s, float2(t.x, 0.5)); } "
         "float4 EffectTex1D(sampler2D s, float t, float dx, float dy) "
         "{ return tex2Dgrad(s, float2(t, 0.5), float2(dx, 0), float2(dy, 0)); } "},
        {"tex1Dbias",
         "float4 EffectTex1Dbias(sampler2D s, float4 t) { return tex2Dbias(s, float4(t.x, 0.5, 0, t.w)); } "},
        {"tex1Dgrad",
         "float4 EffectTex1Dgrad(sampler2D s, float t, float dx, float dy) "
         "{ return tex2Dgrad(s, float2(t, 0.5), float2(dx, 0), float2(dy, 0)); } "},
        {"tex1Dlod", "float4 EffectTex1Dlod(sampler2D s, float4 t) { return tex2Dlod(s, float4(t.x, 0.5, 0, t.w)); } "},
        {"tex1Dproj",
         "float4 EffectTex1Dproj(sampler2D s, float4 t) { return tex2Dproj(s, float4(t.x, 0.5 * t.w, 0, t.w)); } "},
    };
    for (const auto& R : Reads)
      for (size_t I = 0; I < FTokens.size(); ++I)
        if (FTokens[I].Text == R.Read && IsCall(I)) {
          FPrelude += R.Function;
          break;
        }
  }
  bool IsCall(size_t I) const { return I + 1 < FTokens.size() && FTokens[I + 1].Text == "("; }

  // The HLSL of a function or a constant's value, tokens From to To, made what the front end takes as
  // the era's compiler did: a matrix swizzle of several elements (_m02_m12, _11_22_33), of which the
  // front end makes a constant, becomes a constructor of its elements; one-dimensional reads read
  // the middle row of the stage's texture; cube reads (the device has no cube textures) read its
  // two-dimensional texture at the direction's x and y, with a warning.
  bool ShaderText(size_t From, size_t To) {
    for (size_t I = From; I < To; ++I) {
      const std::string& T = FTokens[I].Text;
      const std::string L = Lower(T);
      if (L == "sampler1d" || L == "samplercube") {
        if (!Rewrite(I, I, "sampler2D")) return false;
      } else if (T.rfind("tex1D", 0) == 0 && IsCall(I)) {
        const std::string Read = "EffectT" + T.substr(1);  // the prelude's function
        if (FPrelude.find(Read + "(") != std::string::npos && !Rewrite(I, I, Read)) return false;
      } else if ((T == "texCUBE" || T == "texCUBEbias" || T == "texCUBEgrad" || T == "texCUBElod" ||
                  T == "texCUBEproj") && IsCall(I) && !FCubeTold) {
        Warning(FTokens[I], "the device has no cube textures: " + T +
                                " reads the two-dimensional texture of its sampler's stage at the direction's x and y");
        FCubeTold = true;
      } else if (T == "." && I + 1 < To && !MatrixSwizzle(I, From)) {
        return false;
      }
    }
    return true;
  }

  // The elements of a matrix swizzle (_m02_m12, _11_22_33): "_m02", "_m12"; none when Text is none.
  static std::vector<std::string> MatrixElements(const std::string& Text) {
    std::vector<std::string> Elements;
    for (size_t I = 0; I < Text.size();) {
      const bool FromZero = I + 1 < Text.size() && Text[I + 1] == 'm';
      const size_t Digits = I + (FromZero ? 2 : 1);
      const char Low = FromZero ? '0' : '1', High = FromZero ? '3' : '4';
      if (Text[I] != '_' || Digits + 2 > Text.size() || Text[Digits] < Low || Text[Digits] > High ||
          Text[Digits + 1] < Low || Text[Digits + 1] > High || Elements.size() == 4)
        return {};
      Elements.push_back(Text.substr(I, Digits + 2 - I));
      I = Digits + 2;
    }
    return Elements;
  }

  // The matrix swizzle after the "." at Dot: as a constructor of single-element swizzles (which the
  // front end reads right, whatever the matrix's packing) of its expression repeated. What the
  // swizzle is assigned to is left to the front end, which writes it element by element (and
  // refuses the compound assignments).
  bool MatrixSwizzle(size_t Dot, size_t From) {
    const std::vector<std::string> Elements = MatrixElements(FTokens[Dot + 1].Text);
    if (Elements.size() < 2 || Assigned(Dot + 2)) return true;
    const size_t Start = ExpressionStart(Dot, From);
    std::string Matrix;
    if (Start == kNone || !Rewritten(Start, Dot, Matrix))
      return Error(FTokens[Dot + 1], "the matrix swizzle '" + FTokens[Dot + 1].Text +
                                         "' follows no expression that can be read for each of its elements");
    std::string Text = "float" + std::to_string(Elements.size()) + "(";
    for (size_t K = 0; K < Elements.size(); ++K) Text += (K ? ", " : "") + Matrix + "." + Elements[K];
    Text += ")";
    // The rewrites inside the expression are in its text now.
    while (!FReplacements.empty() && FReplacements.back().Begin >= FTokens[Start].Begin) FReplacements.pop_back();
    return Rewrite(Start, Dot + 1, Text);
  }

  // Whether token At begins an assignment to what stands before it ("=", "+=", "++", ...; not "==").
  bool Assigned(size_t At) const {
    if (At >= FTokens.size()) return false;
    const std::string& T = FTokens[At].Text;
    const bool Joined = At + 1 < FTokens.size() && FTokens[At + 1].Begin == FTokens[At].End;
    const std::string Next = Joined ? FTokens[At + 1].Text : "";
    if (T == "=") return Next != "=";
    if ((T == "+" || T == "-") && Next == T) return true;
    return T.size() == 1 && std::strchr("+-*/%&|^", T[0]) && Next == "=";
  }

  // The first token of the postfix expression that ends before token Dot (a name or a literal, a
  // call or a bracketed expression, with members and indices), not before token From; kNone for
  // none, or for one of more parts than any file writes.
  size_t ExpressionStart(size_t Dot, size_t From) const {
    static const char* const Keywords[] = {"return", "if", "while", "for", "switch", "case", "else", "do"};
    const auto Name = [&](const std::string& T) {
      return IsIdent(T) && std::none_of(std::begin(Keywords), std::end(Keywords), [&](const char* K) { return T == K; });
    };
    constexpr int kMostParts = 32;
    size_t End = Dot;  // the part ends before this token
    for (int Part = 0; Part < kMostParts; ++Part) {
      if (End <= From) return kNone;
      size_t Start = End - 1;
      const std::string& T = FTokens[Start].Text;
      if (T == ")" || T == "]") {
        Start = FPartner[Start];
        if (Start == kNone || Start < From) return kNone;
        if (T == "]") {  // the array before its index
          End = Start;
          continue;
        }
        if (Start > From && Name(FTokens[Start - 1].Text)) --Start;  // a call
      } else if (!Name(T) && !LooksNumeric(T)) {
        return kNone;
      }
      if (Start > From && FTokens[Start - 1].Text == ".") {
        End = Start - 1;
        continue;
      }
      return Start;
    }
    return kNone;
  }

  // ---- compiled functions' arguments

  // A function defined at file scope: the tokens of its start, name, parameters' brackets and body's
  // braces.
  struct TFunction {
    size_t First, Name, Open, Close, Body, End;
  };

  // A compile statement's arguments bind to the function's uniform parameters in order, as the
  // era's compiler made a shader of the function with them. Here a copy of the function does, at
  // the statement's line, with those parameters as constants of the arguments (literal values, or
  // the file's parameters); the same call is copied once. The technique fails (with its messages)
  // for a call that binds no function defined before it; false only when the copies would make too
  // much text.
  bool BindArguments(TEffectShader& Shader, size_t EntryTok, const std::vector<TRange>& Arguments,
                     TEffectTechnique& Tech) {
    const TToken& Entry = FTokens[EntryTok];
    std::vector<std::string> Values;
    Shader.Written = Entry.Text + "(";
    for (const TRange& A : Arguments) {
      Values.emplace_back();
      if (A.Begin == A.End || !Rewritten(A.Begin, A.End, Values.back())) {
        Tech.Messages += Message(Entry, "an argument of " + Entry.Text + " expected");
        return true;
      }
      Shader.Written += (Values.size() > 1 ? ", " : "") + Values.back();
    }
    Shader.Written += ")";
    if (const auto Known = FBound.find(Shader.Written); Known != FBound.end()) {
      Shader.Entry = Known->second;
      return true;
    }
    // The last function of that name defined before (overloads that differ in their uniform
    // parameters alone are no shape of the era's files).
    const auto Found = FFunctions.find(Entry.Text);
    if (Found == FFunctions.end()) {
      Tech.Messages +=
          Message(Entry, "no function " + Entry.Text + " is defined before this compile statement with arguments");
      return true;
    }
    const TFunction& F = Found->second;
    size_t Uniforms = 0;
    bool Given = true;  // a value for each uniform parameter: an argument, else its default
    for (const TRange& P : List(F.Open + 1, F.Close))
      if (Uniform(P) && Uniforms++ >= Arguments.size() && Default(P) == kNone) Given = false;
    if (!Given || Uniforms < Arguments.size()) {
      Tech.Messages += Message(Entry, Entry.Text + " has " + std::to_string(Uniforms) + " uniform parameters for the " +
                                          std::to_string(Arguments.size()) + " arguments of its compile statement");
      return true;
    }
    return CopyFunction(F, Values, Shader);
  }

  // Whether the function of this name defined before has uniform parameters, each with a default:
  // a call without arguments takes those.
  bool OnlyDefaulted(const std::string& Name) const {
    const auto Found = FFunctions.find(Name);
    if (Found == FFunctions.end()) return false;
    bool Any = false;
    for (const TRange& P : List(Found->second.Open + 1, Found->second.Close))
      if (Uniform(P)) {
        if (Default(P) == kNone) return false;
        Any = true;
      }
    return Any;
  }

  // "uniform" among a parameter's words.
  bool Uniform(const TRange& P) const {
    for (size_t I = P.Begin; I < P.End && IsIdent(FTokens[I].Text); ++I)
      if (FTokens[I].Text == "uniform") return true;
    return false;
  }
  // The "=" of a parameter's default value; kNone for none.
  size_t Default(const TRange& P) const {
    for (size_t I = P.Begin; I < P.End; ++I)
      if (FTokens[I].Text == "=") return I;
    return kNone;
  }

  // The copy of Function whose uniform parameters are constants of Values (their defaults after
  // those), named for Shader; at Shader's line, inside the technique's text.
  bool CopyFunction(const TFunction& F, const std::vector<std::string>& Values, TEffectShader& Shader) {
    std::string Head, Semantic, Body, Kept, Constants, Part;
    bool Whole = Rewritten(F.First, F.Name, Head) && Rewritten(F.Close + 1, F.Body, Semantic) &&
                 Rewritten(F.Body + 1, F.End, Body);
    size_t Next = 0;
    for (const TRange& P : List(F.Open + 1, F.Close)) {
      if (!Uniform(P)) {
        Whole = Whole && Rewritten(P.Begin, P.End, Part);
        Kept += (Kept.empty() ? "" : ", ") + Part;
        continue;
      }
      // [in] uniform [const] type name [dimensions] [: semantic] [= default]
      size_t Type = P.Begin;
      const auto Qualifier = [&](size_t I) {
        return FTokens[I].Text == "uniform" || FTokens[I].Text == "in" || FTokens[I].Text == "const";
      };
      while (Type < P.End && Qualifier(Type)) ++Type;
      size_t Name = Type;
      while (Name < P.End && FTokens[Name].Text != ":" && FTokens[Name].Text != "=") ++Name;
      std::string Value = Next < Values.size() ? Values[Next] : "";
      if (Next++ >= Values.size()) Whole = Whole && Rewritten(Default(P) + 1, P.End, Value);
      Whole = Whole && Rewritten(Type, Name, Part);
      Constants += "const " + Part + " = " + Value + "; ";
    }
    // A name of the file's own, which no other token of it has.
    if (FNames.empty())
      for (const TToken& T : FTokens)
        if (IsIdent(T.Text)) FNames.insert(T.Text);
    std::string Name;
    size_t& Copies = FCopies[FTokens[F.Name].Text];
    do Name = FTokens[F.Name].Text + "_" + std::to_string(++Copies);
    while (!FNames.insert(Name).second);
    if (!Whole)
      return Error(FTokens[F.Name], "the function " + FTokens[F.Name].Text + " cannot be copied for its arguments");
    const std::string Code = Head + " " + Name + "(" + Kept + ") " + Semantic + " { " + Constants + Body + " } ";
    if (!Added(Code.size())) return false;
    FTechniqueCode.push_back({Shader.Line, Code});
    FBound[Shader.Written] = Shader.Entry = Name;
    return true;
  }

  // "compile profile Entry(arguments)" or NULL.
  bool CompileStatement(TEffectShader& Shader, const char* Prefix, TEffectTechnique& Tech) {
    if (At("NULL") || At("null")) {
      ++FPos;
      Shader = {};
      return Expect(";");
    }
    if (!At("compile")) return ErrorHere("'compile' or NULL expected");
    Shader.Line = FTokens[FPos++].Line;
    if (FPos >= FTokens.size() || Lower(FTokens[FPos].Text).rfind(Prefix, 0) != 0)
      return ErrorHere(std::string("a ") + Prefix + "x_y profile expected");
    Shader.Profile = Lower(FTokens[FPos++].Text);
    if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) return ErrorHere("shader function expected");
    const size_t EntryTok = FPos++;
    Shader.Entry = FTokens[EntryTok].Text;
    if (!At("(")) return Expect("(");
    const size_t Close = FPartner[FPos];
    if (Close == kNone) return ErrorHere("')' expected");
    const std::vector<TRange> Arguments = List(FPos + 1, Close);
    FPos = Close + 1;
    if ((!Arguments.empty() || OnlyDefaulted(Shader.Entry)) && !BindArguments(Shader, EntryTok, Arguments, Tech))
      return false;
    return Expect(";");
  }

  // A colour as a constant of its channels, float4(r, g, b, a) or a list of three or four, each
  // 0 to 1: the device's 0xAARRGGBB.
  bool ColorValue(const TStateName& State, uint32_t& Value) {
    const size_t Begin = FPos;
    for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || (!At(";") && !At("}"))); ++FPos) {
      const std::string& T = FTokens[FPos].Text;
      if (T == "{" || T == "(") ++Depth;
      else if (T == "}" || T == ")") --Depth;
    }
    std::vector<double> Channels;
    if (!TConstantReader(FTokens, Begin, FPos).Read(Channels) || Channels.size() < 3 || Channels.size() > 4)
      return Error(FTokens[Begin], "'" + FTokens[Begin].Text + "' is no value of " + State.Name);
    Channels.resize(4, 1.0);
    const auto Byte = [](double C) { return static_cast<uint32_t>(std::lround(std::clamp(C, 0.0, 1.0) * 255)); };
    Value = Byte(Channels[3]) << 24 | Byte(Channels[0]) << 16 | Byte(Channels[1]) << 8 | Byte(Channels[2]);
    return true;
  }

  bool StateValue(const TStateName& State, uint32_t& Value) {
    if (FPos >= FTokens.size()) return ErrorHere("value expected");
    const TToken& Tok = FTokens[FPos];
    const size_t Start = FPos;
    TNumber N;
    bool IsNumber = false;
    if (!Number(N, IsNumber)) return false;
    if (IsNumber) {
      if (State.Value == V::Float) {
        Value = FloatBits(static_cast<float>(N.Value));
        return true;
      }
      // An integer state takes a float as HLSL converts it, toward zero; a negative one as its
      // two's complement.
      const double Whole = std::trunc(N.Value);
      if (Whole < -2147483648.0 || Whole > 4294967295.0) {
        std::string Written;
        for (size_t I = Start; I < FPos; ++I) Written += FTokens[I].Text;
        return Error(Tok, "the number '" + Written + "' is out of range for " + State.Name);
      }
      Value = static_cast<uint32_t>(static_cast<int64_t>(Whole));
      return true;
    }
    if (State.Value == V::Color) return ColorValue(State, Value);
    if (State.Value == V::TextureOp) {
      const std::string Bare = BareName(Tok.Text);
      for (uint32_t I = 0; I < std::size(TextureOpNames); ++I)
        if (Bare == TextureOpNames[I]) {
          ++FPos;
          Value = topDisable + I;
          return true;
        }
      return Error(Tok, "'" + Tok.Text + "' is no value of " + State.Name);
    }
    // Names, or'ed together for texture arguments.
    Value = 0;
    for (;;) {
      if (FPos >= FTokens.size()) return ErrorHere("value expected");
      const TToken& Part = FTokens[FPos];
      const std::string Bare = BareName(Part.Text);
      const TValueName* Found = nullptr;
      for (const TValueName& VN : ValueNames)
        if (VN.Kind == State.Value && Bare == VN.Name) Found = &VN;
      if (!Found) return Error(Part, "'" + Part.Text + "' is no value of " + State.Name);
      Value |= Found->Value;
      ++FPos;
      if (State.Value != V::TextureArg || !At("|")) return true;
      ++FPos;
    }
  }

  // A declaration or function outside the techniques: parameters and samplers are noted and their
  // effect-only syntax removed; functions stay as written.
  bool TopLevel() {
    const size_t First = FPos;
    // A function: a "(" before any ":", "=", ";" or "{" at this level (": register(...)" is none).
    size_t I = FPos;
    while (I < FTokens.size() && FTokens[I].Text != "(" && FTokens[I].Text != ":" && FTokens[I].Text != "=" &&
           FTokens[I].Text != ";" && FTokens[I].Text != "{" && FTokens[I].Text != "<")
      ++I;
    if (I < FTokens.size() && FTokens[I].Text == "(") {
      size_t Close = Matching(I);
      size_t Body = Close + 1;
      while (Body < FTokens.size() && FTokens[Body].Text != "{" && FTokens[Body].Text != ";") ++Body;
      if (Body >= FTokens.size()) return Error(FTokens[First], "function without a body");
      if (FTokens[Body].Text == ";") {
        FPos = Body + 1;
        return true;
      }
      const size_t End = Matching(Body);
      FPos = End + 1;
      if (FPos > FTokens.size()) return Error(FTokens[First], "'}' expected at the end of the file");
      if (I > First && IsIdent(FTokens[I - 1].Text))
        FFunctions[FTokens[I - 1].Text] = {First, I - 1, I, Close, Body, End};
      return ShaderText(First, FPos);
    }
    if (At("struct")) {
      // A structure: up to the ";" after its body.
      while (FPos < FTokens.size() && !At("{")) ++FPos;
      FPos = Matching(FPos) + 1;
      if (FPos > FTokens.size()) return Error(FTokens[First], "'}' expected at the end of the file");
      return Expect(";");
    }
    return Declaration(First);
  }

  bool Declaration(size_t First) {
    std::vector<std::string> Words;  // storage keywords, type and name
    bool Static = false;
    while (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) {
      const std::string& W = FTokens[FPos].Text;
      if (W == "static" || W == "const") Static = true;
      if (W != "uniform" && W != "extern" && W != "volatile") Words.push_back(W);
      ++FPos;
      if (At("<") && Words.size() == 1) {  // vector<float, 4> and the like
        while (FPos < FTokens.size() && !At(">")) Words.back() += FTokens[FPos++].Text;
        if (!Expect(">")) return false;
        Words.back() += ">";
      }
    }
    if (Words.size() < 2) return ErrorHere(FPos < FTokens.size() ? "unexpected '" + FTokens[FPos].Text + "'" : "unexpected end of the file");
    const std::string Name = Words.back();
    Words.pop_back();
    std::string Type = Words.back(), Array, Semantic, Register;
    if (At("[")) {
      const size_t Close = Matching(FPos);
      for (size_t I = FPos; I <= Close && I < FTokens.size(); ++I) Array += FTokens[I].Text;
      FPos = Close + 1;
    }
    while (At(":")) {
      ++FPos;
      if (FPos >= FTokens.size()) return ErrorHere("semantic expected");
      if (FTokens[FPos].Text == "register") {
        const size_t Close = Matching(FPos + 1);
        for (size_t I = FPos; I <= Close && I < FTokens.size(); ++I) Register += FTokens[I].Text;
        FPos = Close + 1;
      } else {
        Semantic = FTokens[FPos++].Text;
      }
    }
    if (!Annotations()) return false;
    const std::string LowerType = Lower(Type);
    const bool IsTexture = LowerType.rfind("texture", 0) == 0;
    const bool IsSampler = LowerType.rfind("sampler", 0) == 0;
    std::vector<double> Values;
    std::vector<TEffectState> SamplerStates;
    std::string SamplerTexture;
    const size_t InitFirst = FPos;
    if (IsSampler && At("{")) {
      // SamplerState Name { ... }; the block without "= sampler_state"
      if (!SamplerBlock(SamplerStates, SamplerTexture)) return false;
    } else if (At("=")) {
      ++FPos;
      if (IsSampler) {
        if (!SamplerState(SamplerStates, SamplerTexture)) return false;
      } else {
        const size_t Begin = FPos;
        for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || !At(";")); ++FPos) {
          const std::string& T = FTokens[FPos].Text;
          if (T == "{" || T == "(") ++Depth;
          else if (T == "}" || T == ")") --Depth;
          else if (!WellFormedNumber(FTokens[FPos])) return false;
        }
        // Only a parameter's value is the reader's to work out; the compiler has the constants'.
        if (!Static && !IsTexture && Type != "string" && !TConstantReader(FTokens, Begin, FPos).Read(Values))
          Warning(FTokens[Begin < FPos ? Begin : Begin - 1],
                  "'" + Name + "' starts at 0: its initial value is no constant of numbers, + - * /, "
                  "constructors and swizzles");
      }
    }
    if (!Expect(";")) return false;
    const size_t Last = FPos - 1;
    if (IsTexture) {
      FTextureNames.push_back(Name);
      Replace(First, Last, "");
    } else if (IsSampler) {
      TEffectSampler Sampler{Name, 0, std::move(SamplerStates), std::move(SamplerTexture)};
      Replace(First, Last, "");
      if (Register.empty()) {
        // Its stage waits for every register of the file: a later sampler may name any.
        FUnregistered.push_back({FEffect.Samplers.size(), FReplacements.size() - 1, First});
      } else {
        // register(sN)
        const size_t Digit = Register.find_first_of("0123456789");
        if (Digit != std::string::npos) {
          const char* End = Register.data() + std::min(Register.find_first_not_of("0123456789", Digit), Register.size());
          if (std::from_chars(Register.data() + Digit, End, Sampler.Register).ec != std::errc()) Sampler.Register = 8;
        }
        if (Sampler.Register > 7) return Error(FTokens[First], "sampler register above s7");
        FTaken[Sampler.Register] = true;
        PutOnStage(Sampler, Sampler.Register, FReplacements.back());
      }
      FEffect.Samplers.push_back(std::move(Sampler));
    } else if (Static) {
      // Constants keep their initialisers; only annotations go.
      if (InitFirst > First && FTokens[InitFirst - 1].Text == ">") {
        size_t Open = InitFirst - 1;
        while (Open > First && FTokens[Open].Text != "<") --Open;
        Replace(Open, InitFirst - 1, "");
      }
      if (!ShaderText(InitFirst, Last)) return false;
    } else {
      FEffect.Parameters.push_back({Type, Name, Semantic, std::move(Values)});
      Replace(First, Last, Type + " " + Name + Array + ";");
    }
    return true;
  }

  // The sampler reads Stage, its states are set there, and the compiler binds it there.
  static void PutOnStage(TEffectSampler& Sampler, uint32_t Stage, TReplacement& Declaration) {
    Sampler.Register = Stage;
    for (TEffectState& State : Sampler.States) State.Index = Stage;
    Declaration.Text = "sampler2D " + Sampler.Name + " : register(s" + std::to_string(Stage) + ");";
  }
  // A sampler without a register takes the lowest stage that no other sampler of the file takes, in
  // the order of the file (the stage of a registered one would have the two read one texture, with
  // the later one's states).
  bool StagesOfUnregisteredSamplers() {
    for (const TUnregistered& U : FUnregistered) {
      TEffectSampler& Sampler = FEffect.Samplers[U.Sampler];
      const bool* Free = std::find(std::begin(FTaken), std::end(FTaken), false);
      if (Free == std::end(FTaken))
        return Error(FTokens[U.Token], "no stage is left for sampler '" + Sampler.Name + "': s0 to s7 are taken");
      const auto Stage = static_cast<uint32_t>(Free - std::begin(FTaken));
      FTaken[Stage] = true;
      PutOnStage(Sampler, Stage, FReplacements[U.Replacement]);
    }
    return true;
  }

  // "sampler_state { Texture = <Name>; MinFilter = Linear; ... }"
  bool SamplerState(std::vector<TEffectState>& States, std::string& Texture) {
    if (!At("sampler_state")) return ErrorHere("'sampler_state' expected");
    ++FPos;
    return SamplerBlock(States, Texture);
  }
  // "{ Texture = <Name>; MinFilter = Linear; ... }"
  bool SamplerBlock(std::vector<TEffectState>& States, std::string& Texture) {
    if (!Expect("{")) return false;
    while (!At("}")) {
      if (FPos >= FTokens.size()) return ErrorHere("'}' expected");
      const TToken& NameTok = FTokens[FPos++];
      if (!Expect("=")) return false;
      const std::string Name = Lower(NameTok.Text);
      if (Name == "texture") {
        if (!TextureReference(Texture) || !Expect(";")) return false;
        continue;
      }
      const TStateName* State = FindState(Name, true);
      if (!State) return Error(NameTok, "unknown sampler state '" + NameTok.Text + "'");
      uint32_t Value = 0;
      if (!StateValue(*State, Value)) return false;
      States.push_back({State->Kind, 0, State->State, Value});
      if (!Expect(";")) return false;
    }
    ++FPos;
    return true;
  }

  std::string FText;
  const std::string& FFile;
  TEffectDescription& FEffect;
  std::string& FMessages;
  std::vector<TToken> FTokens;
  size_t FPos = 0;
  std::vector<std::string> FTextureNames;
  std::vector<TReplacement> FReplacements;
  bool FTaken[8] = {};  // stages of the samplers with a register
  struct TUnregistered {
    size_t Sampler, Replacement, Token;  // indices in the samplers, the replacements and the tokens
  };
  std::vector<TUnregistered> FUnregistered;
  std::vector<size_t> FPartner;  // of every bracket token
  std::map<std::string, TFunction> FFunctions;  // the last of each name
  std::string FPrelude;          // the functions put before the file's first declaration
  size_t FAdded = 0;             // bytes the reader added to the text
  bool FCubeTold = false;
  std::map<std::string, std::string> FBound;  // the copy of each compiled call with arguments, by its text
  std::set<std::string> FNames;               // of the file, once a copy needs a name of its own
  std::map<std::string, size_t> FCopies;      // the copies of each function
  std::vector<std::pair<int, std::string>> FTechniqueCode;  // the current technique's copies, by line
};

}  // namespace

bool ReadEffect(const std::string& Text, const std::string& File, TEffectDescription& Effect, std::string& Messages) {
  Effect = {};
  return TReader(Text, File, Effect, Messages).Read();
}

}  // namespace zelvo::effect

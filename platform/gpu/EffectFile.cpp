// The effect reader: the file's structure, the state assignments of its passes and the HLSL left for
// the compiler.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "platform/gpu/Effect.h"

namespace zelvo::gpu {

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
    while (FPos < FTokens.size()) {
      const bool Ok = Lower(FTokens[FPos].Text) == "technique" ? Technique() : TopLevel();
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
  // breaks, so the compiler's line numbers still name the file's lines.
  void Replace(size_t First, size_t Last, const std::string& Replacement) {
    FReplacements.push_back({FTokens[First].Begin, FTokens[Last].End, Replacement});
  }
  // The text with every replacement made (they come in the order of the text), built in one pass:
  // replacing in place would move the rest of the text each time.
  void ApplyReplacements() {
    const std::string& Text = FEffect.Source;
    std::string Source;
    Source.reserve(Text.size());
    size_t Copied = 0;
    for (const TReplacement& R : FReplacements) {
      Source.append(Text, Copied, R.Begin - Copied);
      Source += R.Text;
      Source.append(static_cast<size_t>(std::count(Text.begin() + static_cast<std::ptrdiff_t>(R.Begin),
                                                   Text.begin() + static_cast<std::ptrdiff_t>(R.End), '\n')),
                    '\n');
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
    Replace(First, FPos, "");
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
      return CompileStatement(Shader, Name == "pixelshader" ? "ps_" : "vs_");
    }
    if (Name == "texture") {
      std::string Texture;
      if (!TextureReference(Texture)) return false;
      Pass.Textures.push_back({Index, std::move(Texture)});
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
    const bool Angle = At("<");
    if (!Angle && !At("(")) return ErrorHere("'<' expected");
    ++FPos;
    if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) return ErrorHere("texture parameter expected");
    const TToken& TextureTok = FTokens[FPos++];
    if (std::find(FTextureNames.begin(), FTextureNames.end(), TextureTok.Text) == FTextureNames.end())
      return Error(TextureTok, "'" + TextureTok.Text + "' is no texture parameter declared before");
    Texture = TextureTok.Text;
    return Expect(Angle ? ">" : ")");
  }

  // "compile profile Entry()" or NULL.
  bool CompileStatement(TEffectShader& Shader, const char* Prefix) {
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
    Shader.Entry = FTokens[FPos++].Text;
    if (!Expect("(")) return false;
    if (!At(")")) return ErrorHere("arguments to a compiled shader function are not supported");
    ++FPos;
    return Expect(";");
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
      FPos = FTokens[Body].Text == "{" ? Matching(Body) + 1 : Body + 1;
      if (FPos > FTokens.size()) return Error(FTokens[First], "'}' expected at the end of the file");
      return true;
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
    if (At("=")) {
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
};

}  // namespace

bool ReadEffect(const std::string& Text, const std::string& File, TEffectDescription& Effect, std::string& Messages) {
  Effect = {};
  return TReader(Text, File, Effect, Messages).Read();
}

}  // namespace zelvo::gpu

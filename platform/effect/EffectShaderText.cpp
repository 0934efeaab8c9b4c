// The shader functions' text (EffectShaderText.h): the prelude, and the rewrites of functions and
// constants for the compiler's front end.
#include "platform/effect/EffectShaderText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zelvo::effect::reader {

void TShaderTextReader::MakePrelude() {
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

bool TShaderTextReader::ShaderText(size_t From, size_t To) {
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
std::vector<std::string> TShaderTextReader::MatrixElements(const std::string& Text) {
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
bool TShaderTextReader::MatrixSwizzle(size_t Dot, size_t From) {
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
bool TShaderTextReader::Assigned(size_t At) const {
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
size_t TShaderTextReader::ExpressionStart(size_t Dot, size_t From) const {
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

}  // namespace zelvo::effect::reader

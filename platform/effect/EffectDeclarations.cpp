// Declarations at file scope (EffectDeclarations.h): functions, structures, parameters, textures,
// samplers and constants.
#include "platform/effect/EffectDeclarations.h"

#include <vector>

#include "platform/effect/EffectConstants.h"

namespace zelvo::effect::reader {

bool TDeclarationReader::TopLevel() {
  const size_t First = FPos;
  if (At("typedef")) return Typedef(First);
  if ((At("cbuffer") || At("tbuffer")) && FPos + 1 < FTokens.size() && IsIdent(FTokens[FPos + 1].Text))
    return ConstantBuffer(First);
  // A function: a "(" before any ":", "=", ";", "{" or annotations' "<" at this level (": register(...)"
  // is none, nor the "<" of vector<float, 4>).
  size_t I = FPos;
  while (I < FTokens.size() && FTokens[I].Text != "(" && FTokens[I].Text != ":" && FTokens[I].Text != "=" &&
         FTokens[I].Text != ";" && FTokens[I].Text != "{" && (FTokens[I].Text != "<" || IsTemplate(I)))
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
    return FShaderText.ShaderText(First, FPos);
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

// Whether the "<" at At opens the arguments of vector<...> or matrix<...>, which run to the next ">".
bool TDeclarationReader::IsTemplate(size_t At) const {
  return At > 0 && (FTokens[At - 1].Text == "vector" || FTokens[At - 1].Text == "matrix");
}

// "typedef type Name;" (a structure's too): the shaders' own, as written.
bool TDeclarationReader::Typedef(size_t First) {
  ++FPos;
  SkipStatement();
  if (FTokens[FPos - 1].Text != ";") return ErrorHere("';' expected after the typedef");
  return FShaderText.ShaderText(First, FPos);
}

// "cbuffer Name [: register(bN)] { declarations };": its members are parameters of the file, as
// the era's loader read them; the block around them goes.
bool TDeclarationReader::ConstantBuffer(size_t First) {
  while (FPos < FTokens.size() && !At("{") && !At(";")) ++FPos;
  if (!At("{")) return Expect("{");
  Replace(First, FPos++, "");
  while (!At("}")) {
    if (FPos >= FTokens.size()) return Error(FTokens[First], "'}' expected at the end of the file");
    if (At(";")) ++FPos;
    else if (!Declaration(FPos)) return false;
  }
  const size_t Close = FPos++;
  if (At(";")) ++FPos;
  Replace(Close, FPos - 1, "");
  return true;
}

bool TDeclarationReader::Declaration(size_t First) {
  TDeclarator D;
  if (!TypeAndName(D)) return false;
  const std::string LowerType = Lower(D.Type);
  const bool IsSampler = LowerType.rfind("sampler", 0) == 0;
  const bool IsTexture = LowerType.rfind("texture", 0) == 0;
  // Each name from its first token (the declaration's, for the first) to its "," or ";".
  for (size_t Start = First;;) {
    const size_t Annotation = FPos;
    if (!AfterName(D)) return false;
    bool More = false;
    if (IsSampler) {
      if (!FSamplers.DeclareSampler(D.Name, D.Register, Start)) return false;
      More = FTokens[FPos - 1].Text == ",";
    } else if (!Declared(D, IsTexture, Start, Annotation, More)) {
      return false;
    }
    if (!More) return true;
    if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) return ErrorHere("a name expected after ','");
    Start = FPos;
    D.Name = FTokens[FPos++].Text;
    D.Array.clear();
    D.Semantic.clear();
    D.Register.clear();
  }
}

// One name of a declaration other than a sampler's, from its initial value to its "," (More) or ";".
bool TDeclarationReader::Declared(const TDeclarator& D, bool IsTexture, size_t Start, size_t Annotation, bool& More) {
  std::vector<double> Values;
  const size_t InitFirst = FPos;
  // Only a parameter's value is the reader's to work out; the compiler has the constants'.
  if (At("=") && !Initialiser(D.Name, !D.Static && !IsTexture && D.Type != "string", Values)) return false;
  More = At(",");
  if (!More && !Expect(";")) return false;
  if (More) ++FPos;
  const size_t Last = FPos - 1;
  if (IsTexture) {
    FSamplers.DeclareTexture(D.Name, Start, Last);
  } else if (D.Static) {
    // Constants stay as written; only annotations go.
    size_t Open = Annotation;
    while (Open < InitFirst && FTokens[Open].Text != "<") ++Open;
    if (!FShaderText.ShaderText(Start, Open)) return false;
    if (Open < InitFirst) Replace(Open, InitFirst - 1, "");
    if (!FShaderText.ShaderText(InitFirst, Last)) return false;
  } else {
    FEffect.Parameters.push_back({D.Type, D.Name, D.Semantic, std::move(Values)});
    Replace(Start, Last, D.Type + " " + D.Name + D.Array + ";");
  }
  return true;
}

// Storage keywords, type and name.
bool TDeclarationReader::TypeAndName(TDeclarator& D) {
  std::vector<std::string> Words;  // storage keywords, type and name
  while (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) {
    const std::string& W = FTokens[FPos].Text;
    if (W == "static" || W == "const") D.Static = true;
    // No effect pools here: a shared parameter is the effect's own, as without a pool.
    if (W != "uniform" && W != "extern" && W != "volatile" && W != "shared") Words.push_back(W);
    ++FPos;
    if (At("<") && (Words.size() == 1 || IsTemplate(FPos))) {  // vector<float, 4> and the like
      for (; FPos < FTokens.size() && !At(">"); ++FPos)
        Words.back() += At("half") ? "float" : FTokens[FPos].Text;  // the front end takes no half there
      if (!Expect(">")) return false;
      Words.back() += ">";
    }
  }
  if (Words.size() < 2)
    return ErrorHere(FPos < FTokens.size() ? "unexpected '" + FTokens[FPos].Text + "'" : "unexpected end of the file");
  D.Name = Words.back();
  Words.pop_back();
  D.Type = Words.back();
  return true;
}

// After a name: dimensions, semantic, register or packing offset, and annotations.
bool TDeclarationReader::AfterName(TDeclarator& D) {
  while (At("[")) {
    const size_t Close = Matching(FPos);
    for (size_t I = FPos; I <= Close && I < FTokens.size(); ++I) D.Array += FTokens[I].Text;
    FPos = Close + 1;
  }
  while (At(":")) {
    ++FPos;
    if (FPos >= FTokens.size()) return ErrorHere("semantic expected");
    const std::string& Word = FTokens[FPos].Text;
    if (Word == "register" || Word == "packoffset") {
      const size_t Close = Matching(FPos + 1);
      if (Word == "register")
        for (size_t I = FPos; I <= Close && I < FTokens.size(); ++I) D.Register += FTokens[I].Text;
      FPos = Close + 1;
    } else {
      D.Semantic = FTokens[FPos++].Text;
    }
  }
  return Annotations();
}

// "= value" up to the "," or ";" that ends it: each number in it well formed, and Values the
// components of the parameter Name when Worked (none, with a warning, when they are no constant).
bool TDeclarationReader::Initialiser(const std::string& Name, bool Worked, std::vector<double>& Values) {
  const size_t Begin = ++FPos;
  for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || (!At(";") && !At(","))); ++FPos) {
    const std::string& T = FTokens[FPos].Text;
    if (T == "{" || T == "(") ++Depth;
    else if (T == "}" || T == ")") --Depth;
    else if (!WellFormedNumber(FTokens[FPos])) return false;
  }
  if (Worked && !ReadConstant(FTokens, Begin, FPos, Values))
    Warning(FTokens[Begin < FPos ? Begin : Begin - 1],
            "'" + Name + "' starts at 0: its initial value is no constant of numbers, + - * /, "
            "constructors and swizzles");
  return true;
}

}  // namespace zelvo::effect::reader

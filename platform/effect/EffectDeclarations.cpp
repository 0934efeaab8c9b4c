// Declarations at file scope (EffectDeclarations.h): functions, structures, parameters, textures,
// samplers and constants.
#include "platform/effect/EffectDeclarations.h"

#include <vector>

#include "platform/effect/EffectConstants.h"

namespace zelvo::effect::reader {

bool TDeclarationReader::TopLevel() {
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

bool TDeclarationReader::Declaration(size_t First) {
  TDeclarator D;
  if (!Declarator(D)) return false;
  const std::string LowerType = Lower(D.Type);
  if (LowerType.rfind("sampler", 0) == 0) return FSamplers.DeclareSampler(D.Name, D.Register, First);
  const bool IsTexture = LowerType.rfind("texture", 0) == 0;
  std::vector<double> Values;
  const size_t InitFirst = FPos;
  // Only a parameter's value is the reader's to work out; the compiler has the constants'.
  if (At("=") && !Initialiser(D.Name, !D.Static && !IsTexture && D.Type != "string", Values)) return false;
  if (!Expect(";")) return false;
  const size_t Last = FPos - 1;
  if (IsTexture) {
    FSamplers.DeclareTexture(D.Name, First, Last);
  } else if (D.Static) {
    // Constants keep their initialisers; only annotations go.
    if (InitFirst > First && FTokens[InitFirst - 1].Text == ">") {
      size_t Open = InitFirst - 1;
      while (Open > First && FTokens[Open].Text != "<") --Open;
      Replace(Open, InitFirst - 1, "");
    }
    if (!FShaderText.ShaderText(InitFirst, Last)) return false;
  } else {
    FEffect.Parameters.push_back({D.Type, D.Name, D.Semantic, std::move(Values)});
    Replace(First, Last, D.Type + " " + D.Name + D.Array + ";");
  }
  return true;
}

// Storage keywords, type and name, dimensions, semantic and register, and annotations.
bool TDeclarationReader::Declarator(TDeclarator& D) {
  std::vector<std::string> Words;  // storage keywords, type and name
  while (FPos < FTokens.size() && IsIdent(FTokens[FPos].Text)) {
    const std::string& W = FTokens[FPos].Text;
    if (W == "static" || W == "const") D.Static = true;
    if (W != "uniform" && W != "extern" && W != "volatile") Words.push_back(W);
    ++FPos;
    if (At("<") && Words.size() == 1) {  // vector<float, 4> and the like
      while (FPos < FTokens.size() && !At(">")) Words.back() += FTokens[FPos++].Text;
      if (!Expect(">")) return false;
      Words.back() += ">";
    }
  }
  if (Words.size() < 2)
    return ErrorHere(FPos < FTokens.size() ? "unexpected '" + FTokens[FPos].Text + "'" : "unexpected end of the file");
  D.Name = Words.back();
  Words.pop_back();
  D.Type = Words.back();
  if (At("[")) {
    const size_t Close = Matching(FPos);
    for (size_t I = FPos; I <= Close && I < FTokens.size(); ++I) D.Array += FTokens[I].Text;
    FPos = Close + 1;
  }
  while (At(":")) {
    ++FPos;
    if (FPos >= FTokens.size()) return ErrorHere("semantic expected");
    if (FTokens[FPos].Text == "register") {
      const size_t Close = Matching(FPos + 1);
      for (size_t I = FPos; I <= Close && I < FTokens.size(); ++I) D.Register += FTokens[I].Text;
      FPos = Close + 1;
    } else {
      D.Semantic = FTokens[FPos++].Text;
    }
  }
  return Annotations();
}

// "= value" up to the ";": each number in it well formed, and Values the components of the
// parameter Name when Worked (none, with a warning, when they are no constant).
bool TDeclarationReader::Initialiser(const std::string& Name, bool Worked, std::vector<double>& Values) {
  const size_t Begin = ++FPos;
  for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || !At(";")); ++FPos) {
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

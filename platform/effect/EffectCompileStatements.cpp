// Compile statements (EffectCompileStatements.h): the shader each names, and the copies of
// functions its arguments bind.
#include "platform/effect/EffectCompileStatements.h"

#include <algorithm>
#include <cmath>

namespace zelvo::effect::reader {

bool TCompileStatementReader::CompileStatement(TEffectShader& Shader, const char* Prefix, TEffectTechnique& Tech) {
  if (At("NULL") || At("null")) {
    ++FPos;
    Shader = {};
  } else if (At("compile")) {
    if (!Compile(Shader, Prefix, Tech)) return false;
  } else if (!ShaderReference(Shader, Prefix, Tech)) {
    return false;
  }
  return Expect(";");
}

// "compile profile Entry(arguments)" or NULL.
bool TCompileStatementReader::Compile(TEffectShader& Shader, const char* Prefix, TEffectTechnique& Tech) {
  if (At("NULL") || At("null")) {
    ++FPos;
    Shader = {};
    return true;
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
  return (Arguments.empty() && !OnlyDefaulted(Shader.Entry)) || BindArguments(Shader, EntryTok, Arguments, Tech);
}

bool TCompileStatementReader::ShaderVariable() {
  const size_t First = FPos;
  const bool Pixel = Lower(FTokens[FPos++].Text) == "pixelshader";
  if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text)) return ErrorHere("the shader variable's name expected");
  const std::string Name = FTokens[FPos++].Text;
  // Its size is that of its list.
  if (At("[")) FPos = Matching(FPos) + 1;
  if (!Annotations()) return false;
  TShaderArray Variable{Pixel, {}, {}};
  if (At("=")) {
    ++FPos;
    const bool List = At("{");
    if (List) ++FPos;
    do {
      TEffectTechnique Said;
      Variable.Shaders.emplace_back();
      if (!Compile(Variable.Shaders.back(), Pixel ? "ps_" : "vs_", Said)) return false;
      Variable.Messages.push_back(std::move(Said.Messages));
    } while (List && At(",") && !(++FPos < FTokens.size() && At("}")));
    if (List && !Expect("}")) return false;
  }
  if (!Expect(";")) return false;
  // The copies its compile statements made take its place.
  Replace(First, FPos - 1, TakeCopies(FTokens[First].Line));
  FVariables[Name] = std::move(Variable);
  return true;
}

// "(Name)" or "(Name[Index])", with or without the brackets: the shader the variable Name declared
// before holds there. An index past its shaders fails only the technique.
bool TCompileStatementReader::ShaderReference(TEffectShader& Shader, const char* Prefix, TEffectTechnique& Tech) {
  const bool Bracketed = At("(");
  if (Bracketed) ++FPos;
  if (FPos >= FTokens.size() || !IsIdent(FTokens[FPos].Text))
    return ErrorHere("'compile', NULL or a shader variable expected");
  const TToken& NameTok = FTokens[FPos++];
  const auto Found = FVariables.find(NameTok.Text);
  if (Found == FVariables.end()) return Error(NameTok, "'" + NameTok.Text + "' is no shader variable declared before");
  const TShaderArray& Variable = Found->second;
  if (Variable.Pixel != (Prefix[0] == 'p'))
    return Error(NameTok, "'" + NameTok.Text + "' holds " + (Variable.Pixel ? "pixel" : "vertex") + " shaders");
  double Index = 0;
  if (At("[")) {
    ++FPos;
    if (!ElementIndex(Index) || !Expect("]")) return false;
  }
  if (Bracketed && !Expect(")")) return false;
  if (Index < 0 || Index >= static_cast<double>(Variable.Shaders.size())) {
    Tech.Messages += Message(NameTok, NameTok.Text + "[" + std::to_string(static_cast<int64_t>(Index)) +
                                          "] is no shader of the " + std::to_string(Variable.Shaders.size()) + " it holds");
    return true;
  }
  Shader = Variable.Shaders[static_cast<size_t>(Index)];
  Tech.Messages += Variable.Messages[static_cast<size_t>(Index)];
  return true;
}

// An index of a shader variable: a whole number, or an integer parameter declared before, which the
// engine never sets, so its initial value (0, with a warning, for one without).
bool TCompileStatementReader::ElementIndex(double& Index) {
  if (FPos >= FTokens.size()) return ErrorHere("an index expected");
  const TToken& Tok = FTokens[FPos++];
  TNumber N;
  if (ReadNumber(Tok.Text, N) == TNumberRead::Ok && N.Integer) {
    Index = N.Value;
    return true;
  }
  const TEffectParameter* Parameter = nullptr;
  for (const TEffectParameter& P : FEffect.Parameters)
    if (P.Name == Tok.Text) Parameter = &P;
  if (!Parameter) return Error(Tok, "a whole number or a parameter expected as the index, found '" + Tok.Text + "'");
  if (Parameter->Values.empty()) Warning(Tok, "'" + Tok.Text + "' has no initial value: the index is 0");
  Index = Parameter->Values.empty() ? 0 : std::trunc(Parameter->Values[0]);
  return true;
}

std::string TCompileStatementReader::TakeCopies(int Line) {
  std::string Code;
  for (const auto& [At, Copy] : FTechniqueCode) {
    Code += std::string(static_cast<size_t>(std::max(At - Line, 0)), '\n') + Copy;
    Line = std::max(At, Line);
  }
  FTechniqueCode.clear();
  return Code;
}

// A compile statement's arguments bind to the function's uniform parameters in order, as the
// era's compiler made a shader of the function with them. Here a copy of the function does, at
// the statement's line, with those parameters as constants of the arguments (literal values, or
// the file's parameters); the same call is copied once. The technique fails (with its messages)
// for a call that binds no function defined before it; false only when the copies would make too
// much text.
bool TCompileStatementReader::BindArguments(TEffectShader& Shader, size_t EntryTok,
                                            const std::vector<TRange>& Arguments, TEffectTechnique& Tech) {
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
bool TCompileStatementReader::OnlyDefaulted(const std::string& Name) const {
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
bool TCompileStatementReader::Uniform(const TRange& P) const {
  for (size_t I = P.Begin; I < P.End && IsIdent(FTokens[I].Text); ++I)
    if (FTokens[I].Text == "uniform") return true;
  return false;
}

// The "=" of a parameter's default value; kNone for none.
size_t TCompileStatementReader::Default(const TRange& P) const {
  for (size_t I = P.Begin; I < P.End; ++I)
    if (FTokens[I].Text == "=") return I;
  return kNone;
}

// The copy of Function whose uniform parameters are constants of Values (their defaults after
// those), named for Shader; at Shader's line, inside the technique's text.
bool TCompileStatementReader::CopyFunction(const TFunction& F, const std::vector<std::string>& Values,
                                           TEffectShader& Shader) {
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

}  // namespace zelvo::effect::reader

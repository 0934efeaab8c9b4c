// Compile statements (EffectCompileStatements.h): the shader each names, and the copies of
// functions its arguments bind.
#include "platform/effect/EffectCompileStatements.h"

#include <algorithm>

namespace zelvo::effect::reader {

bool TCompileStatementReader::CompileStatement(TEffectShader& Shader, const char* Prefix, TEffectTechnique& Tech) {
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

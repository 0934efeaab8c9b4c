#pragma once
// Compile statements: a pass's "compile profile Entry(arguments)" to the shader it names. Arguments
// bind to the function's uniform parameters, as the era's compiler made a shader of the function
// with them: the reader makes a copy of the function (noted by EffectDeclarations.h) with those
// parameters as constants, which the technique (EffectTechniques.h) leaves in its place in the text.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/effect/EffectDeclarations.h"
#include "platform/effect/EffectReader.h"

namespace zelvo::effect::reader {

class TCompileStatementReader : public TEffectStage {
public:
  TCompileStatementReader(TEffectCursor& Cursor, const TFunctions& Functions)
      : TEffectStage(Cursor), FFunctions(Functions) {}

  // "compile profile Entry(arguments)" or NULL, with its ";", for a profile that starts with Prefix.
  // A call that binds no function fails only the technique, with its messages.
  bool CompileStatement(TEffectShader& Shader, const char* Prefix, TEffectTechnique& Tech);
  // The copies of functions the current technique's compile statements made, each at its
  // statement's line, as text that starts at line Line; the next technique starts with none.
  std::string TakeCopies(int Line);

private:
  bool BindArguments(TEffectShader& Shader, size_t EntryTok, const std::vector<TRange>& Arguments,
                     TEffectTechnique& Tech);
  bool OnlyDefaulted(const std::string& Name) const;
  bool Uniform(const TRange& P) const;
  size_t Default(const TRange& P) const;
  bool CopyFunction(const TFunction& F, const std::vector<std::string>& Values, TEffectShader& Shader);

  const TFunctions& FFunctions;
  std::map<std::string, std::string> FBound;  // the copy of each compiled call with arguments, by its text
  std::set<std::string> FNames;               // of the file, once a copy needs a name of its own
  std::map<std::string, size_t> FCopies;      // the copies of each function
  std::vector<std::pair<int, std::string>> FTechniqueCode;  // the current technique's copies, by line
};

}  // namespace zelvo::effect::reader

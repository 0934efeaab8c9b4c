#pragma once
// Declarations at file scope, outside the techniques: parameters (noted with their initial values,
// their effect-only syntax removed), textures and samplers (handed to EffectSamplers.h), constants
// and functions (their text to EffectShaderText.h; each function noted for the compile statements
// of EffectCompileStatements.h) and structures, which stay as written.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/effect/EffectReader.h"
#include "platform/effect/EffectSamplers.h"
#include "platform/effect/EffectShaderText.h"

namespace zelvo::effect::reader {

// A function defined at file scope: the tokens of its start, name, parameters' brackets and body's
// braces.
struct TFunction {
  size_t First, Name, Open, Close, Body, End;
};
using TFunctions = std::map<std::string, TFunction>;  // the last of each name

class TDeclarationReader : public TEffectStage {
public:
  TDeclarationReader(TEffectCursor& Cursor, TSamplerReader& Samplers, TShaderTextReader& ShaderText)
      : TEffectStage(Cursor), FSamplers(Samplers), FShaderText(ShaderText) {}

  // The declaration or function at the cursor, up to its end.
  bool TopLevel();
  // The functions defined so far.
  const TFunctions& Functions() const { return FFunctions; }

private:
  // What a declaration says before its initial value.
  struct TDeclarator {
    std::string Type, Name, Array, Semantic, Register;
    bool Static = false;  // static or const: a constant of the shaders, no parameter
  };
  bool Declaration(size_t First);
  bool Declarator(TDeclarator& D);
  bool Initialiser(const std::string& Name, bool Worked, std::vector<double>& Values);

  TSamplerReader& FSamplers;
  TShaderTextReader& FShaderText;
  TFunctions FFunctions;
};

}  // namespace zelvo::effect::reader

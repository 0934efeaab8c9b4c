#pragma once
// The shader functions' text: the HLSL of the file's functions and constants, which the compiler
// gets as written, made what its front end takes as the era's compiler did (matrix swizzles,
// one-dimensional and cube reads), through the cursor's replacements. The declarations
// (EffectDeclarations.h) hand it each function and constant; the reader puts its prelude before
// the file's first declaration.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/effect/EffectReader.h"

namespace zelvo::effect::reader {

class TShaderTextReader : public TEffectStage {
public:
  explicit TShaderTextReader(TEffectCursor& Cursor) : TEffectStage(Cursor) {}

  // The era's one-dimensional reads, which the front end does not take on the two-dimensional
  // samplers the reader declares: functions that read the middle row of the stage's texture in
  // their place, for those the file calls (Prelude()).
  void MakePrelude();
  // The functions to put before the file's first declaration.
  const std::string& Prelude() const { return FPrelude; }

  // The HLSL of a function or a constant's value, tokens From to To, made what the front end takes as
  // the era's compiler did: a matrix swizzle of several elements (_m02_m12, _11_22_33), of which the
  // front end makes a constant, becomes a constructor of its elements; one-dimensional reads read
  // the middle row of the stage's texture; cube reads (the device has no cube textures) read its
  // two-dimensional texture at the direction's x and y, with a warning.
  bool ShaderText(size_t From, size_t To);

private:
  bool IsCall(size_t I) const { return I + 1 < FTokens.size() && FTokens[I + 1].Text == "("; }
  static std::vector<std::string> MatrixElements(const std::string& Text);
  bool MatrixSwizzle(size_t Dot, size_t From);
  bool Assigned(size_t At) const;
  size_t ExpressionStart(size_t Dot, size_t From) const;

  std::string FPrelude;
  bool FCubeTold = false;
};

}  // namespace zelvo::effect::reader

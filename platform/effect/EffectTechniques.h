#pragma once
// Techniques and their passes: each pass's state assignments (to EffectStates.h), its textures and
// samplers on stages (named through EffectSamplers.h) and its shaders (the compile statements of
// EffectCompileStatements.h). A technique's text goes from the compiler's, the copies of functions
// its statements made left in its place; blocks of later Direct3D versions go with a warning.
#include "platform/effect/EffectCompileStatements.h"
#include "platform/effect/EffectReader.h"
#include "platform/effect/EffectSamplers.h"
#include "platform/effect/EffectStates.h"

namespace zelvo::effect::reader {

class TTechniqueReader : public TEffectStage {
public:
  TTechniqueReader(TEffectCursor& Cursor, TStateReader& States, TSamplerReader& Samplers,
                   TCompileStatementReader& Compiles)
      : TEffectStage(Cursor), FStates(States), FSamplers(Samplers), FCompiles(Compiles) {}

  // "technique Name < annotations > { pass Name { assignments } ... }" at the cursor.
  bool Technique();
  // A block of a later Direct3D version beside the file's own techniques (technique10 Name { ... },
  // RasterizerState Name { ... };): the device draws Direct3D 9 techniques, so it goes, with a
  // warning, and the rest of the file reads on.
  bool OtherVersion();

private:
  bool Assignment(TEffectPass& Pass, TEffectTechnique& Tech);

  TStateReader& FStates;
  TSamplerReader& FSamplers;
  TCompileStatementReader& FCompiles;
};

}  // namespace zelvo::effect::reader

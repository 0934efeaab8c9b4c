// libFuzzer target: any bytes as an effect file, through the compiler process's preprocessor (every
// file it includes a line of its own), the effect reader and the compiler process again for every
// shader a pass names, sent the functions it reaches, as an effect loads.
// The compiler may crash or hang on what it is given: that ends its own process, and this one must
// get a failure naming the file. Nothing here may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/effect/CompilerProcess.h"
#include "platform/effect/Effect.h"
#include "platform/effect/EffectFunctions.h"

using namespace zelvo::effect;

namespace {

const std::string kFile = "fuzz.fx", kIncluded = "included.fxh";

// Below libFuzzer's own time limit, so that a compiler that hangs is stopped by us: each input's
// requests share it, as an effect file's do.
constexpr int kTimeLimitMs = 3000;

// Every message line names the file, or the one it includes.
void CheckMessages(const std::string& Messages) {
  std::istringstream Lines(Messages);
  for (std::string Line; std::getline(Lines, Line);)
    if (Line.rfind(kFile, 0) != 0 && Line.rfind(kIncluded, 0) != 0) std::abort();
}

// Short names are a line of a file; long ones are refused.
TIncludeAnswer Include(const TIncludeQuestion& Question) {
  if (Question.Name.size() > 8) return {false, {}, "the name is long"};
  return {true, kIncluded, "float " + std::string(Question.Name.size(), 'I') + ";\n"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TCompilerProcess Compiler({}, kTimeLimitMs, kTimeLimitMs);  // one process while it lasts
  Compiler.StartFile();
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  std::string Source, Messages;
  TEffectDescription Effect;
  const bool Read =
      Compiler.Preprocess(Text, kFile, Source, Messages, Include) && ReadEffect(Source, kFile, Effect, Messages);
  if (!Read && Messages.empty()) std::abort();
  const TEffectFunctions Functions(Effect.Source);
  int Compiles = 0;
  for (TEffectTechnique& Technique : Effect.Techniques)
    for (TEffectPass& Pass : Technique.Passes)
      for (TEffectShader* Shader : {&Pass.VertexShader, &Pass.PixelShader}) {
        if (Shader->Profile.empty() || ++Compiles > 4) continue;
        std::string Out;
        if (!Compiler.Compile(Functions.For(Shader->Entry), kFile, Shader->Profile, Shader->Entry, Shader->Line,
                              Shader->Code, Out) &&
            Out.empty())
          std::abort();
        Messages += Out;
      }
  CheckMessages(Messages);
  CheckMessages(Effect.Warnings);
  return 0;
}

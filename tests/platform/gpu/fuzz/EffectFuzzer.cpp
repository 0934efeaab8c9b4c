// libFuzzer target: any bytes as an effect file, through the compiler process's preprocessor, the
// effect reader and the compiler process again for every shader a pass names, as an effect loads.
// The compiler may crash or hang on what it is given: that ends its own process, and this one must
// get a failure naming the file. Nothing here may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/gpu/CompilerProcess.h"
#include "platform/gpu/Effect.h"

using namespace zelvo::gpu;

namespace {

const std::string kFile = "fuzz.fx";

// Below libFuzzer's own time limit, so that a compiler that hangs is stopped by us: each input's
// requests share it, as an effect file's do.
constexpr int kTimeLimitMs = 3000;

// Every message line names the file.
void CheckMessages(const std::string& Messages) {
  std::istringstream Lines(Messages);
  for (std::string Line; std::getline(Lines, Line);)
    if (Line.rfind(kFile, 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TCompilerProcess Compiler({}, kTimeLimitMs, kTimeLimitMs);  // one process while it lasts
  Compiler.StartFile();
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  std::string Source, Messages;
  TEffectDescription Effect;
  const bool Read = Compiler.Preprocess(Text, kFile, Source, Messages) && ReadEffect(Source, kFile, Effect, Messages);
  if (!Read && Messages.empty()) std::abort();
  int Compiles = 0;
  for (TEffectTechnique& Technique : Effect.Techniques)
    for (TEffectPass& Pass : Technique.Passes)
      for (TEffectShader* Shader : {&Pass.VertexShader, &Pass.PixelShader}) {
        if (Shader->Profile.empty() || ++Compiles > 4) continue;
        std::string Out;
        if (!Compiler.Compile(Effect.Source, kFile, Shader->Profile, Shader->Entry, Shader->Line,
                              Shader->Code, Out) &&
            Out.empty())
          std::abort();
        Messages += Out;
      }
  CheckMessages(Messages);
  CheckMessages(Effect.Warnings);
  return 0;
}

#pragma once
// HLSL shader functions to GLSL 3.3: glslang's HLSL front end to SPIR-V, optimised with SPIRV-Tools
// (which the instruction count and the GLSL start from), SPIRV-Cross on to GLSL. These run in the
// compiler process (CompilerProcess.h), as the front end can crash on faulty text.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/effect/CompilerProtocol.h"
#include "platform/gpu/Gpu.h"

namespace zelvo::effect {

// The most GLSL a shader may become: the GL driver compiles it inside the engine.
constexpr size_t kMaxGlslSize = size_t(256) << 10;
// The most instructions the front end's code of a shader may have, its calls inlined, before it is
// optimised and counted.
constexpr size_t kMaxInlinedSize = size_t(1) << 15;

// Text (named File in messages) after the HLSL preprocessor, with no macros of our own. #line
// directives are passed over, so that messages name the file's own lines; "#include" asks Includes
// for the file (none: refused), at most kMaxIncludeDepth deep and kMaxPreprocessedSize bytes of
// included text in all. Lines: where the result's lines come from (the included files' lines are
// in it). False with "file(line): text" lines in Messages (an included file's lines name it), also
// when the result is longer than kMaxPreprocessedSize.
bool PreprocessHlsl(const std::string& Text, const std::string& File, const TIncludeReader& Includes,
                    std::string& Result, std::vector<TSourceSpan>& Lines, std::string& Messages);

// Compiles the function Entry of Source (named File in messages) as a shader of Profile (vs_2_0,
// ps_2_0, ...; CompilerProtocol.h) into the form the device takes (Gpu.h, TShaderCode): its stage
// inputs that it reads and its outputs become globals named by their semantics (a matrix on
// TEXCOORDn takes n, n + 1, ..., a row each), its samplers "uTex" + register, its uniforms the
// struct uParameters (uPixelParameters in a pixel shader). False with "file(line): text" lines in
// Messages, also for a shader that costs more than the profile allows (ShaderCost.h) or more GLSL
// than kMaxGlslSize; true with the front end's warnings there. Line (of the compile statement) places what the front end does not.
bool CompileHlsl(const std::string& Source, const std::string& File, const std::string& Profile,
                 const std::string& Entry, int Line, TShaderCode& Code, std::string& Messages);

}  // namespace zelvo::effect

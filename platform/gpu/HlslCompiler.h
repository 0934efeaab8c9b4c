#pragma once
// HLSL shader functions to GLSL 3.3: glslang's HLSL front end to SPIR-V, SPIRV-Cross on to GLSL.
#include <map>
#include <string>

namespace zelvo::gpu {

// Compiles the function Entry of Source (named File in messages) as a vertex or pixel shader. The
// GLSL's inputs are renamed by their semantics through Inputs (semantic in upper case -> name), its
// samplers to "uTex" + register. False with "file(line): text" lines in Messages.
bool CompileHlsl(const std::string& Source, const std::string& File, bool Pixel, const std::string& Entry,
                 const std::map<std::string, std::string>& Inputs, std::string& Glsl, std::string& Messages);

}  // namespace zelvo::gpu

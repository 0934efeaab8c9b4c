#pragma once
// HLSL shader functions to GLSL 3.3: glslang's HLSL front end to SPIR-V, SPIRV-Cross on to GLSL.
// These run in the compiler process (CompilerProcess.h), as the front end can crash on faulty text.
#include <string>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

// Text (named File in messages) after the HLSL preprocessor, with no macros of our own and #include
// refused; lines stay where they were. False with "file(line): text" lines in Messages.
bool PreprocessHlsl(const std::string& Text, const std::string& File, std::string& Result, std::string& Messages);

// Compiles the function Entry of Source (named File in messages) as a vertex or pixel shader into the
// form the device takes (Gpu.h, TShaderCode): its stage inputs and outputs become globals named by
// their semantics, its samplers "uTex" + register, its uniforms the struct uParameters. False with
// "file(line): text" lines in Messages; Line (of the compile statement) places what the front end
// does not.
bool CompileHlsl(const std::string& Source, const std::string& File, bool Pixel, const std::string& Entry, int Line,
                 TShaderCode& Code, std::string& Messages);

}  // namespace zelvo::gpu

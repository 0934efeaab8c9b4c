#pragma once
// HLSL shader functions to GLSL 3.3: glslang's HLSL front end to SPIR-V, SPIRV-Cross on to GLSL.
// These run in the compiler process (CompilerProcess.h), as the front end can crash on faulty text.
#include <cstddef>
#include <string>

#include "platform/gpu/CompilerProtocol.h"
#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

// The most text preprocessing may make of an effect file: the engine reads all of it.
constexpr size_t kMaxPreprocessedSize = size_t(1) << 20;
// The most GLSL a shader may become: the GL driver compiles it inside the engine.
constexpr size_t kMaxGlslSize = size_t(256) << 10;

// Text (named File in messages) after the HLSL preprocessor, with no macros of our own and #include
// refused; lines stay where they were. False with "file(line): text" lines in Messages, also when
// the result is longer than kMaxPreprocessedSize.
bool PreprocessHlsl(const std::string& Text, const std::string& File, std::string& Result, std::string& Messages);

// Compiles the function Entry of Source (named File in messages) as a shader of Profile (vs_2_0,
// ps_2_0, ...; CompilerProtocol.h) into the form the device takes (Gpu.h, TShaderCode): its stage
// inputs and outputs become globals named by their semantics, its samplers "uTex" + register, its
// uniforms the struct uParameters. False with "file(line): text" lines in Messages, also for more
// instructions than the profile allows or more GLSL than kMaxGlslSize; Line (of the compile
// statement) places what the front end does not.
bool CompileHlsl(const std::string& Source, const std::string& File, const std::string& Profile,
                 const std::string& Entry, int Line, TShaderCode& Code, std::string& Messages);

}  // namespace zelvo::gpu

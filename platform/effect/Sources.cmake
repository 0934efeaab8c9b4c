# The effect framework's sources, for the libraries and the fuzzer's build of its own: the reader and
# the effects on the device (in the engine), the compile (in the compiler process), and what the two
# say to each other (in both).
set(ZELVO_EFFECT_PROTOCOL_SOURCES CompilerProtocol.cpp)
# The reader is EffectReader.cpp (the cursor, and ReadEffect over the stages) and a file a stage.
set(ZELVO_EFFECT_SOURCES CompilerProcess.cpp Effect.cpp EffectFunctions.cpp EffectReader.cpp EffectTokens.cpp
  EffectConstants.cpp EffectStates.cpp EffectSamplers.cpp EffectDeclarations.cpp EffectShaderText.cpp
  EffectTechniques.cpp EffectCompileStatements.cpp)
set(ZELVO_EFFECT_COMPILER_SOURCES HlslCompiler.cpp SpirvModule.cpp ShaderLoops.cpp ShaderWeights.cpp ShaderCost.cpp
  BoundLoops.cpp)
foreach(list ZELVO_EFFECT_PROTOCOL_SOURCES ZELVO_EFFECT_SOURCES ZELVO_EFFECT_COMPILER_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

# The effect framework's sources, for the libraries and the fuzzer's build of its own: the reader and
# the effects on the device (in the engine), the compile (in the compiler process), and what the two
# say to each other (in both).
set(ZELVO_EFFECT_PROTOCOL_SOURCES CompilerProtocol.cpp)
set(ZELVO_EFFECT_SOURCES CompilerProcess.cpp Effect.cpp EffectFile.cpp EffectFunctions.cpp)
set(ZELVO_EFFECT_COMPILER_SOURCES HlslCompiler.cpp SpirvModule.cpp ShaderLoops.cpp ShaderWeights.cpp ShaderCost.cpp
  BoundLoops.cpp)
foreach(list ZELVO_EFFECT_PROTOCOL_SOURCES ZELVO_EFFECT_SOURCES ZELVO_EFFECT_COMPILER_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

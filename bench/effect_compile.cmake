# effect_compile: a shader compiled in this process beside the same through the compiler process,
# and what starting that process costs.
zelvo_bench(effect_compile SOURCES ${CMAKE_CURRENT_LIST_DIR}/EffectCompile.cpp LIBS ZelvoEffect ZelvoHlsl)

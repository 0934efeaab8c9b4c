zelvo_bench(terrain SOURCES ${CMAKE_CURRENT_LIST_DIR}/TerrainBuild.cpp LIBS ZelvoEngineCore)

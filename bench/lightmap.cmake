zelvo_bench(lightmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/LightmapBake.cpp LIBS ZelvoEngineCore)

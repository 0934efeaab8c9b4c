zelvo_bench(mapload SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapLoad.cpp LIBS ZelvoEngineCore)

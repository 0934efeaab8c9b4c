zelvo_bench(netflood SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetFlood.cpp LIBS ZelvoEngineCore ZelvoNet)

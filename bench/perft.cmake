zelvo_bench(perft SOURCES ${CMAKE_SOURCE_DIR}/chess/tools/perft.cpp LIBS ChessCore)
target_include_directories(perft PRIVATE ${CMAKE_SOURCE_DIR})

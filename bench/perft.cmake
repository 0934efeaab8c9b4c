zelvo_bench(perft SOURCES ${CMAKE_CURRENT_LIST_DIR}/perft.cpp LIBS ChessCore)

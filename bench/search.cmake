zelvo_bench(search SOURCES ${CMAKE_CURRENT_LIST_DIR}/search.cpp LIBS ChessCore)

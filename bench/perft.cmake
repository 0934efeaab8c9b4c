zelvo_bench(perft SOURCES ${CMAKE_CURRENT_LIST_DIR}/perft.cpp LIBS ChessCore)
target_include_directories(perft PRIVATE ${CMAKE_SOURCE_DIR})

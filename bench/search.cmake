zelvo_bench(search SOURCES ${CMAKE_CURRENT_LIST_DIR}/search.cpp LIBS ChessCore)
target_include_directories(search PRIVATE ${CMAKE_SOURCE_DIR})

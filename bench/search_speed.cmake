zelvo_bench(search_speed SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_speed.cpp ${CMAKE_CURRENT_LIST_DIR}/yardstick/Mailbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yardstick/Eval.cpp ${CMAKE_CURRENT_LIST_DIR}/yardstick/Search.cpp LIBS ChessCore)
target_include_directories(search_speed PRIVATE ${CMAKE_SOURCE_DIR})

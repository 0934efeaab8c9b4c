zelvo_bench(menuscene SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuScene.cpp LIBS ChessProgram)
target_compile_definitions(menuscene PRIVATE ZELVO_BIN_DIR="${ZELVO_BIN_DIR}")
add_dependencies(menuscene Chess game_data)

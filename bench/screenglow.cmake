# The screen copy and glow at 800x600 with the game's pass counts, beside a yardstick of as many quads.
zelvo_bench(screenglow SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenGlow.cpp LIBS ZelvoEngineCore)

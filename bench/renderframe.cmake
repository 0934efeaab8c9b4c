zelvo_bench(renderframe SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderFrame.cpp LIBS ZelvoEngineCore)

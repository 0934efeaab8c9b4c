# texture_file: a map naming a 1 GiB image file, and a 16 MiB one read whole in one read and by a stream.
zelvo_bench(texture_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextureFileRead.cpp LIBS ZelvoEngineCore)

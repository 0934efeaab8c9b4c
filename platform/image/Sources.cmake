# The image readers' sources, for the library and the fuzzer's build of its own.
set(ZELVO_IMAGE_SOURCES BmpFile.cpp DdsFile.cpp ImageFile.cpp ImageReader.cpp TgaFile.cpp)
list(TRANSFORM ZELVO_IMAGE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# What a frame of the game waits on its video textures: a clip that runs into zeros, binds of a
# playing clip, a clip coming back into sight. Its clips are written by the tests' video writer.
if(TARGET zelvo_video_testkit)
  zelvo_bench(video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoTextures.cpp LIBS ZelvoEngineCore zelvo_video_testkit)
endif()

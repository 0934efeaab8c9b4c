# effect_read: the effect reader's time over files of many parameters.
zelvo_bench(effect_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/EffectRead.cpp LIBS ZelvoEffect)

# script_bench: the script interpreter beside Lua 5.4 on the same loop, and the per-frame call.
zelvo_bench(script_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptBench.cpp LIBS ZelvoScript)

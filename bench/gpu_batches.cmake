# Frames per second of a fixed scene of many small batches with state changes, at 800x600.
zelvo_bench(GpuBatchesBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/GpuBatches.cpp LIBS ZelvoGpu)

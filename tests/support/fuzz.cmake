# What the fuzzers' builds of their own share: C++20, the tree's root (ZELVO_ROOT), and the flags of
# the sanitizers (sanitize_flags) and of libFuzzer with them (fuzz_flags).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
get_filename_component(ZELVO_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
set(fuzz_flags -fsanitize=fuzzer ${sanitize_flags})

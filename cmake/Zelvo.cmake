# Shared helpers for the project's targets.

# Environment every test runs in: no display, no audio device, sanitizer settings.
set(ZELVO_TEST_ENVIRONMENT
  "SDL_VIDEODRIVER=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "ALSOFT_DRIVERS=null"
  "LP_NUM_THREADS=2"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
)

# The environment of the test programs (not of the scripts among the tests, whose tools are not
# ours): under the leak checker the software OpenGL driver is loaded with each program instead of
# by SDL at the first window, so that the thread storage of the driver's libraries is static. The
# dynamic thread storage of its shader compiler is otherwise now and then seen corrupt by the
# checker's scan at exit, which crashes the scan ("Tracer caught signal 11") after a test passed.
set(ZELVO_GTEST_ENVIRONMENT ${ZELVO_TEST_ENVIRONMENT})
if(ZELVO_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE zelvo_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(zelvo_asan_runtime "${zelvo_asan_runtime}" REALPATH)
  find_file(ZELVO_GL_DRIVER swrast_dri.so
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(ZELVO_GL_DRIVER AND EXISTS "${zelvo_asan_runtime}")
    # The sanitizer's runtime must come first.
    list(APPEND ZELVO_GTEST_ENVIRONMENT "LD_PRELOAD=${zelvo_asan_runtime}:${ZELVO_GL_DRIVER}")
  else()
    message(STATUS "No software OpenGL driver to load with the tests: the leak check may crash at exit")
  endif()
endif()

# zelvo_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [NO_MAIN])
# One GoogleTest executable per area, each test case registered with CTest.
function(zelvo_test name)
  cmake_parse_arguments(ARG "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelvo_test_support GTest::gtest GTest::gmock)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES TIMEOUT 300)
  # The discovery's PROPERTIES keep only the first entry of a list, so the environment is set on the
  # discovered tests by a script that CTest reads after them.
  set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment_script}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${ZELVO_GTEST_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
endfunction()

# zelvo_bench(NAME SOURCES ... LIBS ...): a program that prints figures; never a test.
function(zelvo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

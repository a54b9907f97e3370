# velkora_add_fuzz_target(NAME [SOURCES extra.cpp ...] [LIBS lib ...])
# Builds fuzz/fuzz_<NAME>.cpp, which defines LLVMFuzzerTestOneInput, over the
# seed folder fuzz/corpus/<NAME>/.
#  - Default build: linked with a small driver that runs every seed once; the
#    program is the CTest test fuzz_<NAME>, so the corpus is a regression test.
#  - VELKORA_FUZZ=ON (clang): linked with libFuzzer, for fuzz/run.sh.
option(VELKORA_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)

if(VELKORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELKORA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(VELKORA_SANITIZE)
    message(FATAL_ERROR "VELKORA_FUZZ brings its own sanitizers: leave VELKORA_SANITIZE empty")
  endif()
  # Every library the targets reach is instrumented for coverage, so the
  # fuzzer sees the readers' branches, not only the targets' own.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(velkora_add_fuzz_target NAME)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${NAME})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${NAME})
  add_executable(${target} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${NAME}.cpp ${F_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/suitelibs/include)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  if(VELKORA_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE velkora_fuzz_driver)
    add_test(NAME ${target}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${target}> ${corpus})
    set_tests_properties(${target} PROPERTIES TIMEOUT 120)
  endif()
endfunction()

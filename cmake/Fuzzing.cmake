# kestrane_add_fuzz(<Name> TARGET <file> [CODE <files>...] [LIBS <libraries>...] CORPUS <folder>
#                   [DICT <file>] [MAX_LEN <bytes>] [SECONDS <n>] [NATIVE] [WINE])
# One fuzz target (a file that defines LLVMFuzzerTestOneInput and checks properties of what it reads)
# with the code under test, run by the test <Name>Fuzz for SECONDS (default 10):
#   NATIVE  in the native tree: a libFuzzer binary, compiled by clang directly (the tree builds with
#           g++) with the address and undefined-behaviour sanitizers, from TARGET and CODE;
#   WINE    in the cross tree: the same target linked with the seeded mutation loop of tests/support
#           (FuzzLoop.cpp) and LIBS, run under Wine; for code that calls Win32 or depends on a 16-bit
#           wchar_t.
# Both read the checked-in corpus and the dictionary; what a run finds (new inputs, and any input that
# broke a property or crashed) goes to fuzz-found/<Name> in the build tree, which the next run reads too.
# Long campaigns run the built binaries by hand; see the test's command line (ctest -N -V).
find_program(KESTRANE_CLANGXX NAMES clang++-14 clang++)

function(kestrane_add_fuzz name)
  cmake_parse_arguments(arg "NATIVE;WINE" "TARGET;CORPUS;DICT;MAX_LEN;SECONDS" "CODE;LIBS" ${ARGN})
  if(NOT arg_SECONDS)
    set(arg_SECONDS 10)
  endif()
  if(NOT arg_MAX_LEN)
    set(arg_MAX_LEN 4096)
  endif()
  get_filename_component(corpus ${arg_CORPUS} ABSOLUTE)
  set(found ${CMAKE_CURRENT_BINARY_DIR}/fuzz-found/${name})
  file(MAKE_DIRECTORY ${found})
  if(arg_DICT)
    get_filename_component(dict ${arg_DICT} ABSOLUTE)
  endif()

  if(arg_NATIVE AND NOT WIN32)
    if(NOT KESTRANE_CLANGXX)
      message(WARNING "clang++ not found: the fuzz run ${name}Fuzz is left out")
      return()
    endif()
    set(sources)
    set(headers)
    foreach(file ${arg_TARGET} ${arg_CODE})
      get_filename_component(file ${file} ABSOLUTE)
      get_filename_component(folder ${file} DIRECTORY)
      file(GLOB folder_headers ${folder}/*.h)
      list(APPEND sources ${file})
      list(APPEND headers ${folder_headers})
    endforeach()
    file(GLOB support_headers ${PROJECT_SOURCE_DIR}/tests/support/*.h)
    set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${name}_fuzzer)
    add_custom_command(OUTPUT ${fuzzer}
      COMMAND ${KESTRANE_CLANGXX} -std=c++20 -g -O1 -fno-omit-frame-pointer
              -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
              -I${PROJECT_SOURCE_DIR} -I${PROJECT_SOURCE_DIR}/app ${sources} -o ${fuzzer}
      DEPENDS ${sources} ${headers} ${support_headers}
      COMMENT "Building the fuzzer ${name} with clang"
      VERBATIM)
    add_custom_target(${name}_fuzzer_build ALL DEPENDS ${fuzzer})
    set(options -max_total_time=${arg_SECONDS} -timeout=10 -rss_limit_mb=2048 -max_len=${arg_MAX_LEN}
                -print_final_stats=1 -artifact_prefix=${found}/)
    if(arg_DICT)
      list(APPEND options -dict=${dict})
    endif()
    add_test(NAME ${name}Fuzz COMMAND ${fuzzer} ${found} ${corpus} ${options})
  elseif(arg_WINE AND WIN32)
    add_executable(${name}_fuzz ${arg_TARGET} ${arg_CODE} ${PROJECT_SOURCE_DIR}/tests/support/FuzzLoop.cpp)
    target_include_directories(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${name}_fuzz PRIVATE ${arg_LIBS})
    set(options --seconds ${arg_SECONDS} --max-len ${arg_MAX_LEN} --found ${found})
    if(arg_DICT)
      list(APPEND options --dict ${dict})
    endif()
    add_test(NAME ${name}Fuzz COMMAND ${name}_fuzz ${options} ${found} ${corpus})
  else()
    return()
  endif()
  math(EXPR limit "${arg_SECONDS} + 60")
  set_tests_properties(${name}Fuzz PROPERTIES TIMEOUT ${limit})
endfunction()

include(GoogleTest)

# What the tests read or start while they run (the account fixtures, helper programs). Every test
# program and benchmark is built after it; a folder that makes such a thing adds it with
# add_dependencies(lt_test_prerequisites TARGET).
add_custom_target(lt_test_prerequisites)

# lt_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One test program from the sources; each TEST is its own CTest case, run in a process of its own.
function(lt_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    LT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LT_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
    LT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(${name} lt_test_prerequisites)
  set(labels unit)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  # Listing the cases runs the program once after each build; a sanitizer build on a busy
  # machine may take a while to start it.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 600 PROPERTIES LABELS "${labels}")
endfunction()

# lt_add_gtests_in(DIR LIBS lib... [LABELS ...]): every *_test.cpp directly in DIR, linked into
# one test program named after the folder (lcu/connection: lcu_connection_tests). A test file
# that needs other libraries or settings than its neighbours gets its own lt_add_gtest.
function(lt_add_gtests_in dir)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
  string(REPLACE "/" "_" name "${folder}")
  lt_add_gtest(${name}_tests SOURCES ${tests} LIBS ${T_LIBS} LABELS ${T_LABELS})
endfunction()

# Benchmarks (NAME_bench.cpp, Google Benchmark) are never run as tests and stay out of the
# default build; `cmake --build DIR --target benchmarks` builds every one of them.
add_custom_target(benchmarks)

# lt_add_benchmarks_in(DIR LIBS lib...): one program per *_bench.cpp directly in DIR.
function(lt_add_benchmarks_in dir)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB benches CONFIGURE_DEPENDS "${dir}/*_bench.cpp")
  foreach(b IN LISTS benches)
    get_filename_component(n "${b}" NAME_WE)
    add_executable(${n} EXCLUDE_FROM_ALL "${b}")
    target_link_libraries(${n} PRIVATE ${B_LIBS} benchmark::benchmark)
    target_compile_definitions(${n} PRIVATE
      LT_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
      LT_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_dependencies(${n} lt_test_prerequisites)
    add_dependencies(benchmarks ${n})
  endforeach()
endfunction()

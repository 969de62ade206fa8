include(GoogleTest)

# lt_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One executable per test file; each TEST is its own CTest case.
function(lt_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    LT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LT_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
    LT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels unit)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
endfunction()

# lt_add_gtests_in(DIR LIBS lib... [LABELS ...]): every *_test.cpp directly in DIR.
function(lt_add_gtests_in dir)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(t IN LISTS tests)
    get_filename_component(n "${t}" NAME_WE)
    lt_add_gtest(${n} SOURCES "${t}" LIBS ${T_LIBS} LABELS ${T_LABELS})
  endforeach()
endfunction()

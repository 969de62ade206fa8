# Checks the includes of one lcu folder against the layers below it, run by the build
# (lcu/CMakeLists.txt) each time a file of the folder changes:
#   cmake -DDIR=<folder> -DALLOWED=<layer,...> -DSTAMP=<file> -P LtLayerCheck.cmake
# A file may include headers of the folders named in ALLOWED and nothing else of lcu, nothing of
# the program above it (platform/, backend/, tools/, the generated settings), and the shared test
# support only from its tests. Benchmarks are left out: they measure a layer with realistic
# input that may come from a layer above. A stray include fails the build before anything
# compiles, even one whose header is all inline code and would still link.
string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB files "${DIR}/*.hpp" "${DIR}/*.cpp" "${DIR}/*.in")
list(FILTER files EXCLUDE REGEX "_bench\\.cpp$")
set(errors "")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    set(bad FALSE)
    if(header MATCHES "^lcu/([^/]+)/")
      list(FIND allowed "${CMAKE_MATCH_1}" at)
      if(at EQUAL -1)
        set(bad TRUE)
      endif()
    elseif(header MATCHES "^(platform|backend|tools|tests|ui)/")
      set(bad TRUE)
    elseif(header STREQUAL "lt_settings.hpp")
      set(bad TRUE)
    elseif(header MATCHES "^testsupport/" AND NOT name MATCHES "_test\\.cpp$|_test_support\\.hpp$")
      set(bad TRUE)
    endif()
    if(bad)
      string(APPEND errors "  ${f}: #include \"${header}\"\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "includes across the lcu layers (this folder may use ${ALLOWED}):\n${errors}")
endif()
file(TOUCH "${STAMP}")

# Checks the includes of one lcu folder against the layers below it, run by the build
# (lcu/CMakeLists.txt) each time a file of the folder changes:
#   cmake -DDIR=<folder> -DALLOWED=<layer,...> -DROOT=<repository> -DSTAMP=<file> -P LtLayerCheck.cmake
# A file may include headers of the folders named in ALLOWED and nothing else of lcu, nothing of
# the program above it (platform/, backend/, tools/, any other folder of the repository, the
# generated settings), and the shared test support only from its tests. Benchmarks are left out:
# they measure a layer with realistic input that may come from a layer above. A stray include
# fails the build before anything compiles, even one whose header is all inline code and would
# still link.
#
# An include is judged by the file the compiler would take, whatever its form: quoted or in angle
# brackets, from the repository root or relative to the including file ("../connection/x.hpp"),
# through ".." anywhere in the path. An include whose header is a macro cannot be judged here
# and is refused.
string(REPLACE "," ";" allowed "${ALLOWED}")
if(NOT ROOT)
  cmake_path(GET DIR PARENT_PATH lcu_dir)
  cmake_path(GET lcu_dir PARENT_PATH ROOT)
endif()
cmake_path(NORMAL_PATH DIR)
cmake_path(NORMAL_PATH ROOT)
file(GLOB files "${DIR}/*.hpp" "${DIR}/*.cpp" "${DIR}/*.in")
list(FILTER files EXCLUDE REGEX "_bench\\.cpp$")
set(errors "")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" written)
    string(REGEX REPLACE "^#[ \t]*include(_next)?[ \t]*" "" operand "${written}")
    set(bad FALSE)
    set(header "")
    if(operand MATCHES "^\"([^\"]*)\"")
      set(header "${CMAKE_MATCH_1}")
      # The compiler looks beside the including file first, then in the include folders (the
      # repository root among them).
      if(header MATCHES "^\\.\\.?/" OR EXISTS "${DIR}/${header}")
        set(base "${DIR}")
      else()
        set(base "${ROOT}")
      endif()
    elseif(operand MATCHES "^<([^>]*)>")
      set(header "${CMAKE_MATCH_1}")
      set(base "${ROOT}")
    else()
      set(bad TRUE)
    endif()
    if(NOT bad)
      cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE target)
      cmake_path(RELATIVE_PATH target BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE path)
      string(REGEX MATCH "^[^/]+" top "${path}")
      if(path MATCHES "^lcu/([^/]+)/")
        list(FIND allowed "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1)
          set(bad TRUE)
        endif()
      elseif(path MATCHES "(^|/)lt_settings\\.hpp$")
        set(bad TRUE)
      elseif(top STREQUAL "testsupport")
        if(NOT name MATCHES "_test\\.cpp$|_test_support\\.hpp$")
          set(bad TRUE)
        endif()
      elseif(NOT top STREQUAL ".." AND NOT top STREQUAL "lcu" AND IS_DIRECTORY "${ROOT}/${top}")
        # A folder of the repository outside lcu: the program above it, its tools and tests.
        # Other names are the system's headers (<curl/curl.h>, <nlohmann/json.hpp>).
        set(bad TRUE)
      endif()
    endif()
    if(bad)
      if(header STREQUAL "")
        string(APPEND errors "  ${f}: ${written} (an include this check cannot read)\n")
      elseif(path STREQUAL header)
        string(APPEND errors "  ${f}: ${written}\n")
      else()
        string(APPEND errors "  ${f}: ${written} (${path})\n")
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "includes across the lcu layers (this folder may use ${ALLOWED}):\n${errors}")
endif()
file(TOUCH "${STAMP}")

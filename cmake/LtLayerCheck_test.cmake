# The layer check (LtLayerCheck.cmake) on a small repository of its own, one include at a time:
#   cmake -DCHECK=<LtLayerCheck.cmake> -DWORK=<scratch folder> -P LtLayerCheck_test.cmake
# The repository has lcu's layers, the program's folders and the test support; each case puts one
# file with one include into lcu/json/ and checks that folder as the build does (it may use util
# and json). Every form that reaches a header it must not see is refused and named; what the
# layer may include passes. Fails with every case that came out otherwise.
if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<LtLayerCheck.cmake> -DWORK=<folder> -P LtLayerCheck_test.cmake")
endif()

set(root "${WORK}/root")
file(REMOVE_RECURSE "${WORK}")
foreach(header IN ITEMS lcu/util/utf8.hpp lcu/json/reader.hpp lcu/connection/lcu_api.hpp lcu/dump/raw_dump.hpp
                        platform/folders.hpp backend/app.hpp testsupport/temp_dir.hpp)
  file(WRITE "${root}/${header}" "#pragma once\n")
endforeach()

set(failures "")

# expect(refused|admitted FILE_NAME INCLUDE_LINE)
function(expect verdict name line)
  set(file "${root}/lcu/json/${name}")
  file(WRITE "${file}" "#pragma once\n${line}\n")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DDIR=${root}/lcu/json" "-DALLOWED=util,json" "-DROOT=${root}"
      "-DSTAMP=${WORK}/stamp" -P "${CHECK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE "${file}")
  string(STRIP "${line}" written)
  string(FIND "${err}" "${file}: ${written}" named)
  if(verdict STREQUAL "refused" AND (rc EQUAL 0 OR named EQUAL -1))
    set(failures "${failures}  not refused by name: ${name}: ${line}\n${err}\n" PARENT_SCOPE)
  elseif(verdict STREQUAL "admitted" AND NOT rc EQUAL 0)
    set(failures "${failures}  not admitted: ${name}: ${line}\n${err}\n" PARENT_SCOPE)
  endif()
endfunction()

# A higher layer, in every form that reaches it.
expect(refused part.hpp [=[#include "lcu/connection/lcu_api.hpp"]=])
expect(refused part.hpp [=[#include "../connection/lcu_api.hpp"]=])
expect(refused part.hpp [=[#include <lcu/connection/lcu_api.hpp>]=])
expect(refused part.hpp [=[#include "lcu/json/../connection/lcu_api.hpp"]=])
expect(refused part.cpp [=[  #  include <lcu/dump/raw_dump.hpp>]=])
# The program above lcu and its generated settings.
expect(refused part.hpp [=[#include <platform/folders.hpp>]=])
expect(refused part.cpp [=[#include "../../backend/app.hpp"]=])
expect(refused part.hpp [=[#include <lt_settings.hpp>]=])
# The test support outside the tests.
expect(refused part.cpp [=[#include <testsupport/temp_dir.hpp>]=])
expect(refused part.cpp [=[#include "../../testsupport/temp_dir.hpp"]=])
# A header named by a macro cannot be judged.
expect(refused part.hpp [=[#include LCU_CONNECTION_HEADER]=])

# The layer itself, the ones below, the system's headers, the generated lcu settings.
expect(admitted part.hpp [=[#include "lcu/util/utf8.hpp"]=])
expect(admitted part.hpp [=[#include "../util/utf8.hpp"]=])
expect(admitted part.hpp [=[#include <lcu/json/reader.hpp>]=])
expect(admitted part.hpp [=[#include "reader.hpp"]=])
expect(admitted part.hpp [=[#include "lcu/util/build_settings.hpp"]=])
expect(admitted part.hpp [=[#include <curl/curl.h>]=])
expect(admitted part.hpp [=[#include <string>]=])
expect(admitted part.hpp [=[// #include "lcu/connection/lcu_api.hpp"]=])
# The test support from the tests.
expect(admitted part_test.cpp [=[#include "testsupport/temp_dir.hpp"]=])
expect(admitted part_test_support.hpp [=[#include <testsupport/temp_dir.hpp>]=])

if(failures)
  message(FATAL_ERROR "the layer check judged these includes wrongly:\n${failures}")
endif()

# The include check (cmake/check_layer_includes.cmake) on a scratch tree:
# folders low < high, plus a tools folder that may use low and one file of
# high. Each case writes one source file and says whether the check passes.
#   SCRIPT  the check script
#   WORK    a scratch folder (emptied first)
cmake_minimum_required(VERSION 3.20)
set(root ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${root}/low/low.h "#pragma once\n")
file(WRITE ${root}/high/high.h "#pragma once\n")
file(WRITE ${root}/high/format.h "#pragma once\n")
file(WRITE ${root}/high/sub/deep.h "#pragma once\n")

# folder | allowed | include line | passes
set(cases
  "high|low|#include \"low/low.h\"|1"
  "high|low|#include \"../low/low.h\"|1"
  "high|low|#include \"high.h\"|1"
  "high|low|#include \"sub/deep.h\"|1"
  "high|low|#include <vector>|1"
  "low||#include \"high/high.h\"|0"
  "low||#include \"../high/high.h\"|0"
  "low||#include \"./../high/sub/../high.h\"|0"
  "low||  #  include <high/high.h>|0"
  "low||#include \"low.h\"|1"
  "tools|low,high/format.h|#include \"high/format.h\"|1"
  "tools|low,high/format.h|#include \"../high/format.h\"|1"
  "tools|low,high/format.h|#include \"high/high.h\"|0"
  "tools|low,high/format.h|#include \"high/sub/deep.h\"|0"
  "tools|low,high/format.h|#include \"low/low.h\"|1"
  "high|low|#include \"tools/tool.h\"|0"
)
file(WRITE ${root}/tools/tool.h "#pragma once\n")
set(failures "")
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 folder)
  list(GET fields 1 allowed)
  list(GET fields 2 line)
  list(GET fields 3 passes)
  math(EXPR n "${n} + 1")
  set(src ${root}/${folder}/case.cpp)
  file(WRITE ${src} "${line}\n")
  set(stamp ${WORK}/stamps/${n}/${folder}.ok)
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYER=${folder} -DALLOWED=${allowed} -DLAYERS=low,high,tools
                          -DROOT=${root} -DSTAMP=${stamp} -P ${SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  file(REMOVE ${src})
  if(rc EQUAL 0)
    set(passed 1)
  else()
    set(passed 0)
  endif()
  if(NOT passed EQUAL passes)
    string(APPEND failures "\n  ${folder} with [${allowed}]: '${line}' should give ${passes}, gave ${passed} ${err}")
  elseif(passed AND NOT EXISTS ${stamp})
    string(APPEND failures "\n  ${folder}: '${line}' passed without making ${stamp}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "include check:${failures}")
endif()

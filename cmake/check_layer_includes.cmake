# Fails when a source file of one folder includes a header it may not
# depend on. Run by the build before each layer's library (and the tools'
# library) is compiled.
#   LAYER   the folder checked
#   ALLOWED what it may include from, comma-separated: a folder (every file
#           in it) or one file, as a path from the source root; its own
#           folder is always allowed
#   LAYERS  every folder whose headers are guarded (the run-time's layers)
#   ROOT    the source root
#   STAMP   (optional) the file touched when the check passes
#
# An include is resolved as the compiler resolves it: a quoted name first
# beside the including file, then from the source root (the one include
# folder); a name in angle brackets from the source root. So
# "../graphics/graphics.h" counts as graphics/graphics.h.
file(GLOB_RECURSE files ${ROOT}/${LAYER}/*.cpp ${ROOT}/${LAYER}/*.c ${ROOT}/${LAYER}/*.h ${ROOT}/${LAYER}/*.inc)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" layers "${LAYERS}")
list(APPEND allowed ${LAYER})
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "${include_pattern}")
  get_filename_component(here ${f} DIRECTORY)
  foreach(line ${lines})
    string(REGEX MATCH "${include_pattern}" _ "${line}")
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    # Where the compiler finds it.
    set(target "")
    if(quote STREQUAL "\"")
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${here} NORMALIZE OUTPUT_VARIABLE beside)
      if(EXISTS ${beside})
        set(target ${beside})
      endif()
    endif()
    if(NOT target)
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${ROOT} NORMALIZE OUTPUT_VARIABLE from_root)
      # A name in angle brackets that is not in the tree is a system header.
      if(quote STREQUAL "\"" OR EXISTS ${from_root})
        set(target ${from_root})
      endif()
    endif()
    if(NOT target)
      continue()
    endif()
    cmake_path(IS_PREFIX ROOT ${target} NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH rel_target ${ROOT} ${target})
    string(REGEX REPLACE "/.*" "" dir "${rel_target}")
    list(FIND layers ${dir} is_layer)
    if(is_layer EQUAL -1)
      continue()
    endif()
    set(ok FALSE)
    foreach(a ${allowed})
      if(rel_target STREQUAL a OR rel_target MATCHES "^${a}/")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      file(RELATIVE_PATH rel ${ROOT} ${f})
      string(APPEND bad "\n  ${rel}: ${line}  (${rel_target})")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "'${LAYER}' may include only from ${ALLOWED}; wrong-way includes:${bad}")
endif()
if(STAMP)
  get_filename_component(stamp_dir ${STAMP} DIRECTORY)
  file(MAKE_DIRECTORY ${stamp_dir})
  file(TOUCH ${STAMP})
endif()

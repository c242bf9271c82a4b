# Fails when a source file of one layer includes a header of a layer it may
# not depend on. Run by the build before each layer's library is compiled.
#   LAYER   the folder of the layer checked
#   ALLOWED the folders it may include from (its own is always allowed)
#   LAYERS  every layer folder of the run-time
#   ROOT    the source root
file(GLOB_RECURSE files ${ROOT}/${LAYER}/*.cpp ${ROOT}/${LAYER}/*.h ${ROOT}/${LAYER}/*.inc)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" layers "${LAYERS}")
list(APPEND allowed ${LAYER})
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" dir "${line}")
    list(FIND layers ${dir} is_layer)
    list(FIND allowed ${dir} is_allowed)
    if(is_layer GREATER -1 AND is_allowed EQUAL -1)
      file(RELATIVE_PATH rel ${ROOT} ${f})
      string(APPEND bad "\n  ${rel}: ${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Layer '${LAYER}' may include only from ${ALLOWED}; wrong-way includes:${bad}")
endif()

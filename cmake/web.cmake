# The web build, with emscripten's toolchain file (scripts/web.sh runs it):
# the libraries the run-time links, and the program as mox.js + mox.wasm.
set(MOX_WEB_PREFIX "" CACHE PATH "Folder holding include/ and lib/ of zlib and minizip built for the web")
if(NOT MOX_WEB_PREFIX)
  message(FATAL_ERROR "The web build needs MOX_WEB_PREFIX (scripts/web.sh sets it)")
endif()
# Emscripten's SDL 1.2 and SDL_mixer are its own JavaScript libraries: nothing to link by name.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
add_library(PkgConfig::SDLMIXER INTERFACE IMPORTED)
# The browser decodes FLAC songs itself (sound/flac_song_web.cpp).
add_library(PkgConfig::FLAC INTERFACE IMPORTED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${MOX_WEB_PREFIX}/lib/libz.a
  INTERFACE_INCLUDE_DIRECTORIES ${MOX_WEB_PREFIX}/include)
add_library(PkgConfig::MINIZIP STATIC IMPORTED)
set_target_properties(PkgConfig::MINIZIP PROPERTIES IMPORTED_LOCATION ${MOX_WEB_PREFIX}/lib/libminizip.a
  INTERFACE_INCLUDE_DIRECTORIES "${MOX_WEB_PREFIX}/include;${MOX_WEB_PREFIX}/include/minizip"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
# No guard pages, signals or threads in WebAssembly: the interpreter checks
# its evaluation stack and watches for long frames itself.
add_compile_definitions(MOX_NO_GUARD_PAGES=1)

# The program: mox.js and mox.wasm, started by the page (web/) once it has
# put the game's files in place.
function(mox_web_program)
  add_executable(mox ${CMAKE_SOURCE_DIR}/engine/main_web.cpp)
  target_link_libraries(mox PRIVATE mox_engine)
  set_target_properties(mox PROPERTIES SUFFIX ".js")
  target_link_options(mox PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
    "-sEXPORTED_RUNTIME_METHODS=[callMain,FS,IDBFS,ENV]"
    # This emscripten's minifier fails on the run-time's JavaScript: names kept.
    -g2)
endfunction()

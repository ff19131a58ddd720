# The browser build's libraries, under the names the desktop build finds them by. They come from
# FLAREWISP_WEB_DEPS (Debian's source packages built for the web by tools/web-build.sh); fmt and
# nlohmann-json are used from Debian's headers alone.
set(FLAREWISP_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Web libraries' install prefix")
# (zlib is the first one built: the game's core compiles while the others still build.)
if(NOT EXISTS "${FLAREWISP_WEB_DEPS}/include/zlib.h")
  message(FATAL_ERROR "no web libraries in ${FLAREWISP_WEB_DEPS}: build with tools/web-build.sh")
endif()

# Only the header folders themselves: /usr/include as a whole would shadow emscripten's libc.
set(_hostHeaders "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_hostHeaders}")
foreach(dir fmt nlohmann)
  if(NOT EXISTS "${_hostHeaders}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${_hostHeaders}/${dir}" SYMBOLIC)
  endif()
endforeach()

# Static libraries of the prefix as imported targets.
function(flarewisp_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${FLAREWISP_WEB_DEPS}/lib/${file}")
endfunction()

add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
target_include_directories(fmt::fmt SYSTEM INTERFACE "${_hostHeaders}")
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_hostHeaders}")

flarewisp_web_library(ZLIB::ZLIB libz.a)
target_include_directories(ZLIB::ZLIB SYSTEM INTERFACE "${FLAREWISP_WEB_DEPS}/include")

flarewisp_web_library(SQLite::SQLite3 libsqlite3.a)
target_include_directories(SQLite::SQLite3 SYSTEM INTERFACE "${FLAREWISP_WEB_DEPS}/include")

flarewisp_web_library(flarewisp_web_freetype libfreetype.a)
flarewisp_web_library(flarewisp_web_sdl2_core libSDL2.a)
flarewisp_web_library(flarewisp_web_sdl2_ttf libSDL2_ttf.a)
flarewisp_web_library(flarewisp_web_sdl2_image libSDL2_image.a)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE "${FLAREWISP_WEB_DEPS}/include/SDL2"
  "${FLAREWISP_WEB_DEPS}/include")
target_link_libraries(PkgConfig::SDL2 INTERFACE flarewisp_web_sdl2_ttf
  flarewisp_web_sdl2_image flarewisp_web_freetype ZLIB::ZLIB flarewisp_web_sdl2_core)

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# Exceptions are caught only in the functions that catch them: the locale's number punctuation
# (CultureFromEnvironment) and the simulator's allocation counter (its operator new(nothrow)).
# Anywhere else a call needs no way out for unwinding, which in this toolchain's exception
# handling is a trip out to JavaScript and back through the function table on every call that
# may throw: most of the start went to those trips, and they made the code larger.
set(_catching "-sEXCEPTION_CATCHING_ALLOWED=[_Z22CultureFromEnvironmentv,_ZnwmRKSt9nothrow_t,_ZnamRKSt9nothrow_t]")
add_compile_options(-fexceptions ${_catching})
add_link_options(-fexceptions ${_catching})

# C++20 coroutines on the web toolchain's library (see engine/web/compat/coroutine).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/engine/web/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)

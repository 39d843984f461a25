# The browser build (configured with emcmake, `scripts/setup.sh --web`). The rest of the build
# names its libraries by the targets the native build finds; here the same targets are made from
# what the web has:
#   - Bullet, SQLite and SDL2 built for WebAssembly from Debian's source packages
#     (scripts/web-deps.sh links them into ROPEBOWL_WEB_DEPS),
#   - the header-only libraries (JSON, stb) from Debian's own headers,
#   - GL from the browser's WebGL 2 (emscripten's GLES 3 library), so no loader (libepoxy),
#   - no ICU: text casing uses the browser's own (see sdk/feedback/helper_feedback.cpp).
set(ROPEBOWL_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Bullet, SQLite and SDL2 built for the web")
foreach(dep bullet sqlite sdl2)
  if(NOT EXISTS "${ROPEBOWL_WEB_DEPS}/${dep}/.complete")
    message(FATAL_ERROR "${ROPEBOWL_WEB_DEPS}/${dep} is missing: scripts/setup.sh --web builds it")
  endif()
endforeach()

# C++ exceptions are part of how the game reports bad input; emscripten turns them off by default.
# WebAssembly's own exception handling (every current browser has it): emscripten's older way
# sends every call that may throw through JavaScript, which costs the frame a fifth of its time.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The web's C++ library (libc++ 14) has coroutines only as std::experimental; a small <coroutine>
# of ours brings them into std. Its use of the experimental names is expected, not a warning.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/engine/backends/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)
# The page calls (EM_ASM) name their arguments $0, $1 ...
add_compile_options(-Wno-dollar-in-identifier-extension)
# clang 14 resumes one routine from another's suspension with a guaranteed tail call, which
# WebAssembly has as the tail-call feature (in every current browser).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# Link-time optimisation across the game and Bullet (built the same way, scripts/web-deps.sh): the
# page's warm frame took 8 to 9 % less (0.1125 against 0.1025 ms, the median frame of 8 rounds
# side by side). Tried and left out, each no faster within 1 %: link-time optimisation of the
# game's code alone, -O2 instead of -O3, emscripten's small allocator (-sMALLOC=emmalloc);
# -fno-math-errno is already the web target's default (sqrt compiles to one instruction).
add_compile_options(-flto)
add_link_options(-flto)
# The other C++20 pieces that library lacks (std::bit_cast), in a header seen by every C++ source.
string(APPEND CMAKE_CXX_FLAGS " -include ${CMAKE_SOURCE_DIR}/engine/backends/web/include/web_library_gaps.h")

# Links to Debian's header folders in a folder of their own, so that /usr/include itself (the
# native C library's headers) never comes onto the web compiler's include path.
set(web_headers ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${web_headers}/json)
foreach(pair "json/nlohmann=/usr/include/nlohmann" "stb=/usr/include/stb")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 link)
  list(GET pair 1 target)
  if(NOT EXISTS ${target})
    message(FATAL_ERROR "${target} is missing (Debian packages nlohmann-json3-dev, libstb-dev)")
  endif()
  if(NOT IS_SYMLINK ${web_headers}/${link})
    file(CREATE_LINK ${target} ${web_headers}/${link} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_headers}/json)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${ROPEBOWL_WEB_DEPS}/sqlite/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${ROPEBOWL_WEB_DEPS}/sqlite/include)

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set(bullet_libs)
foreach(lib BulletSoftBody BulletDynamics BulletCollision LinearMath)
  list(APPEND bullet_libs ${ROPEBOWL_WEB_DEPS}/bullet/lib/lib${lib}.a)
endforeach()
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${ROPEBOWL_WEB_DEPS}/bullet/include/bullet
  INTERFACE_LINK_LIBRARIES "${bullet_libs}")

add_library(PkgConfig::ICU INTERFACE IMPORTED)

add_library(PkgConfig::SDL2 STATIC IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  IMPORTED_LOCATION ${ROPEBOWL_WEB_DEPS}/sdl2/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${ROPEBOWL_WEB_DEPS}/sdl2/include/SDL2
  # The loader's helpers SDL's web code calls (named in a file: their names begin with a "$").
  INTERFACE_LINK_OPTIONS "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web_sdl_library_functions.json")
set(SDL2_FOUND TRUE)

# GL: WebGL 2 only (the renderer keeps to GLES 3.0), through emscripten's GLES 3 headers.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
set_target_properties(PkgConfig::EPOXY PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS ROPEBOWL_GLES=1
  INTERFACE_LINK_OPTIONS "-sUSE_WEBGL2=1;-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")

# stb: Debian's headers, with their implementations compiled here (natively they come in libstb).
set(stb_source ${CMAKE_BINARY_DIR}/web-stb.c)
set(stb_text "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n#define STB_IMAGE_IMPLEMENTATION\n#define STBI_ONLY_PNG\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
file(CONFIGURE OUTPUT ${stb_source} CONTENT "${stb_text}" @ONLY)  # written only when the text changed
enable_language(C)
add_library(ropebowl_stb STATIC ${stb_source})
target_include_directories(ropebowl_stb PUBLIC ${web_headers}/stb)
target_compile_options(ropebowl_stb PRIVATE -w)
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES ropebowl_stb)

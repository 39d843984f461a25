#pragma once
// The GL functions the renderer calls: through libepoxy on the desktop (an OpenGL 3.3 core
// context), from the browser's WebGL 2 in the web build (GLES 3.0, which is all the renderer uses).

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

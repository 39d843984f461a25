// Shader programs on a real GL context (SDL's offscreen driver on Mesa): a program only starts
// compiling when made, and its check gives the compiler's verdict with the program's name.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/desktop/gl_program.h"
#include "app/desktop/gl_window.h"

namespace desktop {
namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vPosition;
void main() {
  vPosition = aPosition;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(
in vec2 vPosition;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  fragColor = uColor * vPosition.x;
}
)";

GlWindowDef Offscreen() {
  GlWindowDef def;
  def.offscreen = true;
  def.width = 16;
  def.height = 16;
  return def;
}

TEST(GlProgram, ChecksAfterTheCompileAndNamesTheFaultyShader) {
  const GlWindow window(Offscreen());
  struct Case {
    const char* what;
    const char* vertex;
    const char* fragment;
    std::string error;  // empty: the program works
  };
  const Case cases[] = {
      {"sound", kVertex, kFragment, ""},
      {"bad vertex", "void main() { gl_Position = undeclared; }", kFragment,
       "Shader \"bad vertex\" (vertex) does not compile: "},
      {"bad fragment", kVertex, "out vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) * ; }",
       "Shader \"bad fragment\" (fragment) does not compile: "},
      // Both compile; the fragment shader reads the vertex shader's output as another type.
      {"unmatched", kVertex, "in vec3 vPosition;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(vPosition, 1.0); }",
       "Shader \"unmatched\" does not link: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlProgram program(c.what, c.vertex, c.fragment);  // a faulty source does not throw here
    if (c.error.empty()) {
      // Where the driver compiles in the background it says when it is done, without a wait.
      for (int i = 0; i < 10000 && !program.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(program.Done());
      EXPECT_NO_THROW(program.Check());
      EXPECT_GE(program.Uniform("uColor"), 0);
      EXPECT_EQ(program.Uniform("uUnknown"), -1);
      continue;
    }
    try {
      program.Check();
      ADD_FAILURE() << "no error";
    } catch (const DesktopError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
      EXPECT_GT(message.size(), c.error.size()) << "the compiler's log is missing";
    }
    // Asked again (a second drawing), it fails the same way.
    EXPECT_THROW(program.Check(), DesktopError);
  }
}

}  // namespace
}  // namespace desktop

#pragma once
// A linked GL program from vertex and fragment source written in the GLES 3.0 subset of GLSL;
// the version line is added here ("#version 330 core" on the desktop, "#version 300 es" on GLES).

#include <string>
#include <string_view>

namespace desktop {

class GlProgram {
 public:
  /// Compiles and links; throws `DesktopError` with the compiler's log and `name`.
  GlProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  unsigned Id() const { return program_; }
  void Use() const;
  /// -1 when the program has no such uniform (the compiler may drop unused ones).
  int Uniform(const char* name) const;

 private:
  unsigned program_ = 0;
};

/// The first line of every shader on this build's GL.
std::string_view ShaderVersionLine();

}  // namespace desktop

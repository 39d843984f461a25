#pragma once
// A GL program from vertex and fragment source written in the GLES 3.0 subset of GLSL; the version
// line is added here ("#version 330 core" on the desktop, "#version 300 es" on GLES).
//
// Making one only hands the sources to the driver: compiling and linking go on while the caller
// does other work (on a GPU process or the driver's own threads), and nothing waits for them until
// `Check`. A renderer makes all its programs first and checks them at their first use, so that
// they are compiled side by side and not each behind a wait of its own.

#include <string>
#include <string_view>

namespace desktop {

class GlProgram {
 public:
  /// Starts compiling and linking; `Check` says whether that worked.
  GlProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// Whether compiling and linking are over, without waiting for them, where the GL can tell
  /// (KHR_parallel_shader_compile); elsewhere always true (and `Check` may then wait).
  bool Done() const;
  /// Waits for the compile and the link; throws `DesktopError` with the compiler's log and the
  /// program's name when either failed. Once passed, a later call returns at once.
  void Check();

  unsigned Id() const { return program_; }
  /// Binds the program (checked first).
  void Use();
  /// -1 when the program has no such uniform (the compiler may drop unused ones); checks first.
  int Uniform(const char* name);

 private:
  void ReleaseShaders();

  std::string name_;
  unsigned vertex_ = 0, fragment_ = 0, program_ = 0;
  bool linked_ = false;
};

/// The first line of every shader on this build's GL.
std::string_view ShaderVersionLine();

}  // namespace desktop

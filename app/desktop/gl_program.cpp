#include "app/desktop/gl_program.h"

#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>
#endif

#include "app/desktop/gl_api.h"
#include "app/desktop/gl_window.h"

namespace desktop {
namespace {

// KHR_parallel_shader_compile's (and ARB_parallel_shader_compile's) query of a program or shader:
// done or not, answered without waiting.
constexpr GLenum kCompletionStatus = 0x91B1;

// Whether the current context compiles in the background and answers `kCompletionStatus`. A
// browser does so only once the page has switched the extension on, which it must do before its
// first compile.
bool ParallelCompile() {
#ifdef __EMSCRIPTEN__
  static EMSCRIPTEN_WEBGL_CONTEXT_HANDLE asked = 0;
  static bool offered = false;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
  if (context != asked) {
    asked = context;
    offered = context != 0 && emscripten_webgl_enable_extension(context, "KHR_parallel_shader_compile");
  }
  return offered;
#else
  return epoxy_has_gl_extension("GL_KHR_parallel_shader_compile") ||
         epoxy_has_gl_extension("GL_ARB_parallel_shader_compile");
#endif
}

unsigned StartCompile(GLenum kind, std::string_view body) {
  const std::string source = std::string(ShaderVersionLine()) + "precision mediump float;\n" + std::string(body);
  const unsigned shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

std::string ShaderLog(unsigned shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(std::max(length, 0)) + 1);
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log.data();
}

std::string ProgramLog(unsigned program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(std::max(length, 0)) + 1);
  glGetProgramInfoLog(program, length, nullptr, log.data());
  return log.data();
}

}  // namespace

std::string_view ShaderVersionLine() {
#ifdef ROPEBOWL_GLES
  return "#version 300 es\n";
#else
  return "#version 330 core\n";
#endif
}

GlProgram::GlProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource)
    : name_(name) {
  ParallelCompile();  // switched on before the first compile of the context, where it must be
  vertex_ = StartCompile(GL_VERTEX_SHADER, vertexSource);
  fragment_ = StartCompile(GL_FRAGMENT_SHADER, fragmentSource);
  program_ = glCreateProgram();
  glAttachShader(program_, vertex_);
  glAttachShader(program_, fragment_);
  glLinkProgram(program_);
}

GlProgram::~GlProgram() {
  ReleaseShaders();
  glDeleteProgram(program_);
}

void GlProgram::ReleaseShaders() {
  for (unsigned* shader : {&vertex_, &fragment_}) {
    if (*shader == 0) continue;
    glDetachShader(program_, *shader);
    glDeleteShader(*shader);
    *shader = 0;
  }
}

bool GlProgram::Done() const {
  if (linked_ || !ParallelCompile()) return true;
  GLint done = 0;
  glGetProgramiv(program_, kCompletionStatus, &done);
  return done != 0;
}

void GlProgram::Check() {
  if (linked_) return;
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    // A shader that does not compile fails the link too; its own log says why.
    for (const auto& [shader, kind] : {std::pair{vertex_, "vertex"}, std::pair{fragment_, "fragment"}}) {
      GLint compiled = 0;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
      if (!compiled) {
        throw DesktopError("Shader \"" + name_ + "\" (" + kind + ") does not compile: " + ShaderLog(shader));
      }
    }
    throw DesktopError("Shader \"" + name_ + "\" does not link: " + ProgramLog(program_));
  }
  ReleaseShaders();
  linked_ = true;
}

void GlProgram::Use() {
  Check();
  glUseProgram(program_);
}

int GlProgram::Uniform(const char* name) {
  Check();
  return glGetUniformLocation(program_, name);
}

}  // namespace desktop

#include "app/desktop/gl_program.h"

#include <vector>

#include "app/desktop/gl_api.h"
#include "app/desktop/gl_window.h"

namespace desktop {
namespace {

unsigned Compile(std::string_view name, GLenum kind, std::string_view body) {
  const std::string source = std::string(ShaderVersionLine()) + "precision mediump float;\n" + std::string(body);
  const unsigned shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length) + 1);
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    throw DesktopError("Shader \"" + std::string(name) + "\" (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                       ") does not compile: " + log.data());
  }
  return shader;
}

}  // namespace

std::string_view ShaderVersionLine() {
#ifdef ROPEBOWL_GLES
  return "#version 300 es\n";
#else
  return "#version 330 core\n";
#endif
}

GlProgram::GlProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
  const unsigned vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  unsigned fs = 0;
  try {
    fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length) + 1);
    glGetProgramInfoLog(program_, length, nullptr, log.data());
    glDeleteProgram(program_);
    throw DesktopError("Shader \"" + std::string(name) + "\" does not link: " + log.data());
  }
}

GlProgram::~GlProgram() { glDeleteProgram(program_); }

void GlProgram::Use() const { glUseProgram(program_); }

int GlProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace desktop

#include "render/shader_program.h"

#include <string_view>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "render/gl_functions.h"

namespace lumen {

namespace {

std::int64_t lastWriteTime(const std::filesystem::path& path) {
  std::error_code error;
  auto time = std::filesystem::last_write_time(path, error);
  if (error) return ShaderProgram::unreadableTime;
  return static_cast<std::int64_t>(time.time_since_epoch().count());
}

// The info log of a shader or program object: its reported length plus one
// byte, zero-filled. Drivers end their logs with a line break; the log line
// adds its own.
template <typename GetParameter, typename GetLog>
std::string infoLog(GLuint object, GetParameter getParameter, GetLog getLog) {
  GLint length = 0;
  getParameter(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<GLchar> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
  getLog(object, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
  std::string text(buffer.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The shader object, or 0 with the driver's log in `log`. An unreadable file
// compiles as empty text, so its failure carries the compiler's own words.
GLuint compileFile(GLenum type, const std::filesystem::path& path, std::string& log) {
  auto bytes = readFile(path);
  std::string source = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  GLuint shader = gl.createShader(type);
  const GLchar* text = source.c_str();
  gl.shaderSource(shader, 1, &text, nullptr);
  gl.compileShader(shader);
  GLint status = GL_FALSE;
  gl.getShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return shader;
  log = infoLog(shader, gl.getShaderiv, gl.getShaderInfoLog);
  gl.deleteShader(shader);
  return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
  if (program_ != 0) gl.deleteProgram(program_);
}

bool ShaderProgram::load(const std::filesystem::path& vertexPath, const std::filesystem::path& fragmentPath) {
  vertexPath_ = vertexPath;
  fragmentPath_ = fragmentPath;
  return build();
}

bool ShaderProgram::build() {
  // Taken before reading, and kept whatever the outcome: a file that failed
  // is not tried again until it is saved again.
  vertexTime_ = lastWriteTime(vertexPath_);
  fragmentTime_ = lastWriteTime(fragmentPath_);

  GLuint vertex = compileFile(GL_VERTEX_SHADER, vertexPath_, log_);
  if (vertex == 0) {
    logError("vertex shader " + pathText(vertexPath_) + ": " + log_);
    return false;
  }
  GLuint fragment = compileFile(GL_FRAGMENT_SHADER, fragmentPath_, log_);
  if (fragment == 0) {
    gl.deleteShader(vertex);
    logError("fragment shader " + pathText(fragmentPath_) + ": " + log_);
    return false;
  }
  GLuint program = gl.createProgram();
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  gl.deleteShader(vertex);
  gl.deleteShader(fragment);
  GLint status = GL_FALSE;
  gl.getProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    log_ = infoLog(program, gl.getProgramiv, gl.getProgramInfoLog);
    logError("link " + pathText(fragmentPath_) + ": " + log_);
    gl.deleteProgram(program);
    return false;
  }
  if (program_ != 0) gl.deleteProgram(program_);
  program_ = program;
  return true;
}

bool ShaderProgram::reloadIfChanged() {
  std::int64_t vertexTime = lastWriteTime(vertexPath_);
  std::int64_t fragmentTime = lastWriteTime(fragmentPath_);
  if (fragmentTime == unreadableTime) return false;
  if (vertexTime == vertexTime_ && fragmentTime == fragmentTime_) return false;
  logInfo("reloading shader " + pathText(fragmentPath_.filename()));
  return build();
}

void ShaderProgram::use() const { gl.useProgram(program_); }

std::int32_t ShaderProgram::uniform(const char* name) const { return gl.getUniformLocation(program_, name); }

}  // namespace lumen

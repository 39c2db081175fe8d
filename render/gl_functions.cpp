/*
 * Fills the process-wide gl table with the OpenGL entry points beyond 1.1 by looking each one up
 * by name. loadGlFunctions passes the 29 names through an EntryPointLoader, which stores each
 * result in its slot even when it is null. The loader logs every missing name and remembers that
 * one was missing, so a single call reports all the gaps.
 */
#include "render/gl_functions.h"

#include <SDL3/SDL_video.h>

#include <string>

#include "base/log.h"

namespace lumen {

// Every slot is null until loadGlFunctions fills it, and a slot whose lookup failed stays null.
GlFunctions gl;

namespace {

class EntryPointLoader {
 public:
  explicit EntryPointLoader(const GlLookup& lookup) : lookup_(lookup) {}

  template <typename Function>
  void fetch(const char* name, Function& slot) {
    SDL_FunctionPointer found = lookup_(name);
    // The slot is written even when nothing is found, so a repeat load replaces a stale pointer
    // with null.
    slot = reinterpret_cast<Function>(found);
    if (found == nullptr) {
      logError(std::string("this OpenGL driver has no ") + name);
      complete_ = false;
    }
  }

  bool complete() const { return complete_; }

 private:
  // Held by reference, so the loader must not outlive the lookup passed to loadGlFunctions.
  const GlLookup& lookup_;
  bool complete_ = true;
};

}  // namespace

// The default lookup is SDL_GL_GetProcAddress; the other overload takes any lookup with the same
// signature.
bool loadGlFunctions() { return loadGlFunctions(&SDL_GL_GetProcAddress); }

bool loadGlFunctions(const GlLookup& lookup) {
  EntryPointLoader loader(lookup);
  // The order is that of the messages when several are missing.
  loader.fetch("glActiveTexture", gl.activeTexture);
  loader.fetch("glAttachShader", gl.attachShader);
  loader.fetch("glBindFramebuffer", gl.bindFramebuffer);
  loader.fetch("glBindVertexArray", gl.bindVertexArray);
  loader.fetch("glCheckFramebufferStatus", gl.checkFramebufferStatus);
  loader.fetch("glCompileShader", gl.compileShader);
  loader.fetch("glCreateProgram", gl.createProgram);
  loader.fetch("glCreateShader", gl.createShader);
  loader.fetch("glDeleteFramebuffers", gl.deleteFramebuffers);
  loader.fetch("glDeleteProgram", gl.deleteProgram);
  loader.fetch("glDeleteShader", gl.deleteShader);
  loader.fetch("glDeleteVertexArrays", gl.deleteVertexArrays);
  loader.fetch("glFramebufferTexture2D", gl.framebufferTexture2D);
  loader.fetch("glGenFramebuffers", gl.genFramebuffers);
  loader.fetch("glGenVertexArrays", gl.genVertexArrays);
  loader.fetch("glGenerateMipmap", gl.generateMipmap);
  loader.fetch("glGetProgramInfoLog", gl.getProgramInfoLog);
  loader.fetch("glGetProgramiv", gl.getProgramiv);
  loader.fetch("glGetShaderInfoLog", gl.getShaderInfoLog);
  loader.fetch("glGetShaderiv", gl.getShaderiv);
  loader.fetch("glGetUniformLocation", gl.getUniformLocation);
  loader.fetch("glLinkProgram", gl.linkProgram);
  loader.fetch("glShaderSource", gl.shaderSource);
  loader.fetch("glUniform1f", gl.uniform1f);
  loader.fetch("glUniform1i", gl.uniform1i);
  loader.fetch("glUniform1ui", gl.uniform1ui);
  loader.fetch("glUniform2f", gl.uniform2f);
  loader.fetch("glUniform3f", gl.uniform3f);
  loader.fetch("glUseProgram", gl.useProgram);
  return loader.complete();
}

}  // namespace lumen

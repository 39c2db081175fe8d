#pragma once
// The OpenGL entry points beyond version 1.1. The 1.1 functions come from the
// platform's OpenGL library; everything later is fetched from the driver once
// the context exists. There is one context per process, so one table.
#include <SDL3/SDL_opengl.h>
#include <SDL3/SDL_stdinc.h>

#include <functional>

namespace lumen {

struct GlFunctions {
  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLBINDVERTEXARRAYPROC bindVertexArray = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
  PFNGLDELETESHADERPROC deleteShader = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC deleteVertexArrays = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLGENVERTEXARRAYSPROC genVertexArrays = nullptr;
  PFNGLGENERATEMIPMAPPROC generateMipmap = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
  PFNGLGETSHADERIVPROC getShaderiv = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLUNIFORM1FPROC uniform1f = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLUNIFORM1UIPROC uniform1ui = nullptr;
  PFNGLUNIFORM2FPROC uniform2f = nullptr;
  PFNGLUNIFORM3FPROC uniform3f = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
};

extern GlFunctions gl;

// Finds an entry point by its OpenGL name; null when the driver lacks it.
using GlLookup = std::function<SDL_FunctionPointer(const char* name)>;

// Fetches all 29 entry points through SDL_GL_GetProcAddress (or the lookup
// given), logging each missing one by name. True only when none is missing.
bool loadGlFunctions();
bool loadGlFunctions(const GlLookup& lookup);

}  // namespace lumen
